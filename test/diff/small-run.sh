#!/usr/bin/env bash
# small-run.sh RUNFILE OUTDIR
#
# Prints the run file a differential script launches. With VX_SMALL_TESTS=1
# (the sanitizer build's tests) the run file's "# small: LINE" lines stand
# for the lines of the same key (kernel, global, local, offset, print, or
# "arg N"): a smaller launch through the same code, written to OUTDIR.
# Otherwise, or without such lines, RUNFILE itself.
set -u
run=$1 outdir=$2
if [ "${VX_SMALL_TESTS:-0}" != 1 ] || ! grep -q '^# small:' "$run"; then
  printf '%s\n' "$run"
  exit 0
fi
small=$outdir/$(basename "$run" .run).small.run
awk 'function key() { return $1 == "arg" ? $1 " " $2 : $1 }
  FNR == NR { if (sub(/^# small: */, "")) small[key()] = $0; next }
  !/^#/ && key() in small { print small[key()]; delete small[key()]; next }
  { print }
  END { for (k in small) { print "small-run.sh: no line \"" k "\" for its # small: line" > "/dev/stderr"; exit 1 } }' \
  "$run" "$run" >"$small" || exit 2
printf '%s\n' "$small"
