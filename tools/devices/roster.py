"""The cards the simulators use: the students of a class of the stand-in web service, so that their
presses and answers belong to students the program knows."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "service"))

import fixtures  # noqa: E402  (the stand-in's data set)


def class_cards(bjid, count=None):
    """The card numbers of the class's students, at most count of them."""
    _, cls = fixtures.class_by_id(str(bjid))
    if cls is None:
        raise SystemExit("no class %s in the stand-in's data set" % bjid)
    students = fixtures.students(str(bjid), "http://127.0.0.1")
    cards = [int(s["card"]) for s in students]
    return cards if count is None else cards[:count]
