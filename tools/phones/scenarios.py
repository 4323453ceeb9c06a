"""What the phones do: the students' answer apps (heartbeat, a choice answer, a buzz-in, a written answer's
picture), the teacher's remote (name, lessons, a lesson's resources, the answering switch, paging, photos,
actions), every action of the remote, a lesson that joins both, and a fuzz run of mutated requests. Requests
of a rate-limited route or action are spaced by its limit, so that a refusal in the report is the server's
own."""

import json
import re
import time

import actions
import mutation
import wire

# The router's limits in milliseconds; a route not listed has none (the actions' are in actions.py).
ROUTE_LIMITS_MS = {"startset": 500}
REMOTE_ACTIONS = ["getdate", "tablist", "dtstate", "showchart", "showimage"]
# A little more than the limit: the phone's clock and the server's tick may differ by a few milliseconds.
PACING_MARGIN_MS = 30
# The demo's exercise is the lesson's multiple choice (the stand-in's "x<lesson>1"), which takes any of the
# seeded letter sets.
DEMO_EXERCISE = "1"
DTSTATE_POLL_SECONDS = 0.5
# The program refuses a request unread (HTTP 406) while its window thread is too busy to answer the server;
# a phone that must be served asks again, a bounded number of times.
REFUSED_TRIES = 10
REFUSED_PAUSE_SECONDS = 0.5
# A lesson whose resources are still loading is answered "-1"; the remote asks again.
DETAIL_TRIES = 3
FILE_URL = re.compile(rb'https?://[^"\s]+/file\?path=[^"\s]*')


def student_uids(bjid, count):
    return ["%s%03d" % (bjid, n) for n in range(1, count + 1)]


def action_values(a, student):
    """What the remote's actions fill their keys with."""
    return {"date": a.date, "lesson": a.lesson, "exercise": a.exercise, "student": student}


def picture(rng, size=2048):
    """A small JPEG-framed picture of seeded bytes."""
    return b"\xff\xd8\xff\xe0" + bytes(rng.randrange(256) for _ in range(size)) + b"\xff\xd9"


class Context:
    def __init__(self, args, rng, deadline):
        self.args = args
        self.rng = rng
        self.deadline = deadline
        self.wire = wire.Wire(args.host, args.port, args.timeout)
        self.results = []
        self.last_answered = {}
        # Whether a request the program refused unread is sent again (the demo must be served).
        self.resend_refused = False

    def out_of_time(self):
        return time.monotonic() >= self.deadline or len(self.results) >= self.args.max_requests

    def paced(self, key, limit_ms, send):
        """Sends once `key`'s limit has passed since its last request was answered: the server counts the
        limit from when it read that request, which a reply or a failure comes after whatever the request
        met on its way (counted from the send, a first request slower to arrive than the next left the
        server a shorter gap than its limit)."""
        last = self.last_answered.get(key)
        if last is not None and limit_ms:
            wait = last + (limit_ms + PACING_MARGIN_MS) / 1000.0 - time.monotonic()
            if wait > 0:
                time.sleep(min(wait, max(0.0, self.deadline - time.monotonic())))
        try:
            return send()
        finally:
            self.last_answered[key] = time.monotonic()

    def record(self, result):
        self.results.append(result)
        return result

    def get(self, role, route, query):
        return self.served(lambda: self.send_get(role, route, query))

    def action(self, role, name, query, overrides=()):
        return self.served(lambda: self.send_action(role, name, query, overrides))

    def served(self, send):
        """Sends once, or with resend_refused until the program reads the request."""
        result = send()
        for _ in range(REFUSED_TRIES if self.resend_refused else 0):
            if result is None or result.status != 406:
                break
            time.sleep(REFUSED_PAUSE_SECONDS)
            result = send()
        return result

    def send_get(self, role, route, query):
        if self.out_of_time():
            return None
        return self.record(self.paced(route, ROUTE_LIMITS_MS.get(route, 0),
                                      lambda: self.wire.get(role, route, query)))

    def send_action(self, role, name, query, overrides):
        """An "interact" action with its keys, after its own limit has passed."""
        if self.out_of_time():
            return None
        values = action_values(self.args, student_uids(self.args.class_id, 1)[0])
        pairs = query + actions.query(name, values, overrides)
        return self.record(self.paced("interact:" + name, actions.LIMITS_MS.get(name, 0),
                                      lambda: self.wire.get(role, "interact", pairs)))

    def post(self, role, route, parts):
        if self.out_of_time():
            return None
        return self.record(self.wire.post(role, route, parts))


