"""bootrom.LiveReport: the tool's download report of a console that the caller reads
itself (a pipe, a pty, a serial port), made as the bytes arrive.

    live = bootrom.LiveReport()
    while chunk := port.read(4096):
        live.feed(chunk)
        live.records, live.problems        # what has been found so far
    live.close()
    live.report("junit")                  # bytes: as bootrom-classify --report junit -
    live.exit_status                      # the tool's exit status for those bytes

The report of each form is the tool's own, of the same bytes at its standard input on a
pipe ("(standard input)" in the report, and for junit no console lines kept). It is
whole only once the input has ended, so report() asks for close() first.
"""

import json
from typing import Dict, List, Optional, Tuple

from ._bootrom import Record, _LiveReportCore

FORMS = ("text", "json", "html", "junit")
READ_SLICE = 0.05  # seconds between looks at whether the report's run has ended


def _duration(seconds: float) -> str:
    """A time in seconds as the tool's DURATION (whole milliseconds, at least one)."""
    if not seconds > 0:
        raise ValueError(f"a duration must be more than 0 s, not {seconds!r}")
    return f"{max(1, round(seconds * 1000))}ms"


class LiveReport:
    """Feed a console's bytes as they arrive; close(); then report(form) gives the tool's
    report of them. feed() and close() may be called from any one thread at a time; the
    state (records, problems, bytes_read, over) may be read from any thread meanwhile.

    until_verdict, settle, timeout: the tool's --until-verdict, --settle and --timeout
    (seconds): the report's runs then end on their own when the download is over or the
    time is up, as the tool's live run does (`over` says so), and what is fed after that
    is dropped."""

    def __init__(self, until_verdict: bool = False, settle: Optional[float] = None,
                 timeout: Optional[float] = None) -> None:
        options: List[str] = ["--until-verdict"] if until_verdict else []
        if settle is not None:
            options += ["--settle", _duration(settle)]
        if timeout is not None:
            options += ["--timeout", _duration(timeout)]
        self._core = _LiveReportCore(options)
        self._results: Dict[str, Tuple[bytes, str, int]] = {}
        # How watch_serial's reading ended ("over", "timeout", "gone"); None otherwise.
        self.ended_by: Optional[str] = None

    def feed(self, data) -> None:
        """Pass bytes (or a str, through surrogateescape) on to the report."""
        self._core.feed(data)

    def close(self) -> "LiveReport":
        """End the input: the report is written. Calling it again does nothing."""
        self._core.close()
        return self

    def __enter__(self) -> "LiveReport":
        return self

    def __exit__(self, *_exc) -> None:
        self.close()

    @property
    def closed(self) -> bool:
        return self._core.closed

    @property
    def over(self) -> bool:
        """Whether the report has been written: close() was called, or the run ended on its
        own (until_verdict: the download is over; timeout: the time is up)."""
        return self._core.ended

    @property
    def records(self) -> List[Record]:
        """The records found so far, with their lines and time stamps."""
        return self._core.records

    @property
    def problems(self) -> List[Tuple[int, str]]:
        """The troubles so far, as (line, message): line 0 is of no one line."""
        return self._core.problems

    @property
    def bytes_read(self) -> int:
        """How many bytes the report has read so far (UTF-16 counted as its UTF-8)."""
        return self._core.bytes_read

    def _result(self, form: str) -> Tuple[bytes, str, int]:
        if form not in self._results:
            self._results[form] = self._core.report(form)
        return self._results[form]

    def report(self, form: str = "json") -> bytes:
        """The report in `form` (text, json, html, junit), byte for byte the tool's."""
        return self._result(form)[0]

    @property
    def messages(self) -> str:
        """What the tool wrote on standard error, each line opening with its name."""
        return self._result("json")[1]

    @property
    def exit_status(self) -> int:
        """The tool's exit status of the report: 0 succeeded, 3 failed, 4 unfinished, 2
        trouble (as bootrom-classify's Exit status)."""
        return self._result("json")[2]


def watch_serial(port: str, baud: int = 115200, timeout: float = 600.0,
                 settle: Optional[float] = None) -> LiveReport:
    """Read the serial port `port` (8N1, raw) at `baud` into a LiveReport until the
    download is over, as bootrom-classify --until-verdict --timeout decides it (settle:
    its --settle, in seconds; None for its default), and return the report closed.
    `live.ended_by` says why the read ended: "over", "timeout" (the report marks its time
    limit) or "gone" (the port went away). On Ctrl-C the report is closed, so that what
    came is kept, and KeyboardInterrupt is raised with it as its `live_report`."""
    import serial  # Debian: python3-serial; only the serial watch needs it

    live = LiveReport(until_verdict=True, settle=settle, timeout=timeout)
    try:
        with serial.Serial(port, baud, timeout=READ_SLICE) as device:
            while not live.over:
                try:
                    data = device.read(4096)
                except serial.SerialException:
                    live.ended_by = "gone"
                    break
                if data:
                    live.feed(data)
    except KeyboardInterrupt as stop:
        live.close()
        stop.live_report = live  # type: ignore[attr-defined]
        raise
    finally:
        live.close()
    if live.ended_by is None:
        limited = "time_limit" in json.loads(live.report("json"))
        live.ended_by = "timeout" if limited else "over"
    return live
