"""The web service's routes as the teacher's client calls them.

Each handler gets a Request and returns the reply's members (the server adds "ret" 0 and "msg"), or
raises ApiError for a refusal, which the client sees as a reply whose "ret" is not 0.
"""

import base64
import binascii
import datetime
import hashlib
import time

import fixtures
import payloads


class ApiError(Exception):
    def __init__(self, ret, msg):
        Exception.__init__(self, msg)
        self.ret = ret
        self.msg = msg


class Request:
    def __init__(self, method, path, query, form, files, headers, base_url, state):
        self.method = method
        self.path = path
        self.query = query      # name -> list of values
        self.form = form        # name -> list of values (urlencoded or multipart text parts)
        self.files = files      # name -> (file name, bytes)
        self.headers = headers
        self.base_url = base_url
        self.state = state
        self.uid = None         # the signed-in user, for routes that need a token

    def field(self, name, required=True, source=None):
        values = (source if source is not None else self.merged()).get(name)
        if not values:
            if required:
                raise ApiError(1, "参数错误：缺少%s" % name)
            return ""
        return values[-1]

    def merged(self):
        out = dict(self.query)
        out.update(self.form)
        return out

    def values(self, name):
        return self.merged().get(name, [])

    def account(self):
        for account in fixtures.ACCOUNTS.values():
            if account["uid"] == self.uid:
                return account
        raise ApiError(40001, "Token无效，请重新登录")


def now_text():
    return (datetime.datetime.utcnow() + datetime.timedelta(hours=8)).strftime("%Y-%m-%d %H:%M:%S")


def now_epoch():
    return str(int(time.time()))


def _require_teacher(req):
    if req.account()["identitytype"] != "2":
        raise ApiError(403, "仅教师账号可以使用该功能")


def _teacher_class(req, classid):
    _require_teacher(req)
    school, cls = fixtures.class_by_id(classid)
    if cls is None:
        raise ApiError(1, "班级不存在")
    return school, cls


def _teacher_lesson(req, kcid):
    _require_teacher(req)
    decoded = fixtures.decode_lesson_id(kcid)
    if decoded is None:
        raise ApiError(1, "课程不存在")
    return decoded


# --- Sign-in and user data -------------------------------------------------------------------------


def login(req):
    if req.field("client_id") != fixtures.CLIENT_ID or req.field("client_secret") != fixtures.CLIENT_SECRET:
        raise ApiError(1002, "应用认证失败")
    if req.field("decrypt") != "b64":
        raise ApiError(1, "参数错误：decrypt")
    req.field("force")
    name = req.field("account")
    try:
        password = base64.b64decode(req.field("password"), validate=False).decode("utf-8")
    except (binascii.Error, UnicodeDecodeError):
        raise ApiError(1003, "用户名或密码错误")
    account = None
    for candidate in fixtures.ACCOUNTS.values():
        if name in (candidate["username"], candidate["email"], candidate["telephone"]) and name:
            account = candidate
    if account is None:
        raise ApiError(1001, "用户不存在")
    if password != account["password"]:
        raise ApiError(1003, "用户名或密码错误")
    token = req.state.issue_token(account["uid"])
    reply = {key: account[key] for key in ("username", "realname", "identitytype", "sex", "email", "telephone")}
    reply.update({
        "uid": int(account["uid"]),
        "create_time": "1693526400",
        "update_time": "1709222400",
        "access_token": token,
        "expires_in": 7200,
        "refresh_token": "r" + token[:24],
        "face": "%s/files/faces/%s.png" % (req.base_url, account["uid"]),
        "face_md5": "",
        "verification": "1",
        "msg": "登录成功",
    })
    return reply


def base_info(req):
    account = req.account()
    if req.field("uid") != account["uid"] or req.field("identitytype") != account["identitytype"]:
        raise ApiError(1, "用户信息不匹配")
    schools = []
    for school in fixtures.SCHOOLS:
        classes = []
        for cls in school["classes"]:
            if account["identitytype"] != "2" and cls["bjid"] != "7001":
                continue
            classes.append({
                "classname": cls["classname"], "njmc": cls["njmc"], "bjid": cls["bjid"], "uid": account["uid"],
                "type": "1", "bjbm": cls["bjbm"], "identitytype": account["identitytype"],
                "schoolid": school["id"], "gradeid": cls["gradeid"], "xd": cls["xd"],
                "duty": cls["duty"] if account["identitytype"] == "2" else "0", "xdtitle": cls["xdtitle"],
            })
        if classes:
            entry = {key: school[key] for key in ("id", "xxmc", "xxxz", "gzxz", "czxz", "area")}
            entry["class"] = classes
            schools.append(entry)
    face = payloads.face_picture(account["uid"])
    return {"face": "%s/files/faces/%s.png" % (req.base_url, account["uid"]),
            "face_md5": hashlib.md5(face).hexdigest(), "verification": "1", "school": schools}


