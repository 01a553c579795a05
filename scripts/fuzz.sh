#!/usr/bin/env bash
# Runs each fuzz target of a build for a fixed time, seeded from the conformance corpus (pictures for the
# image targets, the INI files of the tree for the profile target) and from the target's kept inputs
# (tests/fuzz/inputs/<target>/). A crash stops the run with the input saved in the build's fuzz-crashes folder.
#   scripts/fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?build folder}"
seconds="${2:-45}"
corpus="${LUMORA_CORPUS_DIR:-../shared/corpus}"
work="$build/fuzz-work"
rm -rf "$work"
mkdir -p "$work/pictures" "$work/profiles" "$build/fuzz-crashes"
if [ -d "$corpus" ]; then
  # Suites share file names: each seed gets a number of its own.
  n=0
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    cp "$f" "$work/pictures/$n-$(basename "$f")"
  done < <(find "$corpus" -type f \( -iname '*.bmp' -o -iname '*.rle' -o -iname '*.gif' -o -iname '*.pcx' \
             -o -iname '*.dib' \) -size -200k -print0)
fi
cp samples/* "$work/pictures/" 2>/dev/null || true
printf '[Options]\r\nScreenGamma=2.2\r\nCleanBg=yes\r\n\r\n[extensions]\r\nbmp=lumora.exe ^.bmp\r\n' > "$work/profiles/seed.ini"
for target in load_fuzz write_fuzz transform_fuzz resize_fuzz profile_fuzz; do
  seeds=("$work/pictures")
  [ "$target" = profile_fuzz ] && seeds=("$work/profiles")
  [ -d "tests/fuzz/inputs/$target" ] && seeds+=("tests/fuzz/inputs/$target")
  mkdir -p "$work/$target"
  echo "== $target: $seconds s"
  "$build/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-crashes/$target-" "$work/$target" "${seeds[@]}" 2>&1 |
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|==[0-9]+==ERROR|SUMMARY)' || true
  # A slow input is kept for a look but fails nothing: crashes, leaks, timeouts and memory overruns do.
  failing=$(ls "$build/fuzz-crashes/$target-"* 2>/dev/null | grep -v -- "-slow-unit-" || true)
  if [ -n "$failing" ]; then
    echo "$target found a failing input: $failing" >&2
    exit 1
  fi
done
