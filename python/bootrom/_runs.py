"""The package's functions over texts and files, and how the tool's troubles become
exceptions.

Each function calls one run of the extension (_bootrom), which hands back what the tool
wrote and heard (a ToolRun). _raise_for turns its troubles into exceptions with the
tool's own messages:

- a named path that is not there: FileNotFoundError;
- one that could not be opened for another reason (a folder, no permission), or trouble
  of the run itself: OSError;
- trouble in a capture that was opened (a damaged or cut-off .gz, a broken UTF-16
  sequence, a line that could not be classified): CaptureError, which carries what was
  read.

The fleet summary (summary(), merge()) is a Summary: its JSON document as a dict, with
its exact text, which merge() takes back.
"""

import array
import collections.abc
import errno
import json
import os
import tempfile

from . import _bootrom


class CaptureError(Exception):
    """Trouble in a capture that was read: the tool's message, and what was read.

    problems: every trouble, as (input, line or None, message); records (classify_file),
    report (report) or summary (summary): what the tool made of the captures, the part
    before a fault included.
    """

    def __init__(self, message, problems, records=None, report=None, summary=None):
        super().__init__(message)
        self.problems = problems
        self.records = records
        self.report = report
        self.summary = summary


class Sessions(collections.abc.Sequence):
    """A report's sessions, read from its file one at a time as they are asked for: each
    a dict of the session's JSON object, as json.loads gives it. Holds 16 bytes a session,
    so that a report of millions of sessions fits in memory as the tool's does. Compares
    equal to a list of the same dicts."""

    def __init__(self, report_file, spans):
        self._file, self._spans = report_file, spans

    def __len__(self):
        return len(self._spans) // 2

    def __getitem__(self, index):
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(len(self)))]
        count = len(self)
        if not -count <= index < count:
            raise IndexError("session index out of range")
        index %= count
        start, end = self._spans[2 * index], self._spans[2 * index + 1]
        return json.loads(_text_of(os.pread(self._file.fileno(), end - start, start)))

    def __eq__(self, other):
        if not isinstance(other, (list, tuple, Sessions)):
            return NotImplemented
        return len(self) == len(other) and all(a == b for a, b in zip(self, other))

    def __repr__(self):
        return f"<bootrom.Sessions: {len(self)} sessions>"


def _text_of(data):
    return data.decode("utf-8", "surrogateescape")


# How the tool lays out the report's JSON (two spaces an indent; no string holds a line
# feed), which finds the sessions without parsing them: the array is a line of its own
# at the top level, each session an object whose closing brace is a line of its own at
# the second level.
_SESSIONS_KEY = b'\n  "sessions": ['
_SESSION_END = b"\n    }"
_SESSIONS_END = b"\n  ]"
_BETWEEN_SESSIONS = len(b",\n    ")
_CHUNK = 1 << 24


def _find(fd, pattern, start, size):
    """The first offset of `pattern` at or after `start`, reading in chunks; -1 if none."""
    while start < size:
        chunk = os.pread(fd, _CHUNK + len(pattern) - 1, start)
        found = chunk.find(pattern)
        if found >= 0:
            return start + found
        start += _CHUNK
    return -1


def _session_spans(fd, opened):
    """The (start, end) offsets of each session after the array's "[" at `opened`, and the
    offset of the array's "]". After each session's closing brace comes a comma and the
    next, or the array's end."""
    spans = array.array("q")
    if os.pread(fd, 1, opened + 1) == b"]":
        return spans, opened + 1
    start, position = opened + 1 + len(b"\n    "), opened + 1
    while True:
        chunk = os.pread(fd, _CHUNK, position)
        if len(chunk) <= len(_SESSION_END):
            raise ValueError("the report's sessions are not closed")
        at = 0
        while True:
            found = chunk.find(_SESSION_END, at)
            if found < 0 or found + len(_SESSION_END) >= len(chunk):
                break  # none, or the byte after it is in the next chunk
            at = found + len(_SESSION_END)
            spans.extend((start, position + at))
            if chunk[at:at + 1] != b",":
                return spans, position + at + len(_SESSIONS_END) - 1
            start = position + at + _BETWEEN_SESSIONS
        position += max(at, len(chunk) - len(_SESSION_END))  # a match may straddle chunks


def _read_report(report_file):
    """The report's document with its sessions as Sessions."""
    fd = report_file.fileno()
    size = os.fstat(fd).st_size
    key = _find(fd, _SESSIONS_KEY, 0, size)
    if key < 0:
        return json.loads(_text_of(os.pread(fd, size, 0)))
    opened = key + len(_SESSIONS_KEY) - 1
    spans, closed = _session_spans(fd, opened)
    rest = os.pread(fd, opened + 1, 0) + b"]" + os.pread(fd, size - closed - 1, closed + 1)
    document = json.loads(_text_of(rest))
    document["sessions"] = Sessions(report_file, spans)
    return document


