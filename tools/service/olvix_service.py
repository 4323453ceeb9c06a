#!/usr/bin/env python3
"""Stand-in for the classroom-interaction web service, for the client's tests and the demo.

Listens on 127.0.0.1 only. Usage:
    olvix_service.py [--port N] [--port-file PATH] [--pid-file PATH] [--max-lifetime SECONDS] [--verbose]
With --port 0 (the default) the system picks a free port, which is written to the port file.
See README.md for the accounts, the routes and the /_control/ commands that make it fail.
"""

import argparse
import email.parser
import email.policy
import json
import os
import signal
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import controls  # noqa: E402
import fixtures  # noqa: E402
import payloads  # noqa: E402
import routes  # noqa: E402
from state import ServiceState  # noqa: E402

SOURCE = "teacher_pc"
MAX_BODY = 32 * 1024 * 1024


def parse_form(text):
    return urllib.parse.parse_qs(text, keep_blank_values=True)


def parse_multipart(content_type, body):
    """Text parts as form values and file parts as (file name, bytes)."""
    head = ("Content-Type: %s\r\nMIME-Version: 1.0\r\n\r\n" % content_type).encode("latin-1")
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
    form, files = {}, {}
    if not message.is_multipart():
        return form, files
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        if name is None:
            continue
        data = part.get_payload(decode=True) or b""
        filename = part.get_filename()
        if filename is not None:
            files[name] = (filename, data)
        else:
            charset = part.get_content_charset() or "utf-8"
            form.setdefault(name, []).append(data.decode(charset, "replace"))
    return form, files