def remind(req):
    account = req.account()
    if req.field("uid") != account["uid"]:
        raise ApiError(1, "用户信息不匹配")
    return {"num": 3 if account["identitytype"] == "2" else 0}


def version_check(req):
    with req.state.lock:
        settings = dict(req.state.version)
    return fixtures.version_reply(req.base_url, settings)


# --- Lessons, resources and students ---------------------------------------------------------------


def _holder_reply(holder):
    keys = ("ip", "uid", "time", "realname", "bjmc", "isOnline")
    return {key: (holder or {}).get(key, "") for key in keys}


def start_lesson(req):
    classid = req.field("classid")
    school, cls = _teacher_class(req, classid)
    if req.method == "GET":
        with req.state.lock:
            return _holder_reply(req.state.held.get(classid))
    ip = req.field("ip", required=False)
    minute = req.field("minute")
    if not minute.lstrip("-").isdigit():
        raise ApiError(1, "参数错误：minute")
    with req.state.lock:
        if not ip:
            req.state.held.pop(classid, None)
            return _holder_reply(None)
        holder = {"ip": ip, "uid": req.uid, "time": now_text(), "realname": req.account()["realname"],
                  "bjmc": cls["classname"], "isOnline": req.state.online}
        req.state.held[classid] = holder
        return _holder_reply(holder)


def course_lists(req):
    classid = req.field("classid")
    _teacher_class(req, classid)
    uid = req.field("uid", required=False)
    if uid and uid != req.uid:
        raise ApiError(1, "用户信息不匹配")
    start_text = req.field("startTime", required=False)
    end_text = req.field("endTime", required=False)
    start = fixtures.parse_day(start_text) if start_text else fixtures.parse_day(now_text())
    end = fixtures.parse_day(end_text) if end_text else start
    if start is None or end is None:
        raise ApiError(1, "参数错误：时间格式不正确")
    if (end - start).days > 31:
        raise ApiError(1, "查询范围不能超过一个月")
    with req.state.lock:
        revisions = dict(req.state.revisions)
    return {"data": fixtures.courses(classid, start, end, revisions)}


def _lectures(req, homework):
    kcid = req.field("kcid")
    kclx = req.field("kclx")
    if (kclx == "1") != homework:
        raise ApiError(1, "参数错误：kclx")
    _teacher_lesson(req, kcid)
    with req.state.lock:
        revision = req.state.revisions.get(("lesson", kcid), 0)
        submitted = req.state.submitted.get(kcid, 12)
    reply = fixtures.class_res(kcid, kclx, req.base_url, revision, submitted)
    if reply is None:
        raise ApiError(1, "课程不存在")
    return reply


def course_lectures(req):
    return _lectures(req, False)


def homework_lectures(req):
    return _lectures(req, True)


def _revision_of_item(req, item_id):
    kcid = item_id[1:14]
    with req.state.lock:
        return req.state.revisions.get(("lesson", kcid), 0)


def material_infos(req):
    _require_teacher(req)
    ids = req.values("ids[]")
    if not ids:
        raise ApiError(1, "参数错误：缺少ids")
    data = []
    for zyid in ids:
        record = fixtures.material(zyid, req.base_url, _revision_of_item(req, zyid))
        if record is not None:
            data.append(record)
    return {"data": data}


def exercise_infos(req):
    _require_teacher(req)
    ids = req.values("ids[]")
    if not ids:
        raise ApiError(1, "参数错误：缺少ids")
    data = []
    for xtid in ids:
        record = fixtures.exercise(xtid, req.base_url, _revision_of_item(req, xtid))
        if record is not None:
            data.append(record)
    return {"data": data}


