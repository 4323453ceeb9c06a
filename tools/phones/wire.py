"""The phones' side of the classroom server's HTTP interface: GET requests with a query, multipart POSTs,
and the file addresses the program writes into its replies, all to 127.0.0.1 only, each request bounded
by a time limit and timed."""

import http.client
import socket
import time
import urllib.parse

LOOPBACK_PREFIX = "127."
BOUNDARY = "----OlvixPhoneBoundary7MA4YWxkTrZu0gW"


def check_loopback(host):
    """The simulator talks to this machine only."""
    if not host.startswith(LOOPBACK_PREFIX):
        raise ValueError("only 127.0.0.0/8 is allowed, not %r" % host)
    return host


class Result:
    """One request as the report lists it."""

    def __init__(self, role, route, method, target):
        self.role = role
        self.route = route
        self.method = method
        self.target = target
        self.status = 0
        self.body = b""
        self.latency_ms = 0.0
        # Epoch milliseconds when the request left, so that a measurer can place it beside other clocks.
        self.sent_ms = 0.0
        self.error = ""

    def reply_status(self):
        """The "status" member of a JSON reply, "" when there is none."""
        text = self.body.decode("latin-1")
        marker = '"status":"'
        at = text.find(marker)
        if at < 0:
            return ""
        end = text.find('"', at + len(marker))
        return text[at + len(marker):end] if end > 0 else ""

    def as_json(self):
        return {
            "role": self.role,
            "route": self.route,
            "method": self.method,
            "target": self.target[:200],
            "status": self.status,
            "reply_status": self.reply_status(),
            "body": self.body[:300].decode("utf-8", "replace"),
            "bytes": len(self.body),
            "latency_ms": round(self.latency_ms, 3),
            "sent_ms": round(self.sent_ms, 1),
            "error": self.error,
        }


def multipart(parts):
    """The body of a multipart/form-data POST: (name, bytes) text fields and (field, bytes, file name) files."""
    chunks = []
    for part in parts:
        chunks.append(b"--" + BOUNDARY.encode() + b"\r\n")
        if len(part) == 2:
            name, data = part
            chunks.append(b'Content-Disposition: form-data; name="' + name + b'"\r\n\r\n')
        else:
            name, data, file_name = part
            chunks.append(b'Content-Disposition: form-data; name="' + name + b'"; filename="' + file_name +
                          b'"\r\nContent-Type: application/octet-stream\r\n\r\n')
        chunks.append(data + b"\r\n")
    chunks.append(b"--" + BOUNDARY.encode() + b"--\r\n")
    return b"".join(chunks)


def as_bytes(value):
    return value if isinstance(value, bytes) else str(value).encode("utf-8")


class Wire:
    def __init__(self, host, port, timeout):
        self.host = check_loopback(host)
        self.port = port
        self.timeout = timeout

    def _send(self, result, method, target, body=None, headers=None):
        result.sent_ms = time.time() * 1000.0
        started = time.perf_counter()
        connection = http.client.HTTPConnection(self.host, self.port, timeout=self.timeout)
        try:
            connection.putrequest(method, target, skip_accept_encoding=True)
            for name, value in (headers or {}).items():
                connection.putheader(name, value)
            if body is not None:
                connection.putheader("Content-Length", str(len(body)))
            connection.endheaders(body)
            response = connection.getresponse()
            result.status = response.status
            result.body = response.read()
        except (OSError, http.client.HTTPException) as error:
            result.error = "%s: %s" % (type(error).__name__, error)
        finally:
            connection.close()
            result.latency_ms = (time.perf_counter() - started) * 1000.0
        return result

    def get(self, role, route, query):
        """GET /route?query; `query` is a list of (key, value) pairs, repeats kept, values bytes or text."""
        text = "&".join(urllib.parse.quote_from_bytes(as_bytes(k), safe="") + "=" +
                        urllib.parse.quote_from_bytes(as_bytes(v), safe="") for k, v in query)
        return self.get_raw(role, route, "/" + route + "?" + text)

    def get_raw(self, role, route, target):
        """A request line's target as it stands (mutated ones included)."""
        return self._send(Result(role, route, "GET", target), "GET", target)

    def post(self, role, route, parts):
        body = multipart(parts)
        headers = {"Content-Type": "multipart/form-data; boundary=" + BOUNDARY}
        return self._send(Result(role, route, "POST", "/" + route), "POST", "/", body, headers)

    def fetch_url(self, role, url):
        """A file address from a reply: the program writes its LAN address and port 8888; the file is fetched
        at this machine and the server's own port, with the path and query as written."""
        parts = urllib.parse.urlsplit(url)
        target = parts.path + ("?" + parts.query if parts.query else "")
        return self.get_raw(role, "file", target)


def send_raw_request(host, port, data, timeout):
    """Sends bytes as they stand (a request no HTTP library would write) and reads until the server closes
    the connection or the time limit passes; the status of the first reply line, 0 when none came."""

    check_loopback(host)
    result = Result("fuzz", "raw", "RAW", data[:200].decode("latin-1"))
    started = time.perf_counter()
    try:
        with socket.create_connection((host, port), timeout=timeout) as sock:
            sock.sendall(data)
            sock.shutdown(socket.SHUT_WR)
            received = b""
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                received += chunk
        line = received.split(b"\r\n", 1)[0].split()
        result.status = int(line[1]) if len(line) > 1 and line[1].isdigit() else 0
        result.body = received.split(b"\r\n\r\n", 1)[-1] if b"\r\n\r\n" in received else b""
    except OSError as error:
        result.error = "%s: %s" % (type(error).__name__, error)
    result.latency_ms = (time.perf_counter() - started) * 1000.0
    return result
