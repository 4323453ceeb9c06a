"""A table of kills against the real program under Wine: in each trial a class of 60 phones answers an
exercise, the program is killed at a drawn instant of the run or just after its stop, started again and
signed in, and the table counts, per trial, the answers told "1", kept in the store, uploaded once, more
than once, never (run by killtable.sh, which gives it a network namespace of its own; see README.md).
Python 3 standard library only; every request, wait and loop is bounded in time and count."""

import argparse
import json
import os
import random
import sqlite3
import subprocess
import sys
import threading
import time
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path[:0] = [os.path.join(ROOT, "tools", "soak"), os.path.join(ROOT, "tools", "phones")]
import phones  # noqa: E402  (the remote's arguments)
import scenarios  # noqa: E402  (the remote's steps)
import soak  # noqa: E402  (the program's folder, sandbox, process and service readers)
import wire  # noqa: E402

STUDENTS = 60
# The class's answers come within this long of the run's start, each phone at a time of its own; a kill
# during the run comes at a drawn instant of it.
SPREAD_S = 3.0
# A kill after the stop comes within this long of the remote's reply, while the run's upload is on its way.
MOST_AFTER_STOP_S = 0.05
RUN_MINUTES = 5
TRIAL_LIMIT_S = 300
# A loaded machine starts Wine, the display and the program slowly.
START_LIMIT_S = 900
# A start whose classroom server does not answer this long after the teacher saw the class taught is killed
# and started again, at most this many times in a row: a trial needs the server.
SERVER_LIMIT_S = 120
STUCK_STARTS = 2
# The teacher ends the program within milliseconds of the request; a loaded machine may take longer.
KILL_LIMIT_S = 30
# The restarted program sends what a kill left as it signs in, before the class is taught: by the time the
# next trial starts, or a few seconds later. A kill that left nothing has nothing to send.
RESEND_SETTLE_S = 20
END_LIMIT_S = 240
# The program refuses a request unread (HTTP 406) while its window thread is busy; a phone asks again.
REFUSED_TRIES = 10
REFUSED_PAUSE_S = 0.5


def arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kills", type=int, default=20, help="trials killed at a drawn instant of the run")
    parser.add_argument("--after-stop", type=int, default=5,
                        help="trials killed 0 to 50 ms after the remote is told the run stopped")
    parser.add_argument("--seed", type=int, default=None, help="seed of the instants and the phones' times")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "x86_64"),
                        help="build folder of the program measured")
    parser.add_argument("--tool-build", default=os.path.join(ROOT, "build", "x86_64"),
                        help="build folder holding soak_teacher.exe (this tree's)")
    parser.add_argument("--name", default="", help="name of the run (its folder and sandbox)")
    parser.add_argument("--out", default="", help="folder of the run's files (default build/killtable/NAME)")
    args = parser.parse_args(argv)
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    if not args.name:
        args.name = time.strftime("%H%M%S")
    args.out = os.path.abspath(args.out or os.path.join(ROOT, "build", "killtable", args.name))
    return args


class Phones:
    """The class's answer apps: each sends its student's letter ("myanswer") after its own delay, on a thread
    of its own, and again while the program refuses it unread; none sends once silenced."""

    def __init__(self, lesson, exercise, delays, rng):
        self.silenced = threading.Event()
        self.lock = threading.Lock()
        self.sent = {}
        self.replies = {}
        self.threads = []
        for number, delay in enumerate(delays):
            uid = "%s%03d" % (soak.CLASS_ID, number + 1)
            letter = rng.choice("ABCD")
            query = [("classid", soak.CLASS_ID), ("xsid", uid), ("xsda", letter), ("xtid", exercise), ("kcid", lesson)]
            self.threads.append(threading.Thread(target=self.answer, args=(uid, letter, query, delay)))
        for thread in self.threads:
            thread.start()

    def answer(self, uid, letter, query, delay):
        line = wire.Wire(soak.SERVER, soak.SERVER_PORT, soak.REQUEST_LIMIT_S)
        if self.silenced.wait(delay):
            return
        with self.lock:
            self.sent[uid] = letter
        for _ in range(REFUSED_TRIES):
            result = line.get("student", "myanswer", query)
            if result.status != 406 or self.silenced.is_set():
                break
            time.sleep(REFUSED_PAUSE_S)
        with self.lock:
            self.replies[uid] = result.reply_status() if result.status == 200 else ""

    def join(self):
        for thread in self.threads:
            thread.join(soak.REQUEST_LIMIT_S * (REFUSED_TRIES + 1) + SPREAD_S)

    def taken(self):
        with self.lock:
            return {uid: self.sent[uid] for uid, status in self.replies.items() if status == "1"}


