"""pandas DataFrames of records and of a report's files. pandas is imported only when a
frame is asked for, so the package works without it."""


def _pandas():
    try:
        import pandas
    except ImportError as error:
        raise ImportError("bootrom's frames need pandas (Debian: python3-pandas)") from error
    return pandas


_RECORD_COLUMNS = ["line", "time", "seconds", "seconds_from", "type", "submatches",
                   "succeeded", "failed"]
_SECONDS_FROM = ["epoch", "epoch_year_unknown", "boot", "midnight"]


def records_frame(records):
    """One row a record: line, time, seconds, seconds_from (what seconds count from:
    epoch, epoch_year_unknown, boot, midnight; categorical), type (its name, categorical),
    submatches (a tuple), succeeded, failed. Seconds of different seconds_from are not on
    one scale: subtract them only within one."""
    pandas = _pandas()
    frame = pandas.DataFrame(
        [(r.line, r.time, r.seconds, r.seconds_from, r.type_name, r.submatches, r.succeeded,
          r.failed) for r in records],
        columns=_RECORD_COLUMNS)
    frame["type"] = frame["type"].astype("category")
    frame["seconds_from"] = pandas.Categorical(frame["seconds_from"], categories=_SECONDS_FROM)
    return frame


_FILE_COLUMNS = ["input", "session", "session_verdict", "path", "kind", "outcome", "retried",
                 "percent", "attempts", "last_text"]


def files_frame(report):
    """One row for each file of each download session of a report (bootrom.report): the
    input, the session's number and verdict, and the file's path, kind, outcome, retries,
    percent, number of attempts and last text."""
    pandas = _pandas()
    rows = []
    for session in report["sessions"]:
        for f in session.get("files", []):
            rows.append((session["input"], session["number"], session["verdict"], f["path"],
                         f["kind"], f["outcome"], f["retried"], f["percent"],
                         len(f.get("attempts", [])), f.get("last_text")))
    return pandas.DataFrame(rows, columns=_FILE_COLUMNS)


_CAPTURE_COLUMNS = ["name", "bytes", "crc32", "lines", "records", "sessions", "last_verdict",
                    "first_time", "last_time", "failed_files", "problems"]


def summary_frame(summary):
    """One row for each capture of a fleet summary (bootrom.summary, bootrom.merge,
    bootrom.fleet.summarise): its name, content's bytes and crc32, lines, records,
    sessions, last session's verdict (categorical), first and last time stamps as written,
    the files that failed (a tuple) and its number of problems. The captures that could not
    be read are in the summary's "unreadable" and "damaged", not here."""
    pandas = _pandas()
    frame = pandas.DataFrame(
        [(c["name"], c["content"]["bytes"], c["content"]["crc32"], c["lines"], c["records"],
          c["sessions"], c["last_verdict"], c.get("first_time"), c.get("last_time"),
          tuple(c["failed_files"]), len(c["problems"])) for c in summary["captures"]],
        columns=_CAPTURE_COLUMNS)
    frame["last_verdict"] = frame["last_verdict"].astype("category")
    return frame
