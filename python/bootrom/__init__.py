"""The boot-ROM console classifier and bootrom-classify's download report, in Python.

    import bootrom
    for record in bootrom.parse(open("console.log").read()):
        print(record.type_name, record.submatches)

    console = bootrom.Console()           # the tool's console mode, fed as bytes arrive
    records = console.feed(port.read(4096))
    records += console.close()

    live = bootrom.LiveReport()           # the tool's report of bytes read as they arrive
    live.feed(port.read(4096)); live.close(); live.report("junit")

    report = bootrom.report(["a.log", "b.log.gz"])   # as bootrom-classify --report json
    report["verdict"], report.exit_status

    fleet = bootrom.merge([bootrom.summary(week) for week in weeks])  # --summary, --merge

Every result comes from the tool's own C++ code, which runs without the GIL, so Python
threads classify in parallel. Texts are str; bytes of a capture that are not UTF-8 come as
surrogate escapes (text.encode("utf-8", "surrogateescape") gives them back). The page
docs/python.md describes it all.
"""

from ._bootrom import Console, MessageType, Record, version_text
from ._frames import files_frame, records_frame, summary_frame
from ._live import LiveReport, watch_serial
from ._runs import (CaptureError, MergeError, Report, Sessions, Summary, classify_file, merge,
                    parse, report, summary)

# The tools' version (bootrom-classify --version), without the build's commit.
__version__ = version_text.split(" ")[0]

__all__ = [
    "CaptureError",
    "MergeError",
    "Console",
    "LiveReport",
    "MessageType",
    "Record",
    "Report",
    "Sessions",
    "Summary",
    "classify_file",
    "files_frame",
    "parse",
    "records_frame",
    "merge",
    "report",
    "summary",
    "summary_frame",
    "watch_serial",
]
