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

from typing import Dict, List, Tuple

from ._bootrom import Record, _LiveReportCore

FORMS = ("text", "json", "html", "junit")


class LiveReport:
    """Feed a console's bytes as they arrive; close(); then report(form) gives the tool's
    report of them. feed() and close() may be called from any one thread at a time; the
    state (records, problems, bytes_read) may be read from any thread meanwhile."""

    def __init__(self) -> None:
        self._core = _LiveReportCore()
        self._results: Dict[str, Tuple[bytes, str, int]] = {}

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