class Report(dict):
    """The download report's JSON document (a dict, keys in the tool's order), its
    "sessions" a Sessions, read from the report's file as they are asked for.

    exit_status: the tool's exit status; text: the JSON exactly as the tool wrote it (read
    whole from the file when asked); messages: what the tool wrote on standard error.
    """

    def __init__(self, run, report_file):
        super().__init__(_read_report(report_file))
        self.exit_status = run.status
        self.messages = run.messages
        self._file = report_file

    @property
    def text(self):
        return _text_of(os.pread(self._file.fileno(), os.fstat(self._file.fileno()).st_size, 0))

    @property
    def verdict(self):
        return self["verdict"]


class Summary(dict):
    """The fleet summary's JSON document (a dict, keys in the tool's order), as
    bootrom-classify --summary json writes it.

    exit_status: the tool's exit status; text: the JSON exactly as the tool wrote it (what
    merge() reads back); messages: what the tool wrote on standard error; problems: the
    troubles of the run as (input, line, message), such as a capture that could not be
    read.
    """

    def __init__(self, run):
        super().__init__(json.loads(run.output))
        self.exit_status = run.status
        self.text = run.output
        self.messages = run.messages
        self.problems = list(getattr(run, "problems", []))


class MergeError(ValueError):
    """Summaries that cannot be merged: one is not a summary, or two hold a capture of the
    same name with other content. The message is the tool's."""


def _path(path):
    return os.fsencode(path)


def _raise_for(run, **partial):
    """Raises the exception of the run's first trouble, if it had any."""
    if not run.problems:
        return
    opened = set(run.opened)
    for name, _, message in run.problems:
        if name and name not in opened:
            error = (FileNotFoundError(errno.ENOENT, message, name)
                     if not os.path.lexists(name) else OSError(message))
            error.problems = run.problems
            for key, value in partial.items():
                setattr(error, key, value)
            raise error
    name, _, message = run.problems[0]
    if not name:
        raise OSError(message)
    raise CaptureError(message, run.problems, **partial)


def parse(text):
    """Bootrom::parse: the records of console text (str or bytes, lines ending at LF)."""
    return _bootrom.parse(text)


def classify_file(path, jobs=0):
    """The records of one capture as bootrom-classify finds them by default (console
    lines: CR ends a line too, time stamps, terminal controls and UTF-16 taken off), with
    their line numbers and time stamps; a .gz is read through. jobs: threads, 0 for all
    cores (the records are the same for any number)."""
    run = _bootrom.classify_file(_path(path), jobs)
    records = run.records
    _raise_for(run, records=records)
    return records


def report(paths, jobs=0):
    """The download report of the captures, as bootrom-classify --report json writes it:
    a Report (the JSON document as a dict) with its exit status. A single path may be
    given alone; a folder is read as the tool's -r reads it."""
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    descriptor, name = tempfile.mkstemp(prefix="bootrom-report-", suffix=".json")
    report_file = os.fdopen(descriptor, "rb")
    try:
        try:
            run = _bootrom.report_json_into([_path(p) for p in paths], jobs, os.fsencode(name))
        finally:
            os.unlink(name)  # the file lives on, unnamed, as long as the report
        document = Report(run, report_file) if os.fstat(descriptor).st_size else None
    except BaseException:
        report_file.close()
        raise
    _raise_for(run, report=document)
    return document


def summary(paths, jobs=0):
    """The fleet summary of the captures, as bootrom-classify --summary json writes it: a
    Summary with its exit status. A single path may be given alone; a folder is read as
    the tool's -r reads it. As bootrom.fleet.summarise, captures that cannot be read are
    in the summary's "unreadable" (exit_status 2; .problems lists them) and the rest is
    summarised; FileNotFoundError for a path that names nothing, OSError when no summary
    could be made."""
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    run = _bootrom.summary_json([_path(p) for p in paths], jobs)
    if not run.output:
        _raise_for(run)
        raise OSError(run.messages.strip() or "no summary was written")
    document = Summary(run)
    opened = set(run.opened)
    if any(name and name not in opened and not os.path.lexists(name)
           for name, _, _ in run.problems):
        _raise_for(run, summary=document)
    return document


def merge(summaries):
    """The summary of all the captures of `summaries` (Summary objects, dicts of the JSON
    document, or its text), byte for byte what one run over them all gives; a capture in
    two of them with the same content counts once. Raises MergeError as --merge stops."""
    return Summary(merged_run(summaries))


def merged_run(summaries):
    """merge() as the extension's run: its text, exit status and messages, unparsed."""
    texts, names = [], []
    for number, part in enumerate(summaries, 1):
        if isinstance(part, Summary):
            text = part.text
        elif isinstance(part, dict):
            text = json.dumps(part)
        elif isinstance(part, bytes):
            text = part.decode("utf-8")
        else:
            text = part
        texts.append(text.encode("utf-8", "surrogateescape"))
        names.append(f"summary {number}")
    run = _bootrom.merge_json(texts, names)
    if run.status == 2 and not run.output:
        raise MergeError(run.messages.strip().removeprefix("bootrom-classify: "))
    return run
