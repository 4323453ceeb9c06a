"""A classroom day against the real program under Wine, measured per window of minutes (run by soak.sh,
which gives it a network namespace of its own; see README.md). Python 3 standard library only; every
request, wait and loop is bounded in time."""

import argparse
import http.client
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import threading
import time
import urllib.request
from datetime import date, timedelta

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "service"))
import fixtures  # noqa: E402  (the stand-in's teacher and password)

SERVER = "127.0.0.1"
SERVER_PORT = 8888
CLASS_ID = "7001"
CLASS_NAME = "初一(1)班"
TEACHER = "10086"
STUDENTS = 60
PULSE_EVERY_S = 5.0
REQUEST_LIMIT_S = 10.0
RSS_EVERY_S = 10.0
# The teacher's clicks between runs are spaced as a hand would space them.
CLICK_PAUSE_S = 0.5
# A close answered "1" may still be queued for the window thread: its lesson's tab is looked for in the tab
# list this long, as a remote's next step would.
CLOSE_LIMIT_S = 30
CLOSE_POLL_S = 0.5
DEMO_PAUSE_S = 1.0
DEMO_LIMIT_S = 240
# A loaded machine starts Wine, the display and the program slowly.
START_LIMIT_S = 900
SETTLE_S = 20
END_LIMIT_S = 240
# A school day is eight lessons with many runs, over months without a restart: what runs keep must stay
# within 1 MB over 200 runs.
GOAL_MB_PER_RUN = 0.005
# The teacher's pings wait this long for a reply (SoakTeacher's limit): a ping without one waited it all.
PING_LIMIT_MS = 10000.0
# The window thread inside a reply over these is a thread the teacher and the remote wait for; over the
# second bound it must be under GOAL_LONG_REPLY_SHARE of the day.
LONG_REPLY_MS = (250.0, 1000.0)
GOAL_LONG_REPLY_SHARE = 0.01
# A device's round sent this long before the remote's stop has reached the window thread before the stop,
# on a loaded machine too; a later one may come after it, and then the run does not take it.
DEVICE_LATE_MS = 2000.0


def arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--minutes", type=float, default=30, help="length of the classroom day")
    parser.add_argument("--devices", choices=("on", "off"), default="on", help="answer devices in class")
    parser.add_argument("--load", choices=("quiet", "loaded"), default="quiet",
                        help="a CPU hog per core, each in a session of its own, for the whole day")
    parser.add_argument("--cores", default="",
                        help="the teacher's PC under load, e.g. 6,7: the program, its Wine server and its display "
                        "run there, a hog on each; the phones, the service and the devices stay where the soak runs")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "x86_64"),
                        help="build folder of the program measured")
    parser.add_argument("--tool-build", default=os.path.join(ROOT, "build", "x86_64"),
                        help="build folder holding soak_teacher.exe (this tree's)")
    parser.add_argument("--window", type=float, default=5, help="minutes per row of the table")
    parser.add_argument("--name", default="", help="name of the run (its folder and sandbox)")
    parser.add_argument("--out", default="", help="folder of the run's files (default build/soak/NAME)")
    args = parser.parse_args(argv)
    if not args.name:
        args.name = "%s-%s-%s" % (args.devices, args.load, time.strftime("%H%M%S"))
    args.out = os.path.abspath(args.out or os.path.join(ROOT, "build", "soak", args.name))
    return args


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def percentile(values, fraction):
    if not values:
        return None
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def beats_beside_clicks(samples, start, end):
    """The heartbeats sent while one of the teacher's clicks ("getcourse", "kcdetail") was out, and the others:
    the server answers a remote's route that waits for the program's window thread, which a pulse must not
    queue behind."""
    clicks = [(t - ms, t) for t, ms in samples.series.get("click", []) if ms is not None and start <= t < end]
    during, other = [], []
    for t, ms in samples.series.get("pulse", []):
        if ms is None or not start <= t < end:
            continue
        sent = t - ms
        (during if any(a <= sent < b for a, b in clicks) else other).append(ms)

    def spread(values):
        return "%d, p50/p99 %s/%s ms" % (len(values), cell(percentile(values, 0.5)), cell(percentile(values, 0.99)))

    return ("teacher's clicks %s; heartbeats sent while a click was out %s, the others %s"
            % (spread([b - a for a, b in clicks]), spread(during), spread(other)))


def now_ms():
    return time.time() * 1000.0


def log(text):
    print("[soak %s] %s" % (time.strftime("%H:%M:%S"), text), file=sys.stderr, flush=True)


class Samples:
    """(epoch ms, value) lists shared by the day's threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.series = {}

    def add(self, name, value, at=None):
        with self.lock:
            self.series.setdefault(name, []).append((now_ms() if at is None else at, value))

    def between(self, name, start, end):
        return [v for t, v in self.points(name, start, end)]

    def points(self, name, start, end):
        with self.lock:
            return [(t, v) for t, v in self.series.get(name, []) if start <= t < end]


def get(path, source=None, timeout=REQUEST_LIMIT_S):
    """A GET to the program's classroom server: (HTTP status, body, ms); status 0 when no reply came."""
    started = time.perf_counter()
    connection = http.client.HTTPConnection(SERVER, SERVER_PORT, timeout=timeout,
                                            source_address=(source, 0) if source else None)
    try:
        connection.request("GET", path)
        response = connection.getresponse()
        status, body = response.status, response.read()
    except (OSError, http.client.HTTPException):
        status, body = 0, b""
    finally:
        connection.close()
    return status, body, (time.perf_counter() - started) * 1000.0


