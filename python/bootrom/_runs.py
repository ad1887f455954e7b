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

import errno
import json
import os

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


class Report(dict):
    """The download report's JSON document (a dict, keys in the tool's order).

    exit_status: the tool's exit status; text: the JSON exactly as the tool wrote it;
    messages: what the tool wrote on standard error.
    """

    def __init__(self, run):
        super().__init__(json.loads(run.output))
        self.exit_status = run.status
        self.text = run.output
        self.messages = run.messages

    @property
    def verdict(self):
        return self["verdict"]


class Summary(dict):
    """The fleet summary's JSON document (a dict, keys in the tool's order), as
    bootrom-classify --summary json writes it.

    exit_status: the tool's exit status; text: the JSON exactly as the tool wrote it (what
    merge() reads back); messages: what the tool wrote on standard error.
    """

    def __init__(self, run):
        super().__init__(json.loads(run.output))
        self.exit_status = run.status
        self.text = run.output
        self.messages = run.messages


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
    given alone."""
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    run = _bootrom.report_json([_path(p) for p in paths], jobs)
    document = Report(run) if run.output else None
    _raise_for(run, report=document)
    return document


def summary(paths, jobs=0):
    """The fleet summary of the captures, as bootrom-classify --summary json writes it: a
    Summary with its exit status. A single path may be given alone."""
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    run = _bootrom.summary_json([_path(p) for p in paths], jobs)
    document = Summary(run) if run.output else None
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
