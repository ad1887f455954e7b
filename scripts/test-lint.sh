#!/usr/bin/env bash
# The lint leg: clang-format (--dry-run -Werror) on every C/C++ source and header of the
# project, clang-tidy with the root .clang-tidy over the sources the "default" preset
# compiles (its compile_commands.json, batch by batch of its unity build; warnings are
# errors), pyflakes over the Python
# files, the layer check scripts/check_layers.py, and mypy over the Python package. Fails
# on the first step that finds anything.
#
#   scripts/test-lint.sh       (or ./test.sh lint)
#   KELS_JOBS=4 scripts/test-lint.sh
#
# clang-tidy sees only what the default preset compiles: the Windows-only and fuzzing
# sources are formatted here but tidied nowhere. The one source generated at build time
# (the line matchers, from the pattern table) lives in the build tree and is not tidied;
# no source of the tree includes it, so configuring is enough.
set -euo pipefail
cd "$(dirname "$0")/.."

# Trees whose clang-tidy findings are printed but do not fail the leg: for a tree in the
# middle of a move, until its findings are fixed. None today.
tidy_report_only=()

jobs=${KELS_JOBS:-$(nproc)}
python=/usr/bin/python3
root=$PWD
leg_start=$SECONDS

step() { echo "=== lint: $1"; }

