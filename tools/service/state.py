"""What the stand-in remembers between requests: sign-in tokens, requests seen, uploads, held classes,
revised lessons, events waiting to be polled and the failures it has been told to produce.

One lock guards everything; handlers run on one thread per connection.
"""

import secrets
import threading
import time

MAX_LOGGED_REQUESTS = 2000


class Fault:
    """A failure the stand-in produces for requests to one route (or to every file under a folder)."""

    MODES = ("error", "slow", "drop", "malformed", "html", "bad_shape", "truncate", "token_expired",
             "slow_file", "cut_file", "no_data", "data", "raw", "slow_body")

    def __init__(self, route, mode, times, delay, ret, msg, method=None, after=0, data=None, chunk=None):
        self.route = route
        self.method = method  # None: every method
        self.after = after  # matching requests let through before the fault starts
        self.mode = mode
        self.times = times  # negative: until reset
        self.delay = delay
        self.ret = ret
        self.msg = msg
        self.data = data  # mode "data": the value served as the reply's "data"; mode "raw": the body's bytes
        self.chunk = chunk  # modes "slow_file" and "slow_body": bytes per chunk (None: 16 KiB)

    def matches(self, path, method=None):
        if self.method and method and self.method != method:
            return False
        if self.route.endswith("/"):
            return path.startswith(self.route)
        return path == self.route


class Gate:
    """Holds the requests to one route (or to every file under a folder) until the test opens it, each
    for at most `hold` seconds, so that a request can be kept in flight while the client does something
    else; the client's own limit for a reply bounds `hold`."""

    def __init__(self, route, hold, method=None):
        self.route = route
        self.hold = hold
        self.method = method
        self.opened = threading.Event()
        self.waiting = 0  # requests held now, under the state's lock

    def matches(self, path, method=None):
        if self.method is not None and method != self.method:
            return False
        if self.route.endswith("/"):
            return path.startswith(self.route)
        return path == self.route


class ServiceState:
    def __init__(self):
        self.lock = threading.Lock()
        self.tokens = {}  # token -> {"uid": ..., "expired": bool}
        self.gates = []
        self.reset()

    def reset(self):
        """Back to the fixture data set; sign-in tokens stay valid."""
        with self.lock:
            for gate in self.gates:
                gate.opened.set()
            self.gates = []
            self.faults = []
            self.requests = []
            self.uploads = {"answers": [], "wendt": [], "flags": [], "race_results": [], "sent_lessons": [],
                            "commands": []}
            self.held = {}  # classid -> holder record
            self.online = "1"  # the "isOnline" of a lesson this client starts
            self.revisions = {}  # ("lesson", kcid) or ("day", bjid, date) -> revision number
            self.events = {"answer4g": [], "race": [], "card": []}
            self.next_event_id = 1
            self.submitted = {}  # homework id -> count handed in
            self.today = None  # "YYYY-MM-DD" the unsent-lesson list takes for today; None: the real day
            # The offered update: forced or not, its attachments ("none", "normal", "wrong_first": one
            # whose digest does not match, then the right one) and a file served as the installer.
            self.version = {"force": "0", "attachments": "normal", "file": None}

    # --- tokens -------------------------------------------------------------------------------------

    def issue_token(self, uid):
        token = secrets.token_hex(20)
        with self.lock:
            self.tokens[token] = {"uid": uid, "expired": False}
        return token

    def token_owner(self, token):
        """(uid, expired) of a token, or (None, False) for an unknown one."""
        with self.lock:
            entry = self.tokens.get(token)
            if entry is None:
                return None, False
            return entry["uid"], entry["expired"]

    def expire_tokens(self):
        with self.lock:
            for entry in self.tokens.values():
                entry["expired"] = True

    # --- faults -------------------------------------------------------------------------------------

    def add_fault(self, fault):
        with self.lock:
            self.faults.append(fault)

    def take_fault(self, path, method=None):
        """The first fault for the path (and method), counting one use of it; None when there is none."""
        with self.lock:
            for fault in self.faults:
                if fault.matches(path, method) and fault.times != 0:
                    if fault.after > 0:
                        fault.after -= 1
                        return None
                    if fault.times > 0:
                        fault.times -= 1
                    return fault
        return None

    # --- gates --------------------------------------------------------------------------------------

    def add_gate(self, gate):
        with self.lock:
            self.gates.append(gate)

    def pass_gate(self, path, method=None):
        """Waits while a gate of the path (and method) is shut, at most its hold."""
        with self.lock:
            gate = next((g for g in self.gates if g.matches(path, method)), None)
            if gate is None:
                return
            gate.waiting += 1
        gate.opened.wait(gate.hold)
        with self.lock:
            gate.waiting -= 1

    def open_gate(self, route):
        """Opens and removes the gates of the route: how many requests they held at that moment."""
        with self.lock:
            opened = [g for g in self.gates if g.route == route]
            self.gates = [g for g in self.gates if g.route != route]
            for gate in opened:
                gate.opened.set()
            return sum(g.waiting for g in opened)

    # --- requests and uploads -----------------------------------------------------------------------

    def log_request(self, entry):
        with self.lock:
            self.requests.append(entry)
            del self.requests[:-MAX_LOGGED_REQUESTS]

    def logged(self, route):
        with self.lock:
            return [r for r in self.requests if not route or r["path"] == route]

    def add_upload(self, kind, record):
        with self.lock:
            record["received"] = int(time.time())
            self.uploads[kind].append(record)

    def uploaded(self, kind):
        with self.lock:
            return list(self.uploads.get(kind, []))

    # --- polled events ------------------------------------------------------------------------------

    def add_event(self, kind, record):
        with self.lock:
            record["id"] = str(self.next_event_id)
            self.next_event_id += 1
            self.events[kind].append(record)
            return record["id"]

    def events_after(self, kind, classid, after_id):
        with self.lock:
            return [dict(e) for e in self.events[kind] if e["classid"] == classid and int(e["id"]) > after_id]

    def clear_events(self, kind, classid):
        with self.lock:
            self.events[kind] = [e for e in self.events[kind] if e["classid"] != classid]
