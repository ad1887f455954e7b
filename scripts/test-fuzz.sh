#!/usr/bin/env bash
# The classifier's fuzz leg: builds the libFuzzer target with clang (preset "fuzz") and
# runs it for FUZZ_SECONDS (default 20) on the seed captures. Bootrom::parse is compared
# with the literal algorithm on every input; any difference, crash or sanitizer report
# is a finding, saved under build/fuzz/fuzz-run/artifacts/, and fails this script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-20}
jobs=${KELS_JOBS:-$(nproc)}
fuzz=tests/quon/bootrom/fuzz
run=build/fuzz/fuzz-run

echo "=== fuzz: build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target bootrom_parse_fuzz -j "$jobs"

echo "=== fuzz: Bootrom::parse against the literal algorithm for ${seconds} s"
mkdir -p "$run/corpus" "$run/artifacts"
build/fuzz/bin/bootrom_parse_fuzz -max_total_time="$seconds" -max_len=1024 -timeout=30 \
  -dict="$fuzz/console.dict" -artifact_prefix="$run/artifacts/" -print_final_stats=1 \
  "$run/corpus" "$fuzz/seeds"
echo "=== fuzz: no finding"