def class_students(req):
    classid = req.field("classid")
    _teacher_class(req, classid)
    req.field("last_time")
    with req.state.lock:
        revisions = dict(req.state.revisions)
    return {"data": fixtures.students(classid, req.base_url, revisions)}


# --- Answers ----------------------------------------------------------------------------------------


def class_answer(req):
    classid = req.field("classid")
    _teacher_class(req, classid)
    record = {key: req.field(key) for key in ("kcid", "jieid", "ytlx", "xtid", "start_time")}
    record["classid"] = classid
    record["zqda"] = req.field("zqda", required=False)
    answers = []
    n = 0
    while ("answer[%d][uid]" % n) in req.form:
        prefix = "answer[%d]" % n
        answers.append({"uid": req.field(prefix + "[uid]"), "sxda": req.field(prefix + "[sxda]", required=False),
                        "answer_time": req.field(prefix + "[answer_time]", required=False)})
        n += 1
    record["answers"] = answers
    req.state.add_upload("answers", record)
    return {"data": {"count": len(answers)}}


def exercise_wendt(req):
    classid = req.field("classid")
    _teacher_class(req, classid)
    record = {key: req.field(key, required=key not in ("flag",)) for key in
              ("xtid", "kcid", "uid", "ytlx", "flag", "start_time", "answer_time", "fileorder")}
    record["classid"] = classid
    upload = req.files.get("Filedata")
    record["file"] = {"name": upload[0], "size": len(upload[1])} if upload else None
    req.state.add_upload("wendt", record)
    url = "%s/files/images/wendt_%s_%s.png" % (req.base_url, record["uid"], record["fileorder"])
    return {"data": {"url": url}}


def exercise_flag(req):
    record = {key: req.field(key) for key in ("xtid", "uid", "kcid", "classid", "ytlx", "flag")}
    _teacher_class(req, record["classid"])
    req.state.add_upload("flags", record)
    return {}


def _polled(item, event):
    """A polled item as served; an event injected as malformed has its uid wrapped in a list."""
    if event.get("malformed"):
        item["uid"] = [item["uid"]]
    return item


def exercise_answer(req):
    classid = req.field("classid")
    _teacher_class(req, classid)
    if req.method == "POST":
        record = {"classid": classid, "race": req.field("race", required=False),
                  "clear": req.field("clear", required=False)}
        if record["race"] != "1":
            for key in ("kcid", "xtid", "ytlx"):
                record[key] = req.field(key)
        req.state.add_upload("commands", record)
        if record["clear"] == "1":
            req.state.clear_events("race" if record["race"] == "1" else "answer4g", classid)
        return {}
    xtid, kcid, ytlx = req.field("xtid"), req.field("kcid"), req.field("ytlx")
    after = req.field("id", required=False)
    after_id = int(after) if after.isdigit() else 0
    data = []
    for event in req.state.events_after("answer4g", classid, after_id):
        if (event["xtid"], event["kcid"], event["ytlx"]) != (xtid, kcid, ytlx):
            continue
        data.append(_polled({key: event.get(key, "") for key in
                             ("id", "create_time", "uid", "is_true", "flag", "realname", "sxda")}, event))
    return {"data": data}


def class_answering(req):
    if req.method == "POST":
        _require_teacher(req)
        rows = []
        n = 0
        while ("data[%d][uid]" % n) in req.form:
            prefix = "data[%d]" % n
            rows.append({key: req.field("%s[%s]" % (prefix, key), required=False) for key in
                         ("uid", "zytype", "classid", "schoolid", "kcid", "type", "create_time", "zyid")})
            n += 1
        if not rows:
            raise ApiError(1, "参数错误：缺少data")
        for row in rows:
            req.state.add_upload("race_results", row)
        return {}
    classid = req.field("classid")
    _teacher_class(req, classid)
    events = req.state.events_after("race", classid, 0)
    if not events:
        return {"data": None}
    return {"data": [{"uid": e["uid"], "create_time": e["create_time"]} for e in events]}


def card_lists(req):
    classid = req.field("classid")
    _teacher_class(req, classid)
    method = req.field("method")
    if method in ("start", "end"):
        req.state.add_upload("commands", {"classid": classid, "card": method})
        if method == "end":
            req.state.clear_events("card", classid)
        return {}
    if method != "query":
        raise ApiError(1, "参数错误：method")
    start = req.field("start_id", required=False)
    events = req.state.events_after("card", classid, int(start) if start.isdigit() else 0)
    return {"data": [_polled({key: e.get(key, "") for key in ("id", "key_name", "uid", "key_value")}, e)
                     for e in events]}


