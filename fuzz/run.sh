#!/usr/bin/env bash
# run.sh BINARY TARGET SECONDS OUT: fuzzes TARGET for SECONDS from its checked-in corpus.
# New inputs go to OUT/work/TARGET, so the checked-in corpus stays as it is; a crash, a
# sanitizer report or a hang leaves its input in OUT/findings/ and fails the run.
set -euo pipefail
binary=$1 target=$2 seconds=$3 out=$4
corpus=$(cd "$(dirname "$0")" && pwd)/corpus/$target
mkdir -p "$out/work/$target" "$out/findings"
exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/findings/$target-" "$out/work/$target" "$corpus"