def phone(number, stop, samples):
    """One student's phone: a heartbeat every few seconds from its own address, as on a school network; the
    phones' beats are spread over the interval."""
    uid = "%s%03d" % (CLASS_ID, number + 1)
    address = "127.0.1.%d" % (number + 1)
    if stop.wait(PULSE_EVERY_S * number / STUDENTS):
        return
    while not stop.wait(PULSE_EVERY_S):
        status, _, ms = get("/pulse?uid=%s&classid=%s" % (uid, CLASS_ID), source=address)
        samples.add("pulse", ms if status == 200 else None)


def school_days(count):
    """Distinct school days from yesterday back, one per run, so that every run has exercises of its own."""
    day = date.today() - timedelta(days=1)
    days = []
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day)
        day -= timedelta(days=1)
    return days


def click_through_week(day, stop, samples):
    """The teacher looks through the run's week, day by day, then the run's day's lesson cards: through the
    remote's routes ("getcourse" moves the lesson window to a day, "kcdetail" chooses a lesson's card)."""
    monday = day - timedelta(days=day.weekday())
    for shown in [monday + timedelta(days=n) for n in range(5)] + [day]:
        if stop.is_set():
            return
        status, body, ms = get("/getcourse?date=%s&uid=%s" % (shown.isoformat(), TEACHER))
        samples.add("click", ms if status == 200 else None)
        time.sleep(CLICK_PAUSE_S)
    try:
        lessons = [row.get("id") for row in json.loads(body.decode("utf-8", "replace")).get("dataList", [])
                   if isinstance(row, dict)]
    except (AttributeError, ValueError):
        lessons = []
    for kcid in lessons[:4]:
        if stop.is_set():
            return
        status, _, ms = get("/kcdetail?kcid=%s&date=%s&uid=%s" % (kcid, day.isoformat(), TEACHER))
        samples.add("click", ms if status == 200 else None)
        time.sleep(CLICK_PAUSE_S)


def read_run(report_path, day, started, ended):
    """A demo run as the soak counts it: answers told "1", their latencies, and whether the acknowledged
    "open" brought the exercise in front."""
    try:
        with open(report_path, encoding="utf-8") as report:
            results = json.load(report)["results"]
    except (OSError, ValueError, KeyError):
        results = []
    opens = [r for r in results if r["route"] == "interact" and "cmdname=open" in r["target"]]
    # The demo teaches the day's first lesson that the program lists, and opens its exercise by ids.
    named = re.search(r"kcid=(\w+)&zyid=(\w+)", opens[0]["target"]) if opens else None
    lesson, exercise = named.groups() if named else ("", "")
    taken = set()
    latencies = []
    phoned = {}
    for r in results:
        if r["route"] != "myanswer":
            continue
        if r["reply_status"] == "1":
            uid = re.search(r"xsid=(\d+)", r["target"]).group(1)
            taken.add(uid)
            value = re.search(r"xsda=(\w*)", r["target"])
            # Told "1" by then: the answer was taken before the reply left.
            phoned[uid] = [reply_ms(r), value.group(1) if value else ""]
        latencies.append(r["latency_ms"] if r["status"] == 200 else None)
    acknowledged = any(r["reply_status"] == "1" for r in opens)
    opened = bool(exercise) and any(r["route"] == "interact" and "cmdname=xtinfo" in r["target"] and
                                    exercise in r["body"] for r in results)
    close = [r["reply_status"] for r in results if r["route"] == "interact" and "cmdname=close" in r["target"]]
    return {"day": day.isoformat(), "lesson": lesson, "exercise": exercise, "started": started, "ended": ended,
            "taken": sorted(taken), "answer_ms": latencies, "open_acknowledged": acknowledged,
            "opened": opened, "close": close[-1] if close else "", "requests": len(results),
            "phoned": phoned, "answering": answering_span(results)}


def reply_ms(result):
    """Epoch ms when the reply to a request of the report came."""
    return result.get("sent_ms", 0.0) + result["latency_ms"]


def answering_span(results):
    """(on, stop, off) in epoch ms: the remote's first "dtstate" that read "1" (answering runs), the remote's
    "startset" that stops it being sent, and the "dtstate" after it that read "2" (it has stopped); None
    when the report does not show them."""
    remote = [r for r in results if r["role"] == "remote" and r.get("sent_ms")]
    states = [(reply_ms(r), r["reply_status"]) for r in remote
              if r["route"] == "interact" and "cmdname=dtstate" in r["target"]]
    on = next((t for t, state in states if state == "1"), None)
    stops = [r["sent_ms"] for r in remote if r["route"] == "startset" and "time=" not in r["target"]]
    if on is None or not stops:
        return None
    stop = next((s for s in stops if s > on), None)
    off = next((t for t, state in states if stop is not None and t > stop and state == "2"), None)
    return [on, stop, off] if stop is not None and off is not None else None


