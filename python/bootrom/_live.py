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

import time
from typing import Callable, Dict, List, Optional, Tuple

from ._bootrom import Record, _LiveReportCore

FORMS = ("text", "json", "html", "junit")


class LiveReport:
    """Feed a console's bytes as they arrive; close(); then report(form) gives the tool's
    report of them. feed() and close() may be called from any one thread at a time; the
    state (records, problems, bytes_read) may be read from any thread meanwhile."""

    def __init__(self) -> None:
        self._core = _LiveReportCore()
        self._results: Dict[str, Tuple[bytes, str, int]] = {}
        # How watch_serial's reading ended ("over", "timeout", "gone"); None otherwise.
        self.ended: Optional[str] = None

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


# The records after which the boot ROM does nothing more by itself: it is done, or it
# waits for a person to reset or switch off the engine.
_ENDING_TYPES = ("MessageType_DeepSleepLeave", "MessageType_RequestRebootViaResetKey",
                 "MessageType_RequestRebootViaPowerSwitch")


def download_over(live: LiveReport) -> bool:
    """Whether the console has said how the download ended: its last record is one after
    which the boot ROM does nothing by itself, or one that failed. watch_serial takes the
    answer only after its settle time without a byte, so that a retry is waited for."""
    records = live.records
    return bool(records) and (records[-1].failed or records[-1].type_name in _ENDING_TYPES)


def watch_serial(port: str, baud: int = 115200, timeout: float = 600.0,
                 settle: float = 2.0, until: Optional[Callable[[LiveReport], bool]] = None,
                 ) -> LiveReport:
    """Read the serial port `port` (8N1, raw) at `baud` into a LiveReport until the
    download is over, and return the report closed.

    It is over when `until(live)` is true (by default download_over: the last record ended
    the download, done or failed) and `settle` seconds have passed with no byte; or when `timeout`
    seconds have passed since the start, or the port went away. `live.ended` says which:
    "over", "timeout" or "gone". On Ctrl-C the report is closed, so that what came is
    kept, and KeyboardInterrupt is raised with it as its `live_report` attribute."""
    import serial  # Debian: python3-serial; only the serial watch needs it

    over = until or download_over
    live = LiveReport()
    deadline = time.monotonic() + timeout
    last_byte = time.monotonic()
    slice_seconds = min(0.1, settle / 4) if settle > 0 else 0.05
    try:
        with serial.Serial(port, baud, timeout=slice_seconds) as device:
            while True:
                now = time.monotonic()
                if now >= deadline:
                    live.ended = "timeout"
                    break
                try:
                    data = device.read(4096)
                except serial.SerialException:
                    live.ended = "gone"
                    break
                now = time.monotonic()
                if data:
                    live.feed(data)
                    last_byte = now
                elif now - last_byte >= settle and over(live):
                    live.ended = "over"
                    break
    except KeyboardInterrupt as stop:
        live.close()
        stop.live_report = live  # type: ignore[attr-defined]
        raise
    finally:
        live.close()
    return live
