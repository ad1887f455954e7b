#!/usr/bin/python3
"""Checks bootrom-classify's layers from its sources, as the build checks them by target.

Each folder under tools/bootrom-classify is a layer that may include only the layers
listed for it below; and a few things belong to one layer alone: the options and
CLI11, standard error, exit codes (to app), `_WIN32` (to input, output and app/main.cpp).
An include is resolved as the compiler resolves it (a quoted one beside the including
file first, then the layers' include roots), and the tool's own headers are included by
their bare name in quotes only: `..`, a path (`model/download_report.h`) or angle
brackets would reach a header past the layer rule. No two headers of the project bear
one name, since which one an include finds would depend on the include roots' order.
Prints each crossing as FILE:LINE: what, and exits 1 if there is any.

    scripts/check_layers.py                 # the tree as it is
    scripts/check_layers.py --also FILE:INCLUDE ...
        # as if FILE (relative to the tool) held #include "INCLUDE" too (or <INCLUDE>
        # when INCLUDE is written so): shows the check catching a crossing without
        # touching a source
"""
import argparse
import functools
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TOOL = ROOT / "tools" / "bootrom-classify"
# Where the project's headers live (the build tree and the vendored schemas aside).
HEADER_FOLDERS = ("tools", "tests", "python", "bench", "kels", "quon", "proglibs")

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


def tool_file(path):
    """The path relative to the tool, or None for a file that is not the tool's."""
    try:
        return path.resolve().relative_to(TOOL).as_posix()
    except ValueError:
        return None


def resolve(relative, name, quoted):
    """The tool's file an include reaches, as the compiler looks for it, or None."""
    if quoted:
        beside = (TOOL / relative).parent / name
        if beside.is_file():
            return tool_file(beside)
    for layer in MAY_USE:
        candidate = TOOL / layer / name
        if candidate.is_file():
            return tool_file(candidate)
    # A root of some other target (the tool's folder, report/) would reach it by a path.
    for root in tool_folders():
        candidate = root / name
        if candidate.is_file() and tool_file(candidate):
            return tool_file(candidate)
    return None


@functools.lru_cache(maxsize=None)
def tool_folders():
    return [TOOL, *sorted(path for path in TOOL.rglob("*") if path.is_dir())]


def shared_header_names():
    """Each header name that two files of the project bear, with those files."""
    bearers = {}
    for folder in HEADER_FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in (".h", ".hpp") and path.is_file():
                bearers.setdefault(path.name, []).append(path.relative_to(ROOT).as_posix())
    return {name: files for name, files in bearers.items() if len(files) > 1}


def include_crossings(where, layer, relative, bracket, name):
    """What is wrong with one include of `relative` (in `layer`)."""
    quoted = bracket == '"'
    found = []
    if name in APP_ONLY_HEADERS and layer != "app":
        found.append(f"{where}: {layer} includes {name}, which only app may")
    if ".." in pathlib.PurePosixPath(name).parts:
        found.append(f"{where}: {layer} includes {name}: '..' in an include")
    target_file = resolve(relative, name, quoted)
    if target_file is None:
        return found
    if not quoted:
        found.append(f"{where}: {layer} includes <{name}>, the tool's own header: quote it")
    elif "/" in name:
        found.append(f"{where}: {layer} includes {name} by a path: name the tool's header alone")
    target = layer_of(target_file)
    if target and target != layer and target not in MAY_USE[layer]:
        found.append(f"{where}: {layer} includes {name} of {target}")
    if target_file == "app/options.h" and layer != "app":
        found.append(f"{where}: only app includes the options")
    return found


def code_crossings(where, layer, relative, line):
    code = CODE_ONLY.sub("", line)
    found = []
    if layer != "app" and STDERR.search(code):
        found.append(f"{where}: {layer} writes to standard error; only app does")
    if layer != "app" and EXIT.search(code):
        found.append(f"{where}: {layer} ends the process; only app does")
    if WIN32.search(code) and not relative.startswith(WIN32_ALLOWED):
        found.append(f"{where}: _WIN32 outside input/, output/ and app/main.cpp")
    return found


def extra_include(text):
    return text if text[:1] in ('"', "<") else f'"{text}"'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--also", action="append", default=[], metavar="FILE:INCLUDE")
    args = parser.parse_args()

    files = dict(sources())
    extra = {}
    for item in args.also:
        file, _, include = item.partition(":")
        extra.setdefault(file, []).append(include)

    crossings = []
    for name, bearers in sorted(shared_header_names().items()):
        crossings.append(f"{bearers[0]}:1: the header name {name} is borne by {', '.join(bearers)}")
    for relative, path in files.items():
        layer = layer_of(relative)
        if layer is None:
            crossings.append(f"{relative}:1: in no layer folder")
            continue
        lines = path.read_text(encoding="utf-8").splitlines()
        lines += [f"#include {extra_include(name)}  // --also" for name in extra.get(relative, [])]
        for number, line in enumerate(lines, 1):
            where = f"{relative}:{number}"
            include = INCLUDE.match(line)
            if include:
                crossings += include_crossings(where, layer, relative, *include.groups())
            else:
                crossings += code_crossings(where, layer, relative, line)

    for crossing in crossings:
        print(crossing)
    if crossings:
        print(f"{len(crossings)} crossing(s) of the layers of {TOOL}", file=sys.stderr)
        return 1
    print(f"layers of bootrom-classify: {len(files)} files, no crossing")
    return 0


if __name__ == "__main__":
    sys.exit(main())