# --- clang-format ---------------------------------------------------------------------
step "clang-format"
mapfile -d '' sources < <(find . \( -path ./build -o -path ./out -o -path ./.git \) -prune \
  -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' \
  -o -name '*.h' -o -name '*.hh' -o -name '*.hpp' \) -print0 | sort -z)
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "lint: clang-format would change the files above; run clang-format -i on them" >&2
  exit 1
fi
echo "${#sources[@]} files formatted as .clang-format says"

# --- clang-tidy -----------------------------------------------------------------------
step "clang-tidy (configure build/default)"
cmake --preset default >/dev/null

# The default preset is a unity build: its compilation database names batch files
# (build/default/.../<target>.dir/Unity/unity_N_cxx.cxx), each including some sources of
# one target. clang-tidy goes over each target's sources at once, so that the heavy
# headers are parsed and matched once a target rather than once a source: the target's
# batches are joined in one file under build/default/lint/batches, its includes marked as
# meant (bugprone-suspicious-include) and without the sources the build generates, in a
# compilation database of its own. A source outside the unity build is read alone.
#
# Splits the files into the two runs, and gives each run the regular expression of the
# project's folders it reports on: a source or header is checked in the run whose folder
# it lives in, so nothing is reported twice; a batch with a source of a report-only tree
# goes to the report-only run.
# Prints four NUL-terminated fields: the enforced files, their filter, the report-only
# files, theirs. Files are given one a line, as run-clang-tidy's patterns (Python regular
# expressions that match the one path).
tidy_plan() {
  "$python" - "$root" "${tidy_report_only[@]}" <<'EOF'
import json, os, re, shutil, sys

root, report_only = sys.argv[1], sys.argv[2:]
build = os.path.join(root, "build/default")
lint = os.path.join(build, "lint")

def under(path, trees):
    rel = os.path.relpath(path, root)
    return any(rel == t or rel.startswith(t.rstrip("/") + "/") for t in trees)

def ours(path):
    return path.startswith(root + "/") and not under(path, ["build"])

def ere(text):
    return "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in text)

def header_filter(dirs):
    # A filter that matches nothing when a run has no folder of its own.
    if not dirs:
        return "^$"
    return "^" + ere(root) + "/(" + "|".join(ere(d) for d in sorted(dirs)) + ")/[^/]+$"

with open(os.path.join(build, "compile_commands.json")) as f:
    entries = json.load(f)

batches = os.path.join(lint, "batches")
shutil.rmtree(batches, ignore_errors=True)  # none left of an earlier plan
os.makedirs(batches)
include = re.compile(r'^#include "(.+)"$')
runs = []  # (its entry, the file clang-tidy reads, the project's sources in it)
database = []
targets = {}  # a target's folder of batches: its first entry, the project's sources in all
for e in entries:
    path = os.path.normpath(os.path.join(e["directory"], e["file"]))
    if ours(path):
        runs.append((e, path, [path]))
    elif "/Unity/" in path:
        with open(path) as f:
            sources = [m.group(1) for m in map(include.match, f.read().splitlines()) if m]
        _, so_far = targets.setdefault(os.path.dirname(path), (e, []))
        so_far += [s for s in sources if ours(s)]
for unity, (e, sources) in sorted(targets.items()):
    if not sources:
        continue
    name = os.path.relpath(unity, build).replace("/", "_") + ".cpp"
    batch = os.path.join(batches, name)
    with open(batch, "w") as f:
        f.write("// The sources of one target, for clang-tidy (scripts/test-lint.sh).\n")
        for s in sources:
            f.write('#include "%s"  // NOLINT(bugprone-suspicious-include)\n' % s)
    runs.append((dict(e, command=e["command"].replace(e["file"], batch), file=batch), batch,
                 sources))
for e, path, sources in runs:
    # A GCC warning option that clang does not know would be an error of its own there.
    database.append(dict(e, command=e["command"].replace(" -Wno-subobject-linkage", "")))
with open(os.path.join(lint, "compile_commands.json"), "w") as f:
    json.dump(database, f, indent=1)

source_dirs = set()
for top, dirs, names in os.walk(root):
    dirs[:] = [d for d in dirs if not (top == root and d in ("build", "out", ".git"))]
    if any(n.endswith((".h", ".hh", ".hpp", ".c", ".cc", ".cpp")) for n in names):
        source_dirs.add(os.path.relpath(top, root))

enforced = [p for _, p, sources in runs if not any(under(s, report_only) for s in sources)]
reported = [p for _, p, sources in runs if any(under(s, report_only) for s in sources)]
enforced_dirs = {d for d in source_dirs if not under(os.path.join(root, d), report_only)}
reported_dirs = source_dirs - enforced_dirs
def patterns(paths):
    return "\n".join("^" + re.escape(p) + "$" for p in sorted(paths))

for field in (patterns(enforced), header_filter(enforced_dirs),
              patterns(reported), header_filter(reported_dirs)):
    sys.stdout.write(field + "\0")
EOF
}
mapfile -d '' plan < <(tidy_plan)
if [ ${#plan[@]} -ne 4 ]; then
  echo "lint: cannot read build/default/compile_commands.json" >&2
  exit 1
fi

# tidy HEADER_FILTER OUTPUT PATTERN...: clang-tidy over the files, JOBS at a time; what
# it says, without colour codes and progress lines, goes to OUTPUT. Fails when any file
# had a finding or could not be read, and when run-clang-tidy ran fewer files than asked.
tidy() {
  local filter=$1 output=$2
  shift 2
  local status=0
  run-clang-tidy -clang-tidy-binary /usr/bin/clang-tidy -p build/default/lint -j "$jobs" -quiet \
    -header-filter="$filter" "$@" >"$output.raw" 2>&1 || status=$?
  local ran
  ran=$(grep -c '^/usr/bin/clang-tidy ' "$output.raw" || true)
  sed 's/\x1b\[[0-9;]*m//g' "$output.raw" |
    grep -vE '^(/usr/bin/clang-tidy |[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$)' \
      >"$output" || true
  if [ "$ran" -ne $# ]; then
    echo "lint: run-clang-tidy ran $ran of the $# files (see $output.raw)" >&2
    return 1
  fi
  return $status
}

mapfile -t enforced <<<"${plan[0]}"
mapfile -t reported <<<"${plan[2]}"
[ -n "${plan[2]}" ] || reported=()
tidy_out=build/default/lint
mkdir -p "$tidy_out"

step "clang-tidy: ${#enforced[@]} targets' sources, $jobs at a time"
tidy_start=$SECONDS
if ! tidy "${plan[1]}" "$tidy_out/clang-tidy.txt" "${enforced[@]}" ||
  grep -qE '^/.+:[0-9]+:[0-9]+: (warning|error): ' "$tidy_out/clang-tidy.txt"; then
  cat "$tidy_out/clang-tidy.txt"
  echo "lint: clang-tidy findings above (fix, or suppress with // NOLINT(check): reason)" >&2
  exit 1
fi
echo "no finding ($((SECONDS - tidy_start)) s)"

if [ ${#reported[@]} -gt 0 ]; then
  step "clang-tidy, report only: ${tidy_report_only[*]} (${#reported[@]} sources)"
  tidy_start=$SECONDS
  tidy "${plan[3]}" "$tidy_out/clang-tidy-report-only.txt" "${reported[@]}" || true
  findings=$(grep -E '^/.+:[0-9]+:[0-9]+: (warning|error): ' \
    "$tidy_out/clang-tidy-report-only.txt" | sed "s|^$root/||" | sort -u || true)
  if [ -n "$findings" ]; then
    echo "$findings"
    echo "$(wc -l <<<"$findings") findings, not failing the leg while these trees are listed" \
      "in tidy_report_only; details in $tidy_out/clang-tidy-report-only.txt"
  else
    echo "no finding: these trees can leave tidy_report_only"
  fi
  echo "($((SECONDS - tidy_start)) s)"
fi

# --- Python ---------------------------------------------------------------------------
# pyflakes (Debian's python3-pyflakes): unused imports and names, undefined names,
# f-strings without a field, over every Python file of the project (by suffix or #!).
step "pyflakes"
"$python" -m pyflakes python tests scripts packaging bench examples
echo "no finding"

# --- layers ---------------------------------------------------------------------------
step "layer check"
"$python" scripts/check_layers.py

# --- mypy -----------------------------------------------------------------------------
# The Python package's own code against its stubs (the extension's agree with it in the
# package's pytest suite, which has it built).
step "mypy: the Python package"
"$python" -m mypy --cache-dir build/mypy-cache --ignore-missing-imports python/bootrom

echo "=== lint: passed in $((SECONDS - leg_start)) s"
