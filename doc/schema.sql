-- The station archive that tavrolin keeps with --store: every month's stations, daily values,
-- monthly figures and checks, and the exports they were read from. One schema for SQLite and
-- PostgreSQL alike, built into the program from this file.
--
-- A month is the unit of writing: one transaction replaces all its rows in every table below
-- (keyed by `month`, "yyyy-mm"), so a month written twice leaves the same rows. A month written
-- from fewer finished days than the store holds leaves the stored month as it is, as the summary
-- in place is kept. Texts are UTF-8; numbers with a decimal are in the station's units (°C, %,
-- m/s, mm, hPa); instants are ISO 8601 with their legal offset ("2024-07-14T14:05+02:00").

-- The schema's version. A store of another version is refused: it is never migrated silently.
CREATE TABLE IF NOT EXISTS schema_version (
  version INTEGER NOT NULL  -- the version of this file, raised whenever a table or column changes
);
INSERT INTO schema_version (version) SELECT 3 WHERE NOT EXISTS (SELECT 1 FROM schema_version);

-- Each stored month as a whole: how its walk ended.
CREATE TABLE IF NOT EXISTS month_verdicts (
  month TEXT NOT NULL PRIMARY KEY,  -- "yyyy-mm"
  verdict TEXT NOT NULL,            -- complete, without_previous, cut_short, next_lacking,
                                    -- not_opened or bad_export
  days_closed INTEGER NOT NULL,     -- the days finished and summarised, 1 to days_closed
  ended_early TEXT,                 -- the export that ran out, for cut_short and next_lacking
  blamed_file TEXT,                 -- the export the verdict blames; NULL for complete
  opened TEXT NOT NULL,             -- how the blamed export opened: found, not_found or other
  open_error INTEGER NOT NULL,      -- the system's error number of that opening; 0 for none
  diagnostics TEXT NOT NULL,        -- the lines the month's run printed on stderr
  stored_at TEXT NOT NULL,          -- when the run that stored the month started
  site TEXT                         -- the site its pages are titled with: its export's site line,
                                    -- else the configuration's; NULL when none names one
);

-- The stations of each stored month, in the order of its export's station line, with what the
-- configuration file said of them then.
CREATE TABLE IF NOT EXISTS stations (
  month TEXT NOT NULL,          -- "yyyy-mm"
  position INTEGER NOT NULL,    -- its place in the station line, 0 for the first
  name TEXT NOT NULL,           -- the station cell, as the report shows it ("ISS Garden")
  station TEXT NOT NULL,        -- the identifier cell after it, as the report shows it
  kind TEXT NOT NULL,           -- ISS, AGR, INT or BAR
  column_index INTEGER NOT NULL,  -- the index of its cell in the station line, 0 for the first
  site_name TEXT,               -- the configuration's name of the station; NULL when not given
  latitude DOUBLE PRECISION,    -- degrees, north positive; NULL when not given
  longitude DOUBLE PRECISION,   -- degrees, east positive; NULL when not given
  elevation DOUBLE PRECISION,   -- metres; NULL when not given
  wmo_index TEXT,               -- the WMO index, five digits; NULL when not given
  PRIMARY KEY (month, position)
);

-- The exports each stored month was read from, as they were then: the month before (for the
-- night of day 1), the month itself and the month after (for the last night). A month is taken
-- from the store while all its exports keep their size and modification time, or their SHA-256.
CREATE TABLE IF NOT EXISTS exports (
  month TEXT NOT NULL,          -- "yyyy-mm" of the month read from it
  file TEXT NOT NULL,           -- its name in the folder
  size BIGINT NOT NULL,         -- bytes
  modified_ns BIGINT NOT NULL,  -- its modification time, nanoseconds since 1970 UTC
  sha256 TEXT NOT NULL,         -- its SHA-256, 64 lower-case hexadecimal digits
  first_record TEXT,            -- the date and time of its first record; NULL without one
  last_record TEXT,             -- the date and time of its last record; NULL without one
  read_at TEXT NOT NULL,        -- when the run that read it started
  PRIMARY KEY (month, file)
);

