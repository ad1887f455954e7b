#!/usr/bin/env bash
# The fuzz leg: builds the libFuzzer targets with clang (preset "fuzz") and runs each for
# FUZZ_SECONDS (default 20) on the seed captures: Bootrom::parse compared with the literal
# algorithm on every input, the generated line matchers compared with Boost.Regex, and
# the whole of bootrom-classify in each of its modes (valid JSON, documented exit status,
# the same output for one job and three); and on seed summaries, the reader of --merge
# (what it accepts must keep the format's rules); the reader of --summary --db on
# databases edited at random; and the periods of --baseline. Any difference, crash or
# sanitizer report is a finding, saved under build/fuzz/<target>/artifacts/, and fails
# this script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-20}
jobs=${KELS_JOBS:-$(nproc)}
fuzz=tests/quon/bootrom/fuzz

echo "=== fuzz: build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target bootrom_parse_fuzz bootrom_line_matchers_fuzz \
  bootrom_classify_tool_fuzz bootrom_classify_escaped_name_fuzz bootrom_classify_summary_fuzz \
  bootrom_classify_duration_fuzz bootrom_classify_database_fuzz bootrom_classify_period_fuzz

# fuzz TARGET MAX_LEN WHAT [DICTIONARY SEEDS]
# fuzz TARGET MAX_LEN WHAT [DICT [SEEDS]]: starts the target for ${seconds} s in the
# background, what it says going to its own log; at most $jobs run at once, so that every
# core fuzzes and each target still gets its whole time.
pids=() names=()
fuzz() {
  local run=build/fuzz/$1
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "=== fuzz: $3 for ${seconds} s"
  mkdir -p "$run/corpus" "$run/artifacts"
  "build/fuzz/bin/$1" -max_total_time="$seconds" -max_len="$2" -timeout=30 \
    -dict="${4:-$fuzz/console.dict}" -artifact_prefix="$run/artifacts/" -print_final_stats=1 \
    "$run/corpus" "${5:-$fuzz/seeds}" >"$run/log" 2>&1 &
  pids+=($!) names+=("$1")
}

# Waits for every target; prints the log of each that found something, and the counts of
# all; fails when any did.
finish() {
  local found=0 i
  for i in "${!pids[@]}"; do
    local log=build/fuzz/${names[$i]}/log
    if wait "${pids[$i]}"; then
      echo "${names[$i]}: $(grep -E '^stat::number_of_executed_units' "$log" || echo done)"
    else
      cat "$log"
      echo "fuzz: ${names[$i]} found something (above; its log: $log)" >&2
      found=1
    fi
  done
  return $found
}
summaries=tests/tools/bootrom-classify/fuzz
fuzz bootrom_parse_fuzz 1024 "Bootrom::parse against the literal algorithm"
fuzz bootrom_line_matchers_fuzz 4096 "the generated line matchers against Boost.Regex"
fuzz bootrom_classify_tool_fuzz 4096 "the whole tool in each of its modes"
fuzz bootrom_classify_escaped_name_fuzz 256 "names that are not UTF-8 carried and read back"
fuzz bootrom_classify_summary_fuzz 8192 "the reader of --merge on summaries" \
  "$summaries/summary.dict" "$summaries/summary-seeds"
fuzz bootrom_classify_duration_fuzz 64 "the DURATION of --timeout and --settle"
fuzz bootrom_classify_database_fuzz 1024 "the reader of --summary --db on edited databases"
fuzz bootrom_classify_period_fuzz 64 "the FROM..TO of --baseline" "$summaries/period.dict" \
  "$summaries/period-seeds"
finish
echo "=== fuzz: no finding"
