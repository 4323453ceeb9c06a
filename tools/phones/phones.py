"""The classroom's phones against the program's classroom server on this machine: students' answer apps
and the teacher's remote, by scenario, with seeded answers and mutations; prints every request's HTTP
status, reply status and latency, and a summary, as JSON.

    python3 tools/phones/phones.py --port 8888 --scenario lesson --seed 7
"""

import argparse
import json
import random
import sys
import time

import actions
import scenarios
import wire


def arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1", help="the server's address; 127.0.0.0/8 only")
    parser.add_argument("--port", type=int, default=8888, help="the server's port")
    parser.add_argument("--scenario", choices=sorted(scenarios.SCENARIOS), default="lesson")
    parser.add_argument("--seed", type=int, default=1, help="seed of the answers, pictures and mutations")
    parser.add_argument("--class", dest="class_id", default="7001", help="the class (stand-in service's 7001)")
    parser.add_argument("--teacher", default="10086", help="the signed-in teacher's uid (the remote's)")
    parser.add_argument("--students", type=int, default=60, help="students 7001001 ... of the class")
    parser.add_argument("--date", default=time.strftime("%Y-%m-%d"), help="the remote's day, year-month-day")
    parser.add_argument("--lesson", default="", help="lesson id the students answer in (default: the day's first)")
    parser.add_argument("--exercise", default="", help="exercise id the students answer (default: x<lesson>0)")
    parser.add_argument("--minutes", type=int, default=5, help="answering time the remote sets")
    parser.add_argument("--actions", default="", help="remote actions of the actions scenario, comma-separated, "
                        "repeats allowed (default: every action once)")
    parser.add_argument("--pause", type=float, default=2.0, help="seconds between the demo's remote steps")
    parser.add_argument("--settle", type=float, default=20.0, help="seconds the demo waits for a window or a run "
                        "to change the answering state")
    parser.add_argument("--pictures", type=int, default=10, help="students who post a written answer's picture")
    parser.add_argument("--requests", type=int, default=500, help="requests of a fuzz run")
    parser.add_argument("--max-large", type=int, default=4, help="64 KB queries and 1 MB parts in a fuzz run")
    parser.add_argument("--max-files", type=int, default=5, help="files fetched from one reply")
    parser.add_argument("--max-requests", type=int, default=5000, help="requests of a run at most")
    parser.add_argument("--timeout", type=float, default=15.0, help="seconds one request may take")
    parser.add_argument("--max-seconds", type=float, default=300.0, help="seconds the whole run may take")
    parser.add_argument("--output", help="file for the JSON report (default: standard output)")
    args = parser.parse_args(argv)
    wire.check_loopback(args.host)
    for name in args.actions.split(",") if args.actions else []:
        if name not in actions.LIMITS_MS:
            raise ValueError("unknown action: %s" % name)
    if not args.lesson:
        args.lesson = args.class_id + args.date.replace("-", "") + "0"
    if not args.exercise:
        args.exercise = "x" + args.lesson + "0"
    return args


def percentile(values, fraction):
    if not values:
        return 0.0
    ordered = sorted(values)
    return round(ordered[min(len(ordered) - 1, int(fraction * len(ordered)))], 3)


def summary(results):
    by_route = {}
    for result in results:
        key = "%s %s" % (result.role, result.route)
        entry = by_route.setdefault(key, {"requests": 0, "http": {}, "replies": {}, "errors": 0, "latencies": []})
        entry["requests"] += 1
        entry["http"][str(result.status)] = entry["http"].get(str(result.status), 0) + 1
        status = result.reply_status()
        entry["replies"][status] = entry["replies"].get(status, 0) + 1
        entry["errors"] += 1 if result.error else 0
        entry["latencies"].append(result.latency_ms)
    for entry in by_route.values():
        latencies = entry.pop("latencies")
        entry["p50_ms"] = percentile(latencies, 0.5)
        entry["p99_ms"] = percentile(latencies, 0.99)
    latencies = [r.latency_ms for r in results]
    return {"requests": len(results), "errors": sum(1 for r in results if r.error),
            "p50_ms": percentile(latencies, 0.5), "p99_ms": percentile(latencies, 0.99), "by_route": by_route}


def main(argv):
    try:
        args = arguments(argv)
    except ValueError as error:
        print("phones: %s" % error, file=sys.stderr)
        return 2
    started = time.monotonic()
    ctx = scenarios.Context(args, random.Random(args.seed), started + args.max_seconds)
    scenarios.SCENARIOS[args.scenario](ctx)
    report = {"scenario": args.scenario, "seed": args.seed, "port": args.port,
              "seconds": round(time.monotonic() - started, 3), "summary": summary(ctx.results),
              "results": [r.as_json() for r in ctx.results]}
    text = json.dumps(report, ensure_ascii=False, indent=1)
    if args.output:
        with open(args.output, "w", encoding="utf-8") as out:
            out.write(text + "\n")
    else:
        print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
