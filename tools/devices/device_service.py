"""A device service of the answer-device middleware on 127.0.0.1: it lists its devices, opens them, and
streams the class's answers to every opened device connection (see the README)."""

import frames
import simulator

ANSWERS = ["A", "B", "C", "D", "A B", "A C", "B D", "A B C D"]


class DeviceService(simulator.Simulator):
    def __init__(self, args, devices):
        super().__init__(args)
        self.devices = devices

    def new_client(self):
        return {"reader": frames.FrameReader(4096), "opened": False}

    def received(self, client, data):
        state = self.clients[client]
        state["reader"].feed(data)
        for frame_type, payload in state["reader"].frames():
            if frame_type == frames.LIST_DEVICES:
                self.send(client, frames.encode(frames.DEVICE_LIST, "\n".join(self.devices).encode("ascii")))
            elif frame_type == frames.OPEN_DEVICE:
                state["opened"] = payload.decode("ascii", "replace") in self.devices
                self.send(client, frames.encode(frames.DEVICE_OPENED, bytes([1 if state["opened"] else 0])))
            if client not in self.clients:
                return

    def ready(self, state):
        return state["opened"]

    def round_bytes(self):
        # An answer device reports the student's card, as the program looks students up by it.
        pairs = self.values(lambda number: str(number), lambda: self.random.choice(ANSWERS))
        return [frames.answer(card, text) for card, text in pairs]


if __name__ == "__main__":
    DeviceService(simulator.arguments(__doc__), ["VelmoraRX-1", "VelmoraRX-2"]).run()
