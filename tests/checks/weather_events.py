"""Real weather that is rare, and sensor faults, planted into weather.py's months.

An event takes the region's weather and replaces it over its span, for every station; a fault
takes the written rows and corrupts one station's readings, tagging the rows it planted.
"""

import copy

import numpy as np

from weather import dew_point, utc_of_legal


def ramp(n, frm, to):
    """From `frm` to `to` over n minutes, smoothly."""
    x = np.linspace(0, 1, n)
    return frm + (to - frm) * (3 * x ** 2 - 2 * x ** 3)


def blend(r, name, at, values, rise=120, fall=None):
    """Replaces a quantity over a span, reaching the new values over `rise` minutes and leaving
    them over `fall` (as long as `rise` unless given; 0 at an edge where the event's own sharp
    change takes over)."""
    fall = rise if fall is None else fall
    s = r.span(at, len(values))
    n = s.stop - s.start
    k = np.arange(n)
    w = np.ones(n)
    if rise:
        w = np.minimum(w, (k + 1) / rise)
    if fall:
        w = np.minimum(w, (n - k) / fall)
    old = getattr(r, name)[s]
    getattr(r, name)[s] = (1 - w) * old + w * np.asarray(values)[:n]


def event(name, y, m, d, hour, minute=0):
    """A decorator: the event starting at a legal time, which records its span in the region."""
    def wrap(body):
        def apply(region):
            at = utc_of_legal(y, m, d, hour, minute)
            minutes = body(region, at)
            region.spans = getattr(region, "spans", {})
            region.spans[name] = (at, at + minutes)
        apply.__name__ = name
        return apply
    return wrap


def around(region, name, at, before, after):
    """The region's quantity from `before` minutes before `at` to `after` after, as an array."""
    s = region.span(at - before, before + after)
    return getattr(region, name)[s].copy()


# Summer: a hot dry spell with a calm night, a foehn, the heat of 44 °C, a downburst, a front.
def summer_events():
    @event("dry_week", 2024, 7, 2, 0)
    def dry_week(r, at):
        s = r.span(at, 7 * 1440)
        r.rain[s] = 0
        blend(r, "depression", at, np.maximum(r.depression[s], 9), 720)
        return 7 * 1440

    @event("calm_night", 2024, 7, 4, 21)
    def calm_night(r, at):
        r.set("wind", at, np.concatenate([ramp(60, 6, 0), np.zeros(480), ramp(60, 0, 6)]))
        return 600

    @event("foehn", 2024, 7, 11, 9)
    def foehn(r, at):
        t0 = around(r, "temperature", at, 0, 1)[0]
        blend(r, "depression", at - 240, np.full(240, 0.8), 120, 0)
        r.set("temperature", at, np.concatenate([ramp(60, t0, t0 + 10), np.full(300, t0 + 10),
                                                 ramp(180, t0 + 10, t0 + 2)]))
        # Humidity from 90 to 25 % over the hour, then held while the wind blows.
        hum = np.concatenate([np.linspace(90, 25, 60), np.full(480, 25.0)])
        r.dew = np.full(len(r.t), np.nan)
        r.dew[r.span(at, 540)] = dew_point(r.temperature[r.span(at, 540)], hum)
        blend(r, "depression", at, np.full(900, 23), 0, 360)
        blend(r, "wind", at, np.full(540, 35), 30)
        return 60

    @event("heat_44", 2024, 7, 16, 0)
    def heat(r, at):
        t = r.temperature[r.span(at, 1440)]
        blend(r, "temperature", at, 33 + (t - t.min()) / (t.max() - t.min()) * 11, 240)
        blend(r, "depression", at, np.full(1440, 20), 240)
        return 1440

    @event("downburst", 2024, 7, 20, 16)
    def downburst(r, at):
        blend(r, "temperature", at - 240, np.full(240, 33.0), 180, 0)
        blend(r, "depression", at - 240, np.full(240, 16.5), 180, 0)  # 35 %
        r.set("temperature", at, ramp(10, 33, 21))
        blend(r, "temperature", at + 10, np.full(240, 21.0), 0, 240)
        r.set("depression", at, ramp(10, 16.5, 0.1))
        blend(r, "depression", at + 10, np.full(240, 0.1), 0, 240)
        r.set("rain", at + 1, np.concatenate([np.full(30, 40 / 30), np.full(30, 0.03)]))
        r.set("wind", at, np.concatenate([ramp(5, 10, 55), ramp(25, 55, 10)]))
        return 60

    @event("cold_front", 2024, 7, 25, 14)
    def cold_front(r, at):
        t0 = around(r, "temperature", at, 0, 1)[0]
        p0 = around(r, "pressure", at, 0, 1)[0]
        r.set("temperature", at, ramp(20, t0, t0 - 8))
        blend(r, "temperature", at + 20, np.full(600, t0 - 8), 0, 600)
        r.set("pressure", at, ramp(10, p0, p0 + 3))
        blend(r, "pressure", at + 10, np.full(600, p0 + 3), 0, 600)
        r.set("wind", at, np.concatenate([ramp(8, 12, 64), ramp(30, 64, 20)]))  # gusts of 90
        r.set("rain", at + 5, np.full(40, 0.15))
        r.set("depression", at, ramp(15, r.depression[at - r.start], 0.5))
        blend(r, "depression", at + 15, np.full(600, 0.5), 0, 600)
        return 60

    return [dry_week, calm_night, foehn, heat, downburst, cold_front]


