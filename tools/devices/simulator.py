"""What the two device simulators share: a TCP server on 127.0.0.1 that runs rounds of traffic to its
clients at an interval, with a bounded lifetime, in one thread."""

import argparse
import json
import os
import random
import selectors
import socket
import time

import frames
import roster


def arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--port-file", help="file that receives the port once listening")
    parser.add_argument("--pid-file", help="file that receives the process id")
    parser.add_argument("--class", dest="bjid", default="7001", help="stand-in class whose students' cards are used")
    parser.add_argument("--cards", type=int, default=60, help="cards taking part in each round")
    parser.add_argument("--seed", type=int, default=1, help="seed of the random keys and answers")
    parser.add_argument("--script", help="file of lines 'card value' sent in order instead of random rounds")
    parser.add_argument("--interval", type=float, default=5.0, help="seconds between rounds")
    parser.add_argument("--burst", action="store_true", help="send a round's cards at once, not one by one")
    parser.add_argument("--bad-frames", action="store_true", help="mix frames that must be dropped into rounds")
    parser.add_argument("--drop-every", type=int, default=0, help="drop the connections after this many rounds")
    parser.add_argument("--rounds", type=int, default=0, help="stop after this many rounds (0: until the lifetime)")
    parser.add_argument("--max-lifetime", type=float, default=3600.0, help="seconds after which it stops")
    parser.add_argument("--round-log", help="file that receives a line per round sent: its time and its pairs")
    return parser.parse_args()


class Simulator:
    """Subclasses say which clients get a round (ready) and what a round sends (round_bytes)."""

    def __init__(self, args):
        self.args = args
        self.random = random.Random(args.seed)
        self.cards = roster.class_cards(args.bjid, args.cards)
        self.script = self.read_script(args.script) if args.script else None
        self.selector = selectors.DefaultSelector()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", args.port))
        self.listener.listen(16)
        self.listener.setblocking(False)
        self.selector.register(self.listener, selectors.EVENT_READ)
        self.clients = {}
        self.rounds = 0
        self.round_values = []

    @staticmethod
    def read_script(path):
        with open(path, encoding="ascii") as script:
            return [line.split(None, 1) for line in script if line.strip() and not line.startswith("#")]

    @property
    def port(self):
        return self.listener.getsockname()[1]

    def publish(self):
        for path, value in ((self.args.port_file, self.port), (self.args.pid_file, os.getpid())):
            if path:
                with open(path + ".tmp", "w") as out:
                    out.write("%d\n" % value)
                os.replace(path + ".tmp", path)

    def drop(self, client):
        self.selector.unregister(client)
        self.clients.pop(client, None)
        client.close()

    def send(self, client, data):
        try:
            client.setblocking(True)
            client.settimeout(2.0)
            client.sendall(data)
            client.setblocking(False)
        except OSError:
            self.drop(client)

    def run(self):
        self.publish()
        end = time.monotonic() + self.args.max_lifetime
        next_round = time.monotonic() + self.args.interval
        while time.monotonic() < end and (not self.args.rounds or self.rounds < self.args.rounds):
            for key, _ in self.selector.select(timeout=0.05):
                if key.fileobj is self.listener:
                    client, _ = self.listener.accept()
                    client.setblocking(False)
                    self.selector.register(client, selectors.EVENT_READ)
                    self.clients[client] = self.new_client()
                    continue
                try:
                    data = key.fileobj.recv(4096)
                except OSError:
                    data = b""
                if not data:
                    self.drop(key.fileobj)
                else:
                    self.received(key.fileobj, data)
            if time.monotonic() >= next_round:
                next_round += self.args.interval
                self.round()

    def round(self):
        targets = [c for c, state in self.clients.items() if self.ready(state)]
        if not targets:
            return
        self.rounds += 1
        sends = self.round_bytes()
        if self.args.bad_frames:
            sends.insert(len(sends) // 2, b"".join(frames.bad_frames()))
        if self.args.burst:
            sends = [b"".join(sends)]
        for data in sends:
            for client in list(targets):
                if client in self.clients:
                    self.send(client, data)
        self.log_round()
        if self.args.drop_every and self.rounds % self.args.drop_every == 0:
            for client in list(self.clients):
                self.drop(client)

    def values(self, ident, make_random):
        """(card, value) pairs of one round: the script's lines in order, or each card of the class (as
        ident takes it from its card number) with a random value."""
        if self.script is not None:
            self.round_values = [(card, value.strip()) for card, value in self.script]
        else:
            self.round_values = [(ident(card), make_random()) for card in self.cards]
        return self.round_values

    def log_round(self):
        """A line of JSON per round sent, for a measurer that checks what the program did with it: the
        epoch milliseconds once the round was written, and its (card, value) pairs."""
        if not self.args.round_log:
            return
        with open(self.args.round_log, "a", encoding="utf-8") as out:
            out.write(json.dumps({"ms": round(time.time() * 1000.0), "pairs": self.round_values}) + "\n")

    def new_client(self):
        return {}

    def received(self, client, data):
        pass

    def ready(self, state):
        return True

    def round_bytes(self):
        raise NotImplementedError
