"""The class's network against the real program under Wine (run by soak.sh --floods, which gives it a network
namespace of its own; see README.md): signed in and teaching as on the soak's day, the remote opens an
exercise and starts answering, then the class's 60 phones, all behind one address (a school hotspot's),
answer it phase by phase: quiet, then beside a flood of 1,000 connections opened again as soon as the
server closes them, that send nothing or trickle a request that never ends, from the class's address and
from another. The flood is flood_bench's (`flood_bench flood`), in a Wine sandbox of its own: another
machine. Python 3 standard library only; every request, wait and loop is bounded in time."""

import argparse
import http.client
import json
import os
import random
import subprocess
import sys
import threading
import time

import soak

sys.path.insert(0, os.path.join(soak.ROOT, "tools", "phones"))
import phones  # noqa: E402  (the remote's arguments)
import scenarios  # noqa: E402  (the remote's steps that open the exercise and start answering)

CLASS_ADDRESS = "127.0.0.2"
OTHER_ADDRESS = "127.0.0.3"
ANSWERS_PER_PHONE = 4
# The phones start within this, each sending its answers one after the other, as flood_bench's do.
SPREAD_S = 1.0
# flood_bench's client limit: far past what a loaded server takes, it only ends a hang.
ANSWER_LIMIT_S = 30.0
FLOOD = 1000
# A flood is under way once every connection was opened once and a quarter closed by the server making
# room; Wine starts the flood's sandbox slowly on a loaded machine.
FLOOD_SET_UP_S = 180
FLOOD_END_S = 60
# The server closes what a flood left before the next phase.
BETWEEN_PHASES_S = 2.0
# Answering runs through every phase; the remote's run is set this long.
RUN_MINUTES = 60
PHASES = (
    ("quiet", None, None),
    ("idle, class's address", "idle", CLASS_ADDRESS),
    ("idle, other address", "idle", OTHER_ADDRESS),
    ("slowloris, class's address", "trickle", CLASS_ADDRESS),
    ("slowloris, other address", "trickle", OTHER_ADDRESS),
)


def arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cores", default="", help="the teacher's PC, e.g. 0,1: the program, its Wine server and "
                        "its display run there; the phones, the flood and the service stay where this runs")
    parser.add_argument("--build", default=os.path.join(soak.ROOT, "build", "x86_64"),
                        help="build folder of the program measured")
    parser.add_argument("--tool-build", default=os.path.join(soak.ROOT, "build", "x86_64"),
                        help="build folder holding soak_teacher.exe and flood_bench.exe (this tree's)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the answers' letters")
    parser.add_argument("--phases", default=",".join(str(n) for n in range(len(PHASES))),
                        help="the phases run, by number from 0 (quiet), comma-separated (default: all)")
    parser.add_argument("--name", default="", help="name of the run (its folder and sandboxes)")
    parser.add_argument("--out", default="", help="folder of the run's files (default build/soak/NAME)")
    args = parser.parse_args(argv)
    if not args.name:
        args.name = "floods-" + time.strftime("%H%M%S")
    args.out = os.path.abspath(args.out or os.path.join(soak.ROOT, "build", "soak", args.name))
    return args


def answer(path):
    """One answer from the class's address on a connection of its own, timed from before the connect until
    the reply is read whole: {"ms", "status" (HTTP), "reply" (its "status"), "failed" (the step that failed
    and the error, "" when a reply came)}."""
    started = time.perf_counter()
    connection = http.client.HTTPConnection(soak.SERVER, soak.SERVER_PORT, timeout=ANSWER_LIMIT_S,
                                            source_address=(CLASS_ADDRESS, 0))
    result = {"status": 0, "reply": "", "failed": ""}
    step = "connect"
    try:
        connection.connect()
        # The connection's own port, by which a trace of the server names it.
        result["port"] = connection.sock.getsockname()[1]
        step = "send"
        connection.request("GET", path)
        step = "reply"
        response = connection.getresponse()
        body = response.read().decode("utf-8", "replace")
        result["status"] = response.status
        result["reply"] = json.loads(body).get("status", "") if body.startswith("{") else ""
    except (OSError, http.client.HTTPException, ValueError) as error:
        result["failed"] = "%s: %s" % (step, type(error).__name__)
    finally:
        connection.close()
    result["ms"] = (time.perf_counter() - started) * 1000.0
    return result


