"""Checks the soak's memory figures against a recorded day whose leak and run phases are known (python3
selftest.py): a run's windows add tens of MB while it is on, so only the samples between runs may say what
the runs keep, and the fit over them must find a leak of a tenth of a MB a run and a flat day flat."""

import os
import random
import sys
import types
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soak  # noqa: E402

MINUTE_MS = 60000.0
DAY_START_MS = 1.7e12
DAY_MINUTES = 60
# The teacher's clicks, then the run: two runs a minute, each run's length its own, as on the soak's days.
CLICKS_S = 6
RUN_S = (14, 34)
BASE_MB = 84.0


def recorded_day(leak_mb_per_run, seed=7):
    """A day of runs back to back sampled as the soak samples it: RSS every 10 s, whatever the phase, and the
    private memory before each run. The program keeps `leak_mb_per_run` a run; a run's windows add 25 to 35
    MB while it is on, and memory moves by up to 0.05 MB from sample to sample."""
    rng = random.Random(seed)
    samples = soak.Samples()
    spans = []
    t = DAY_START_MS
    while t < DAY_START_MS + DAY_MINUTES * MINUTE_MS:
        t += CLICKS_S * 1000.0
        spans.append((t, t + rng.uniform(*RUN_S) * 1000.0))
        t = spans[-1][1]
    windows = [rng.uniform(25, 35) for _ in spans]

    def memory(at):
        done = sum(1 for _, end in spans if end <= at)
        running = next((n for n, (start, end) in enumerate(spans) if start <= at < end), None)
        return (BASE_MB + leak_mb_per_run * done + (windows[running] if running is not None else 0.0) +
                rng.uniform(-0.05, 0.05))

    for number, (start, _) in enumerate(spans):
        samples.add("between", (number, memory(start - 1.0)), at=start - 1.0)
    at = DAY_START_MS
    while at < t:
        samples.add("rss", memory(at) + 12.0, at=at)
        at += soak.RSS_EVERY_S * 1000.0
    runs = [{"ended": end, "answer_ms": [], "taken": [], "open_acknowledged": True, "opened": True, "close": "1",
             "closed": True, "stored": []}
            for _, end in spans]
    return samples, runs


class MemoryFitTest(unittest.TestCase):
    def figures(self, leak):
        samples, runs = recorded_day(leak)
        end = DAY_START_MS + DAY_MINUTES * MINUTE_MS
        args = types.SimpleNamespace(window=5)
        rows = soak.table(args, samples, runs, {}, DAY_START_MS, end)
        return soak.between_run_memory(samples, DAY_START_MS, end, args.window * MINUTE_MS), rows

    def test_the_fit_between_runs_finds_a_leak_of_a_tenth_of_a_megabyte_a_run_whatever_the_phase(self):
        memory, rows = self.figures(0.12)
        self.assertAlmostEqual(0.12, memory["mb_per_run"], delta=0.005)
        self.assertLess(memory["mb_per_run_se"], 0.002)
        # Two runs a minute.
        self.assertAlmostEqual(0.24, memory["mb_per_minute"], delta=0.01)
        self.assertFalse(memory["goal_met"])
        self.assertIn("NOT met", soak.memory_note(memory))
        # The windows' samples between runs rise with the leak, about 1.2 MB a window.
        between = [r["between_mb"] for r in rows[:-1]]
        self.assertTrue(all(1.0 < b - a < 1.5 for a, b in zip(between, between[1:])), between)

    def test_a_flat_day_reads_flat_though_the_runs_windows_swing_its_resident_memory(self):
        memory, rows = self.figures(0.0)
        self.assertLess(abs(memory["mb_per_run"]), 0.001)
        self.assertLess(abs(memory["mb_per_minute"]), 0.002)
        self.assertTrue(memory["goal_met"])
        self.assertIn(" met", soak.memory_note(memory))
        # The resident memory at a window's end swings with the phase the window ends in; between runs, it
        # does not.
        rss = [r["rss_mb"] for r in rows[:-1]]
        between = [r["between_mb"] for r in rows[:-1]]
        self.assertGreater(max(rss) - min(rss), 20, rss)
        self.assertLess(max(between) - min(between), 0.2, between)

    def test_too_few_samples_between_runs_give_no_slope(self):
        samples = soak.Samples()
        for number in range(2):
            samples.add("between", (number, BASE_MB), at=DAY_START_MS + 6 * MINUTE_MS + number * 30000.0)
        samples.add("between", (2, None), at=DAY_START_MS + 7 * MINUTE_MS)
        memory = soak.between_run_memory(samples, DAY_START_MS, DAY_START_MS + 10 * MINUTE_MS, 5 * MINUTE_MS)
        self.assertEqual(2, memory["samples"])
        self.assertIsNone(memory["mb_per_run"])
        self.assertIsNone(memory["goal_met"])
        self.assertIn("too few", soak.memory_note(memory))


