#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for a few seconds from its committed
# seeds, so that a reader that crashes or hangs on its own seeds does not pass. A longer run:
#   SW_FUZZ_SECONDS=300 bash scripts/fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SW_FUZZ_SECONDS:-5}
build_dir=${SW_FUZZ_BUILD_DIR:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DSW_FUZZ=ON -DSW_WERROR=ON -DSW_BUILD_GUI=OFF \
  -DSW_BUILD_TESTS=OFF -DSW_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target fuzz_all

# Every target runs, and every target has seeds: a new target without a folder of seeds fails here.
shopt -s nullglob
targets=("$build_dir"/bin/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets were built" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  name=${target##*/fuzz_}
  seeds=fuzz/corpus/$name
  if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
    echo "fuzz_$name: no seeds in $seeds" >&2
    exit 1
  fi
  mkdir -p "$work/$name"
  # New inputs go to the scratch folder; a crash, a leak or an input that runs past the timeout
  # stops the run with the input written beside the log.
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$work/" "$work/$name" "$seeds" >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log" >&2
    for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      echo "fuzz_$name: failing input (base64): $(base64 -w0 "$artifact")" >&2
    done
    echo "fuzz_$name: FAILED" >&2
    exit 1
  fi
  echo "fuzz_$name: $(grep -o 'Done [0-9]* runs.*' "$work/$name.log" | tail -n 1 || true)"
done
echo "All ${#targets[@]} fuzz targets ran ${seconds} s each without a failure."
