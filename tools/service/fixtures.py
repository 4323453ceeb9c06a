"""The stand-in's data set: accounts, schools, classes, students, lessons, resources and exercises.

Everything is derived from fixed tables and the date asked for, so every run (and every test) sees the
same records: a lesson of class 7001 on 2024-03-15 has the same id, title and resources on every
machine. Lessons exist for any date: a school week has three lessons and one homework a day from
Monday to Friday, one lesson on Saturday and none on Sunday.
"""

import calendar
import datetime
import hashlib

import payloads

CLIENT_ID = "olvix_pc"
CLIENT_SECRET = "8c41f0a27be95d36c0e4a18f7d2b5903"

TEACHER_UID = "10086"
TEACHER_PASSWORD = "春风化雨&育人=2024+"
STUDENT_ACCOUNT_PASSWORD = "学生密码123"
PARENT_ACCOUNT_PASSWORD = "家长密码456"

ACCOUNTS = {
    "wangfang": {
        "uid": TEACHER_UID,
        "username": "wangfang",
        "realname": "王芳",
        "identitytype": "2",
        "sex": "2",
        "email": "wangfang@olvix-school.cn",
        "telephone": "13800138000",
        "password": TEACHER_PASSWORD,
    },
    "zhangxiaoming": {
        "uid": "20001",
        "username": "zhangxiaoming",
        "realname": "张小明",
        "identitytype": "3",
        "sex": "1",
        "email": "",
        "telephone": "13900139000",
        "password": STUDENT_ACCOUNT_PASSWORD,
    },
    "liuyang": {
        "uid": "30001",
        "username": "liuyang",
        "realname": "刘洋",
        "identitytype": "4",
        "sex": "1",
        "email": "",
        "telephone": "13700137000",
        "password": PARENT_ACCOUNT_PASSWORD,
    },
}

SCHOOLS = [
    {
        "id": "501", "xxmc": "北京市第一实验中学", "xxxz": "公办", "gzxz": "完全中学", "czxz": "初级中学",
        "area": "110108",
        "classes": [
            {"bjid": "7001", "classname": "初一(1)班", "njmc": "初一", "gradeid": "7", "xd": "2", "duty": "2",
             "xdtitle": "初中", "students": 60, "bjbm": "C1-01"},
            {"bjid": "7002", "classname": "初一(2)班", "njmc": "初一", "gradeid": "7", "xd": "2", "duty": "1",
             "xdtitle": "初中", "students": 48, "bjbm": "C1-02"},
        ],
    },
    {
        "id": "502", "xxmc": "海淀区育英学校", "xxxz": "公办", "gzxz": "九年一贯制", "czxz": "初级中学",
        "area": "110108",
        "classes": [
            {"bjid": "7003", "classname": "初二(3)班", "njmc": "初二", "gradeid": "8", "xd": "2", "duty": "1",
             "xdtitle": "初中", "students": 52, "bjbm": "C2-03"},
            {"bjid": "7004", "classname": "高一(5)班", "njmc": "高一", "gradeid": "10", "xd": "3", "duty": "1",
             "xdtitle": "高中", "students": 40, "bjbm": "G1-05"},
        ],
    },
]

SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈"
GIVEN_NAMES = [
    "子涵", "浩然", "欣怡", "梓轩", "思雨", "宇航", "雨桐", "俊杰", "诗涵", "一诺", "博文", "佳琪", "明轩",
    "若曦", "天佑", "语嫣", "嘉懿", "晨阳", "可馨", "皓轩", "梦瑶", "泽宇", "紫萱", "子墨", "雅静", "睿",
    "婷", "磊", "晓东", "文静",
]


def class_by_id(bjid):
    for school in SCHOOLS:
        for cls in school["classes"]:
            if cls["bjid"] == bjid:
                return school, cls
    return None, None