-- One row per finished day, station and quantity the station's kind gives (ISS: temp_min,
-- temp_max, hum_min, hum_max, gust_max, rain; BAR: pressure_min, pressure_max), also when the
-- value is missing.
CREATE TABLE IF NOT EXISTS days (
  month TEXT NOT NULL,          -- "yyyy-mm"
  day INTEGER NOT NULL,         -- the day's place in the month's summary, 1 for the first
  position INTEGER NOT NULL,    -- the station's place in stations
  station TEXT NOT NULL,        -- the station's identifier, as in stations
  kind TEXT NOT NULL,           -- the station's kind, as in stations
  date TEXT NOT NULL,           -- "yyyy-mm-dd"
  quantity TEXT NOT NULL,       -- temp_min, temp_max, hum_min, hum_max, gust_max, rain,
                                -- pressure_min or pressure_max
  value DOUBLE PRECISION,       -- the daily value, as the checked report has it; NULL when missing
  value_text TEXT,              -- the same exactly ("-2.1"), every digit of any magnitude
  logged_value TEXT,            -- the value as the summary shows it, where the report's differs
                                -- (a rain counter's fault corrected); NULL where they agree
  time TEXT,                    -- legal "hh:nn" of an extreme; NULL for the rain and when missing
  instant TEXT,                 -- the extreme's instant; NULL for the rain and when missing
  hours_covered INTEGER NOT NULL,  -- the hours of the day's window with a reading, 0 to 24
  left_out INTEGER NOT NULL,    -- the readings of the window flagged as errors and left out of
                                -- the value
  qc TEXT,                      -- the flag of the reading behind it: suspect or error; NULL when
                                -- it passed every check
  qc_test TEXT,                 -- the test that flagged it (range, step, spike, persistence,
                                -- consistency, rain_rise, rain_fall, time_order); NULL unflagged
  record BIGINT NOT NULL,       -- the number of the record it was read from in the month's walk
  PRIMARY KEY (month, position, day, quantity)
);

-- Each stored month's days packed in one text, which tavrolin reads back rather than the month's
-- rows of days: the same values, in the order of the rows' key (day, then station, then the
-- quantities its kind gives), each field written as its length in bytes, ':' and its bytes. A
-- day is its date ("dd/mm/yyyy") and one value per station and quantity, each of nine fields:
-- value_text, time, instant, hours_covered, left_out, qc, qc_test, record and logged_value, an
-- empty field for a NULL. Any other reader takes the days from days.
CREATE TABLE IF NOT EXISTS month_days (
  month TEXT NOT NULL PRIMARY KEY,  -- "yyyy-mm"
  packed TEXT NOT NULL              -- the month's days, as above
);

-- One row per station and monthly figure, over the days summarised.
CREATE TABLE IF NOT EXISTS months (
  month TEXT NOT NULL,          -- "yyyy-mm"
  position INTEGER NOT NULL,    -- the station's place in stations
  station TEXT NOT NULL,        -- the station's identifier, as in stations
  kind TEXT NOT NULL,           -- the station's kind, as in stations
  figure TEXT NOT NULL,         -- temp_min_mean, rain_total, ... as the report's month table
  value DOUBLE PRECISION,       -- the figure; NULL with no day to use
  date TEXT,                    -- "yyyy-mm-dd" of an extreme or the wettest day; else NULL
  time TEXT,                    -- legal "hh:nn" of an extreme; else NULL
  missing_days INTEGER NOT NULL,  -- the days summarised without a value that counts
  valid INTEGER NOT NULL,       -- 1 when few enough days are missing for the figure to stand
  qc TEXT,                      -- the worst flag of the daily values behind it; NULL when none
  verdict TEXT NOT NULL,        -- the month's verdict, as in month_verdicts
  PRIMARY KEY (month, position, figure)
);

-- One row per reading that failed a check, in the order of the month's walk.
CREATE TABLE IF NOT EXISTS findings (
  month TEXT NOT NULL,          -- "yyyy-mm"
  seq INTEGER NOT NULL,         -- its place in the walk's findings, 0 for the first
  file TEXT NOT NULL,           -- the export's name
  line BIGINT NOT NULL,         -- the record's line in it
  instant TEXT,                 -- the record's instant; NULL when it has no date and time
  position INTEGER,             -- the station's place in stations; NULL for a record's time order
  station TEXT,                 -- the station's identifier; NULL for a record's time order
  quantity TEXT NOT NULL,       -- temperature, humidity, gust, rain, pressure; time for the order
  value DOUBLE PRECISION,       -- the reading; NULL for the time order
  test TEXT NOT NULL,           -- range, step, spike, persistence, consistency, rain_rise,
                                -- rain_fall or time_order
  limit_value DOUBLE PRECISION, -- the limit it went beyond; NULL for the time order
  flag TEXT NOT NULL,           -- suspect or error
  PRIMARY KEY (month, seq)
);

-- One row per run that wrote to the store.
CREATE TABLE IF NOT EXISTS runs (
  started TEXT NOT NULL,        -- when it started, to the nanosecond
  version TEXT NOT NULL,        -- tavrolin's version
  options TEXT NOT NULL,        -- its command line, any password taken out
  status INTEGER,               -- its exit status; NULL while it runs
  message TEXT,                 -- its first line on stderr; NULL when it printed none
  PRIMARY KEY (started, options)
);

-- No index beyond the tables' keys: every month written keeps an index up on thousands of rows
-- (one of the days by station doubled the cost of writing them), while a query by station or
-- by figure reads its table through, which takes a fraction of a second over thirty years of
-- twenty stations.