def letters(rng):
    """A seeded choice answer: one to four of A to D in any order (the server sorts them)."""
    chosen = rng.sample("ABCD", 1 + rng.randrange(4))
    return "".join(chosen)


def answer_choice(ctx, lesson, exercise):
    """Every student's answer app: heartbeat, the answering state and the exercise, then a choice answer."""
    a = ctx.args
    uids = student_uids(a.class_id, a.students)
    for uid in uids:
        ctx.get("student", "pulse", [("uid", uid), ("classid", a.class_id)])
    # Each answer app asks whether answering runs and reads the exercise before it answers.
    for uid in uids:
        ctx.action("student", "dtstate", [("uid", uid), ("classid", a.class_id)], [("stu", "1")])
        ctx.action("student", "xtinfo", [("uid", uid), ("classid", a.class_id)])
    for uid in uids:
        ctx.get("student", "myanswer", [("classid", a.class_id), ("xsid", uid), ("xsda", letters(ctx.rng)),
                                         ("xtid", exercise), ("kcid", lesson)])
    return uids


def students(ctx):
    a = ctx.args
    uids = answer_choice(ctx, a.lesson, a.exercise)
    for uid in uids:
        ctx.get("student", "qiangda", [("classid", a.class_id), ("xsid", uid)])
    for uid in uids[:a.pictures]:
        ctx.post("student", "wdtda", [(b"xsbjid", a.class_id.encode()), (b"uid", uid.encode()),
                                      (b"xtid", a.exercise.encode()), (b"kcid", a.lesson.encode()),
                                      (b"sksylx", b"1"), (b"pic", picture(ctx.rng), (uid + "_1.jpg").encode())])


def fetch_files(ctx, result):
    """Loads the files a reply names, at this machine and the server's port."""
    if result is None:
        return
    for url in FILE_URL.findall(result.body)[:ctx.args.max_files]:
        if ctx.out_of_time():
            return
        ctx.record(ctx.wire.fetch_url("remote", url.decode("latin-1")))


def first_lesson(result):
    """The first lesson of a "getcourse" reply; homework ("lx" "1") is not answered in class."""
    try:
        lessons = json.loads(result.body.decode("utf-8", "replace")).get("dataList", [])
    except (AttributeError, ValueError):
        return None
    return next((row.get("id") for row in lessons if isinstance(row, dict) and row.get("lx") != "1"), None)


def remote_lesson_start(ctx):
    a = ctx.args
    teacher = [("uid", a.teacher)]
    ctx.get("remote", "tchinfo", teacher + [("classid", a.class_id)])
    lessons = ctx.get("remote", "getcourse", teacher + [("date", a.date)])
    fetch_files(ctx, lessons)
    lesson = (first_lesson(lessons) if lessons else None) or a.lesson
    fetch_files(ctx, ctx.get("remote", "kcdetail", teacher + [("kcid", lesson), ("date", a.date)]))
    ctx.get("remote", "startset", teacher + [("time", str(a.minutes))])


def remote(ctx):
    a = ctx.args
    teacher = [("uid", a.teacher)]
    remote_lesson_start(ctx)
    for page in ("1", "2", "3", "4"):
        ctx.get("remote", "pagectrl", teacher + [("type", page)])
    ctx.post("remote", "project", [(b"cmd", b"project"), (b"uid", a.teacher.encode()),
                                   (b"xsbjid", a.class_id.encode()), (b"img_files", b"p2.jpg|p1.jpg"),
                                   (b"img1", picture(ctx.rng), b"p1.jpg"), (b"img2", picture(ctx.rng), b"p2.jpg")])
    for name in REMOTE_ACTIONS:
        ctx.action("remote", name, teacher)
    ctx.get("remote", "startset", teacher)