def student_name(bjid, n):
    seed = int(bjid) * 131 + n * 17
    return SURNAMES[(seed + n) % len(SURNAMES)] + GIVEN_NAMES[(seed // 7 + n * 3) % len(GIVEN_NAMES)]


def students(bjid, base_url, revisions=None):
    """The class's students: uid, names, identity number, card number and answer-device id."""
    school, cls = class_by_id(bjid)
    if cls is None:
        return []
    rows = []
    for n in range(1, cls["students"] + 1):
        uid = "%s%03d" % (bjid, n)
        revision = (revisions or {}).get(("face", uid), 0)
        face_name = uid if not revision else "%s_r%d" % (uid, revision)
        face = payloads.face_picture(face_name)
        qiniu = n % 5 == 0
        rows.append({
            "uid": uid,
            "username": "s%s" % uid,
            "realname": student_name(bjid, n),
            "sfzjh": "11010820%02d%02d%02d%04d" % (10 + n % 3, 1 + n % 12, 1 + n % 28, int(uid) % 10000),
            "classid": bjid,
            "gradeid": cls["gradeid"],
            "xd": cls["xd"],
            "card": str(1500000000 + int(bjid) * 100 + n),
            "device": "QX%06X" % (int(bjid) * 1000 + n),
            "face": "%s/files/faces/%s.png" % (base_url, face_name),
            "face_md5": payloads.etag(face) if qiniu else hashlib.md5(face).hexdigest(),
            "is_del": "0",
            "verification": "qn" if qiniu else "1",
        })
    return rows


# ---------------------------------------------------------------------------------------------------
# Lessons

SUBJECTS = [
    ("3", "数学", "勾股定理 &amp; 应用"),
    ("1", "语文", "&lt;春&gt; 朱自清"),
    ("2", "英语", "Unit 3 &quot;My Friends&quot;"),
    ("4", "物理", "欧姆定律与电阻 &#8364;&#x41;"),
]
DAY_LESSONS = {0: 3, 1: 3, 2: 3, 3: 3, 4: 3, 5: 1, 6: 0}  # weekday -> lessons (Monday is 0)
HOMEWORK_DAYS = {0, 1, 2, 3, 4}

# Group codes of a lecture's materiallist and their labels (xsmc / zymc). A lesson lists everything under
# "jksc"; a homework its materials under "dxa" and its exercises under "yxjc" and "kzxt". "bkzy" holds a
# second listing of an exercise, which the client does not show.
GROUP_LABELS = {"jksc": "讲课资源", "bkzy": "备课资源", "dxa": "导学案", "yxjc": "基础习题", "kzxt": "扩展习题"}

MATERIAL_KINDS = [
    (".pptx", "课件"),
    (".pdf", "讲义"),
    (".docx", "教案"),
    (".mp4", "微课视频"),
    (".jpg", "板书照片"),
    (".txt", "阅读材料"),
]

EXERCISE_TYPES = ["danxt", "duoxt", "pdt", "wendt"]


def parse_day(text):
    """A date from "YYYY-MM-DD" or "YYYY-MM-DD hh:mm:ss"; None when it is not one."""
    try:
        return datetime.datetime.strptime(text.strip()[:10], "%Y-%m-%d").date()
    except ValueError:
        return None


def epoch_of(day, hour=8, minute=0):
    """Seconds since 1970 of a UTC+8 wall-clock time, as the web service writes them."""
    stamp = datetime.datetime(day.year, day.month, day.day, hour, minute)
    return calendar.timegm(stamp.timetuple()) - 8 * 3600


def lesson_ids(bjid, day):
    """Ids of the lessons (kclx "0") and the homework (kclx "1") of a class on a day."""
    count = DAY_LESSONS[day.weekday()]
    stamp = day.strftime("%Y%m%d")
    ids = [("%s%s%d" % (bjid, stamp, i), "0", i) for i in range(count)]
    if day.weekday() in HOMEWORK_DAYS:
        ids.append(("%s%s9" % (bjid, stamp), "1", count))
    return ids


def decode_lesson_id(kcid):
    """(bjid, day, index) of a lesson id made by lesson_ids; None when it is not one."""
    if len(kcid) != 13 or not kcid.isdigit():
        return None
    bjid, stamp, index = kcid[:4], kcid[4:12], int(kcid[12])
    school, cls = class_by_id(bjid)
    if cls is None:
        return None
    try:
        day = datetime.datetime.strptime(stamp, "%Y%m%d").date()
    except ValueError:
        return None
    return bjid, day, index


def course(bjid, day, kcid, lx, index, revision):
    school, cls = class_by_id(bjid)
    xkid, xkname, topic = SUBJECTS[index % len(SUBJECTS)]
    title = ("作业：" + topic) if lx == "1" else topic
    if revision:
        title += "（修订%d）" % revision
    created = epoch_of(day, 8 + index)
    return {
        "lx": lx,
        "id": kcid,
        "title": title,
        "ksname": "第%d节" % (index + 1),
        "xkid": xkid,
        "xkname": xkname,
        "njid": cls["gradeid"],
        "njname": cls["njmc"],
        "bbid": "1",
        "bbname": "人教版",
        "sxcid": "11",
        "sxcname": "下册",
        "dyid": "21",
        "dyname": "第一单元",
        "jieid": "3%s%d" % (xkid, index),
        "jiename": "第%d课时" % (index + 1),
        "fbrxm": "王芳",
        "uid": int(TEACHER_UID),
        "schoolid": school["id"],
        "create_time": str(created),
        "update_time": str(created + 600 + revision),
        "status": "1",
        "areaid": school["area"],
        "sys_code": "olvix",
        "bjid": bjid,
        "skrq": day.isoformat(),
        "finish_time": "%s %02d:45:00" % (day.isoformat(), 8 + index),
    }


def courses(bjid, start, end, revisions):
    """The lessons of a class whose day lies between two dates (both included), in day order."""
    out = []
    day = start
    while day <= end:
        day_revision = revisions.get(("day", bjid, day.isoformat()), 0)
        for kcid, lx, index in lesson_ids(bjid, day):
            if day_revision and index == 1:
                continue  # a revised day has lost its second lesson
            revision = revisions.get(("lesson", kcid), 0) + (day_revision if index == 0 else 0)
            out.append(course(bjid, day, kcid, lx, index, revision))
        day += datetime.timedelta(days=1)
    return out


def _material_id(kcid, j):
    return "m%s%d" % (kcid, j)


def _exercise_id(kcid, k):
    return "x%s%d" % (kcid, k)


def lesson_resources(kcid, revision, homework=False):
    """Entries of a lesson's resource groups: (group, zyqf, zyid, tx, title, sort)."""
    decoded = decode_lesson_id(kcid)
    index = decoded[2] if decoded else 0
    materials = "dxa" if homework else "jksc"
    entries = []
    kinds = [(index + n) % len(MATERIAL_KINDS) for n in range(4)]
    for n, j in enumerate(kinds):
        if revision and n == 0:
            continue  # a revised lesson has dropped its first material
        ext, label = MATERIAL_KINDS[j]
        entries.append((materials, "1", _material_id(kcid, j), ext.lstrip("."), label, n + 1))
    if revision:
        entries.append((materials, "1", _material_id(kcid, 8), "xlsx", "修订补充表格", 8))
    entries.append((materials, "1", "m9001", "pdf", "校历", 0))
    if index == 2:
        entries.append((materials, "1", _material_id(kcid, 7), "html", "网页链接", 7))
    for k, tx in enumerate(EXERCISE_TYPES):
        group = ("yxjc" if k < 2 else "kzxt") if homework else "jksc"
        entries.append((group, "2", _exercise_id(kcid, k), tx, "练习%d\r\n%s" % (k + 1, tx), 10 + k))
    # The same exercise listed again in a group earlier in name order, under another title: the later
    # group's title is the one kept.
    entries.append(("bkzy", "2", _exercise_id(kcid, 0), "danxt", "课堂检测", 20))
    return entries


def class_res(kcid, kclx, base_url, revision, submitted):
    decoded = decode_lesson_id(kcid)
    if decoded is None:
        return None
    bjid, day, index = decoded
    homework = kclx == "1"
    info = course(bjid, day, kcid, kclx, index, revision)
    reply = {
        "id": kcid, "xkid": info["xkid"], "njid": info["njid"], "jieid": info["jieid"],
        "title": info["title"], "fbrxm": info["fbrxm"], "uid": TEACHER_UID, "schoolid": info["schoolid"],
        "create_time": info["create_time"], "update_time": info["update_time"], "status": "1",
        "areaid": info["areaid"], "sys_code": "olvix",
    }
    if homework:
        reply["content"] = "完成课本第%d页练习，拍照上传。" % (30 + index)
        reply["tjrs"] = str(submitted)
    groups = {}
    for n, (group, zyqf, zyid, tx, title, sort) in enumerate(lesson_resources(kcid, revision, homework)):
        entry = {"id": "r%s%02d" % (kcid, n), "zyid": zyid, "zyqf": zyqf, "tx": tx, "sort": str(sort),
                 "title": title}
        if homework:
            # A homework's study sheets are of usage type 3, its exercises of type 2.
            entry.update({"hwid": kcid, "ytlx": "3" if group == "dxa" else "2", "zymc": GROUP_LABELS[group]})
        else:
            entry.update({"kcid": kcid, "sksylx": "2", "xsmc": GROUP_LABELS[group]})
        groups.setdefault(group, []).append(entry)
    reply["materiallist"] = groups
    return reply


def material(zyid, base_url, revision):
    """Details of a material, or None for an unknown id."""
    if zyid == "m9001":
        kcid, j, ext, label = None, 0, ".pdf", "校历"
    else:
        if not zyid.startswith("m") or len(zyid) != 15:
            return None
        kcid, j = zyid[1:14], int(zyid[14])
        decoded = decode_lesson_id(kcid)
        if decoded is None:
            return None
        if j == 8:
            ext, label = ".xlsx", "修订补充表格"
        elif j == 7:
            ext, label = ".html", "网页链接"
        elif j < len(MATERIAL_KINDS):
            ext, label = MATERIAL_KINDS[j]
        else:
            return None
    body = payloads.material_file(zyid, ext)
    link = ext == ".html"
    name = "%s%s" % (zyid, ext)
    stamp = 1710000000 + (int(zyid[-4:]) if zyid[-4:].isdigit() else 0)
    return {
        "id": zyid, "fbrxm": "王芳", "title": "%s%s" % (label, "" if kcid is None else kcid[-3:]),
        "serverpath": "" if link else base_url, "savepath": "/files/material/", "savename": name,
        "filetype": ext, "filesize": str(len(body)), "xkid": "3", "njid": "7", "bbid": "1", "sxcid": "11",
        "dyid": "21", "jieid": "330", "uid": int(TEACHER_UID), "schoolid": "501", "status": "1",
        "areaid": "110108", "sys_code": "olvix", "create_time": str(stamp), "update_time": str(stamp + revision),
    }


def exercise(xtid, base_url, revision):
    """Details of an exercise with its options, or None for an unknown id."""
    if not xtid.startswith("x") or len(xtid) != 15 or decode_lesson_id(xtid[1:14]) is None:
        return None
    k = int(xtid[14])
    if k >= len(EXERCISE_TYPES):
        return None
    tx = EXERCISE_TYPES[k]
    picture = "%s/files/images/%s_tg.png" % (base_url, xtid)
    stem = {
        "danxt": "直角三角形两直角边为3和4，斜边长为？",
        "duoxt": "下列各组数中，能构成直角三角形三边的是？",
        "pdt": "勾股定理只适用于直角三角形。",
        "wendt": "请写出勾股定理的证明过程，并拍照上传。",
    }[tx]
    if revision:
        stem = "（已修改）" + stem
    options = []
    if tx in ("danxt", "duoxt"):
        texts = ["5", "6", "7", "8"] if tx == "danxt" else ["3,4,5", "5,12,13", "1,2,3", "6,8,10"]
        for n, text in enumerate(texts):
            options.append({
                "id": "%so%d" % (xtid, n + 1), "xtid": xtid, "xx": "ABCD"[n],
                "xxtpdz": "%s/files/images/%s_o%d.png" % (base_url, xtid, n + 1) if n % 2 == 0 else "",
                "description": text, "sort": str(n + 1),
            })
        correct = [0] if tx == "danxt" else [0, 1, 3]
    elif tx == "pdt":
        for n, text in enumerate(["对", "错"]):
            options.append({"id": "%so%d" % (xtid, n + 1), "xtid": xtid, "xx": "AB"[n], "xxtpdz": "",
                            "description": text, "sort": str(n + 1)})
        correct = [0]
    else:
        # An open question has no options; the service still lists a stray one.
        options.append({"id": "%so1" % xtid, "xtid": xtid, "xx": "A", "xxtpdz": "", "description": "",
                        "sort": "1"})
        correct = []
    da = ",".join(options[n]["id"] for n in correct)
    dastr = "".join(options[n]["xx"] for n in correct)
    return {
        "id": xtid, "tg": '<p>%s</p><p><img src="%s"/></p>' % (stem, picture), "tx": tx, "njid": "7",
        "da": da, "dajx": "由勾股定理 a²+b²=c² 可得。", "bbid": "1", "xkid": "3", "sxcid": "11", "dyid": "21",
        "jieid": "330", "uid": TEACHER_UID, "fbrxm": "王芳", "fxfw": "1", "fxd": "0", "answer_num": "0",
        "update_time": str(1710000000 + k * 10 + revision), "dastr": dastr, "options": options,
    }


# ---------------------------------------------------------------------------------------------------
# Version check

INSTALLER_VERSION = "2.1.0.8"


def installer_body(settings):
    if settings.get("file"):
        with open(settings["file"], "rb") as served:
            return served.read()
    return payloads.installer()


def version_reply(base_url, settings=None):
    settings = settings or {"force": "0", "attachments": "normal", "file": None}
    body = installer_body(settings)
    reply = {
        "force": settings["force"],
        "version": INSTALLER_VERSION,
        "remark": "修复了若干问题，提升了课堂互动的稳定性。",
        "create_time": "1710000000",
        "attach_id": "9001",
        "data": [{
            "id": "9001", "package": "ClientSetup", "name": "ClientSetup.exe", "hash": payloads.etag(body),
            "url": "%s/files/update/ClientSetup.exe" % base_url, "upload_time": "1710000000", "ext": "exe",
            "download": "%s/files/update/ClientSetup.exe" % base_url, "mime": "application/x-msdownload",
            "size": str(len(body)),
        }],
    }
    if settings["attachments"] == "none":
        reply["data"] = []
    elif settings["attachments"] == "wrong_first":
        wrong = dict(reply["data"][0], id="9000", hash="Fwrongdigest0000000000000000")
        reply["data"].insert(0, wrong)
    return reply
