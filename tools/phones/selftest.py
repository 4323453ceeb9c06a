"""Runs the phone simulator against a small stand-in of the classroom server and checks its report, its
pacing, its address rewriting, its seeded repeatability and its loopback-only rule (python3 selftest.py)."""

import http.server
import json
import os
import re
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROUTER_SOURCE = os.path.join(HERE, "..", "..", "classroomserver", "RequestRouter.cpp")
RUN_LIMIT_SECONDS = 120
sys.path.insert(0, HERE)
import actions  # noqa: E402


class StandInServer(http.server.HTTPServer):
    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.seen = []
        self.lock = threading.Lock()
        # Set for the demo's check: the remote's view of an exercise in front and its run.
        self.classroom = None


class Classroom:
    """The exercise in front and its answering run as the program shows them to the remote: an earlier
    exercise stays in front, answering "dtstate" "2" like the new one will, until the program opens the
    new one a little after its "open" was answered; "startset" switches the run on or off."""

    OPEN_DELAY_SECONDS = 0.6

    def __init__(self):
        self.front = "xEARLIER"
        self.opening = None
        self.running = False
        # (route, exercise in front, run on) of every "startset" and "myanswer", in order.
        self.events = []

    def settle(self):
        if self.opening and time.monotonic() >= self.opening[1]:
            self.front = self.opening[0]
            self.opening = None
            self.running = False

    def reply(self, route, query):
        self.settle()
        if route == "/startset":
            self.events.append(("startset", self.front, self.running))
            self.running = not self.running
            return b'{"status":"1"}'
        if route == "/myanswer":
            self.events.append(("myanswer", self.front, self.running))
            return b'{"status":"1"}' if self.running and query.get("xtid") == self.front else b'{"status":"0"}'
        command = query.get("cmdname")
        if command == "open":
            self.opening = (query.get("zyid"), time.monotonic() + self.OPEN_DELAY_SECONDS)
            return b'{"status":"1"}'
        if command == "dtstate":
            return b'{"status":"1"}' if self.running else b'{"status":"2"}'
        if command == "xtinfo":
            return json.dumps({"xitiinfo": [{"tx": "duoxt", "xtid": self.front}], "status": "1"}).encode()
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    REPLIES = {
        "/pulse": b'{"status":"1"}',
        "/getcourse": b'{"dataList":[{"id":"L1"}],"status":"1"}',
        "/kcdetail": b'{"tjrs":"0","datalist":[{"content":"http://192.168.1.23:8888/file?path=C%3A%5Cx.jpg"}],'
                     b'"status":"1"}',
    }

    def log_message(self, *args):
        pass

    def note(self, body=b""):
        with self.server.lock:
            self.server.seen.append((time.monotonic(), self.command, self.path, body))

    def answer(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.note()
        route = self.path.split("?", 1)[0]
        with self.server.lock:
            classroom = self.server.classroom
            shown = classroom.reply(route, query_of(self.path)) if classroom and "?" in self.path else None
        if shown is None:
            shown = b"FILE" if route == "/file" else self.REPLIES.get(route, b'{"status":"-1"}')
        self.answer(shown)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.note(self.rfile.read(length))
        self.answer(b'{"status":"0"}')


def run(port, *options):
    process = subprocess.run([sys.executable, "-B", os.path.join(HERE, "phones.py"), "--port", str(port)] +
                             list(options), capture_output=True, timeout=RUN_LIMIT_SECONDS)
    return process.returncode, process.stdout.decode("utf-8"), process.stderr.decode("utf-8")


def check(condition, what):
    if not condition:
        raise SystemExit("selftest failed: " + what)


def router_actions():
    """The router's action table: name -> limit in milliseconds."""
    with open(ROUTER_SOURCE, encoding="utf-8") as source:
        rows = re.findall(r'\{"(\w+)", &RequestRouter::OnAct\w+, (\d+)\}', source.read())
    return {name: int(limit) for name, limit in rows}


def query_of(path):
    return dict(pair.split("=", 1) for pair in path.split("?", 1)[1].split("&"))


def check_actions(port, server):
    check(actions.LIMITS_MS == router_actions(), "the remote knows the router's actions and limits: %s" %
          sorted(set(actions.LIMITS_MS.items()) ^ set(router_actions().items())))
    with server.lock:
        server.seen.clear()
    code, out, err = run(port, "--scenario", "actions", "--date", "2024-03-15", "--lesson", "L1")
    check(code == 0, "actions run: " + err)
    with server.lock:
        seen = [query_of(s[2]) for s in server.seen if s[2].startswith("/interact?")]
    check([q["cmdname"] for q in seen] == actions.RUN_ORDER, "every action once: %s" % seen)
    for q in seen:
        keys = set(q) - {"cmdname", "uid"}
        check(keys == {k for k, _ in actions.KEYS[q["cmdname"]]}, "the keys of %s: %s" % (q["cmdname"], q))
    opened = [q for q in seen if q["cmdname"] == "open"][0]
    check(opened == {"cmdname": "open", "uid": "10086", "date": "2024-03-15", "kcid": "L1", "zyid": "xL10",
                     "order": "1"}, "open's query: %s" % opened)

    with server.lock:
        server.seen.clear()
    code, _, err = run(port, "--scenario", "actions", "--actions", "open,getdate,getdate,open,navigate,navigate")
    check(code == 0, "repeated actions: " + err)
    with server.lock:
        sent = [(s[0], query_of(s[2])["cmdname"]) for s in server.seen]
    at = {name: [t for t, n in sent if n == name] for name in ("open", "navigate", "getdate")}
    check(at["open"][1] - at["open"][0] >= 0.5 and at["navigate"][1] - at["navigate"][0] >= 0.3,
          "limited actions wait out their own limits: %s" % at)
    # Unpaced, the two getdates follow each other as fast as the machine sends; a paced pair waits out its
    # limit. Compared with the opens' gap, not a clock figure, so that a loaded machine passes too.
    check(at["getdate"][1] - at["getdate"][0] < 0.5 * (at["open"][1] - at["open"][0]), "getdate has no limit: %s" % at)
    code, _, err = run(port, "--scenario", "actions", "--actions", "open,nosuch")
    check(code == 2 and "nosuch" in err, "an unknown action is refused: " + err)


def check_demo(port, server):
    classroom = Classroom()
    with server.lock:
        server.seen.clear()
        server.classroom = classroom
    try:
        code, out, err = run(port, "--scenario", "demo", "--date", "2024-03-15", "--students", "3", "--pause",
                             "0", "--settle", "10")
    finally:
        with server.lock:
            server.classroom = None
    check(code == 0 and json.loads(out)["summary"]["errors"] == 0, "demo run: " + err)
    with server.lock:
        seen = [s[2] for s in server.seen]
    remote = [query_of(p) for p in seen if p.startswith("/interact?") and "classid=" not in p]
    steps = [q["cmdname"] for q in remote if q["cmdname"] not in ("dtstate", "xtinfo")]
    check(steps == ["open", "showstat", "showchart", "showdetail", "navigate", "tablist", "close"],
          "the demo's remote steps: %s" % steps)
    check(remote[0]["kcid"] == "L1" and remote[0]["zyid"] == "xL11", "the demo opens the lesson's multiple "
          "choice: %s" % remote[0])
    answers = [p for p in seen if p.startswith("/myanswer?")]
    check(len(answers) == 3 and all("xtid=xL11" in a for a in answers), "the class answers it: %s" % answers)
    # The earlier exercise in front answers "dtstate" as the new one does: the run starts only once the
    # new one is in front, the class answers while it runs, and the closing toggle stops it.
    check(classroom.events == [("startset", "xL11", False)] + [("myanswer", "xL11", True)] * 3 +
          [("startset", "xL11", True)] and not classroom.running,
          "answering started on the new exercise and stopped: %s" % classroom.events)


def main():
    server = StandInServer()
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05})
    thread.start()
    port = server.server_address[1]
    try:
        code, out, err = run(port, "--scenario", "lesson", "--students", "5", "--pictures", "2", "--seed", "7",
                             "--date", "2024-03-15")
        check(code == 0, "lesson run: " + err)
        report = json.loads(out)
        check(report["summary"]["errors"] == 0, "lesson run has errors: %s" % report["summary"])
        routes = [r["route"] for r in report["results"]]
        check(routes.count("myanswer") == 5 and routes.count("wdtda") == 2, "students' requests: %s" % routes)
        check(routes.count("file") == 1, "the lesson's file is fetched")
        check(all("latency_ms" in r and r["status"] == 200 for r in report["results"]), "statuses and latencies")
        with server.lock:
            seen = list(server.seen)
        files = [s for s in seen if s[2].startswith("/file?")]
        check(files and files[0][2] == "/file?path=C%3A%5Cx.jpg", "the file address is fetched here: %s" % files)
        starts = [s[0] for s in seen if s[2].startswith("/startset?")]
        check(len(starts) == 2 and starts[1] - starts[0] >= 0.5, "startset waits out its limit: %s" % starts)
        answers = [s[2] for s in seen if s[2].startswith("/myanswer?")]
        check(all("xsid=7001" in a and "xtid=x7001202403150" in a for a in answers), "answer ids: %s" % answers)

        fuzz_options = ["--scenario", "fuzz", "--requests", "150", "--seed", "3", "--max-large", "1"]
        first = json.loads(run(port, *fuzz_options)[1])
        second = json.loads(run(port, *fuzz_options)[1])
        check([r["target"] for r in first["results"]] == [r["target"] for r in second["results"]],
              "a seed gives the same requests")
        check(first["results"][-1]["route"] == "pulse" and first["results"][-1]["status"] == 200,
              "the last request checks the server still answers")

        dtstates = [query_of(s[2]) for s in seen if "cmdname=dtstate" in s[2]]
        check(len(dtstates) == 5 and all(q["stu"] == "1" and q["classid"] == "7001" for q in dtstates),
              "students poll the answering state: %s" % dtstates)
        check(sum(1 for s in seen if "cmdname=xtinfo" in s[2]) == 5, "students read the exercise")
        check_actions(port, server)
        check_demo(port, server)

        code, _, err = run(port, "--host", "192.168.1.2")
        check(code == 2 and "127.0.0.0/8" in err, "another address is refused")

        started = time.monotonic()
        bounded = json.loads(run(port, "--scenario", "fuzz", "--requests", "100000", "--max-seconds", "1")[1])
        check(time.monotonic() - started < 30 and bounded["summary"]["requests"] < 100000, "a run is bounded")
    finally:
        server.shutdown()
        thread.join(10)
        server.server_close()
    print("phones selftest passed")


if __name__ == "__main__":
    main()