def remote_actions(ctx):
    """Every action of the remote with its keys (or those of --actions, in their order), spaced by limit."""
    for name in ctx.args.actions.split(",") if ctx.args.actions else actions.RUN_ORDER:
        ctx.action("remote", name, [("uid", ctx.args.teacher)])


def lesson(ctx):
    """The remote opens the day and starts answering, the students answer, the remote stops it."""
    remote_lesson_start(ctx)
    students(ctx)
    ctx.get("remote", "startset", [("uid", ctx.args.teacher)])


def resource_order(result, resource):
    """The "order" of a resource in a "kcdetail" reply, None when the reply does not list it."""
    try:
        rows = json.loads(result.body.decode("utf-8", "replace")).get("datalist", [])
    except (AttributeError, ValueError):
        return None
    return next((row.get("order") for row in rows if isinstance(row, dict) and row.get("id") == resource), None)


def wait_for_state(ctx, wanted):
    """Asks the answering state ("dtstate") until it is `wanted` or --settle seconds have passed: the program
    opens windows and starts runs on its own thread, after the reply. Whether it was reached."""
    until = min(ctx.deadline, time.monotonic() + ctx.args.settle)
    while not ctx.out_of_time():
        result = ctx.action("remote", "dtstate", [("uid", ctx.args.teacher)])
        if result is None:
            return False
        if result.reply_status() == wanted:
            return True
        if time.monotonic() >= until:
            return False
        time.sleep(DTSTATE_POLL_SECONDS)
    return False


def front_exercise(result):
    """The exercise an "xtinfo" reply names, None when it names none."""
    try:
        rows = json.loads(result.body.decode("utf-8", "replace")).get("xitiinfo", [])
    except (AttributeError, ValueError):
        return None
    return rows[0].get("xtid") if rows and isinstance(rows[0], dict) else None


def wait_for_exercise(ctx, exercise):
    """Asks which exercise is in front ("xtinfo") until it is `exercise` or --settle seconds have passed: an
    earlier exercise still in front answers "dtstate" as the new one will. Whether it came."""
    until = min(ctx.deadline, time.monotonic() + ctx.args.settle)
    while not ctx.out_of_time():
        result = ctx.action("remote", "xtinfo", [("uid", ctx.args.teacher)])
        if result is None:
            return False
        if front_exercise(result) == exercise:
            return True
        if time.monotonic() >= until:
            return False
        time.sleep(DTSTATE_POLL_SECONDS)
    return False


def open_answering(ctx):
    """The remote opens the day's first lesson's multiple-choice exercise and starts answering on it for
    --minutes: (lesson, exercise, whether answering runs). "startset" is sent only while the exercise is
    stopped, since it switches answering on or off, whichever it is."""
    a = ctx.args
    ctx.resend_refused = True
    teacher = [("uid", a.teacher)]
    ctx.get("remote", "tchinfo", teacher + [("classid", a.class_id)])
    lesson = first_lesson(ctx.get("remote", "getcourse", teacher + [("date", a.date)])) or a.lesson
    exercise = "x" + lesson + DEMO_EXERCISE
    for _ in range(DETAIL_TRIES):
        detail = ctx.get("remote", "kcdetail", teacher + [("kcid", lesson), ("date", a.date)])
        if detail is None or detail.reply_status() != "-1":
            break
    order = resource_order(detail, exercise) if detail else None
    ctx.action("remote", "open", teacher, [("kcid", lesson), ("zyid", exercise), ("order", order or "1")])
    if wait_for_exercise(ctx, exercise) and wait_for_state(ctx, "2"):
        ctx.get("remote", "startset", teacher + [("time", str(a.minutes))])
    return lesson, exercise, wait_for_state(ctx, "1")