def ready_lines(out):
    return [line for line in soak.read_lines(out) if line.startswith("ready")]


def await_program(out, starts, sandbox, entry, control, notes):
    """The program's process once the teacher printed its `starts`-th "ready" (signed in, the class taught)
    and its classroom server answers, and the number of starts by then: a start whose server does not answer
    is noted, killed and started again, a few times at most. None for the process when none came."""
    for _ in range(STUCK_STARTS + 1):
        came = soak.wait_for(lambda: (len(ready_lines(out)) >= starts or any(
            line.startswith("failed") for line in soak.read_lines(out)) or sandbox.poll() is not None), START_LIMIT_S)
        if not came or len(ready_lines(out)) < starts:
            return None, starts
        # The earlier program, killed, may linger a moment in /proc under the same name.
        pid = soak.wait_for(lambda: soak.program_pid(entry) if soak.get("/pulse?uid=%s001&classid=%s" % (
            soak.CLASS_ID, soak.CLASS_ID))[0] == 200 else None, SERVER_LIMIT_S)
        if pid is not None:
            return pid, starts
        stuck = soak.program_pid(entry)
        notes.append("start %d: signed in and taught, but its classroom server did not answer within %d s%s" % (
            starts, SERVER_LIMIT_S, "; killed and started again" if stuck else ""))
        if stuck is None:
            return None, starts
        kill(control)
        starts += 1
    return None, starts


def open_run(day, exercise_number, rng):
    """The remote moves the lesson window to `day`, opens its first lesson's exercise and starts a run:
    (lesson, exercise, what went wrong or "", the remote's context)."""
    args = phones.arguments(["--scenario", "demo", "--date", day.isoformat(), "--minutes", str(RUN_MINUTES),
                             "--max-seconds", str(TRIAL_LIMIT_S)])
    ctx = scenarios.Context(args, rng, time.monotonic() + TRIAL_LIMIT_S)
    ctx.resend_refused = True
    teacher = [("uid", args.teacher)]
    ctx.get("remote", "tchinfo", teacher + [("classid", args.class_id)])
    lesson = scenarios.first_lesson(ctx.get("remote", "getcourse", teacher + [("date", args.date)])) or args.lesson
    exercise = "x%s%d" % (lesson, exercise_number)
    detail = None
    for _ in range(scenarios.DETAIL_TRIES):
        detail = ctx.get("remote", "kcdetail", teacher + [("kcid", lesson), ("date", args.date)])
        if detail is None or detail.reply_status() != "-1":
            break
    order = scenarios.resource_order(detail, exercise) if detail else None
    ctx.action("remote", "open", teacher, [("kcid", lesson), ("zyid", exercise), ("order", order or "1")])
    if not (scenarios.wait_for_exercise(ctx, exercise) and scenarios.wait_for_state(ctx, "2")):
        return lesson, exercise, "the exercise did not open", ctx
    ctx.get("remote", "startset", teacher + [("time", str(RUN_MINUTES))])
    if not scenarios.wait_for_state(ctx, "1"):
        return lesson, exercise, "the run did not start", ctx
    return lesson, exercise, "", ctx


def kill(control):
    """As a crash or a power cut ends the program: the teacher ends it at once with TerminateProcess (no exit
    path runs, as in the end-to-end tests) when the control folder holds a file "kill", within a few
    milliseconds; the file is gone once it did."""
    request = os.path.join(control, "kill")
    with open(request, "w"):
        pass
    if not soak.wait_for(lambda: not os.path.exists(request), KILL_LIMIT_S, 0.01):
        os.remove(request)


