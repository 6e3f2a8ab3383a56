"""The checks' truth table, on weather.py's realistic months, through the real executable.

    truth_table_test.py TAVROLIN Faults|Events|OrdinaryWeather

Faults: every planted fault is flagged at its lines, with its test and flag, and nothing else
of its station and quantity around it. Events: real weather however rare raises no `error`,
and fog and drizzle at 0.0 °C no persistence. OrdinaryWeather: at most one episode (a run of
consecutive flagged readings of one station and quantity) per station and month. Each at
records 1, 5 and 10 minutes apart.

A duplicated record is a `duplicate`; every record of a replayed block is out of `time_order`;
a sensor reading 5 °C high from noon on gives one step and a `neighbours` episode, one reading of
each hour flagged. counter_reset and jump_300 are flagged at their line alone, as a fall and as
a rise: the counter's increments carry the day's rain across them.
"""

import csv
import os
import subprocess
import sys
import tempfile
from collections import defaultdict
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import weather  # noqa: E402
import weather_events  # noqa: E402

INTERVALS = (1, 5, 10)


def run_month(exe, folder, year, month):
    subprocess.run([exe, "--month", f"{year}-{month:02d}", "--report", "--dir", folder],
                   check=True, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    with open(f"{folder}/Tavrolin_{year}-{month:02d}.qc.csv", newline="") as f:
        return list(csv.DictReader(f))


def month_qc(exe, year, month, interval, seed, events=(), faults=()):
    with tempfile.TemporaryDirectory() as folder:
        _, rows = weather.generate(folder, year, month, interval, seed, events, faults)
        return rows, run_month(exe, folder, year, month)


def episodes(qc):
    """The runs of consecutive flagged lines, by station and quantity."""
    lines = defaultdict(list)
    for r in qc:
        lines[(r["station"], r["quantity"])].append((r["file"], int(r["line"])))
    runs = defaultdict(list)
    for key, flagged in lines.items():
        for k, (file, line) in enumerate(sorted(flagged)):
            if k == 0 or (file, line - 1) != sorted(flagged)[k - 1]:
                runs[key].append([])
            runs[key][-1].append(line)
    return runs


@dataclass
class Case:
    name: str
    station: str  # empty for a record's time order
    quantity: str
    # tag -> (test, flag): the rows of the tag flagged so, and no other of the station and
    # quantity within 3 hours of them.
    expect: dict
    # tag -> test: rows that may be flagged by it, or not.
    allowed: dict = field(default_factory=dict)
    # tag -> test: of the rows that may be so flagged, one at least must be (a test that flags
    # one reading of each hour of its episode).
    present: dict = field(default_factory=dict)


CASES = [
    Case("spike", "ISS 01", "temperature", {"spike": ("spike", "error")}),
    Case("stuck_6h", "ISS 02", "temperature", {"stuck_6h": ("persistence", "suspect")},
         {"stuck_6h_before": "persistence", "stuck_6h_release": "step"}),
    Case("humidity_0", "ISS 03", "humidity", {"humidity_0": ("range", "error")}),
    Case("humidity_120", "ISS 03", "humidity", {"humidity_120": ("range", "error")}),
    Case("pressure_500", "BAR 01", "pressure", {"pressure_500": ("range", "error")}),
    Case("counter_reset", "ISS 01", "rain", {"counter_reset": ("rain_fall", "suspect")}),
    Case("jump_300", "ISS 02", "rain", {"jump_300": ("rain_rise", "error")}),
    Case("two_hours_back", "", "time", {"two_hours_back": ("time_order", "suspect")}),
    Case("duplicated", "", "time", {"duplicated": ("duplicate", "error")}),
    Case("replayed", "", "time", {"replayed": ("time_order", "suspect")}),
    Case("offset_5", "ISS 03", "temperature", {"offset_5_first": ("step", "suspect")},
         {"offset_5": "neighbours"}, {"offset_5": "neighbours"}),
]


def tag_context(rows, interval):
    """The rows around a stuck stretch that the weather or the stuck sensor may have flagged:
    the readings before it that happened to equal the held one, and the step back after it."""
    stuck = [i for i, r in enumerate(rows) if "stuck_6h" in r.tags]
    held = rows[stuck[0]].cells["ISS 02"]["temperature"]
    i = stuck[0] - 1
    while rows[i].cells["ISS 02"]["temperature"] == held:
        rows[i].tags.add("stuck_6h_before")
        i -= 1
    rows[stuck[-1] + 1].tags.add("stuck_6h_release")


def check_case(case, rows, qc, interval):
    tagged = {}
    for row in rows:
        for t in row.tags:
            tagged.setdefault(t, set()).add(row.line)
    planted = set().union(*(lines for t, lines in tagged.items() if t.startswith(case.name)))
    margin = 180 // interval
    low, high = min(planted) - margin, max(planted) + margin
    month = "Quarn_2024-05.txt"
    found = {int(r["line"]): (r["test"], r["flag"]) for r in qc
             if r["file"] == month and r["station"] == case.station and
             r["quantity"] == case.quantity and low <= int(r["line"]) <= high}
    wanted = {line: result for t, result in case.expect.items() for line in tagged.get(t, ())}
    problems = []
    for line, result in sorted(wanted.items()):
        if found.get(line) != result:
            problems.append(f"line {line}: {found.get(line)} instead of {result}")
    for line, result in sorted(found.items()):
        if line in wanted:
            continue
        if not any(line in tagged.get(t, ()) and result[0] == test
                   for t, test in case.allowed.items()):
            problems.append(f"line {line}: {result} unexpected")
    for t, test in case.present.items():
        if not any(found.get(line, (None,))[0] == test for line in tagged.get(t, ())):
            problems.append(f"no {test} among the rows of {t}")
    return problems


def faults(exe):
    failures = 0
    for interval in INTERVALS:
        rows, qc = month_qc(exe, 2024, 5, interval, 29, faults=weather_events.faults())
        tag_context(rows, interval)
        for case in CASES:
            problems = check_case(case, rows, qc, interval)
            print(f"{interval:2d} min  {case.name:15s} {'ok' if not problems else 'FAILED'}")
            for p in problems[:10]:
                print("          ", p)
            failures += bool(problems)
    return failures


def events(exe):
    failures = 0
    for interval in INTERVALS:
        for year, month, planted in [(2024, 7, weather_events.summer_events()),
                                     (2024, 1, weather_events.winter_events())]:
            rows, qc = month_qc(exe, year, month, interval, 11 + month, events=planted)
            errors = [r for r in qc if r["flag"] == "error"]
            persistence = [r for r in qc if r["test"] == "persistence" and
                           r["quantity"] == "temperature"]
            counts = defaultdict(int)
            for r in qc:
                counts[(r["quantity"], r["test"], r["flag"])] += 1
            print(f"{interval:2d} min  {year}-{month:02d}: {len(errors)} errors, "
                  f"{len(persistence)} temperature persistence; {dict(counts)}")
            for r in errors[:10]:
                print("          ", r)
            failures += bool(errors) + bool(persistence)
    return failures


def ordinary_weather(exe):
    failures = 0
    for interval in INTERVALS:
        for month in (3, 7, 10):
            rows, qc = month_qc(exe, 2024, month, interval, 100 * interval + month)
            by_station = defaultdict(list)
            for (station, quantity), runs in episodes(qc).items():
                by_station[station] += [(quantity, r[0], len(r)) for r in runs]
            worst = max((len(v) for v in by_station.values()), default=0)
            print(f"{interval:2d} min  2024-{month:02d}: at most {worst} episode(s) a station "
                  f"{dict(by_station)}"[:400])
            failures += worst > 1
    return failures


if __name__ == "__main__":
    exe, part = sys.argv[1], sys.argv[2]
    run = {"Faults": faults, "Events": events, "OrdinaryWeather": ordinary_weather}[part]
    sys.exit(1 if run(exe) else 0)
