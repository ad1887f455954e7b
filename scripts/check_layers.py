#!/usr/bin/python3
"""Checks bootrom-classify's layers from its sources, as the build checks them by target.

Each folder under tools/bootrom-classify is a layer that may include only the layers
listed for it below; and a few things belong to one layer alone: the options and
CLI11, standard error, exit codes (to app), `_WIN32` (to input, output and app/main.cpp).
Prints each crossing as FILE:LINE: what, and exits 1 if there is any.

    scripts/check_layers.py                 # the tree as it is
    scripts/check_layers.py --also FILE:INCLUDE ...
        # as if FILE (relative to the tool) held #include "INCLUDE" too: shows the check
        # catching a crossing without touching a source
"""
import argparse
import pathlib
import re
import sys

TOOL = pathlib.Path(__file__).resolve().parent.parent / "tools" / "bootrom-classify"

# The layers, lowest first, and what each may include.
MAY_USE = {
    "base": set(),
    "text": {"base"},
    "input": {"base", "text"},
    "output": {"base", "text"},
    "classify": {"base", "text", "input", "output"},
    "report/model": {"base", "text"},
    "report/summary": {"base", "text", "report/model"},
    "report/render": {"base", "text", "report/model", "report/summary"},
    "store": {"base", "text", "report/model", "report/summary"},
    "app": {
        "base",
        "text",
        "input",
        "output",
        "classify",
        "report/model",
        "report/summary",
        "report/render",
        "store",
    },
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Writing to standard error, or ending the process with a status of its own choosing.
STDERR = re.compile(r"\bstd::cerr\b|\bstderr\b|\bSTDERR_FILENO\b|\bstd::clog\b")
EXIT = re.compile(r"\b(std::)?_?[eE]xit\s*\(|\bEXIT_(SUCCESS|FAILURE)\b|\bquick_exit\s*\(")
WIN32 = re.compile(r"\b_WIN32\b")
CODE_ONLY = re.compile(r'//.*$|"(?:\\.|[^"\\])*"')

# Headers that belong to app: naming one outside app is a crossing too.
APP_ONLY_HEADERS = {"CLI/CLI.hpp"}
WIN32_ALLOWED = ("input/", "output/", "app/main.cpp")


def layer_of(relative):
    for layer in sorted(MAY_USE, key=len, reverse=True):
        if relative.startswith(layer + "/"):
            return layer
    return None


def sources():
    for path in sorted(TOOL.rglob("*")):
        if path.suffix in (".h", ".cpp") and path.is_file():
            yield path.relative_to(TOOL).as_posix(), path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--also", action="append", default=[], metavar="FILE:INCLUDE")
    args = parser.parse_args()

    files = dict(sources())
    home = {}  # a header's bare name -> its layer
    for relative in files:
        if relative.endswith(".h"):
            home[pathlib.PurePosixPath(relative).name] = layer_of(relative)

    extra = {}
    for item in args.also:
        file, _, include = item.partition(":")
        extra.setdefault(file, []).append(include)

    crossings = []
    for relative, path in files.items():
        layer = layer_of(relative)
        if layer is None:
            crossings.append(f"{relative}:1: in no layer folder")
            continue
        lines = path.read_text(encoding="utf-8").splitlines()
        lines += [f'#include "{name}"  // --also' for name in extra.get(relative, [])]
        for number, line in enumerate(lines, 1):
            where = f"{relative}:{number}"
            include = INCLUDE.match(line)
            if include:
                name = include.group(2)
                if name in APP_ONLY_HEADERS and layer != "app":
                    crossings.append(f"{where}: {layer} includes {name}, which only app may")
                target = home.get(name) if include.group(1) == '"' else None
                if target and target != layer and target not in MAY_USE[layer]:
                    crossings.append(f"{where}: {layer} includes {name} of {target}")
                if target == "app" and name == "options.h" and layer != "app":
                    crossings.append(f"{where}: only app includes the options")
                continue
            code = CODE_ONLY.sub("", line)
            if layer != "app" and STDERR.search(code):
                crossings.append(f"{where}: {layer} writes to standard error; only app does")
            if layer != "app" and EXIT.search(code):
                crossings.append(f"{where}: {layer} ends the process; only app does")
            if WIN32.search(code) and not relative.startswith(WIN32_ALLOWED):
                crossings.append(f"{where}: _WIN32 outside input/, output/ and app/main.cpp")

    for crossing in crossings:
        print(crossing)
    if crossings:
        print(f"{len(crossings)} crossing(s) of the layers of {TOOL}", file=sys.stderr)
        return 1
    print(f"layers of bootrom-classify: {len(files)} files, no crossing")
    return 0


if __name__ == "__main__":
    sys.exit(main())