def await_resend(record, service_port):
    """What the kill of `record` left, sent by the restarted program: waited for (at most a few seconds, a kill
    may have left nothing) before the next kill, so that a kill does not fall on another trial's upload."""
    soak.wait_for(lambda: not record["taken"] or any(
        x == record["exercise"] for x, _ in soak.uploaded_answers(service_port)), RESEND_SETTLE_S)


def trial(number, kind, day, exercise_number, rng, control):
    """One trial on the running program, which it kills: what the phones sent and were told."""
    lesson, exercise, failure, ctx = open_run(day, exercise_number, rng)
    record = {"trial": number, "kind": kind, "day": day.isoformat(), "exercise": exercise, "instant_ms": None,
              "sent": {}, "taken": {}, "note": failure}
    phones_of_class = None
    if not failure:
        phones_of_class = Phones(lesson, exercise, [rng.uniform(0, SPREAD_S) for _ in range(STUDENTS)], rng)
    if phones_of_class is not None and kind == "run":
        started = time.monotonic()
        time.sleep(rng.uniform(0, SPREAD_S))
        phones_of_class.silenced.set()
        record["instant_ms"] = round((time.monotonic() - started) * 1000.0)
        kill(control)
    elif phones_of_class is not None:
        phones_of_class.join()
        stop = ctx.get("remote", "startset", [("uid", ctx.args.teacher)])
        if stop is not None and stop.reply_status() == "1":
            replied = time.monotonic()
            time.sleep(rng.uniform(0, MOST_AFTER_STOP_S))
            record["instant_ms"] = round((time.monotonic() - replied) * 1000.0)
            kill(control)
        else:
            record["note"] = "the stop was not taken"
    # A trial that went wrong ends as the others do: the program is killed and started again.
    if record["instant_ms"] is None:
        kill(control)
    if phones_of_class is not None:
        phones_of_class.join()
        record["sent"] = dict(phones_of_class.sent)
        record["taken"] = phones_of_class.taken()
    return record


def stored_answers(data_root):
    """(xtid, uid) -> letters of the answers the store's file holds."""
    try:
        with sqlite3.connect("file:%s?mode=ro" % os.path.join(data_root, "Olvix.db"), uri=True) as db:
            return {(x, u): a for x, u, a in db.execute("SELECT xtid, uid, sxda FROM exercise_answer")}
    except sqlite3.Error:
        return {}


def uploaded_answers(service_port):
    """(xtid, uid) -> the answers (option ids) the stand-in service received for it, one per upload."""
    received = {}
    with urllib.request.urlopen("http://127.0.0.1:%s/_control/uploads?kind=answers" % service_port,
                                timeout=soak.REQUEST_LIMIT_S) as reply:
        for upload in json.load(reply)["data"]:
            for answer in upload.get("answers", []):
                received.setdefault((upload.get("xtid"), answer.get("uid")), []).append(answer.get("sxda"))
    return received


def option_id(exercise, letter):
    """The stand-in names an exercise's options "<xtid>o1" (A) onwards; the program sends a choice as them."""
    return "%so%d" % (exercise, ord(letter) - ord("A") + 1)


def count(record, stored, uploads):
    """The trial's answers told "1": kept with their letters, and received by the service once, more than once,
    never, or with another answer than the phone's in some upload."""
    exercise = record["exercise"]
    taken = record["taken"]
    received = {uid: uploads.get((exercise, uid), []) for uid in taken}
    record["kept"] = sum(1 for uid, letter in taken.items() if stored.get((exercise, uid)) == letter)
    record["uploaded_once"] = sum(1 for uid in taken if len(received[uid]) == 1)
    record["uploaded_more"] = sum(1 for uid in taken if len(received[uid]) > 1)
    record["never_uploaded"] = sum(1 for uid in taken if not received[uid])
    record["uploaded_other"] = sum(1 for uid, letter in taken.items()
                                   if any(sent != option_id(exercise, letter) for sent in received[uid]))


COLUMNS = [("told \"1\"", lambda r: len(r["taken"])), ("kept in the store", lambda r: r["kept"]),
           ("uploaded once", lambda r: r["uploaded_once"]), ("uploaded more than once", lambda r: r["uploaded_more"]),
           ("never uploaded", lambda r: r["never_uploaded"]),
           ("uploaded with another answer", lambda r: r["uploaded_other"])]


