"""Seeded mutation of valid requests: what a broken or hostile phone of the classroom's network might
send. The same seed gives the same requests."""

ODD_VALUES = [
    b"99999999999999999999999999",
    b"-2147483649",
    b"4294967296",
    b"%00%2e%2e\\..\r\n\"'<>",
    b"..\\..\\..\\Windows\\win.ini",
    b"../../etc/passwd",
    "王芳的手机".encode("utf-8"),
    "\u738b".encode("utf-8")[:2],
    "王芳".encode("gbk"),
    b"",
    b"CON",
    b"1e9",
    b" 1",
    b"\\\\127.0.0.1\\share",
]
HOSTILE_FILE_NAMES = [b"..\\up.jpg", b"../up.jpg", b"a/b.jpg", b"C:x.jpg", b"NUL.jpg", b"a;b.jpg", b"a|b.jpg",
                      "图片.png".encode("utf-8"), b"", b".", b"x.jpg.", b"a" * 300 + b".jpg"]
LARGE_QUERY = 64 * 1024
LARGE_PART = 1 << 20


class Mutator:
    def __init__(self, rng, max_large):
        self.rng = rng
        # Large values cost the server a copy and the disk a write: a run sends a bounded number.
        self.large_left = max_large

    def _large(self, size):
        if self.large_left <= 0:
            return b"x"
        self.large_left -= 1
        return bytes([0x41 + self.rng.randrange(26)]) * size

    def value(self, valid):
        choice = self.rng.randrange(8)
        if choice == 0:
            return valid
        if choice == 1:
            flipped = bytearray(valid or b"\0")
            flipped[self.rng.randrange(len(flipped))] = self.rng.randrange(256)
            return bytes(flipped)
        if choice == 2:
            return valid[:self.rng.randrange(len(valid) + 1)]
        if choice in (3, 4):
            return self.rng.choice(ODD_VALUES)
        if choice == 5:
            return self._large(LARGE_QUERY) if self.rng.randrange(10) == 0 else valid * 2
        if choice == 6:
            return valid + self.rng.choice(ODD_VALUES)
        return valid

    def query(self, pairs):
        """Pairs with values changed, keys dropped, repeated or added."""
        pairs = [(k, v) for k, v in pairs]
        for _ in range(1 + self.rng.randrange(3)):
            if not pairs:
                break
            at = self.rng.randrange(len(pairs))
            op = self.rng.randrange(5)
            key, val = pairs[at]
            if op == 0:
                del pairs[at]
            elif op == 1:
                pairs.append((key, self.value(val)))  # a repeated key: the server keeps the last
            elif op == 2:
                pairs.append((self.value(b"key"), self.value(val)))
            else:
                pairs[at] = (key, self.value(val))
        return pairs

    def parts(self, parts):
        """Text parts changed, repeated or dropped; file parts renamed, multiplied or made large."""
        parts = list(parts)
        for _ in range(1 + self.rng.randrange(3)):
            if not parts:
                break
            at = self.rng.randrange(len(parts))
            part = parts[at]
            op = self.rng.randrange(6)
            if op == 0:
                del parts[at]
            elif op == 1:
                parts.insert(self.rng.randrange(len(parts) + 1), part)
            elif op == 2 and len(part) == 3:
                parts[at] = (part[0], part[1], self.rng.choice(HOSTILE_FILE_NAMES))
            elif op == 3 and len(part) == 3:
                parts[at] = (part[0], self._large(LARGE_PART), part[2])
            elif op == 4:
                extra = 33 + self.rng.randrange(8)
                parts.extend((b"pic", b"\xff\xd8\xff\xd9", b"many%d.jpg" % i) for i in range(extra))
            else:
                parts[at] = (part[0], self.value(part[1])) + tuple(part[2:])
        return parts

    def request_line(self, target):
        """A whole GET request with bytes of its line flipped or cut."""
        line = bytearray(b"GET " + target + b" HTTP/1.1")
        for _ in range(1 + self.rng.randrange(3)):
            line[self.rng.randrange(len(line))] = self.rng.randrange(256)
        if self.rng.randrange(4) == 0:
            line = line[:self.rng.randrange(len(line) + 1)]
        return bytes(line) + b"\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