def tab_lessons():
    """The lessons of the open tabs ("tablist"), None when the program did not answer."""
    status, body, _ = get("/interact?uid=%s&cmdname=tablist" % TEACHER)
    if status != 200:
        return None
    try:
        rows = json.loads(body.decode("utf-8", "replace")).get("datalist", [])
    except (AttributeError, ValueError):
        return None
    return {row.get("kcid") for row in rows if isinstance(row, dict)}


def close_outcome(lesson):
    """Whether the run's close was done: its lesson's tab is gone from the tab list within CLOSE_LIMIT_S."""
    if not lesson:
        return False
    until = time.monotonic() + CLOSE_LIMIT_S
    while True:
        lessons = tab_lessons()
        if lessons is not None and lesson not in lessons:
            return True
        if time.monotonic() >= until:
            return False
        time.sleep(CLOSE_POLL_S)


def mark_stored(runs, data_root):
    """Notes, for each run, which of its answers told "1" the store's file holds now. They are looked for
    during the day, not only after it: the store drops a lesson older than the days it keeps once its
    answers are uploaded, and the runs go back weeks."""
    stored = stored_answers(data_root)
    for run in list(runs):
        run["stored"] = sorted(set(run.get("stored", [])) | {u for u in run["taken"] if (run["exercise"], u) in stored})
        # The answer each student's row holds, as last seen: a device may answer after the phone.
        values = run.setdefault("stored_values", {})
        values.update({uid: answer for (xtid, uid), answer in stored.items() if xtid == run["exercise"]})


def teacher(args, pid, stop, samples, runs):
    """Demo runs back to back, the teacher clicking through the week between them. The program's private
    memory is sampled before each run, once the clicks are done: the last run's windows, which hold tens of
    MB while they are open, have been closed for seconds by then."""
    data_root = os.path.join(args.out, "data")
    for number, day in enumerate(school_days(1000)):
        if stop.is_set():
            return
        click_through_week(day, stop, samples)
        if stop.is_set():
            return
        samples.add("between", (number, memory_mb(pid)[1]))
        report = os.path.join(args.out, "runs", "%03d-%s.json" % (number, day.isoformat()))
        started = now_ms()
        try:
            subprocess.run([sys.executable, "-B", os.path.join(ROOT, "tools", "phones", "phones.py"), "--scenario",
                            "demo", "--date", day.isoformat(), "--pause", str(DEMO_PAUSE_S), "--max-seconds",
                            str(DEMO_LIMIT_S), "--output", report], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=DEMO_LIMIT_S + 60, check=False)
        except subprocess.TimeoutExpired:
            pass
        # A run's answers reach the file within seconds; the run before this one's have surely.
        mark_stored(runs, data_root)
        run = read_run(report, day, started, now_ms())
        run["closed"] = close_outcome(run["lesson"]) if run["close"] == "1" else False
        runs.append(run)


def memory_mb(pid):
    """(resident, private) MB of the process, None each when unreadable. Private is its anonymous memory,
    resident or swapped out: what Wine reports as the process's private bytes, without the files it maps."""
    fields = {}
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                name, _, value = line.partition(":")
                if name in ("VmRSS", "RssAnon", "VmSwap"):
                    fields[name] = int(value.split()[0]) / 1024.0
    except (OSError, ValueError, IndexError):
        pass
    private = fields["RssAnon"] + fields.get("VmSwap", 0.0) if "RssAnon" in fields else None
    return fields.get("VmRSS"), private


def watch_memory(pid, stop, samples):
    while True:
        samples.add("rss", memory_mb(pid)[0])
        if stop.wait(RSS_EVERY_S):
            return


def fit(points):
    """The least-squares line through (x, y) points: (slope, its standard error), None with fewer than three
    points or a single x."""
    n = len(points)
    if n < 3:
        return None
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    sxx = sum((x - mean_x) ** 2 for x, _ in points)
    if sxx == 0:
        return None
    slope = sum((x - mean_x) * (y - mean_y) for x, y in points) / sxx
    residuals = sum((y - mean_y - slope * (x - mean_x)) ** 2 for x, y in points)
    return slope, (residuals / (n - 2) / sxx) ** 0.5


def between_run_memory(samples, start, end, warm_ms):
    """What the day's runs keep: the private memory sampled between runs, from `warm_ms` into the day (by
    then the first lessons and runs have loaded what a day keeps), fitted against the minutes of the day
    and against the runs done. A run's own windows are gone by then, so a run's phase does not move it."""
    points = [(t, v) for t, v in samples.points("between", start + warm_ms, end) if v[1] is not None]
    per_minute = fit([((t - start) / 60000.0, v[1]) for t, v in points])
    per_run = fit([(v[0], v[1]) for t, v in points])
    return {
        "samples": len(points),
        "first_mb": round(points[0][1][1], 2) if points else None,
        "last_mb": round(points[-1][1][1], 2) if points else None,
        "mb_per_minute": per_minute[0] if per_minute else None,
        "mb_per_minute_se": per_minute[1] if per_minute else None,
        "mb_per_run": per_run[0] if per_run else None,
        "mb_per_run_se": per_run[1] if per_run else None,
        "goal_mb_per_run": GOAL_MB_PER_RUN,
        "goal_met": per_run[0] < GOAL_MB_PER_RUN if per_run else None,
    }


