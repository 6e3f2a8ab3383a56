#!/usr/bin/env python3
"""The records page of a real run, printed and shown on a phone by headless Chromium.

A year of generated exports (and the January after, so that December is whole, that January
lacking the February after it) of two ISS
stations and a BAR station is run with --records. Printed: the PDF, read back by pdftotext,
holds every record's value and date of every calendar month, so that no month is cut off the
paper. At 390 px: no element reaches past the viewport but inside a scroller that fits it and
scrolls, its first column sticky, and that column stays in view once the scroller is scrolled
to its end.

usage: records_page_test.py TAVROLIN SAMPLEGEN [TESTCASE]
"""

import csv
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

TAVROLIN = SAMPLEGEN = None

MONTHS = [(2023, m) for m in range(1, 13)] + [(2024, 1)]
MONTH_NAMES = ["January", "February", "March", "April", "May", "June", "July", "August",
               "September", "October", "November", "December"]

# A page that shows the records page in a frame 390 px wide (headless Chromium's window is 500
# px at the least) and, once it is loaded, names every element of it wider than the frame unless
# it is inside a scroller that fits the frame, scrolls sideways and keeps its rows' first cells
# sticky; then scrolls each scroller to its end and names a first cell that left its box.
PHONE = """<!DOCTYPE html>
<html><body style="margin: 0">
<iframe id="phone" src="Tavrolin_records.html" style="width: 390px; height: 60000px; border: 0">
</iframe>
<script>
const frame = document.getElementById('phone');
frame.addEventListener('load', () => {
  const doc = frame.contentDocument;
  const view = doc.defaultView;
  const width = doc.documentElement.clientWidth;
  const held = (el) => {
    const scroller = el.closest('.scroll');
    if (!scroller || scroller === el) return false;
    const box = scroller.getBoundingClientRect();
    const sideways = ['auto', 'scroll'].includes(view.getComputedStyle(scroller).overflowX);
    const firsts = [...scroller.querySelectorAll('tr > :first-child')];
    const sticky = firsts.length > 0 &&
        firsts.every((c) => view.getComputedStyle(c).position === 'sticky');
    return box.left >= -0.5 && box.right <= width + 0.5 && sideways && sticky;
  };
  const wide = [];
  for (const el of doc.body.querySelectorAll('*')) {
    const r = el.getBoundingClientRect();
    if (r.left >= -0.5 && r.right <= width + 0.5) continue;
    if (!held(el)) wide.push(el.tagName + '.' + el.className + ' ' + Math.round(r.left) +
                             ' to ' + Math.round(r.right));
  }
  const lost = [];
  let scrolled = 0;
  for (const scroller of doc.querySelectorAll('.scroll')) {
    if (scroller.scrollWidth <= scroller.clientWidth) continue;
    scroller.scrollLeft = scroller.scrollWidth;
    ++scrolled;
    const box = scroller.getBoundingClientRect();
    for (const cell of scroller.querySelectorAll('tr > :first-child')) {
      if (cell.getBoundingClientRect().left < box.left - 0.5) lost.push(cell.textContent);
    }
  }
  document.body.setAttribute('data-measured', JSON.stringify({
    width: width, page: doc.documentElement.scrollWidth, wide: wide.slice(0, 20),
    scrolled: scrolled, lost: lost.slice(0, 20)}));
});
</script>
</body></html>
"""


def chromium(folder, page, *arguments):
    # As root Chromium needs --no-sandbox; its own profile keeps runs apart, and every host name
    # resolves to nothing.
    command = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--disable-default-apps", "--hide-scrollbars",
               "--host-resolver-rules=MAP * ~NOTFOUND",
               "--user-data-dir=" + os.path.join(folder, "profile"), *arguments,
               "file://" + page]
    return subprocess.run(command, capture_output=True, text=True, timeout=180, check=True)


def shown(row):
    """The date text the page shows for a row of the records table."""
    if row["datetime"]:
        return row["datetime"][:10] + " " + row["time"]
    if row["last_date"]:
        return row["date"] + " to " + row["last_date"]
    return row["date"]


class RecordsPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.folder = cls.temp.name
        for year, month in MONTHS:
            subprocess.run([SAMPLEGEN, "--year", str(year), "--month", str(month),
                            "--interval", "3600", "--stations", "ISS:2,AGR:1,BAR:1",
                            "--seed", "7", "--output",
                            os.path.join(cls.folder, "Quarn_%d-%02d.txt" % (year, month))],
                           check=True)
        result = subprocess.run([TAVROLIN, "--dir", cls.folder, "--records"],
                                capture_output=True, text=True)
        # The last month lacks the export after it, as every folder's last month does.
        assert result.returncode == 3 and result.stderr.endswith(
            "Quarn_2024-01.txt: the records end before day 31/01/2024 is complete\n"), \
            result.stderr
        cls.page = os.path.join(cls.folder, "Tavrolin_records.html")
        with open(os.path.join(cls.folder, "Tavrolin_records.csv"), newline="",
                  encoding="utf-8") as f:
            cls.rows = list(csv.DictReader(f))

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_printed_it_holds_every_record_of_every_month(self):
        pdf = os.path.join(self.folder, "records.pdf")
        chromium(self.folder, self.page, "--print-to-pdf=" + pdf, "--no-pdf-header-footer")
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                              text=True, check=True).stdout
        flat = re.sub(r"\s+", " ", text)
        for name in MONTH_NAMES:
            self.assertIn(" %s " % name, flat)
        scopes = {row["scope"] for row in self.rows}
        self.assertEqual(scopes, {"all"} | {"%02d" % m for m in range(1, 13)})
        # The columns of a table come out of the PDF line by line, so that a value and its date
        # are apart: each date shown, a December's last of its row, is there.
        for row in self.rows:
            self.assertIn(" " + row["value"] + " ", flat, row)
            self.assertIn(shown(row), flat, row)

    def test_on_a_phone_only_a_scroller_with_a_sticky_first_column_is_wider(self):
        phone = os.path.join(self.folder, "phone.html")
        with open(phone, "w", encoding="utf-8") as f:
            f.write(PHONE)
        # The frame's page is the host's to read only with file URLs taken as one origin.
        dom = chromium(self.folder, phone, "--allow-file-access-from-files", "--dump-dom").stdout
        found = re.search(r'data-measured="([^"]*)"', dom)
        self.assertIsNotNone(found, dom[-2000:])
        result = json.loads(found.group(1).replace("&quot;", '"').replace("&amp;", "&"))
        self.assertEqual(result["width"], 390)
        self.assertEqual(result["page"], 390)
        self.assertEqual(result["wide"], [])
        self.assertGreater(result["scrolled"], 0, "no table is wider than a phone")
        self.assertEqual(result["lost"], [])


if __name__ == "__main__":
    TAVROLIN, SAMPLEGEN = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
