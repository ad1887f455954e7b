"""pandas DataFrames of records and of a report's files. pandas is imported only when a
frame is asked for, so the package works without it."""


def _pandas():
    try:
        import pandas
    except ImportError as error:
        raise ImportError("bootrom's frames need pandas (Debian: python3-pandas)") from error
    return pandas


_RECORD_COLUMNS = ["line", "time", "seconds", "type", "submatches", "succeeded", "failed"]


def records_frame(records):
    """One row a record: line, time, seconds, type (its name, categorical), submatches (a
    tuple), succeeded, failed."""
    pandas = _pandas()
    frame = pandas.DataFrame(
        [(r.line, r.time, r.seconds, r.type_name, r.submatches, r.succeeded, r.failed)
         for r in records],
        columns=_RECORD_COLUMNS)
    frame["type"] = frame["type"].astype("category")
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