def run_class(lesson, exercise, rng):
    """The 60 phones, each starting at its own moment within SPREAD_S and sending its answers in turn: the
    results of each phone's answers."""
    results = [[] for _ in range(soak.STUDENTS)]
    paths = [["/myanswer?classid=%s&xsid=%s%03d&xsda=%s&xtid=%s&kcid=%s" % (
        soak.CLASS_ID, soak.CLASS_ID, n + 1, scenarios.letters(rng), exercise, lesson)
        for _ in range(ANSWERS_PER_PHONE)] for n in range(soak.STUDENTS)]

    def phone(n):
        time.sleep(SPREAD_S * n / soak.STUDENTS)
        for path in paths[n]:
            results[n].append(answer(path))

    threads = [threading.Thread(target=phone, args=(n,)) for n in range(soak.STUDENTS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(ANSWERS_PER_PHONE * ANSWER_LIMIT_S + 60)
    return results


class Flood:
    """flood_bench's flood in a Wine sandbox of its own (its own wineserver, started in this namespace),
    from `address`; its counts are the last line "flood <opened> <closed>" it printed."""

    def __init__(self, args, number, kind, address):
        self.entry = "%s-flood%d" % (args.name, number)
        self.box = os.path.join(os.path.abspath(args.tool_build), "sandbox", self.entry)
        self.control = os.path.join(args.out, "flood%d" % number)
        os.makedirs(self.control, exist_ok=True)
        if os.path.exists(os.path.join(self.control, "stop")):
            os.remove(os.path.join(self.control, "stop"))
        self.log = open(os.path.join(args.out, "flood%d.log" % number), "w")
        self.process = subprocess.Popen(
            ["bash", os.path.join(soak.ROOT, "scripts", "wine", "sandbox"), args.tool_build, self.entry,
             os.path.join(args.tool_build, "bin", "flood_bench.exe"), "flood", str(soak.SERVER_PORT), address, kind,
             soak.windows_path(self.control)], stdout=self.log, stderr=subprocess.STDOUT)

    def counts(self):
        """(opened, closed) as last printed, (0, 0) before the first line."""
        for line in reversed(soak.read_lines(os.path.join(self.box, "out"))):
            words = line.split()
            if len(words) == 3 and words[0] == "flood" and words[1].isdigit() and words[2].isdigit():
                return int(words[1]), int(words[2])
        return 0, 0

    def under_way(self):
        opened, closed = self.counts()
        return self.process.poll() is None and opened >= FLOOD and closed >= FLOOD // 4

    def end(self):
        with open(os.path.join(self.control, "stop"), "w"):
            pass
        try:
            self.process.wait(FLOOD_END_S)
        except subprocess.TimeoutExpired:
            self.process.terminate()
            self.process.wait(FLOOD_END_S)
        self.log.close()


def listen_overflows():
    """Connects this namespace's system dropped since it began because a listening socket's queue of
    connections not yet accepted was full ("ListenOverflows" of /proc/net/netstat): a client's connect is
    then answered only at its retries (1, 3, 7, 15 s after the first)."""
    lines = [line.split() for line in soak.read_lines("/proc/net/netstat") if line.startswith("TcpExt:")]
    counts = dict(zip(lines[0][1:], lines[1][1:])) if len(lines) == 2 else {}
    return int(counts.get("ListenOverflows", 0))


def run_phase(args, number, kind, address, lesson, exercise, rng):
    """A phase's row: the phones' answers, beside a flood when `kind` is given."""
    row = {"load": open("/proc/loadavg").read().split()[:3], "reconnects": None, "flood_set_up": None}
    flood = Flood(args, number, kind, address) if kind else None
    try:
        if flood:
            row["flood_set_up"] = bool(soak.wait_for(flood.under_way, FLOOD_SET_UP_S, 0.25))
            before = flood.counts()[1]
        overflows = listen_overflows()
        row["phones"] = run_class(lesson, exercise, rng)
        row["listen_overflows"] = listen_overflows() - overflows
        if flood:
            row["reconnects"] = flood.counts()[1] - before
    finally:
        if flood:
            flood.end()
    return row


def taken(answers):
    return len(answers) == ANSWERS_PER_PHONE and all(a["reply"] == "1" for a in answers)


def failures(row):
    """How the answers not told "1" ended: the failed step and error, or the HTTP and reply status."""
    kinds = {}
    for a in (a for answers in row["phones"] for a in answers if a["reply"] != "1"):
        kind = a["failed"] or "HTTP %d, status %r" % (a["status"], a["reply"])
        kinds[kind] = kinds.get(kind, 0) + 1
    return ", ".join("%s %d" % (k, n) for k, n in sorted(kinds.items())) or "-"


def markdown(args, rows):
    lines = ["%d phones behind %s, %d answers each, on the real program under Wine (%s); floods of %d "
             "connections reopened at once (flood_bench's); ms from connect to the reply read whole" % (
                 soak.STUDENTS, CLASS_ADDRESS, ANSWERS_PER_PHONE, args.build, FLOOD), "",
             "| phase | taken | answers | p50 ms | p99 ms | p99/quiet | reconnects | connects dropped | load | "
             "answers not taken |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    quiet = None
    for name, row in rows:
        times = [a["ms"] for answers in row["phones"] for a in answers if a["reply"] == "1"]
        p99 = soak.percentile(times, 0.99)
        quiet = p99 if name == PHASES[0][0] else quiet
        ratio = "%.2fx" % (p99 / quiet) if p99 and quiet else "-"
        reconnects = "-" if row["reconnects"] is None else "%d%s" % (
            row["reconnects"], "" if row["flood_set_up"] else " (flood not under way)")
        lines.append("| %s | %d/%d | %d/%d | %s | %s | %s | %s | %d | %s | %s |" % (
            name, sum(1 for answers in row["phones"] if taken(answers)), soak.STUDENTS, len(times),
            soak.STUDENTS * ANSWERS_PER_PHONE, soak.cell(soak.percentile(times, 0.5)), soak.cell(p99), ratio,
            reconnects, row["listen_overflows"], " ".join(row["load"]), failures(row)))
    return "\n".join(lines) + "\n"


def teach(args, rng):
    """Opens the exercise and starts answering, then runs the phases: [(phase, row)], None when answering
    did not start."""
    remote = phones.arguments(["--scenario", "demo", "--date", soak.school_days(1)[0].isoformat(), "--minutes",
                               str(RUN_MINUTES), "--max-seconds", "300"])
    ctx = scenarios.Context(remote, rng, time.monotonic() + remote.max_seconds)
    lesson, exercise, running = scenarios.open_answering(ctx)
    if not running:
        soak.log("answering did not start on %s" % exercise)
        return None
    soak.log("answering runs on %s of lesson %s" % (exercise, lesson))
    rows = []
    for number in [int(n) for n in args.phases.split(",")]:
        name, kind, address = PHASES[number]
        soak.log("phase %s" % name)
        rows.append((name, run_phase(args, number, kind, address, lesson, exercise, rng)))
        time.sleep(BETWEEN_PHASES_S)
    return rows


def main(argv):
    args = arguments(argv)
    os.makedirs(args.out, exist_ok=True)
    teacher_exe = os.path.join(args.tool_build, "bin", "soak_teacher.exe")
    build = os.path.abspath(args.build)
    for needed in (os.path.join(build, "bin", "OlvixClient.exe"), teacher_exe,
                   os.path.join(args.tool_build, "bin", "flood_bench.exe")):
        if not os.path.isfile(needed):
            soak.log("no %s: build it first" % needed)
            return 2
    app, data_root, control = soak.program_folder(build, teacher_exe, args.out)
    entry = args.name
    service_state = os.path.join(args.out, "service")
    service_port = subprocess.run(["bash", soak.SERVICE_SCRIPT, "start", service_state, str(RUN_MINUTES * 60)],
                                  capture_output=True, text=True, check=True).stdout.strip()
    sandbox_log = os.path.join(args.out, "sandbox.log")
    sandbox = soak.start_sandbox(build, entry, app, data_root, control, RUN_MINUTES, service_state, None, [],
                                 sandbox_log)
    notes = []
    try:
        pid = soak.bring_up(sandbox, entry, os.path.join(build, "sandbox", entry), sandbox_log, args.cores, notes)
        if pid is None:
            return 1
        soak.log("signed in: program pid %d, service port %s" % (pid, service_port))
        rows = teach(args, random.Random(args.seed))
        if rows is None:
            return 1
        with open(os.path.join(args.out, "floods.json"), "w", encoding="utf-8") as out:
            json.dump({"args": vars(args), "notes": notes, "rows": rows}, out, indent=1)
        text = markdown(args, rows) + "\n" + "\n".join(notes) + "\n"
        with open(os.path.join(args.out, "table.md"), "w", encoding="utf-8") as out:
            out.write(text)
        print(text)
        lost = any(not taken(answers) for _, row in rows for answers in row["phones"])
        return 1 if lost else 0
    finally:
        soak.end_day(sandbox, control, [], service_state)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