def markdown(args, records, notes):
    lines = ["kill table %s: program %s, seed %d" % (args.name, args.build, args.seed), "",
             "| trial | killed | at ms | sent | " + " | ".join(name for name, _ in COLUMNS) + " | note |",
             "|---|---|---|---|" + "---|" * len(COLUMNS) + "---|"]
    for r in records:
        killed = "during the run" if r["kind"] == "run" else "after the stop"
        at = "-" if r["instant_ms"] is None else str(r["instant_ms"])
        lines.append("| %d | %s | %s | %d | %s | %s |" % (r["trial"], killed, at, len(r["sent"]), " | ".join(
            str(value(r)) for _, value in COLUMNS), r["note"]))
    lines.append("| total | %d kills | | %d | %s | |" % (len(records), sum(len(r["sent"]) for r in records), " | ".join(
        str(sum(value(r) for r in records)) for _, value in COLUMNS)))
    return "\n".join(lines + [""] + notes) + "\n"


def main(argv):
    args = arguments(argv)
    os.makedirs(args.out, exist_ok=True)
    teacher_exe = os.path.join(args.tool_build, "bin", "soak_teacher.exe")
    build = os.path.abspath(args.build)
    if not os.path.isfile(os.path.join(build, "bin", "OlvixClient.exe")) or not os.path.isfile(teacher_exe):
        soak.log("no OlvixClient.exe in %s/bin or no soak_teacher.exe in %s/bin: build them first" %
                 (build, args.tool_build))
        return 2
    app, data_root, control = soak.program_folder(build, teacher_exe, args.out)
    kinds = ["run"] * args.kills + ["stop"] * args.after_stop
    # Two exercises a school day (the single and the multiple choice of its first lesson), back from
    # yesterday, so that every trial answers one of its own within the days the store keeps.
    days = soak.school_days((len(kinds) + 1) // 2)
    minutes = len(kinds) * (START_LIMIT_S + TRIAL_LIMIT_S) / 60 + 30
    entry = "killtable-" + args.name
    out = os.path.join(build, "sandbox", entry, "out")
    service_state = os.path.join(args.out, "service")
    service_port = subprocess.run(["bash", soak.SERVICE_SCRIPT, "start", service_state,
                                   str(int(minutes * 60 + 2 * END_LIMIT_S))],
                                  capture_output=True, text=True, check=True).stdout.strip()
    sandbox_log = os.path.join(args.out, "sandbox.log")
    sandbox = soak.start_sandbox(build, entry, app, data_root, control, minutes, service_state, ["--restart"],
                                 sandbox_log)
    rng = random.Random(args.seed)
    records = []
    notes = []
    try:
        starts = 1
        for number, kind in enumerate(kinds):
            pid, starts = await_program(out, starts, sandbox, entry, control, notes)
            if pid is None:
                notes.append("the program did not come up for trial %d (see %s)" % (number + 1, sandbox_log))
                break
            if records:
                await_resend(records[-1], service_port)
            record = trial(number + 1, kind, days[number // 2], number % 2, rng, control)
            soak.log("trial %d (%s): killed at %s ms, %d sent, %d told \"1\" %s" % (
                number + 1, kind, record["instant_ms"], len(record["sent"]), len(record["taken"]), record["note"]))
            records.append(record)
            starts += 1
        # The last restart sends what the last kill left; the teacher then lets the program leave, whose exit
        # writes the store's file.
        if records and await_program(out, starts, sandbox, entry, control, notes)[0] is not None:
            await_resend(records[-1], service_port)
        soak.end_sandbox(sandbox, control, [])
        stored = stored_answers(data_root)
        uploads = uploaded_answers(service_port)
        for record in records:
            count(record, stored, uploads)
        notes.append("the program's exits: %s" % ", ".join(
            line for line in soak.read_lines(sandbox_log) if line.startswith(("ended", "exit", "failed"))))
        text = markdown(args, records, notes)
        with open(os.path.join(args.out, "table.md"), "w", encoding="utf-8") as result:
            result.write(text)
        print(text)
        return 0 if len(records) == len(kinds) else 1
    finally:
        soak.end_day(sandbox, control, [], service_state)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
