"""Runs the phone simulator against a small stand-in of the classroom server and checks its report, its
pacing, its address rewriting, its seeded repeatability and its loopback-only rule (python3 selftest.py)."""

import http.server
import json
import os
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_LIMIT_SECONDS = 120


class StandInServer(http.server.HTTPServer):
    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.seen = []
        self.lock = threading.Lock()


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
        self.answer(b"FILE" if route == "/file" else self.REPLIES.get(route, b'{"status":"-1"}'))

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