# Winter: -25 °C, fog for 30 hours, drizzle at 0.0 °C, a deep low of 960 hPa that falls 10 hPa
# in 3 hours.
def winter_events():
    @event("cold_minus_25", 2024, 1, 6, 0)
    def cold(r, at):
        t = r.temperature[r.span(at, 1440)]
        blend(r, "temperature", at, -25 + (t - t.min()) / (t.max() - t.min()) * 9, 240)
        blend(r, "wind", at, np.full(1440, 3.0))
        return 1440

    @event("fog_30h", 2024, 1, 10, 18)
    def fog(r, at):
        n = 30 * 60
        t0 = around(r, "temperature", at, 0, 1)[0]
        blend(r, "temperature", at, t0 + 0.6 * np.sin(np.linspace(0, 2.5 * np.pi, n)), 180)
        blend(r, "depression", at - 180, np.zeros(n + 360), 180)
        r.dew = np.full(len(r.t), np.nan)
        r.dew[r.span(at, n)] = r.temperature[r.span(at, n)]
        blend(r, "wind", at, np.full(n, 3.0))
        return n

    @event("drizzle_at_0", 2024, 1, 14, 6)
    def drizzle(r, at):
        n = 6 * 60
        t0 = around(r, "temperature", at - 60, 0, 1)[0]
        blend(r, "temperature", at - 90, np.zeros(n + 180), 90)
        blend(r, "depression", at - 120, np.full(n + 240, 0.15))
        r.set("rain", at, np.full(n, 0.005))
        return n

    @event("low_960", 2024, 1, 20, 0)
    def deep_low(r, at):
        p0 = around(r, "pressure", at, 0, 1)[0]
        fall = np.concatenate([ramp(720, 0, 970 - p0), ramp(180, 970 - p0, 960 - p0),
                               ramp(1440, 960 - p0, 0)])
        r.set("pressure", at, around(r, "pressure", at, 0, len(fall)) + fall)
        blend(r, "wind", at + 600, np.full(300, 40))
        return 720 + 180 + 1440

    return [cold, fog, drizzle, deep_low]


def fault(body):
    def apply(rows, interval):
        return body(rows, interval) or rows
    apply.__name__ = body.__name__
    return apply


def index_at(rows, utc):
    return next(i for i, row in enumerate(rows) if row.utc >= utc)


