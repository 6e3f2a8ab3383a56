"""Realistic weather for the checks' tests, written as the logger exports it.

Made apart from the sample generator on purpose, so that the checks are judged on weather they
were not tuned on: a diurnal cycle whose amplitude follows the cloud, slow synoptic swings of
temperature and pressure with a semidiurnal tide, a dew point that follows the air mass, showers,
gusts taken as the highest of each minute of the interval, a tipping-bucket counter of 0.2 mm that
restarts at 06 UTC, and sensor noise of 0.02-0.05 °C, the readings rounded as the logger writes
them (0.1 °C, 1 %, 0.1 km/h, 0.1 mm, 0.1 hPa).

Everything is minute by minute in UTC; events replace the regional weather over their span,
faults then corrupt one station's written readings. Each record row carries tags, so that a
test finds the lines where a fault was planted.
"""

import calendar
import math
from dataclasses import dataclass, field

import numpy as np

MINUTES_PER_DAY = 1440
ISS_CELLS = 27
BAR_CELLS = 2


def days_from_civil(y, m, d):
    return (np.datetime64(f"{y:04d}-{m:02d}-{d:02d}") - np.datetime64("1970-01-01")).astype(int)


def last_sunday(y, m):
    day = calendar.monthrange(y, m)[1]
    while calendar.weekday(y, m, day) != 6:
        day -= 1
    return day


def legal_offset_hours(utc_minute):
    """UTC+2 from 01 UTC of the last Sunday of March to 01 UTC of the last Sunday of October."""
    y = int(str(np.datetime64(int(utc_minute), "m").astype("datetime64[Y]")))
    spring = days_from_civil(y, 3, last_sunday(y, 3)) * MINUTES_PER_DAY + 60
    autumn = days_from_civil(y, 10, last_sunday(y, 10)) * MINUTES_PER_DAY + 60
    return 2 if spring <= utc_minute < autumn else 1


def legal_stamp(utc_minute):
    local = np.datetime64(int(utc_minute) + 60 * legal_offset_hours(utc_minute), "m").item()
    return local.strftime("%d/%m/%Y %H:%M")


def utc_of_legal(y, m, d, hour=0, minute=0):
    """The UTC minute of a legal time, taking the offset of the instant an hour earlier."""
    guess = days_from_civil(y, m, d) * MINUTES_PER_DAY + hour * 60 + minute - 60
    return guess - 60 * (legal_offset_hours(guess) - 1)


@dataclass
class Station:
    kind: str  # "ISS" or "BAR"
    name: str
    ident: str
    offset: float = 0.0  # °C, its site against the region's
    noise: float = 0.03  # °C, one standard deviation
    amplitude: float = 1.0  # of the diurnal cycle, against the region's


def usual_stations():
    return [
        Station("ISS", "ISS 01", "1001", 0.0, 0.02, 1.0),
        Station("ISS", "ISS 02", "1002", -0.7, 0.035, 1.15),
        Station("ISS", "ISS 03", "1003", 0.4, 0.05, 0.9),
        Station("BAR", "BAR 01", "2001"),
    ]


# The month's climate: mean temperature (°C) and half the diurnal range on a clear day.
CLIMATE = {1: (2, 3.5), 2: (3, 4), 3: (7, 5), 4: (10, 6), 5: (14, 6.5), 6: (18, 7), 7: (20, 7),
           8: (20, 6.5), 9: (16, 6), 10: (11, 5), 11: (6, 4), 12: (3, 3.5)}


def saturation_pressure(t):
    return 6.112 * np.exp(17.62 * t / (243.12 + t))


def dew_point(t, rh):
    g = np.log(np.maximum(rh, 1) / 100) + 17.62 * t / (243.12 + t)
    return 243.12 * g / (17.62 - g)


