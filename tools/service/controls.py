"""The /_control/ commands through which tests steer the stand-in. Arguments come as query or form
fields; every reply is JSON with "ret" 0 on success."""

import json

import fixtures
from state import Fault, Gate


def _arg(args, name, default=None):
    values = args.get(name)
    return values[-1] if values else default


def _number(text, default, kind=int):
    if text is None or text == "":
        return default
    return kind(text)


def handle(path, query, form, state):
    args = dict(query)
    args.update(form)
    command = path[len("/_control/"):]
    try:
        return COMMANDS[command](args, state)
    except KeyError as error:
        return {"ret": 1, "msg": "unknown command or missing argument: %s" % error}
    except ValueError as error:
        return {"ret": 1, "msg": "bad argument: %s" % error}


def ping(args, state):
    return {"ret": 0, "msg": "pong"}


def reset(args, state):
    state.reset()
    return {"ret": 0}


def fault(args, state):
    mode = _arg(args, "mode")
    if mode not in Fault.MODES:
        raise ValueError("mode must be one of " + ", ".join(Fault.MODES))
    route = _arg(args, "route")
    if not route:
        raise KeyError("route")
    data = None
    if mode == "data":
        text = _arg(args, "data")
        if text is None:
            raise KeyError("data")
        data = json.loads(text)  # text that is not JSON is a ValueError
    elif mode == "raw":
        text = _arg(args, "data")
        if text is None:
            raise KeyError("data")
        data = bytes.fromhex(text)  # hexadecimal digits, so that any bytes at all can be served
    state.add_fault(Fault(route, mode, _number(_arg(args, "times"), -1), _number(_arg(args, "delay"), None, float),
                          _number(_arg(args, "ret"), None), _arg(args, "msg"), _arg(args, "method") or None,
                          _number(_arg(args, "after"), 0), data, _number(_arg(args, "chunk"), None)))
    return {"ret": 0}


def gate(args, state):
    """Holds the requests to `route` (of `method` alone when given) until `open`, each for at most `hold`
    seconds (5 by default)."""
    route = _arg(args, "route")
    if not route:
        raise KeyError("route")
    hold = _number(_arg(args, "hold"), 5.0, float)
    if not 0 < hold <= 60:
        raise ValueError("hold must be more than 0 and at most 60 seconds")
    state.add_gate(Gate(route, hold, _arg(args, "method") or None))
    return {"ret": 0}


def open_gate(args, state):
    """Lets the requests held at `route` go: "data" is how many were held when it opened."""
    route = _arg(args, "route")
    if not route:
        raise KeyError("route")
    return {"ret": 0, "data": state.open_gate(route)}


def requests(args, state):
    return {"ret": 0, "data": state.logged(_arg(args, "route", ""))}


def uploads(args, state):
    return {"ret": 0, "data": state.uploaded(_arg(args, "kind", "answers"))}


def hold(args, state):
    classid = _arg(args, "classid")
    school, cls = fixtures.class_by_id(classid)
    if cls is None:
        raise ValueError("unknown class %s" % classid)
    holder = {"ip": _arg(args, "ip", "192.168.10.77"), "uid": _arg(args, "uid", "10099"),
              "time": _arg(args, "time", "2024-03-15 08:05:00"), "realname": _arg(args, "realname", "李老师"),
              "bjmc": cls["classname"], "isOnline": _arg(args, "isOnline", "1")}
    with state.lock:
        state.held[classid] = holder
    return {"ret": 0, "data": holder}


def online(args, state):
    value = _arg(args, "value")
    if value not in ("0", "1"):
        raise ValueError("value must be 0 or 1")
    with state.lock:
        state.online = value
    return {"ret": 0, "data": value}


def revise(args, state):
    kcid = _arg(args, "kcid")
    with state.lock:
        if kcid:
            key = ("lesson", kcid)
        else:
            key = ("day", _arg(args, "classid"), _arg(args, "date"))
            if key[1] is None or key[2] is None:
                raise KeyError("kcid, or classid and date")
        state.revisions[key] = state.revisions.get(key, 0) + 1
        return {"ret": 0, "data": state.revisions[key]}


def expire_tokens(args, state):
    state.expire_tokens()
    return {"ret": 0}


def submitted(args, state):
    with state.lock:
        state.submitted[_arg(args, "hwid")] = int(_arg(args, "count"))
    return {"ret": 0}


def inject(args, state):
    """A phone answer (kind answer4g), a race buzz-in (race) or a card key press (card)."""
    kind = _arg(args, "kind")
    if kind == "answer4g":
        keys = ("classid", "xtid", "kcid", "ytlx", "uid", "sxda")
        record = {key: _arg(args, key) for key in keys}
        record.update({"is_true": _arg(args, "is_true", "0"), "flag": _arg(args, "flag", "0"),
                       "realname": _arg(args, "realname", ""), "create_time": _arg(args, "create_time", "")})
    elif kind == "race":
        record = {"classid": _arg(args, "classid"), "uid": _arg(args, "uid"),
                  "create_time": _arg(args, "create_time")}
    elif kind == "card":
        record = {key: _arg(args, key) for key in ("classid", "uid", "key_name")}
        record["key_value"] = _arg(args, "key_value", "1")
    else:
        raise ValueError("kind must be answer4g, race or card")
    missing = [key for key, value in record.items() if value is None]
    if missing:
        raise KeyError(", ".join(missing))
    if _arg(args, "malformed") == "1":
        record["malformed"] = True
    return {"ret": 0, "data": state.add_event(kind, record)}


def today(args, state):
    """The day the unsent-lesson list takes for today ("" for the real day)."""
    day = _arg(args, "date", "")
    if day and fixtures.parse_day(day) is None:
        raise ValueError("date must be YYYY-MM-DD")
    with state.lock:
        state.today = day or None
    return {"ret": 0}


def face(args, state):
    """A student's picture changes: a new file with a new digest."""
    uid = _arg(args, "uid")
    if not uid:
        raise KeyError("uid")
    with state.lock:
        key = ("face", uid)
        state.revisions[key] = state.revisions.get(key, 0) + 1
        return {"ret": 0, "data": state.revisions[key]}


def version(args, state):
    """The update the version check offers: `force` 0 or 1, `attachments` none, normal or wrong_first,
    `file` a local file served as the installer (the built-in one when empty)."""
    force = _arg(args, "force", "0")
    attachments = _arg(args, "attachments", "normal")
    path = _arg(args, "file", "") or None
    if force not in ("0", "1"):
        raise ValueError("force must be 0 or 1")
    if attachments not in ("none", "normal", "wrong_first"):
        raise ValueError("attachments must be none, normal or wrong_first")
    if path is not None:
        with open(path, "rb"):
            pass
    with state.lock:
        state.version = {"force": force, "attachments": attachments, "file": path}
    return {"ret": 0}


COMMANDS = {
    "version": version,
    "ping": ping,
    "reset": reset,
    "fault": fault,
    "gate": gate,
    "open": open_gate,
    "requests": requests,
    "uploads": uploads,
    "hold": hold,
    "online": online,
    "revise": revise,
    "expire_tokens": expire_tokens,
    "submitted": submitted,
    "inject": inject,
    "today": today,
    "face": face,
}