class LongReplyTest(unittest.TestCase):
    def test_the_waits_over_each_bound_add_up_to_the_share_of_the_window_and_a_lost_ping_waited_the_limit(self):
        samples = soak.Samples()
        # A minute of pings: a stall of 1.5 s, one of 0.4 s, one with no reply, the rest quick.
        waits = [20.0] * 50 + [1500.0, 400.0, None]
        for n, ms in enumerate(waits):
            samples.add("ping", ms, at=DAY_START_MS + n * 1000.0)
        rows = soak.table(types.SimpleNamespace(window=1), samples, [], {}, DAY_START_MS, DAY_START_MS + MINUTE_MS)
        share = rows[0]["long_reply_share"]
        self.assertAlmostEqual((1500 + 400 + soak.PING_LIMIT_MS) / MINUTE_MS, share["over_250ms"])
        self.assertAlmostEqual((1500 + soak.PING_LIMIT_MS) / MINUTE_MS, share["over_1s"])
        self.assertIn("NOT met", soak.long_reply_note(rows[0]))
        quiet = soak.long_reply_shares([20.0] * 59 + [1100.0], MINUTE_MS)
        self.assertAlmostEqual(1100 / MINUTE_MS, quiet[1])


class AnswerCountTest(unittest.TestCase):
    """A run's answering ran from 0 to 10 s (stopped at 11 s); the devices answer every second. A phone's
    answer told "1" is the last only when no device round surely came after it."""

    ON, STOP, OFF = 1000.0, 10000.0, 11000.0

    def run_of(self, held, uploaded):
        run = {"exercise": "x1", "answering": [self.ON, self.STOP, self.OFF],
               "phoned": {"7001001": [3000.0, "AB"], "7001002": [9500.0, "C"]}, "stored_values": held}
        rounds = [(self.ON + 1000.0 * n, {"7001001": "A B C D", "7001002": "D", "7001003": "B"}) for n in range(1, 11)]
        uploads = {("x1", uid): answers for uid, answers in uploaded.items()}
        soak.count_answers([run], rounds, uploads)
        return run

    def test_a_device_round_after_the_phone_is_what_the_store_must_hold_and_the_service_receive_once(self):
        # 7001001 answered by phone at 3 s and by the devices until 10 s: the rounds up to 8 s surely came.
        # 7001002's phone answer at 9.5 s is its last sure one, a round on its way may come on either side.
        # 7001003 answered by devices only.
        # The service receives the options' ids.
        run = self.run_of({"7001001": "ABCD", "7001002": "C", "7001003": "B"},
                          {"7001001": ["x1o1,x1o2,x1o3,x1o4"], "7001002": ["x1o4"], "7001003": ["x1o2", "x1o2"]})
        self.assertEqual((3, 3, 2, 2), (run["answers_last"], run["answers_held"], run["answers_sent_once"],
                                        run["device_held"]))
        self.assertEqual((7, 21), (run["device_rounds"], run["device_answers"]))

    def test_a_phone_answer_that_outlived_a_later_device_round_is_not_held(self):
        # 7001001's devices answered after its phone: the phone's "AB" left in the row is stale.
        run = self.run_of({"7001001": "AB", "7001002": "C"}, {"7001001": ["x1o1,x1o2"], "7001002": ["x1o3"]})
        self.assertEqual((3, 1, 1, 0), (run["answers_last"], run["answers_held"], run["answers_sent_once"],
                                        run["device_held"]))


if __name__ == "__main__":
    unittest.main()
