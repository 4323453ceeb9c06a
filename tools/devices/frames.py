"""The frame both device links carry (platform/devicelink/DeviceFrame.h):
A5 5A, type, payload length (2 bytes, little-endian), payload, checksum (low byte of the sum of type,
length bytes and payload)."""

import struct

SYNC = b"\xa5\x5a"

# Base station to Parlune.dll.
PRESS = 0x01
# Velmora.dll to the device service and back.
LIST_DEVICES = 0x10
OPEN_DEVICE = 0x11
DEVICE_LIST = 0x20
DEVICE_OPENED = 0x21
ANSWER = 0x22


def encode(frame_type, payload=b""):
    header = struct.pack("<BH", frame_type, len(payload))
    return SYNC + header + payload + bytes([sum(header + payload) & 0xFF])


def press(card, key):
    return encode(PRESS, struct.pack("<IB", card & 0xFFFFFFFF, key & 0xFF))


def answer(card_id, text):
    return encode(ANSWER, card_id.encode("ascii") + b"\0" + text.encode("ascii"))


def bad_frames():
    """Frames the libraries must drop: noise, a broken checksum, an overlong length, a lone sync byte."""
    broken = bytearray(press(123, 1))
    broken[-1] ^= 0xFF
    return [b"noise\x00\xff", bytes(broken), SYNC + struct.pack("<BH", PRESS, 0xFFFF), b"\xa5"]


class FrameReader:
    """Frames from a byte stream, resynchronised at the next sync byte after anything bad."""

    def __init__(self, max_payload):
        self.max_payload = max_payload
        self.buffer = b""

    def feed(self, data):
        self.buffer += data

    def frames(self):
        while True:
            start = self.buffer.find(SYNC)
            if start < 0:
                self.buffer = self.buffer[-1:] if self.buffer.endswith(b"\xa5") else b""
                return
            self.buffer = self.buffer[start:]
            if len(self.buffer) < 5:
                return
            frame_type, length = struct.unpack_from("<BH", self.buffer, 2)
            if length > self.max_payload:
                self.buffer = self.buffer[1:]
                continue
            if len(self.buffer) < length + 6:
                return
            body = self.buffer[2:5 + length]
            if sum(body) & 0xFF != self.buffer[5 + length]:
                self.buffer = self.buffer[1:]
                continue
            self.buffer = self.buffer[6 + length:]
            yield frame_type, body[3:]
