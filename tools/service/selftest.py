#!/usr/bin/env python3
"""Checks the stand-in web service route by route, on a server of its own (python3 selftest.py)."""

import base64
import hashlib
import http.client
import json
import os
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fixtures  # noqa: E402
import olvix_service  # noqa: E402
import payloads  # noqa: E402
from state import ServiceState  # noqa: E402


class StandInTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = olvix_service.Server(("127.0.0.1", 0), olvix_service.Handler)
        cls.server.state = ServiceState()
        cls.server.verbose = False
        cls.thread = threading.Thread(target=cls.server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True)
        cls.thread.start()
        cls.base = "http://127.0.0.1:%d" % cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def setUp(self):
        self.control("reset")
        self.token = self.sign_in("wangfang", fixtures.TEACHER_PASSWORD)["access_token"]

    # --- helpers ------------------------------------------------------------------------------------

    def raw(self, method, path, body=None, headers=None, content_type="application/x-www-form-urlencoded"):
        request = urllib.request.Request(self.base + path, data=body, method=method, headers=headers or {})
        if body is not None:
            request.add_header("Content-Type", content_type)
        with urllib.request.urlopen(request, timeout=10) as reply:
            return reply.status, reply.read()

    def call(self, method, path, fields=None, headers=None, query=None):
        if query:
            path += "?" + urllib.parse.urlencode(query, doseq=True)
        body = urllib.parse.urlencode(fields or {}, doseq=True).encode("utf-8") if method != "GET" else None
        sent = {"Source": "teacher_pc", "Version": "1.2.3.4", "Token": self.token}
        sent.update(headers or {})
        status, data = self.raw(method, path, body, sent)
        return json.loads(data.decode("utf-8"))

    def control(self, command, **fields):
        status, data = self.raw("GET", "/_control/%s?%s" % (command, urllib.parse.urlencode(fields)))
        reply = json.loads(data.decode("utf-8"))
        self.assertEqual(0, reply["ret"], reply)
        return reply

    def sign_in(self, account, secret, **override):
        fields = {"account": account, "password": base64.b64encode(secret.encode("utf-8")).decode("ascii"),
                  "client_id": fixtures.CLIENT_ID, "client_secret": fixtures.CLIENT_SECRET, "decrypt": "b64",
                  "force": "0"}
        fields.update(override)
        status, data = self.raw("POST", "/user/login", urllib.parse.urlencode(fields).encode("ascii"))
        return json.loads(data.decode("utf-8"))

    # --- sign-in and headers ------------------------------------------------------------------------

    def test_sign_in(self):
        reply = self.sign_in("wangfang", fixtures.TEACHER_PASSWORD)
        self.assertEqual(0, reply["ret"])
        self.assertEqual(10086, reply["uid"])
        self.assertEqual("用户名或密码错误", self.sign_in("wangfang", "x")["msg"])
        self.assertEqual("用户不存在", self.sign_in("nobody", "x")["msg"])
        self.assertEqual(1002, self.sign_in("wangfang", fixtures.TEACHER_PASSWORD, client_secret="0")["ret"])
        self.assertEqual("3", self.sign_in("zhangxiaoming", fixtures.STUDENT_ACCOUNT_PASSWORD)["identitytype"])
        self.assertEqual("4", self.sign_in("liuyang", fixtures.PARENT_ACCOUNT_PASSWORD)["identitytype"])
        # A Base64 text with line breaks, as the client's encoder writes long ones, is read whole.
        wrapped = base64.encodebytes(fixtures.TEACHER_PASSWORD.encode("utf-8")).decode("ascii").replace("\n", "\r\n")
        self.assertEqual(0, self.sign_in("wangfang", "", password=wrapped)["ret"])

    def test_headers_are_required(self):
        self.assertEqual(40002, self.call("GET", "/Version/check", headers={"Source": "pc"})["ret"])
        self.assertEqual(40003, self.call("GET", "/Version/check", headers={"Version": ""})["ret"])
        self.assertEqual(40001, self.call("GET", "/Version/check", headers={"Token": "nope"})["ret"])
        self.control("expire_tokens")
        self.assertEqual("登录已过期，请重新登录", self.call("GET", "/Version/check")["msg"])

    def test_user_data(self):
        info = self.call("GET", "/User/baseinfo", query={"uid": "10086", "identitytype": "2"})
        self.assertEqual(["501", "502"], [s["id"] for s in info["school"]])
        self.assertEqual(4, sum(len(s["class"]) for s in info["school"]))
        self.assertEqual(1, self.call("GET", "/User/baseinfo", query={"uid": "1", "identitytype": "2"})["ret"])
        self.assertEqual(3, self.call("GET", "/Message/remind", query={"uid": "10086"})["num"])

    def test_version_check_names_a_file_with_its_digest(self):
        reply = self.call("GET", "/Version/check")
        attachment = reply["data"][0]
        status, body = self.raw("GET", urllib.parse.urlsplit(attachment["url"]).path)
        self.assertEqual(attachment["hash"], payloads.etag(body))
        self.assertEqual(int(attachment["size"]), len(body))

    # --- lessons, resources, students ---------------------------------------------------------------

    def test_lessons_of_a_week(self):
        reply = self.call("GET", "/Course/lists", query={"classid": "7001", "startTime": "2024-03-11 00:00:00",
                                                         "endTime": "2024-03-17 23:59:59"})
        self.assertEqual(5 * 4 + 1, len(reply["data"]))
        self.assertEqual([], self.call("GET", "/Course/lists", query={"classid": "7001",
                                                                      "startTime": "2024-03-17"})["data"])
        self.assertEqual("班级不存在", self.call("GET", "/Course/lists", query={"classid": "9"})["msg"])
        self.control("revise", classid="7001", date="2024-03-15")
        day = self.call("GET", "/Course/lists", query={"classid": "7001", "startTime": "2024-03-15"})["data"]
        self.assertEqual(["7001202403150", "7001202403152", "7001202403159"], [c["id"] for c in day])

    def test_resources_materials_exercises_and_students(self):
        lesson = self.call("GET", "/Course/lecturesList", query={"kcid": "7001202403150", "kclx": "0"})
        groups = lesson["materiallist"]
        self.assertEqual(["bkzy", "jksc"], sorted(groups))
        materials = [e["zyid"] for g in groups.values() for e in g if e["zyqf"] == "1"]
        exercises = sorted({e["zyid"] for g in groups.values() for e in g if e["zyqf"] != "1"})
        details = self.call("GET", "/Material/infos", query={"ids[]": materials})["data"]
        self.assertEqual(len(materials), len(details))
        for material in details:
            status, body = self.raw("GET", material["savepath"] + material["savename"])
            self.assertEqual(int(material["filesize"]), len(body))
        infos = self.call("GET", "/Exercises/infos", query={"ids[]": exercises})["data"]
        self.assertEqual(["danxt", "duoxt", "pdt", "wendt"], [x["tx"] for x in infos])
        homework = self.call("GET", "/Homework/lecturesList", query={"kcid": "7001202403159", "kclx": "1"})
        self.assertIn("content", homework)
        self.assertEqual(1, self.call("GET", "/Homework/lecturesList",
                                      query={"kcid": "7001202403159", "kclx": "0"})["ret"])
        students = self.call("GET", "/Class/students", query={"classid": "7001", "last_time": "0"})["data"]
        self.assertEqual(60, len(students))
        self.assertEqual(60, len({s["card"] for s in students}))

    def test_lesson_holding(self):
        self.assertEqual("", self.call("GET", "/Teacher/startLesson", query={"classid": "7001"})["ip"])
        self.call("PUT", "/Teacher/startLesson", {"classid": "7001", "ip": "10.1.1.1", "minute": "0"})
        self.assertEqual("10.1.1.1", self.call("GET", "/Teacher/startLesson", query={"classid": "7001"})["ip"])
        self.call("PUT", "/Teacher/startLesson", {"classid": "7001", "ip": "", "minute": "0"})
        self.assertEqual("", self.call("GET", "/Teacher/startLesson", query={"classid": "7001"})["ip"])
        self.control("hold", classid="7002")
        self.assertEqual("李老师", self.call("GET", "/Teacher/startLesson", query={"classid": "7002"})["realname"])

    # --- answers, polls, sending ---------------------------------------------------------------------

    def test_answers_round_trip(self):
        xtid = "x70012024031500"
        self.call("POST", "/Class/answer", {
            "classid": "7001", "kcid": "7001202403150", "jieid": "330", "ytlx": "2", "xtid": xtid,
            "start_time": "1", "zqda": xtid + "o1", "answer[0][uid]": "7001001", "answer[0][sxda]": xtid + "o1",
            "answer[0][answer_time]": "2", "answer[1][uid]": "7001002", "answer[1][sxda]": xtid + "o2",
            "answer[1][answer_time]": "3"})
        self.assertEqual(2, len(self.control("uploads", kind="answers")["data"][0]["answers"]))
        fetched = self.call("GET", "/Exercises/answers", query={"classid": "7001", "ytlx": "2",
                                                               "kcid": "7001202403150", "xtid[]": [xtid]})
        rows = fetched["data"][xtid]
        self.assertEqual(["1", "0"], [r["is_true"] for r in rows])
        self.call("PUT", "/Exercises/flag", {"xtid": xtid, "uid": "7001001", "kcid": "7001202403150",
                                             "classid": "7001", "ytlx": "2", "flag": "1"})
        self.assertEqual(1, len(self.control("uploads", kind="flags")["data"]))

    def test_open_question_picture(self):
        boundary = "----olvix"
        fields = {"xtid": "x70012024031503", "kcid": "7001202403150", "uid": "7001001", "ytlx": "2", "flag": "0",
                  "classid": "7001", "start_time": "1", "answer_time": "2", "fileorder": "1_1"}
        parts = []
        for name, value in fields.items():
            parts.append('--%s\r\nContent-Disposition: form-data; name="%s"\r\n'
                         'Content-Type: text/plain; charset=UTF-8\r\n\r\n%s\r\n' % (boundary, name, value))
        body = "".join(parts).encode("utf-8")
        body += ('--%s\r\nContent-Disposition: form-data; name="Filedata"; filename="p.png"\r\n'
                 'Content-Type: image/png\r\n\r\n' % boundary).encode("ascii") + payloads.png(4, 4, 1)
        body += ("\r\n--%s--\r\n" % boundary).encode("ascii")
        status, data = self.raw("POST", "/Exercises/wendt", body,
                                {"Source": "teacher_pc", "Version": "1.2.3.4", "Token": self.token},
                                "multipart/form-data; boundary=%s" % boundary)
        self.assertEqual(0, json.loads(data)["ret"])
        upload = self.control("uploads", kind="wendt")["data"][0]
        self.assertEqual("1_1", upload["fileorder"])
        self.assertEqual("p.png", upload["file"]["name"])

    def test_polls(self):
        query = {"classid": "7001", "xtid": "x1", "kcid": "k1", "ytlx": "2"}
        self.call("POST", "/Exercises/answer", dict(query))
        self.control("inject", kind="answer4g", classid="7001", xtid="x1", kcid="k1", ytlx="2", uid="7001001",
                     sxda="x1o1")
        first = self.call("GET", "/Exercises/answer", query=dict(query, id="0"))["data"]
        self.assertEqual(1, len(first))
        self.assertEqual([], self.call("GET", "/Exercises/answer", query=dict(query, id=first[0]["id"]))["data"])

        self.assertIsNone(self.call("GET", "/Class/answering", query={"classid": "7001"})["data"])
        self.control("inject", kind="race", classid="7001", uid="7001003", create_time="100")
        self.assertEqual("7001003", self.call("GET", "/Class/answering", query={"classid": "7001"})["data"][0]["uid"])
        self.call("POST", "/Class/answering", {"data[0][uid]": "7001003", "data[0][type]": "1"})
        self.assertEqual(1, len(self.control("uploads", kind="race_results")["data"]))

        self.call("GET", "/Card/lists", query={"classid": "7001", "method": "start"})
        self.control("inject", kind="card", classid="7001", uid="7001004", key_name="B")
        cards = self.call("GET", "/Card/lists", query={"classid": "7001", "method": "query", "start_id": "0"})
        self.assertEqual("B", cards["data"][0]["key_name"])
        self.call("GET", "/Card/lists", query={"classid": "7001", "method": "end"})
        self.assertEqual([], self.call("GET", "/Card/lists", query={"classid": "7001", "method": "query"})["data"])

    def test_sending_and_homework_counts(self):
        unsent = self.call("GET", "/Course/noSend", query={"classid": "7001"})["data"]
        if unsent:
            self.call("POST", "/Course/send", {"classid": "7001", "kcid[]": [unsent[0]["kcid"]]})
            after = self.call("GET", "/Course/noSend", query={"classid": "7001"})["data"]
            self.assertEqual(len(unsent) - 1, len(after))
        self.control("submitted", hwid="7001202403159", count="30")
        counts = self.call("GET", "/Homework/finishCount", query={"hwid[]": ["7001202403159", "h2"]})["data"]
        self.assertEqual(["30", "12"], [c["count"] for c in counts])

    def test_version_control_chooses_the_offered_update_and_its_file(self):
        self.assertEqual(1, len(self.call("GET", "/Version/check")["data"]))
        with tempfile.NamedTemporaryFile(delete=False) as served:
            served.write(b"MZ stand-in installer")
        try:
            self.control("version", force="1", attachments="wrong_first", file=served.name)
            reply = self.call("GET", "/Version/check")
            self.assertEqual("1", reply["force"])
            wrong, right = reply["data"]
            self.assertNotEqual(wrong["hash"], right["hash"])
            self.assertEqual(payloads.etag(b"MZ stand-in installer"), right["hash"])
            status, body = self.raw("GET", "/files/update/ClientSetup.exe")
            self.assertEqual(b"MZ stand-in installer", body)
            self.control("version", attachments="none")
            self.assertEqual([], self.call("GET", "/Version/check")["data"])
            status, data = self.raw("GET", "/_control/version?attachments=some")
            self.assertEqual(1, json.loads(data.decode("utf-8"))["ret"])
        finally:
            os.unlink(served.name)
        self.control("reset")
        self.assertEqual(payloads.etag(payloads.installer()), self.call("GET", "/Version/check")["data"][0]["hash"])

    def test_controls_for_polls_pictures_and_days(self):
        query = {"classid": "7001", "xtid": "x1", "kcid": "k1", "ytlx": "2"}
        self.control("inject", kind="answer4g", classid="7001", xtid="x1", kcid="k1", ytlx="2", uid="7001001",
                     sxda="x1o1", malformed="1")
        self.assertEqual(["7001001"], self.call("GET", "/Exercises/answer", query=dict(query, id="0"))["data"][0]["uid"])

        before = self.call("GET", "/Class/students", query={"classid": "7003", "last_time": "0"})["data"][0]
        self.control("face", uid=before["uid"])
        after = self.call("GET", "/Class/students", query={"classid": "7003", "last_time": "0"})["data"][0]
        self.assertNotEqual(before["face_md5"], after["face_md5"])
        picture = self.raw("GET", urllib.parse.urlsplit(after["face"]).path)[1]
        self.assertEqual(after["face_md5"], hashlib.md5(picture).hexdigest())

        self.control("today", date="2024-03-17")
        self.assertEqual([], self.call("GET", "/Course/noSend", query={"classid": "7001"})["data"])
        self.control("today", date="2024-03-15")
        self.assertEqual(4, len(self.call("GET", "/Course/noSend", query={"classid": "7001"})["data"]))

        self.control("fault", route="/Exercises/answer", mode="error", times="1", method="GET", after="1")
        self.assertEqual(0, self.call("GET", "/Exercises/answer", query=dict(query, id="0"))["ret"])
        self.assertEqual(0, self.call("POST", "/Exercises/answer", dict(query))["ret"])
        self.assertNotEqual(0, self.call("GET", "/Exercises/answer", query=dict(query, id="0"))["ret"])

    # --- faults ------------------------------------------------------------------------------------

    def test_faults(self):
        self.control("fault", route="/Version/check", mode="error", times="1", msg="坏了")
        self.assertEqual("坏了", self.call("GET", "/Version/check")["msg"])
        self.assertEqual(0, self.call("GET", "/Version/check")["ret"])

        self.control("fault", route="/Version/check", mode="malformed", times="1")
        with self.assertRaises(ValueError):
            self.call("GET", "/Version/check")

        self.control("fault", route="/Version/check", mode="bad_shape", times="1")
        self.assertEqual(["2.1.0.8"], self.call("GET", "/Version/check")["version"])

        for text, served in (("[]", []), ("{}", {}), ('[{"uid": "7001001"}]', [{"uid": "7001001"}])):
            self.control("fault", route="/Version/check", mode="data", times="1", data=text)
            self.assertEqual(served, self.call("GET", "/Version/check")["data"])
        self.control("fault", route="/Version/check", mode="raw", times="1", data="5b5bff5d5d")
        self.assertEqual(b"[[\xff]]", self.raw("GET", "/Version/check")[1])
        for refused in ("mode=data", "mode=data&data=%5B"):  # no data, and "[" that is not JSON
            status, body = self.raw("GET", "/_control/fault?route=/Version/check&" + refused)
            self.assertEqual(1, json.loads(body.decode("utf-8"))["ret"])

        self.control("fault", route="/Version/check", mode="drop", times="1")
        with self.assertRaises((http.client.RemoteDisconnected, urllib.error.URLError, ConnectionError)):
            self.call("GET", "/Version/check")

        # A small file in small chunks still arrives whole, after a delay per chunk.
        whole = self.raw("GET", "/files/material/m9001.pdf")
        self.control("fault", route="/files/material/", mode="slow_file", times="1", delay="0.05", chunk="100")
        started = time.monotonic()
        slow = self.raw("GET", "/files/material/m9001.pdf")
        self.assertEqual(whole, slow)
        self.assertGreaterEqual(time.monotonic() - started, 0.05 * (len(whole[1]) // 100))

        # A body read slowly still arrives whole and is answered as usual.
        fields = {"classid": "7001", "kcid": "7001202403150", "jieid": "330", "ytlx": "2", "xtid": "x1",
                  "start_time": "1", "answer[0][uid]": "7001001", "answer[0][sxda]": "x" * 500,
                  "answer[0][answer_time]": "2"}
        self.control("fault", route="/Class/answer", mode="slow_body", times="1", delay="0.05", chunk="100")
        started = time.monotonic()
        self.assertEqual(0, self.call("POST", "/Class/answer", fields)["ret"])
        self.assertGreaterEqual(time.monotonic() - started, 0.05 * 5)
        self.assertEqual("x" * 500, self.control("uploads", kind="answers")["data"][-1]["answers"][0]["sxda"])

        self.control("fault", route="/files/material/", mode="cut_file", times="1")
        with self.assertRaises(http.client.IncompleteRead):
            self.raw("GET", "/files/material/m9001.pdf")
        self.assertEqual(200, self.raw("GET", "/files/material/m9001.pdf")[0])
        logged = self.control("requests", route="/Version/check")["data"]
        self.assertEqual(9, len(logged))

    def test_a_gate_holds_a_route_until_it_is_opened_or_its_hold_ran_out(self):
        query = {"classid": "7001", "last_time": "0"}
        self.control("gate", route="/Class/students", hold="20")
        replies = []
        started = time.monotonic()
        held = threading.Thread(target=lambda: replies.append(self.call("GET", "/Class/students", query=query)))
        held.start()
        # Logged once it came, and still held; other routes pass.
        deadline = time.monotonic() + 10
        while not self.control("requests", route="/Class/students")["data"] and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(0, self.call("GET", "/Version/check")["ret"])
        self.assertEqual([], replies)
        self.assertEqual(1, self.control("open", route="/Class/students")["data"])
        held.join(10)
        self.assertEqual(60, len(replies[0]["data"]))
        self.assertLess(time.monotonic() - started, 15)
        # Opened, the route is free again; a hold that runs out lets the request go by itself.
        self.assertEqual(0, self.control("open", route="/Class/students")["data"])
        self.control("gate", route="/Class/students", hold="0.3")
        started = time.monotonic()
        self.assertEqual(0, self.call("GET", "/Class/students", query=query)["ret"])
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.assertEqual(0, self.control("open", route="/Class/students")["data"])
        for refused in ("route=/Class/students&hold=0", "route=/Class/students&hold=61", "hold=1"):
            status, body = self.raw("GET", "/_control/gate?" + refused)
            self.assertEqual(1, json.loads(body.decode("utf-8"))["ret"], refused)

    def test_a_gate_of_one_method_lets_the_others_by_and_early_and_midway_gates_hold_a_slow_file(self):
        self.control("gate", route="/Class/students", method="POST", hold="20")
        self.assertEqual(0, self.call("GET", "/Class/students", query={"classid": "7001", "last_time": "0"})["ret"])
        self.assertEqual(0, self.control("open", route="/Class/students")["data"])

        whole = self.raw("GET", "/files/material/m9001.pdf")[1]
        self.control("fault", route="/files/material/", mode="slow_file", times="1", delay="0", chunk="100")
        self.control("gate", route="early:/files/material/", hold="20")
        self.control("gate", route="midway:/files/material/", hold="20")
        split = urllib.parse.urlsplit(self.base)
        with socket.create_connection((split.hostname, split.port), timeout=10) as connection:
            connection.sendall(b"GET /files/material/m9001.pdf HTTP/1.1\r\nHost: a\r\n\r\n")
            received = b""
            # The first chunk, and nothing more while the early gate holds.
            while b"\r\n\r\n" not in received or len(received.split(b"\r\n\r\n", 1)[1]) < 100:
                received += connection.recv(65536)
            self.assertEqual(100, len(received.split(b"\r\n\r\n", 1)[1]))
            self.assertEqual([], select.select([connection], [], [], 1)[0])
            self.assertEqual(1, self.control("open", route="early:/files/material/")["data"])
            before = (len(whole) // 2) // 100 * 100
            while b"\r\n\r\n" not in received or len(received.split(b"\r\n\r\n", 1)[1]) < before:
                received += connection.recv(65536)
            # Nothing more comes while the gate holds; opened, the rest does.
            self.assertEqual(before, len(received.split(b"\r\n\r\n", 1)[1]))
            self.assertEqual([], select.select([connection], [], [], 1)[0])
            self.assertEqual(1, self.control("open", route="midway:/files/material/")["data"])
            while True:
                more = connection.recv(65536)
                if not more:
                    break
                received += more
        self.assertEqual(whole, received.split(b"\r\n\r\n", 1)[1])


class ServiceScriptTest(unittest.TestCase):
    """service.sh, with the service ending between its look at the pid file and its reading of it."""

    def test_a_pid_file_removed_while_it_is_read_is_no_error(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "service.sh")
        with tempfile.TemporaryDirectory() as tools, tempfile.TemporaryDirectory() as state:
            # A cat that removes what it is asked to read first, as the ending service removes its pid file.
            fake = os.path.join(tools, "cat")
            with open(fake, "w") as out:
                out.write('#!/bin/sh\nfor f in "$@"; do case "$f" in */pid) rm -f "$f";; esac; done\n'
                          'exec /bin/cat "$@"\n')
            os.chmod(fake, 0o755)
            with open(os.path.join(state, "pid"), "w") as out:
                out.write("%d\n" % os.getpid())
            env = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""))
            done = subprocess.run(["bash", script, "stop", state], env=env, capture_output=True, text=True, timeout=30)
            self.assertEqual(0, done.returncode, done.stderr)
            self.assertEqual("", done.stderr)
            self.assertFalse(os.path.exists(os.path.join(state, "pid")))


if __name__ == "__main__":
    unittest.main()