def demo(ctx):
    """The remote teaches with the class: the day's first lesson, its multiple-choice exercise opened and
    answering started, every student answers, answering stopped, then the statistics, the chart and the
    results shown, the next resource, the tab list and the lesson's tab closed; --pause seconds between
    the remote's steps let a viewer follow them. "startset" switches answering on or off, whichever it is:
    it is sent only while the exercise in front is in the state it is meant to leave."""
    a = ctx.args
    teacher = [("uid", a.teacher)]
    lesson, exercise, running = open_answering(ctx)
    if running:
        answer_choice(ctx, lesson, exercise)
        # The run may have ended on its own meanwhile (its time up): a toggle would start another.
        state = ctx.action("remote", "dtstate", teacher)
        if state is not None and state.reply_status() == "1":
            ctx.get("remote", "startset", teacher)
        wait_for_state(ctx, "2")
    for name in ("showstat", "showchart", "showdetail"):
        time.sleep(a.pause)
        ctx.action("remote", name, teacher)
    time.sleep(a.pause)
    ctx.action("remote", "navigate", teacher)
    time.sleep(a.pause)
    ctx.action("remote", "tablist", teacher)
    ctx.action("remote", "close", teacher, [("kcid", lesson)])


def valid_requests(a, rng):
    """One valid request of each route, as (route, query pairs) or (route, parts)."""
    student = student_uids(a.class_id, a.students)[rng.randrange(a.students)].encode()
    bj = a.class_id.encode()
    gets = [
        ("myanswer", [(b"classid", bj), (b"xsid", student), (b"xsda", b"ABD"), (b"xtid", a.exercise.encode()),
                      (b"kcid", a.lesson.encode())]),
        ("qiangda", [(b"classid", bj), (b"xsid", student)]),
        ("pulse", [(b"classid", bj), (b"uid", student)]),
        ("startset", [(b"uid", a.teacher.encode()), (b"time", b"5")]),
        ("getcourse", [(b"uid", a.teacher.encode()), (b"date", a.date.encode())]),
        ("kcdetail", [(b"uid", a.teacher.encode()), (b"kcid", a.lesson.encode()), (b"date", a.date.encode())]),
        ("tchinfo", [(b"classid", bj)]),
        ("pagectrl", [(b"uid", a.teacher.encode()), (b"type", b"2")]),
        ("interact", [(b"uid", a.teacher.encode())] + [
            (k.encode(), v.encode())
            for k, v in actions.query(actions.NAMES[rng.randrange(len(actions.NAMES))], action_values(a, student.decode()))
        ]),
    ]
    posts = [
        ("wdtda", [(b"xsbjid", bj), (b"uid", student), (b"xtid", a.exercise.encode()), (b"kcid", a.lesson.encode()),
                   (b"sksylx", b"1"), (b"pic", b"\xff\xd8\xff\xd9", b"a.jpg")]),
        ("project", [(b"cmd", b"project"), (b"uid", a.teacher.encode()), (b"xsbjid", bj), (b"img_files", b"a.jpg"),
                     (b"img1", b"\xff\xd8\xff\xd9", b"a.jpg")]),
    ]
    return gets, posts


def fuzz(ctx):
    a = ctx.args
    mutator = mutation.Mutator(ctx.rng, a.max_large)
    for _ in range(a.requests):
        if ctx.out_of_time():
            break
        gets, posts = valid_requests(a, ctx.rng)
        kind = ctx.rng.randrange(12)
        if kind < 9:
            route, query = gets[kind]
            ctx.record(ctx.wire.get("fuzz", route, mutator.query(query)))
        elif kind < 11:
            route, parts = posts[kind - 9]
            ctx.record(ctx.wire.post("fuzz", route, mutator.parts(parts)))
        else:
            route, query = gets[ctx.rng.randrange(len(gets))]
            target = b"/" + route.encode() + b"?" + b"&".join(k + b"=" + v for k, v in query)
            ctx.record(wire.send_raw_request(a.host, a.port, mutator.request_line(target), a.timeout))
    # The server still answers after the run.
    ctx.get("fuzz", "pulse", [("uid", student_uids(a.class_id, 1)[0]), ("classid", a.class_id)])


SCENARIOS = {"students": students, "remote": remote, "actions": remote_actions, "lesson": lesson, "demo": demo,
             "fuzz": fuzz}