def memory_note(memory):
    if memory["mb_per_run"] is None:
        return "between-run private memory: %d samples, too few to fit" % memory["samples"]
    return ("between-run private memory: %d samples, %s -> %s MB; %+.4f MB a minute (se %.4f), %+.4f MB a run "
            "(se %.4f); goal under %s MB a run %s" % (
                memory["samples"], cell(memory["first_mb"], 1), cell(memory["last_mb"], 1), memory["mb_per_minute"],
                memory["mb_per_minute_se"], memory["mb_per_run"], memory["mb_per_run_se"], memory["goal_mb_per_run"],
                "met" if memory["goal_met"] else "NOT met"))


def program_pid(name):
    """The Linux process of OlvixClient.exe started from the run's sandbox (its path names the sandbox)."""
    for process in os.listdir("/proc"):
        if not process.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % process, "rb") as cmdline:
                words = cmdline.read().split(b"\0")
        except OSError:
            continue
        if (any(w.endswith(b"OlvixClient.exe") and name.encode() in w for w in words)
                and b"-exit" not in words):
            return int(process)
    return None


def wait_for(check, limit_s, every_s=0.5):
    until = time.monotonic() + limit_s
    while time.monotonic() < until:
        value = check()
        if value:
            return value
        time.sleep(every_s)
    return None


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as out:
            return out.read().splitlines()
    except OSError:
        return []


def teachers_pc(box, pid):
    """The processes that stand for the teacher's PC: the program, and the Wine server, Wine's own system
    processes and the display of its sandbox (each started with the sandbox's prefix in its environment).
    The phones, the service, the device simulators and the soak's own teacher are other machines, or the
    measurer."""
    prefix = ("WINEPREFIX=%s" % os.path.join(box, "prefix")).encode()
    found = {pid}
    for process in os.listdir("/proc"):
        if not process.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % process, "rb") as comm:
                name = comm.read().strip()
            system = name == b"Xvfb" or name.startswith(b"wineserver") or name.endswith(b".exe")
            if not system or name == b"soak_teacher.exe":
                continue
            with open("/proc/%s/environ" % process, "rb") as environ:
                if prefix in environ.read().split(b"\0"):
                    found.add(int(process))
        except OSError:
            continue
    return sorted(found)


def pin(pids, cores):
    """Every thread of each process onto `cores`."""
    for pid in pids:
        subprocess.run(["taskset", "-a", "-p", "-c", cores, str(pid)], stdout=subprocess.DEVNULL, check=True)