def shape_breaker(value, top=True):
    """Every text or number of a reply wrapped in a list, so that reading it as text fails."""
    if isinstance(value, dict):
        return {k: (v if top and k in ("ret", "msg") else shape_breaker(v, False)) for k, v in value.items()}
    if isinstance(value, list):
        return [shape_breaker(v, False) for v in value]
    if value is None:
        return value
    return [value]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OlvixStandIn/1.0"

    def log_message(self, fmt, *args):
        if self.server.verbose:
            BaseHTTPRequestHandler.log_message(self, fmt, *args)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    # --- replies ------------------------------------------------------------------------------------

    def send_bytes(self, status, content_type, body, extra_headers=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for name, value in (extra_headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def send_json(self, reply):
        body = json.dumps(reply, ensure_ascii=False).encode("utf-8")
        self.send_bytes(200, "application/json; charset=utf-8", body)

    def send_cut(self, content_type, body, slow_delay, chunk=None, path=None):
        """The head with the full length, then the body slowly or only its first half. Slowly, what follows
        the first chunk waits at a gate of "early:<path>" and the second half at one of "midway:<path>" too,
        so that a test sees a transfer under way, at a step it knows, for as long as it wants."""
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if slow_delay is None:
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
        else:
            step = chunk if chunk and chunk > 0 else 16 * 1024
            half = len(body) // 2
            for offset in range(0, len(body), step):
                if path is not None and offset == step:
                    self.server.state.pass_gate("early:" + path)
                if path is not None and offset <= half < offset + step:
                    self.server.state.pass_gate("midway:" + path)
                self.wfile.write(body[offset:offset + step])
                self.wfile.flush()
                time.sleep(slow_delay)
        self.close_connection = True

    def drop(self):
        self.close_connection = True
        try:
            self.connection.shutdown(2)
        except OSError:
            pass

    # --- dispatch -----------------------------------------------------------------------------------

    def handle_any(self, method):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_BODY:
            self.send_bytes(413, "text/plain", b"too large")
            return
        state = self.server.state
        control = path.startswith("/_control/")
        # Taken before the body is read, which the fault slow_body reads slowly.
        fault = None if control else state.take_fault(path, method)
        body = self.read_body(length, fault)
        content_type = self.headers.get("Content-Type", "")
        query = parse_form(url.query)
        form, files = {}, {}
        if content_type.startswith("multipart/form-data"):
            form, files = parse_multipart(content_type, body)
        elif body:
            form = parse_form(body.decode("utf-8", "replace"))
        host = "http://127.0.0.1:%d" % self.server.server_address[1]

        if control:
            self.send_json(controls.handle(path, query, form, state))
            return

        state.log_request({
            "method": method, "path": path, "query": url.query,
            "headers": {name: value for name, value in self.headers.items()},
            "body": "" if files else body.decode("utf-8", "replace"),
            "form": form, "files": sorted(files),
        })

        # A gate holds the request once it is logged, so that the test sees it came.
        state.pass_gate(path, method)
        if path.startswith("/files/") and method == "GET":
            self.serve_file(path, fault)
            return

        if fault is not None and self.apply_fault_before(fault):
            return
        req = routes.Request(method, path, query, form, files, self.headers, host, state)
        try:
            reply = self.run_route(method, path, req)
        except routes.ApiError as error:
            reply = {"ret": error.ret, "msg": error.msg}
        if reply is None:
            self.send_bytes(404, "text/html; charset=utf-8", b"<html><body><h1>404 Not Found</h1></body></html>")
            return
        reply.setdefault("ret", 0)
        reply.setdefault("msg", "操作成功")
        if fault is not None and fault.mode == "bad_shape":
            reply = shape_breaker(reply)
        if fault is not None and fault.mode == "no_data":
            reply.pop("data", None)
        if fault is not None and fault.mode == "data":
            reply["data"] = fault.data
        if fault is not None and fault.mode == "truncate":
            body = json.dumps(reply, ensure_ascii=False).encode("utf-8")
            self.send_cut("application/json; charset=utf-8", body, None)
            return
        self.send_json(reply)

    def read_body(self, length, fault):
        """The request's body; under the fault slow_body taken in chunks of `chunk` bytes (16 KiB by
        default) `delay` seconds apart (0.2 by default), so that the client's upload can only trickle."""
        if not length:
            return b""
        if fault is None or fault.mode != "slow_body":
            return self.rfile.read(length)
        step = fault.chunk if fault.chunk and fault.chunk > 0 else 16 * 1024
        delay = fault.delay if fault.delay is not None else 0.2
        chunks = []
        remaining = length
        while remaining > 0:
            chunk = self.rfile.read1(min(step, remaining))
            if not chunk:
                break
            chunks.append(chunk)
            remaining -= len(chunk)
            time.sleep(delay)
        return b"".join(chunks)

    def run_route(self, method, path, req):
        if (method, path) == routes.SIGN_IN_ROUTE:
            return routes.login(req)
        handler = routes.ROUTES.get((method, path))
        if handler is None:
            return None
        if self.headers.get("Source") != SOURCE:
            raise routes.ApiError(40002, "请求来源无效")
        version = self.headers.get("Version", "")
        if len(version.split(".")) != 4 or not all(p.isdigit() for p in version.split(".")):
            raise routes.ApiError(40003, "客户端版本无效")
        uid, expired = req.state.token_owner(self.headers.get("Token", ""))
        if uid is None:
            raise routes.ApiError(40001, "Token无效，请重新登录")
        if expired:
            raise routes.ApiError(40004, "登录已过期，请重新登录")
        req.uid = uid
        return handler(req)

    def apply_fault_before(self, fault):
        """Produces a fault that replaces the reply; False for those that change a normal reply."""
        if fault.mode == "error":
            self.send_json({"ret": fault.ret if fault.ret is not None else 1,
                            "msg": fault.msg if fault.msg is not None else "服务器繁忙，请稍后再试"})
        elif fault.mode == "token_expired":
            self.send_json({"ret": 40004, "msg": "登录已过期，请重新登录"})
        elif fault.mode == "slow":
            time.sleep(fault.delay if fault.delay is not None else 8)
            return False
        elif fault.mode == "drop":
            self.drop()
        elif fault.mode == "malformed":
            self.send_bytes(200, "application/json; charset=utf-8", b'{"ret":0,"msg":"ok","data":[{"id":')
        elif fault.mode == "raw":
            self.send_bytes(200, "application/json; charset=utf-8", fault.data)
        elif fault.mode == "html":
            self.send_bytes(502, "text/html; charset=utf-8",
                            b"<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>")
        else:
            return False
        return True

    def serve_file(self, path, fault):
        found = payloads.served_file(path)
        if found is not None and path == "/files/update/ClientSetup.exe":
            with self.server.state.lock:
                settings = dict(self.server.state.version)
            found = (found[0], fixtures.installer_body(settings))
        if found is None:
            self.send_bytes(404, "text/plain", b"not found")
            return
        content_type, body = found
        if fault is not None and fault.mode == "drop":
            self.drop()
        elif fault is not None and fault.mode == "slow_file":
            self.send_cut(content_type, body, fault.delay if fault.delay is not None else 0.2, fault.chunk, path)
        elif fault is not None and fault.mode in ("cut_file", "truncate"):
            self.send_cut(content_type, body, None)
        elif fault is not None and fault.mode == "error":
            self.send_bytes(500, "text/plain", b"internal error")
        else:
            self.send_bytes(200, content_type, body, {"Etag": '"%s"' % payloads.etag(body)})


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that gave up (its time-out, a dropped test) is expected; anything else is reported.
        error = sys.exc_info()[1]
        if not isinstance(error, (ConnectionError, TimeoutError)):
            ThreadingHTTPServer.handle_error(self, request, client_address)


def write_atomically(path, text):
    temporary = path + ".tmp"
    with open(temporary, "w") as out:
        out.write(text)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--pid-file")
    parser.add_argument("--max-lifetime", type=float, default=0,
                        help="stop after this many seconds (0: run until stopped)")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    server.state = ServiceState()
    server.verbose = args.verbose
    port = server.server_address[1]

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if args.max_lifetime > 0:
        timer = threading.Timer(args.max_lifetime, stop)
        timer.daemon = True
        timer.start()
    if args.pid_file:
        write_atomically(args.pid_file, "%d\n" % os.getpid())
    if args.port_file:
        write_atomically(args.port_file, "%d\n" % port)
    print("olvix stand-in service on http://127.0.0.1:%d" % port, flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
        for path in (args.port_file, args.pid_file):
            if path and os.path.exists(path):
                os.remove(path)


if __name__ == "__main__":
    main()