def exercise_answers(req):
    classid = req.field("classid")
    _teacher_class(req, classid)
    ytlx, kcid = req.field("ytlx"), req.field("kcid")
    wanted = req.values("xtid[]")
    if not wanted:
        raise ApiError(1, "参数错误：缺少xtid")
    latest = {}
    for record in req.state.uploaded("answers"):
        if (record["classid"], record["kcid"], record["ytlx"]) == (classid, kcid, ytlx) and record["xtid"] in wanted:
            latest[record["xtid"]] = record
    data = {}
    for xtid, record in latest.items():
        exercise = fixtures.exercise(xtid, req.base_url, 0)
        names = {s["uid"]: s["realname"] for s in fixtures.students(classid, req.base_url)}
        rows = []
        for answer in record["answers"]:
            correct = exercise is not None and answer["sxda"] == exercise["da"]
            rows.append({"create_time": answer["answer_time"], "uid": answer["uid"],
                         "is_true": "1" if correct else "0", "flag": "0",
                         "realname": names.get(answer["uid"], ""), "sxda": answer["sxda"]})
        data[xtid] = rows
    return {"data": data or None}


# --- Lesson sending and homework --------------------------------------------------------------------


def _today(state):
    with state.lock:
        day = state.today
    return fixtures.parse_day(day or now_text())


def course_no_send(req):
    classid = req.field("classid")
    _teacher_class(req, classid)
    with req.state.lock:
        sent = {record["kcid"] for record in req.state.uploads["sent_lessons"]}
        revisions = dict(req.state.revisions)
    today = _today(req.state)
    data = []
    for course in fixtures.courses(classid, today, today, revisions):
        if course["id"] not in sent:
            # The lesson time here is seconds since 1970, not the course list's date text.
            skrq = str(fixtures.epoch_of(fixtures.parse_day(course["skrq"])))
            data.append({"bjid": classid, "kcid": course["id"], "is_push": "0", "skrq": skrq,
                         "title": course["title"]})
    return {"data": data}


def course_send(req):
    classid = req.field("classid")
    _teacher_class(req, classid)
    ids = req.values("kcid[]")
    if not ids:
        raise ApiError(1, "请选择要发送的课程")
    for kcid in ids:
        req.state.add_upload("sent_lessons", {"classid": classid, "kcid": kcid})
    return {}


def homework_finish_count(req):
    _require_teacher(req)
    ids = req.values("hwid[]")
    data = []
    with req.state.lock:
        for hwid in ids:
            data.append({"kcid": hwid, "count": str(req.state.submitted.get(hwid, 12))})
    return {"data": data}


# Routes that take the sign-in headers, by (method, path). The sign-in itself takes none.
ROUTES = {
    ("GET", "/User/baseinfo"): base_info,
    ("GET", "/Message/remind"): remind,
    ("GET", "/Version/check"): version_check,
    ("PUT", "/Teacher/startLesson"): start_lesson,
    ("GET", "/Teacher/startLesson"): start_lesson,
    ("GET", "/Course/lists"): course_lists,
    ("GET", "/Course/lecturesList"): course_lectures,
    ("GET", "/Homework/lecturesList"): homework_lectures,
    ("GET", "/Material/infos"): material_infos,
    ("GET", "/Exercises/infos"): exercise_infos,
    ("GET", "/Class/students"): class_students,
    ("POST", "/Class/answer"): class_answer,
    ("POST", "/Exercises/wendt"): exercise_wendt,
    ("PUT", "/Exercises/flag"): exercise_flag,
    ("POST", "/Exercises/answer"): exercise_answer,
    ("GET", "/Exercises/answer"): exercise_answer,
    ("GET", "/Class/answering"): class_answering,
    ("POST", "/Class/answering"): class_answering,
    ("GET", "/Card/lists"): card_lists,
    ("GET", "/Exercises/answers"): exercise_answers,
    ("GET", "/Course/noSend"): course_no_send,
    ("POST", "/Course/send"): course_send,
    ("GET", "/Homework/finishCount"): homework_finish_count,
}

SIGN_IN_ROUTE = ("POST", "/user/login")