def start_load(minutes, pid):
    """A busy loop on each core the program may run on, each started in a session of its own (the scheduler
    shares CPU time between sessions first, so hogs of one session would barely slow the program), each
    ending by itself after the day should it outlive the soak."""
    limit = str(int(minutes * 60 + START_LIMIT_S + END_LIMIT_S))
    return [subprocess.Popen(["setsid", "taskset", "-c", str(core), "timeout", limit, "sh", "-c",
                              "while :; do :; done"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for core in sorted(os.sched_getaffinity(pid))]


def stored_answers(data_root):
    """(xtid, uid) -> the answer (sxda) of the answers in the program's store, read from a copy of the file."""
    store = os.path.join(data_root, "Olvix.db")
    copy = store + ".soak-copy"
    try:
        shutil.copyfile(store, copy)
        with sqlite3.connect(copy) as db:
            rows = db.execute("SELECT xtid, uid, sxda FROM exercise_answer")
            return {(xtid, uid): answer for xtid, uid, answer in rows}
    except (OSError, sqlite3.Error):
        return {}


def uploaded_answers(service_port):
    """(xtid, uid) -> the answers (sxda) the stand-in service received for it, one per upload."""
    counts = {}
    try:
        with urllib.request.urlopen("http://127.0.0.1:%s/_control/uploads?kind=answers" % service_port,
                                    timeout=REQUEST_LIMIT_S) as reply:
            uploads = json.load(reply)["data"]
    except (OSError, ValueError, KeyError):
        return counts
    for upload in uploads:
        for answer in upload.get("answers", []):
            counts.setdefault((upload.get("xtid"), answer.get("uid")), []).append(answer.get("sxda") or "")
    return counts


def answer_letters(text):
    """The choices an answer names, as letters: a phone's or the store's "BD", a device's "B D", or the
    upload's option ids ("x1o2,x1o4": an exercise's options are numbered from 1 for A)."""
    options = re.findall(r"o(\d+)(?:,|$)", text)
    if options:
        return sorted({chr(ord("A") + int(n) - 1) for n in options})
    return sorted(set(text.replace(" ", "").upper()))


def same_answer(a, b):
    """Whether two answers name the same choices, however written."""
    return answer_letters(a) == answer_letters(b)


def read_device_rounds(path):
    """The device service's rounds (rounds.jsonl): (epoch ms, {uid: answer}), in order; cards are the
    stand-in class's students'."""
    uids = {row["card"]: row["uid"] for row in fixtures.students(CLASS_ID, "http://127.0.0.1")}
    rounds = []
    for line in read_lines(path):
        try:
            entry = json.loads(line)
            rounds.append((float(entry["ms"]), {uids[card]: value for card, value in entry["pairs"] if card in uids}))
        except (ValueError, KeyError, TypeError):
            continue
    return sorted(rounds, key=lambda r: r[0])


def last_answers(run, rounds):
    """uid -> (answer, [answers the store may hold]) for one run: each student's last answer that surely
    reached the run (a phone's told "1", or a device round's sent while answering ran, DEVICE_LATE_MS or
    more before the stop), with the devices' answers that may have come after it: those of the rounds sent
    from DEVICE_LATE_MS before it (a round on its way meets the phone's answer in any order) until answering
    had stopped. Empty without the run's answering span."""
    span = run.get("answering")
    if not span:
        return {}
    on, stop, off = span
    last = {uid: (when, value) for uid, (when, value) in run.get("phoned", {}).items()}
    for sent, answers in rounds:
        if on < sent <= stop - DEVICE_LATE_MS:
            for uid, value in answers.items():
                if uid not in last or last[uid][0] < sent:
                    last[uid] = (sent, value)
    result = {}
    for uid, (when, value) in last.items():
        later = [answers[uid] for sent, answers in rounds if when - DEVICE_LATE_MS < sent <= off and uid in answers]
        result[uid] = (value, [value] + later)
    return result


def count_answers(runs, rounds, uploads):
    """Per run, the students' answers as the store and the service must have them, the devices' included:
    "answers_last" (students with a last answer), "answers_held" (the store's row holds one of the answers
    it may hold), "answers_sent_once" (the service received it once, as one of those), "device_held" (of
    the rows held, those that hold a device's answer, not the phone's), and the devices' rounds and
    answers sent while answering ran."""
    for run in runs:
        last = last_answers(run, rounds)
        held = run.get("stored_values", {})
        phoned = run.get("phoned", {})
        counts = dict.fromkeys(("answers_last", "answers_held", "answers_sent_once", "device_held"), 0)
        for uid, (_, allowed) in last.items():
            stored_ok = uid in held and any(same_answer(held[uid], a) for a in allowed)
            sent = uploads.get((run["exercise"], uid), [])
            counts["answers_last"] += 1
            counts["answers_held"] += stored_ok
            counts["answers_sent_once"] += len(sent) == 1 and any(same_answer(sent[0], a) for a in allowed)
            counts["device_held"] += stored_ok and not (uid in phoned and same_answer(held[uid], phoned[uid][1]))
        span = run.get("answering")
        sure = [answers for sent, answers in rounds if span and span[0] < sent <= span[1] - DEVICE_LATE_MS]
        counts["device_rounds"] = len(sure)
        counts["device_answers"] = sum(len(answers) for answers in sure)
        run.update(counts)


def long_reply_shares(pings, span_ms):
    """The shares of `span_ms` that the window thread spent inside replies over each of LONG_REPLY_MS, as
    the pings saw them: a ping waits out what the thread is doing and the next leaves at most a second
    after its reply, so the waits over a bound add up to the time inside such replies, less at most a
    second of each. A ping with no reply waited the whole limit. The probe's rate does not move it much,
    as it moves a percentile of the pings (a stall of many seconds is one ping)."""
    waits = [PING_LIMIT_MS if ms is None else ms for ms in pings]
    return [sum(w for w in waits if w > bound) / span_ms if span_ms > 0 else None for bound in LONG_REPLY_MS]


def row(label, samples, runs, uploads, lo, hi):
    rss = [v for v in samples.between("rss", lo, hi) if v]
    between = [v[1] for v in samples.between("between", lo, hi) if v[1] is not None]
    pings = samples.between("ping", lo, hi)
    replied = [v for v in pings if v is not None]
    pulses = samples.between("pulse", lo, hi)
    beats = [v for v in pulses if v is not None]
    mine = [r for r in runs if lo <= r["ended"] < hi]
    answers = [v for r in mine for v in r["answer_ms"] if v is not None]
    taken = [(r["exercise"], uid) for r in mine for uid in r["taken"]]
    pinged = [t for t, _ in samples.points("ping", lo, hi)]
    # The day's row ends with its last ping.
    long_over = long_reply_shares(pings, (hi if hi != float("inf") else max(pinged + [lo])) - lo)
    return {
        "long_reply_share": dict(zip(("over_250ms", "over_1s"), long_over)),
        "window": label,
        "rss_mb": round(rss[-1], 1) if rss else None,
        "between_mb": round(between[-1], 1) if between else None,
        "ping_p50_ms": percentile(replied, 0.5), "ping_p99_ms": percentile(replied, 0.99),
        "ping_no_reply": len(pings) - len(replied), "pings": len(pings),
        "beat_p50_ms": percentile(beats, 0.5), "beat_p99_ms": percentile(beats, 0.99),
        "beat_failed": len(pulses) - len(beats),
        "answer_p50_ms": percentile(answers, 0.5), "answer_p99_ms": percentile(answers, 0.99),
        "answer_failed": sum(1 for r in mine for v in r["answer_ms"] if v is None),
        "runs": len(mine), "runs_taken": sum(1 for r in mine if len(r["taken"]) == STUDENTS),
        "opens_acknowledged": sum(1 for r in mine if r["open_acknowledged"]),
        "opens_opened": sum(1 for r in mine if r["open_acknowledged"] and r["opened"]),
        "closes_acknowledged": sum(1 for r in mine if r["close"] == "1"),
        "closes_closed": sum(1 for r in mine if r["close"] == "1" and r.get("closed")),
        "answers_taken": len(taken), "answers_stored": sum(len(r.get("stored", [])) for r in mine),
        "answers_uploaded_once": sum(1 for key in taken if len(uploads.get(key, [])) == 1),
        "answers_uploaded_twice_or_more": sum(1 for key in taken if len(uploads.get(key, [])) > 1),
        "answers_last": sum(r.get("answers_last", 0) for r in mine),
        "answers_held": sum(r.get("answers_held", 0) for r in mine),
        "answers_sent_once": sum(r.get("answers_sent_once", 0) for r in mine),
        "device_held": sum(r.get("device_held", 0) for r in mine),
        "device_rounds": sum(r.get("device_rounds", 0) for r in mine),
        "device_answers": sum(r.get("device_answers", 0) for r in mine),
    }


def table(args, samples, runs, uploads, start, end):
    """A row per window, then the whole day. Memory is the window's last sample between runs, and its last
    RSS sample whatever the run's phase (a run's windows add tens of MB); what runs keep is the fit over
    the day's samples between runs (between_run_memory). A run counts in the window it ended in; the run
    still going at the end counts in the day's row."""
    width = args.window * 60000.0
    rows = []
    lo = start
    # A remainder of seconds, from the day's last wait, is left to the day's row.
    while lo < end - 30000:
        hi = min(end, lo + width)
        rows.append(row("%.0f-%.0f" % ((lo - start) / 60000.0, (hi - start) / 60000.0), samples, runs, uploads,
                        lo, hi))
        lo = hi
    rows.append(row("day", samples, runs, uploads, start, float("inf")))
    return rows


def cell(value, digits=0):
    if value is None:
        return "-"
    return ("%%.%df" % digits) % value if isinstance(value, float) else str(value)


def markdown(args, rows, notes):
    lines = ["soak %s: devices %s, %s, %g minutes, program %s" % (args.name, args.devices, args.load, args.minutes,
                                                                  args.build), "",
             "| minutes | private MB between runs (RSS MB) | UI ping p50/p99 ms, no reply | UI thread in replies "
             "over 250 ms/1 s | heartbeat p50/p99 ms, failed | answer p50/p99 ms | runs taken/run | "
             "opens opened/acknowledged | closes closed/acknowledged | answers taken/stored/uploaded once "
             "(stored a device's) |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        share = r["long_reply_share"]
        lines.append("| %s | %s (%s) | %s/%s, %s of %s | %s/%s | %s/%s, %s | %s/%s | %s/%s | %s/%s | %s/%s | "
                     "%s/%s/%s (%s) |" % (
                         r["window"], cell(r["between_mb"], 1), cell(r["rss_mb"], 1), cell(r["ping_p50_ms"]),
                         cell(r["ping_p99_ms"]), r["ping_no_reply"], r["pings"], percent(share["over_250ms"]),
                         percent(share["over_1s"]), cell(r["beat_p50_ms"]), cell(r["beat_p99_ms"]), r["beat_failed"],
                         cell(r["answer_p50_ms"]), cell(r["answer_p99_ms"]), r["runs_taken"], r["runs"],
                         r["opens_opened"], r["opens_acknowledged"], r["closes_closed"], r["closes_acknowledged"],
                         r["answers_last"], r["answers_held"], r["answers_sent_once"], r["device_held"]))
    return "\n".join(lines + [""] + notes) + "\n"


def percent(share):
    return "-" if share is None else "%.2f %%" % (100.0 * share)


def long_reply_note(day):
    """The day's time inside long replies against its goal."""
    share = day["long_reply_share"]
    if share["over_1s"] is None:
        return "UI thread inside long replies: no pings"
    return ("UI thread inside replies over 250 ms %s of the day, over 1 s %s (goal under %s %s)" % (
        percent(share["over_250ms"]), percent(share["over_1s"]), percent(GOAL_LONG_REPLY_SHARE),
        "met" if share["over_1s"] < GOAL_LONG_REPLY_SHARE else "NOT met"))


def answers_note(day):
    """The phones' answers told "1" as the store and the service had them, and the devices' rounds."""
    return ("answers told \"1\" to the phones %d, in the store %d, uploaded once %d, more than once %d; the "
            "devices' rounds while answering ran %d, with %d answers" % (
                day["answers_taken"], day["answers_stored"], day["answers_uploaded_once"],
                day["answers_uploaded_twice_or_more"], day["device_rounds"], day["device_answers"]))


def end_sandbox(sandbox, control, hogs):
    """Ends the load, asks the teacher to let the program leave and waits for the sandbox to close."""
    # "timeout" passes the end on to its busy loop.
    for hog in hogs:
        hog.terminate()
    for hog in hogs:
        hog.wait(30)
    with open(os.path.join(control, "stop"), "w"):
        pass
    try:
        sandbox.wait(END_LIMIT_S)
    except subprocess.TimeoutExpired:
        sandbox.terminate()
        sandbox.wait(60)


SERVICE_SCRIPT = os.path.join(ROOT, "tools", "service", "service.sh")


def stop_service(service_state):
    """Stops the day's stand-in service, whatever state it is in."""
    subprocess.run(["bash", SERVICE_SCRIPT, "stop", service_state], capture_output=True, check=False)


def end_day(sandbox, control, hogs, service_state):
    """What every day's end does, whatever ended it: the sandbox ended if it still runs, then the service."""
    if sandbox.poll() is None:
        end_sandbox(sandbox, control, hogs)
    stop_service(service_state)
DEVICE_SERVICE = os.path.join(ROOT, "tools", "devices", "device_service.py")
# The devices answer once a second, as the sandbox's do.
DEVICE_ROUND_S = 1


def start_devices(state, lifetime_s):
    """The day's own device service, in the state folder `state`: it lives as long as the day (the
    sandbox's devices live an hour) and logs every round it sends (rounds.jsonl), so that the devices'
    answers are counted like the phones'. Its process, or None when it did not listen within 10 s."""
    os.makedirs(state, exist_ok=True)
    port_file = os.path.join(state, "device_service.port")
    if os.path.exists(port_file):
        os.remove(port_file)
    with open(os.path.join(state, "device_service.log"), "w") as out:
        process = subprocess.Popen([sys.executable, "-B", DEVICE_SERVICE, "--port-file", port_file, "--max-lifetime",
                                    str(lifetime_s), "--interval", str(DEVICE_ROUND_S), "--round-log",
                                    os.path.join(state, "rounds.jsonl")], stdout=out, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
    if wait_for(lambda: os.path.exists(port_file) and os.path.getsize(port_file) > 0, 10, 0.1):
        return process
    process.kill()
    process.wait(30)
    return None


def program_folder(build, teacher_exe, out):
    """The program's folder for a run, out/app: the build's files linked, the soak's teacher beside them;
    and its empty data root and control folder. Their paths."""
    app = os.path.join(out, "app")
    shutil.rmtree(app, ignore_errors=True)
    if subprocess.run(["cp", "-al", os.path.join(build, "bin"), app], check=False).returncode != 0:
        shutil.rmtree(app, ignore_errors=True)
        shutil.copytree(os.path.join(build, "bin"), app, symlinks=True)
    for stale in ("soak_teacher.exe", "runmode.ini", "Velmora.ini"):
        if os.path.exists(os.path.join(app, stale)):
            os.remove(os.path.join(app, stale))
    shutil.copy(teacher_exe, app)
    data_root = os.path.join(out, "data")
    control = os.path.join(out, "control")
    shutil.rmtree(data_root, ignore_errors=True)
    shutil.rmtree(control, ignore_errors=True)
    os.makedirs(data_root)
    os.makedirs(control)
    return app, data_root, control


def start_sandbox(build, entry, app, data_root, control, minutes, service_state, devices_state, options, log_path):
    """scripts/wine/sandbox running the soak's teacher on the program of `app` for at most `minutes`, with
    the run's own stand-in service (whose state folder is `service_state`), which must outlive the program
    since its exit may still upload, and its own device service (in `devices_state`, None without devices):
    the sandbox's process, its output going to `log_path`."""
    env = dict(os.environ, OLVIX_SERVICE_PORT_FILE=windows_path(os.path.join(service_state, "port")))
    if devices_state:
        env["OLVIX_DEVICE_SERVICE_PORT_FILE"] = windows_path(os.path.join(devices_state, "device_service.port"))
    command = ["bash", os.path.join(ROOT, "scripts", "wine", "sandbox"), build, entry,
               os.path.join(app, "soak_teacher.exe"), windows_path(data_root), windows_path(control), "wangfang",
               fixtures.TEACHER_PASSWORD, CLASS_NAME, str(int(minutes))] + options
    log("starting %s in %s" % (build, os.path.join(build, "sandbox", entry)))
    with open(log_path, "w") as sandbox_log:
        return subprocess.Popen(command, env=env, stdout=sandbox_log, stderr=subprocess.STDOUT)


def bring_up(sandbox, entry, box, sandbox_log, cores, notes):
    """Waits for the sandbox's teacher to have signed in and for the classroom server to answer, then pins
    the teacher's PC to `cores` (when given): the program's pid, None (logged) when it did not come up."""
    out = os.path.join(box, "out")
    ready = wait_for(lambda: next((l for l in read_lines(out) if l.startswith(("ready", "failed"))), None)
                     if sandbox.poll() is None else "failed sandbox ended", START_LIMIT_S)
    if not ready or not ready.startswith("ready"):
        log("the program did not come up: %s (see %s)" % (ready, sandbox_log))
        return None
    words = ready.split()
    notes.append("controller thread %s, lesson window thread %s" % (words[2], words[3]))
    pid = wait_for(lambda: program_pid(entry), 30)
    if pid is None:
        log("no OlvixClient.exe process under %s" % box)
        return None
    # The classroom server starts with the lesson window, which a slow machine may still be making:
    # the day begins once it answers, so that no run is lost to a refused connection.
    if not wait_for(lambda: get("/pulse?uid=%s001&classid=%s" % (CLASS_ID, CLASS_ID))[0] == 200, START_LIMIT_S):
        log("the classroom server did not answer (see %s)" % sandbox_log)
        return None
    if cores:
        pinned = teachers_pc(box, pid)
        pin(pinned, cores)
        notes.append("pinned to cores %s: %s" % (cores, ", ".join(
            "%d (%s)" % (p, open("/proc/%d/comm" % p).read().strip()) for p in pinned)))
    return pid


def main(argv):
    args = arguments(argv)
    os.makedirs(os.path.join(args.out, "runs"), exist_ok=True)
    teacher_exe = os.path.join(args.tool_build, "bin", "soak_teacher.exe")
    build = os.path.abspath(args.build)
    if not os.path.isfile(os.path.join(build, "bin", "OlvixClient.exe")) or not os.path.isfile(teacher_exe):
        log("no OlvixClient.exe in %s/bin or no soak_teacher.exe in %s/bin: build them first" %
            (build, args.tool_build))
        return 2
    app, data_root, control = program_folder(build, teacher_exe, args.out)

    entry = "soak-" + args.name
    box = os.path.join(build, "sandbox", entry)
    service_state = os.path.join(args.out, "service")
    service_port = subprocess.run(["bash", SERVICE_SCRIPT, "start", service_state,
                                   str(int(args.minutes * 60 + START_LIMIT_S + 2 * END_LIMIT_S))],
                                  capture_output=True, text=True, check=True).stdout.strip()
    devices_state = os.path.join(args.out, "devices") if args.devices == "on" else None
    devices = None
    if devices_state:
        devices = start_devices(devices_state, int(args.minutes * 60 + START_LIMIT_S + 2 * END_LIMIT_S))
        if devices is None:
            log("the device service did not start (see %s)" % devices_state)
            stop_service(service_state)
            return 1
    sandbox_log = os.path.join(args.out, "sandbox.log")
    sandbox = start_sandbox(build, entry, app, data_root, control, args.minutes + 30, service_state, devices_state,
                            ["--devices"] if devices_state else [], sandbox_log)
    samples = Samples()
    runs = []
    stop = threading.Event()
    threads = []
    hogs = []
    notes = []
    try:
        pid = bring_up(sandbox, entry, box, sandbox_log, args.cores, notes)
        if pid is None:
            return 1
        log("signed in: program pid %d, service port %s" % (pid, service_port))
        if args.load == "loaded":
            hogs = start_load(args.minutes, pid)
        start = now_ms()
        threads.append(threading.Thread(target=watch_memory, args=(pid, stop, samples)))
        for n in range(STUDENTS):
            threads.append(threading.Thread(target=phone, args=(n, stop, samples)))
        threads.append(threading.Thread(target=teacher, args=(args, pid, stop, samples, runs)))
        for thread in threads:
            thread.start()
        stop.wait(args.minutes * 60)
        end = now_ms()
        log("day over; waiting for the last run")
        stop.set()
        for thread in threads:
            thread.join(DEMO_LIMIT_S + 60)
        # The store and the uploads are read after the program's exit, which writes and sends what is left.
        time.sleep(SETTLE_S)
        mark_stored(runs, data_root)
        end_sandbox(sandbox, control, hogs)
        hogs = []
        uploads = uploaded_answers(service_port)
        rounds = read_device_rounds(os.path.join(devices_state, "rounds.jsonl")) if devices_state else []
        for line in read_lines(sandbox_log):
            if line.startswith("ping "):
                _, sent, ms = line.split()
                samples.add("ping", None if float(ms) < 0 else float(ms), at=float(sent))
            elif line.startswith("exit "):
                notes.append("program's exit code " + line.split()[1])
        mark_stored(runs, data_root)
        count_answers(runs, rounds, uploads)
        rows = table(args, samples, runs, uploads, start, end)
        memory = between_run_memory(samples, start, end, args.window * 60000.0)
        notes[0:0] = [memory_note(memory), long_reply_note(rows[-1]), answers_note(rows[-1])]
        signed_in = next((v for v in samples.between("rss", start, end) if v), None)
        notes.append("RSS after sign-in: %s MB" % cell(signed_in, 1))
        notes.append(beats_beside_clicks(samples, start, end))
        notes.append("runs: %d; closes answered %s" % (len(runs), ",".join(r["close"] or "-" for r in runs)))
        with open(os.path.join(args.out, "soak.json"), "w", encoding="utf-8") as summary:
            json.dump({"args": vars(args), "rows": rows, "memory": memory, "runs": runs, "notes": notes}, summary,
                      indent=1)
        text = markdown(args, rows, notes)
        with open(os.path.join(args.out, "table.md"), "w", encoding="utf-8") as result:
            result.write(text)
        print(text)
        return 0
    finally:
        stop.set()
        end_day(sandbox, control, hogs, service_state)
        if devices is not None:
            devices.terminate()
            devices.wait(30)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
