"""Runs both simulators briefly and checks what a client gets from them (python3 selftest.py)."""

import os
import socket
import subprocess
import sys
import tempfile
import time

import frames

HERE = os.path.dirname(os.path.abspath(__file__))


def start(name, folder, *options):
    port_file = os.path.join(folder, name + ".port")
    process = subprocess.Popen([sys.executable, os.path.join(HERE, name + ".py"), "--port-file", port_file,
                                "--interval", "0.2", "--max-lifetime", "10", "--cards", "5"] + list(options))
    for _ in range(100):
        if os.path.exists(port_file):
            return process, int(open(port_file).read())
        time.sleep(0.05)
    process.kill()
    raise SystemExit("%s did not start" % name)


def read_frames(sock, reader, want, seconds=5):
    got = []
    end = time.monotonic() + seconds
    sock.settimeout(0.2)
    while len(got) < want and time.monotonic() < end:
        try:
            data = sock.recv(4096)
        except socket.timeout:
            continue
        if not data:
            break
        reader.feed(data)
        got.extend(reader.frames())
    return got


def main():
    with tempfile.TemporaryDirectory() as folder:
        station, port = start("base_station", folder, "--burst", "--bad-frames")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=2) as sock:
                presses = read_frames(sock, frames.FrameReader(64), 5)
            assert [t for t, _ in presses] == [frames.PRESS] * 5, presses
        finally:
            station.kill()
            station.wait()

        service, port = start("device_service", folder)
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=2) as sock:
                reader = frames.FrameReader(4096)
                sock.sendall(frames.encode(frames.LIST_DEVICES))
                listed = read_frames(sock, reader, 1)
                assert listed[0][0] == frames.DEVICE_LIST, listed
                first = listed[0][1].split(b"\n")[0]
                sock.sendall(frames.encode(frames.OPEN_DEVICE, first))
                replies = read_frames(sock, reader, 6)
            assert replies[0] == (frames.DEVICE_OPENED, b"\x01"), replies
            assert all(t == frames.ANSWER for t, _ in replies[1:6]), replies
        finally:
            service.kill()
            service.wait()
    print("device simulators: ok")


if __name__ == "__main__":
    main()
