#!/usr/bin/env python3
"""Holds each tool's --help and its page in docs/ to the same options, so that neither
can drift: every option --help lists must be in the page's options table, and every
option that table documents must be one --help lists.

    help_matches_docs.py PROGRAM PAGE [PROGRAM PAGE ...]

Where the options are read:
- --help: the "Options:" section that CLI11 writes, up to the next blank line. Each
  entry starts two spaces in with its names joined by commas ("  -c,--count  ...");
  lines indented further continue the entry above.
- The page: the first table under a heading "Options" (any level, up to the next
  heading). Only the table's first column counts; in it every code span that begins
  with an option name documents that option ("`-r DIR`, `--recursive DIR`"). A span
  such as "`-`" (standard input) or "(no FILE)" names no option.
"""
import re
import subprocess
import sys

OPTION_NAME = re.compile(r"--?[A-Za-z0-9][A-Za-z0-9-]*")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")


def help_options(program):
    run = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise SystemExit(f"{program} --help ended with {run.returncode}: {run.stderr}")
    names = set()
    in_options = False
    for line in run.stdout.splitlines():
        if not in_options:
            in_options = line.strip() == "Options:"
            continue
        if not line.strip():
            break
        if line.startswith("  -"):
            for name in line.split()[0].split(","):
                if not OPTION_NAME.fullmatch(name):
                    raise SystemExit(f"{program} --help: cannot read the option {name!r}")
                names.add(name)
    return names


def first_cell(row):
    """The text of a table row's first cell; a '|' inside a code span is the cell's."""
    text = row.strip()
    if not text.startswith("|"):
        return None
    in_code = False
    for i, c in enumerate(text[1:], start=1):
        if c == "`":
            in_code = not in_code
        elif c == "|" and not in_code:
            return text[1:i]
    return text[1:]


def page_options(page):
    with open(page, encoding="utf-8") as f:
        lines = f.read().splitlines()
    names = set()
    in_section = False
    table = []
    for line in lines:
        heading = HEADING.match(line)
        if heading:
            if in_section and table:
                break
            in_section = heading.group(1).strip() == "Options"
            continue
        if not in_section:
            continue
        if line.lstrip().startswith("|"):
            table.append(line)
        elif table:
            break
    # table[0] is the header, table[1] the delimiter row.
    for row in table[2:]:
        for span in re.findall(r"`([^`]*)`", first_cell(row) or ""):
            match = OPTION_NAME.match(span)
            if match and (match.end() == len(span) or span[match.end()] in " =["):
                names.add(match.group(0))
    return names


def main(args):
    if len(args) < 2 or len(args) % 2:
        raise SystemExit(__doc__)
    faults = []
    for program, page in zip(args[0::2], args[1::2]):
        listed = help_options(program)
        documented = page_options(page)
        if not listed:
            faults.append(f"{program} --help: no options found under 'Options:'")
        if not documented:
            faults.append(f"{page}: no options table found under a heading 'Options'")
        for name in sorted(listed - documented):
            faults.append(f"{page}: {name} is in {program} --help but not in the options table")
        for name in sorted(documented - listed):
            faults.append(f"{page}: the options table documents {name}, which {program} --help does not list")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