class Region:
    """The weather of the region, minute by minute over [start, end) UTC."""

    def __init__(self, start, end, month, seed):
        rng = np.random.default_rng(seed)
        self.start, self.rng = start, rng
        t = np.arange(start, end, dtype=np.int64)
        self.t = t
        days = t / MINUTES_PER_DAY
        hour = (t % MINUTES_PER_DAY) / 60 + 0.5  # solar hour at 7.5 °E
        self.hour = hour
        mean, half_range = CLIMATE[month]

        def swings(periods, amplitudes):
            phases = rng.uniform(0, 2 * math.pi, len(periods))
            return sum(a * np.sin(2 * math.pi * days / p + f)
                       for p, a, f in zip(periods, amplitudes, phases))

        self.cloud = np.clip(0.5 + swings([1.7, 3.1, 0.6], [0.45, 0.3, 0.15]), 0, 1)
        self.amplitude = half_range * (1 - 0.7 * self.cloud)
        self.synoptic = mean + swings([2.3, 3.7, 5.9, 11.0], [2.0, 1.5, 1.0, 1.5])
        # Coldest at 05, warmest at 15 solar time, flat at both.
        h = (hour - 5) % 24
        self.diurnal = np.where(h < 10, -np.cos(math.pi * h / 10), np.cos(math.pi * (h - 10) / 14))
        self.temperature = self.synoptic + self.amplitude * self.diurnal
        self.depression = np.clip(1.5 + 7 * (1 - self.cloud) + swings([4.3, 1.3], [1.5, 0.7]), 0.3,
                                  None)
        self.pressure = (1014 + swings([4.1, 2.2, 7.5], [8, 4, 5]) +
                         0.5 * np.cos(4 * math.pi * (hour - 10) / 24))
        self.wind = np.clip(9 + swings([2.6, 0.9], [5, 3]) + 5 * (self.diurnal + 1) / 2, 2, None)
        self.rain = np.zeros(len(t))  # mm per minute
        self.dew = None
        self.showers(rng)

    def span(self, utc_from, minutes):
        a = max(0, utc_from - self.start)
        return slice(a, max(a, min(len(self.t), utc_from - self.start + minutes)))

    def showers(self, rng):
        for _ in range(rng.integers(5, 10)):
            at = int(rng.uniform(self.start, self.t[-1] - 300))
            self.shower(at, int(rng.uniform(30, 180)), rng.uniform(0.01, 0.08))

    def shower(self, at, minutes, rate):
        s = self.span(at, minutes)
        n = s.stop - s.start
        ramp = np.minimum(1, np.minimum(np.arange(n) + 1, n - np.arange(n)) / 20)
        self.rain[s] += rate * ramp
        # The air saturates within the first minutes and dries out over the hours after.
        moist = self.span(at, minutes + 180)
        k = np.arange(moist.stop - moist.start)
        wet = np.clip(np.minimum((k + 1) / 20, (moist.stop - moist.start - k) / 180), 0, 1)
        self.depression[moist] = self.depression[moist] * (1 - wet) + 0.4 * wet
        self.temperature[moist] -= 1.5 * wet

    def set(self, name, utc_from, values):
        """Replaces a quantity over a span with `values`, one per minute."""
        s = self.span(utc_from, len(values))
        getattr(self, name)[s] = values[: s.stop - s.start]

    def humidity(self):
        """The dew point follows the air mass (the day's mean temperature), not the hour's."""
        kernel = np.ones(MINUTES_PER_DAY) / MINUTES_PER_DAY
        padded = np.pad(self.temperature, MINUTES_PER_DAY // 2, mode="edge")
        daily = np.convolve(padded, kernel, mode="same")[MINUTES_PER_DAY // 2: -MINUTES_PER_DAY // 2]
        dew = np.minimum(daily - self.depression, self.temperature)
        if self.dew is not None:
            dew = np.where(np.isnan(self.dew), dew, np.minimum(self.dew, self.temperature))
        return np.clip(100 * saturation_pressure(dew) / saturation_pressure(self.temperature), 1,
                       100)


@dataclass
class Row:
    utc: int
    cells: dict  # station name -> {quantity: text}
    tags: set = field(default_factory=set)
    line: int = 0


def tenths(v):
    v = round(float(v) * 10) / 10
    return f"{0.0 if v == 0 else v:.1f}"


def station_rows(region, stations, interval, rng):
    """The readings as the logger writes them, every `interval` minutes from the region's start."""
    rh = region.humidity()
    n = len(region.t)
    at = np.arange(0, n, interval)
    # The highest gust of each minute, then of each interval.
    minute_gusts = region.wind * (1.25 + 0.35 * np.abs(rng.standard_normal(n)))
    minute_gusts[region.wind < 0.5] = 0
    gusts = np.array([minute_gusts[max(0, i - interval + 1): i + 1].max() for i in at])
    # The counter: whole tips of 0.2 mm since 06 UTC.
    rain_day = (region.t - 360) // MINUTES_PER_DAY
    total = np.cumsum(region.rain)
    counter = np.zeros(n)
    for day in np.unique(rain_day):
        idx = np.nonzero(rain_day == day)[0]
        base = total[idx[0] - 1] if idx[0] > 0 else 0
        counter[idx] = np.floor((total[idx] - base) / 0.2 + 1e-9) * 0.2
    readings = {}
    for k, s in enumerate(stations):
        if s.kind == "ISS":
            micro = 0.15 * np.sin(2 * math.pi * region.t / 437 + k)
            temp = (region.temperature + s.offset + (s.amplitude - 1) * region.amplitude *
                    region.diurnal + micro)[at] + rng.normal(0, s.noise, len(at))
            hum = np.clip(rh[at] + rng.normal(0, 0.3, len(at)) - 1.5 * k * (rh[at] < 97), 1, 100)
            readings[s.name] = {
                "temperature": np.round(temp, 1),
                "humidity": np.round(hum),
                "gust": np.round(gusts * (1 + 0.1 * k), 1),
                "wind": np.round(region.wind[at] * (1 + 0.1 * k), 1),
                "rain": np.round(counter[at], 1),
            }
        else:
            p = np.round(region.pressure[at] + rng.normal(0, 0.03, len(at)), 1)
            readings[s.name] = {"pressure": p, "station_pressure": np.round(p - 12.1, 1)}
    rows = []
    for j, i in enumerate(at):
        cells = {name: {q: v[j] for q, v in r.items()} for name, r in readings.items()}
        rows.append(Row(int(region.t[i]), cells))
    return rows


def cells_of(station, values):
    if station.kind == "BAR":
        return [tenths(values["pressure"]), tenths(values["station_pressure"])]
    out = [""] * ISS_CELLS
    t, h = values["temperature"], values["humidity"]
    out[0], out[1] = tenths(t), str(int(round(h)))
    out[2] = tenths(dew_point(t, h)) if 0 < h <= 100 else "----"
    out[16], out[17] = tenths(values["wind"]), "225"
    out[18], out[26] = tenths(values["gust"]), tenths(values["rain"])
    return out


def header(stations, year, month, interval):
    line = [""]
    for s in stations:
        line += [s.name, s.ident] + [""] * ((ISS_CELLS if s.kind == "ISS" else BAR_CELLS) - 2)
    captions, units = ["Date Heure"], ["dd/mm/yyyy hh:nn"]
    for s in stations:
        if s.kind == "ISS":
            c, u = [""] * ISS_CELLS, [""] * ISS_CELLS
            for i, a, b in [(0, "Temp", "deg C"), (1, "Hum", "%"), (2, "Rosee", "deg C"),
                            (16, "Vent", "km/h"), (17, "Dir", "deg"), (18, "Rafale", "km/h"),
                            (26, "Pluie", "mm")]:
                c[i], u[i] = a, b
        else:
            c, u = ["Bar mer", "Bar station"], ["hPa", "hPa"]
        captions += c
        units += u
    return [";".join(line), ";".join(captions), ";".join(units), "Site;Quarn",
            f"Mois;{month:02d}/{year}", f"Intervalle (s);{interval * 60}",
            "Heure;legale (UTC+1 hiver, UTC+2 ete)"]


def write_exports(folder, stations, rows, year, month, interval):
    """Writes the rows into the exports of their legal months and numbers their lines."""
    by_file = {}
    for row in rows:
        local = np.datetime64(row.utc + 60 * legal_offset_hours(row.utc), "m").item()
        by_file.setdefault((local.year, local.month), []).append(row)
    for (y, m), file_rows in by_file.items():
        lines = header(stations, y, m, interval)
        for row in file_rows:
            row.line = len(lines) + 1
            cells = [legal_stamp(row.utc)]
            for s in stations:
                cells += cells_of(s, row.cells[s.name])
            lines.append(";".join(cells))
        with open(f"{folder}/Quarn_{y:04d}-{m:02d}.txt", "w", newline="") as out:
            out.write("\r\n".join(lines) + "\r\n")


def month_span(year, month):
    """From the legal midnight before the month's last day of the month before to the end of
    the 2nd of the month after: the checks read from 18 UTC of that day on, the last day's
    window ends on the 1st of the next."""
    y0, m0 = (year, month - 1) if month > 1 else (year - 1, 12)
    y1, m1 = (year, month + 1) if month < 12 else (year + 1, 1)
    return (utc_of_legal(y0, m0, calendar.monthrange(y0, m0)[1]), utc_of_legal(y1, m1, 2))


def generate(folder, year, month, interval, seed, events=(), faults=(), stations=None):
    """The exports of a month's weather: the regional weather with its events, then the
    stations' readings with their faults. Returns the stations and the rows, lines numbered."""
    stations = stations or usual_stations()
    start, end = month_span(year, month)
    region = Region(start, end, month, seed)
    for event in events:
        event(region)
    rows = station_rows(region, stations, interval, np.random.default_rng(seed + 1))
    for fault in faults:
        rows = fault(rows, interval)
    write_exports(folder, stations, rows, year, month, interval)
    return stations, rows
