#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each and prints one
# line per target: executions, executions per second, coverage (edges and
# features), and findings (crash, leak, timeout or out-of-memory inputs).
# The corpora grow in BUILD/corpus-run across runs; findings go to
# BUILD/findings. Exits non-zero when any target found something.
set -uo pipefail
build=${1:?usage: run_all.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run_all.sh BUILD_DIR SECONDS}
fuzz_dir="$build/fuzz"
seeds="$build/corpus"
runs="$build/corpus-run"
findings="$build/findings"
logs="$build/fuzz-logs"
rm -rf "$seeds"
"$fuzz_dir/fuzz_make_seeds" "$seeds" >/dev/null || exit 1
mkdir -p "$runs" "$findings" "$logs"
found_any=0
printf '%-16s %12s %10s %8s %8s %9s\n' target executions exec/s edges features findings
for exe in "$fuzz_dir"/fuzz_*; do
  name=${exe##*/fuzz_}
  [ "$name" = make_seeds ] && continue
  mkdir -p "$runs/$name" "$seeds/$name"
  before=$(ls "$findings" | grep -c "^$name-" || true)
  log="$logs/$name.log"
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "$runs/$name" "$seeds/$name" >"$log" 2>&1
  after=$(ls "$findings" | grep -c "^$name-" || true)
  new=$((after - before))
  [ "$new" -gt 0 ] && found_any=1
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  printf '%-16s %12s %10s %8s %8s %9s\n' "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$new"
  if [ "$new" -gt 0 ]; then
    grep -m3 -E 'ERROR|runtime error|SUMMARY' "$log" | sed 's/^/    /'
  fi
done
exit $found_any
