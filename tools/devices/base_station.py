"""A card base station on 127.0.0.1: every client gets press frames of the class's cards (see the README)."""

import frames
import simulator

# Keys A-I, ".", "0", "=", HORN, TRIANGLE, PAUSE: the codes the base-station library names.
KEY_CODES = 15


class BaseStation(simulator.Simulator):
    def round_bytes(self):
        pairs = self.values(lambda number: number, lambda: self.random.randrange(KEY_CODES))
        return [frames.press(int(card), int(key)) for card, key in pairs]


if __name__ == "__main__":
    BaseStation(simulator.arguments(__doc__)).run()
