"""The teacher's remote's actions of the "interact" route: each one's name, the router's rate limit and the
query keys the remote sends with it. Values in braces are filled from the run's arguments: the day, the
lesson, its exercise and a student of the class."""

# (name, limit in milliseconds, (key, value) pairs), grouped as the remote's screens use them.
ACTIONS = (
    # Windows and course tabs.
    ("open", 500, (("date", "{date}"), ("kcid", "{lesson}"), ("zyid", "{exercise}"), ("order", "1"))),
    ("tabctrl", 0, (("action", "restore"), ("kcid", "{lesson}"))),
    ("close", 0, (("kcid", "{lesson}"),)),
    ("minimize", 0, ()),
    ("navigate", 300, (("prev", "0"),)),
    ("showhide", 300, ()),
    ("tablist", 0, ()),
    ("getdate", 0, ()),
    # Activities, statistics and the open question's popups.
    ("racectrl", 300, (("action", "open"),)),
    ("randomctrl", 300, (("action", "open"),)),
    ("showstat", 300, (("action", "switch"),)),
    ("showchart", 300, (("action", "switch"),)),
    ("showdetail", 300, (("action", "switch"),)),
    ("a_wdtxsda", 300, (("action", "switch"),)),
    ("b_wdtzqda", 300, (("action", "switch"),)),
    ("c_wdtdajx", 300, (("action", "switch"),)),
    ("d_wdtdanr", 0, (("xsid", "{student}"),)),
    ("e_wdtflag", 0, (("xsid", "{student}"), ("flag", "1"))),
    ("ansstate", 300, ()),
    ("dtstate", 0, (("stu", "0"),)),
    # Exercise information.
    ("xtinfo", 0, ()),
    ("dtinfo", 0, (("type", "tj"),)),
    ("xtanswers", 200, (("kcid", "{lesson}"),)),
    ("xtgrpanswers", 200, (("kcid", "{lesson}"),)),
    # Photos, the resource list and the exercise group.
    ("showimage", 200, (("action", "switch"),)),
    ("chgimage", 300, (("order", "1"),)),
    ("zoomimage", 200, (("action", "in"),)),
    ("reslist", 200, (("action", "switch"),)),
    ("xtgroupcmd", 200, (("action", "open"),)),
    ("addxt2group", 200, (("action", "add"), ("kcid", "{lesson}"), ("xtid", "{exercise}"))),
    ("openxtgroup", 200, ()),
    ("ret2xtgroup", 200, ()),
    ("xtzoom", 200, (("action", "1"),)),
)

LIMITS_MS = {name: limit for name, limit, _ in ACTIONS}
KEYS = {name: keys for name, _, keys in ACTIONS}
NAMES = [name for name, _, _ in ACTIONS]
# The order of a run of every action: the tab is closed and the window hidden last, so that the others
# find them.
RUN_ORDER = [name for name in NAMES if name not in ("minimize", "close")] + ["minimize", "close"]


def query(name, values, overrides=()):
    """The query pairs of action `name` ("cmdname" first), its values filled from `values`; `overrides`
    replace or add pairs."""
    pairs = [("cmdname", name)] + [(key, value.format(**values)) for key, value in KEYS[name]]
    for key, value in overrides:
        pairs = [(k, v) for k, v in pairs if k != key] + [(key, value)]
    return pairs