def planted(name, y, m, d, hour, minute=0):
    """A fault at a legal time, on the rows it finds there."""
    def wrap(body):
        def apply(rows, interval):
            return body(rows, index_at(rows, utc_of_legal(y, m, d, hour, minute)), interval) or rows
        apply.__name__ = name
        return apply
    return wrap


def tag(row, name):
    row.tags.add(name)


# Faults, each on its own day of May, 2024.
def faults():
    @planted("spike", 2024, 5, 3, 14)
    def spike(rows, i, _):
        rows[i].cells["ISS 01"]["temperature"] += 15
        tag(rows[i], "spike")

    @planted("stuck_6h", 2024, 5, 5, 10)
    def stuck(rows, i, interval):
        held = rows[i].cells["ISS 02"]["temperature"]
        for row in rows[i: i + 360 // interval]:
            row.cells["ISS 02"]["temperature"] = held
            tag(row, "stuck_6h")

    @planted("humidity_0", 2024, 5, 7, 13)
    def humidity_0(rows, i, _):
        rows[i].cells["ISS 03"]["humidity"] = 0
        tag(rows[i], "humidity_0")

    @planted("humidity_120", 2024, 5, 8, 4)
    def humidity_120(rows, i, _):
        rows[i].cells["ISS 03"]["humidity"] = 120
        tag(rows[i], "humidity_120")

    @planted("pressure_500", 2024, 5, 9, 11)
    def pressure_500(rows, i, _):
        rows[i].cells["BAR 01"]["pressure"] = 500
        tag(rows[i], "pressure_500")

    @planted("counter_reset", 2024, 5, 12, 15)
    def counter_reset(rows, i, _):
        # Rain from the morning on, so that the counter has something to lose.
        day = index_at(rows, utc_of_legal(2024, 5, 12, 8, 5))
        for row in rows[day:]:
            if row.utc >= utc_of_legal(2024, 5, 13, 8):
                break
            steps = (row.utc - rows[day].utc) // 20
            row.cells["ISS 01"]["rain"] = round(row.cells["ISS 01"]["rain"] + 0.2 * steps, 1)
        held = rows[i].cells["ISS 01"]["rain"]
        for row in rows[i:]:
            if row.utc >= utc_of_legal(2024, 5, 13, 8):
                break
            row.cells["ISS 01"]["rain"] = round(row.cells["ISS 01"]["rain"] - held, 1)
        tag(rows[i], "counter_reset")

    @planted("jump_300", 2024, 5, 15, 12)
    def jump(rows, i, _):
        for row in rows[i:]:
            if row.utc >= utc_of_legal(2024, 5, 16, 8):
                break
            row.cells["ISS 02"]["rain"] = round(row.cells["ISS 02"]["rain"] + 300, 1)
            # The counter carries the jump as an offset: the readings after it are sound.
            tag(row, "jump_300" if row is rows[i] else "jump_300_carried")

    @planted("two_hours_back", 2024, 5, 18, 9)
    def two_hours_back(rows, i, interval):
        earlier = copy.deepcopy(rows[i - 120 // interval])
        earlier.tags = {"two_hours_back"}
        rows.insert(i, earlier)

    @planted("duplicated", 2024, 5, 20, 16)
    def duplicated(rows, i, _):
        twice = copy.deepcopy(rows[i])
        twice.tags = {"duplicated"}
        rows.insert(i + 1, twice)

    @planted("replayed", 2024, 5, 22, 7)
    def replayed(rows, i, _):
        block = copy.deepcopy(rows[i - 10: i])
        for row in block:
            row.tags = {"replayed"}
        block[0].tags.add("replayed_first")
        rows[i:i] = block

    @planted("offset_5", 2024, 5, 25, 12)
    def offset(rows, i, _):
        for row in rows[i:]:
            row.cells["ISS 03"]["temperature"] += 5
            tag(row, "offset_5")
        tag(rows[i], "offset_5_first")

    return [spike, stuck, humidity_0, humidity_120, pressure_500, counter_reset, jump,
            two_hours_back, duplicated, replayed, offset]
