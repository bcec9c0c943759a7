#!/usr/bin/env bash
# run-rs-diff.sh VXC VX-CLRUN SCRIPT.rs RUNFILE OUTDIR [VXC-FLAG...]
#
# Runs RUNFILE's launch of SCRIPT.rs through its kernel stream on the
# emulator (vxc --api RS --run, with the flags) and on the host
# (vx-clrun --rs), keeps both outputs in OUTDIR and compares them bit for
# bit.
set -u
if [ $# -lt 5 ]; then
  echo "usage: run-rs-diff.sh VXC VX-CLRUN SCRIPT.rs RUNFILE OUTDIR [VXC-FLAG...]" >&2
  exit 2
fi
vxc=$1 clrun=$2 script=$3 run=$4 outdir=$5
shift 5
mkdir -p "$outdir"
flags=$(printf '%s' "$*" | tr -c 'a-zA-Z0-9' '_')
name=$(basename "$run" .run)${flags:+.$flags}
expected=$outdir/$name.expected
actual=$outdir/$name.actual
"$clrun" --rs "$run" "$script" >"$expected" || {
  echo "run-rs-diff.sh: the host run of $run failed" >&2
  exit 1
}
"$vxc" --api RS "$@" --run "$run" "$script" >"$actual" || {
  echo "run-rs-diff.sh: the emulator run of $run failed" >&2
  exit 1
}
# The comparison reads the run file's buffers, not its "rs" lines.
plain=$outdir/$name.plain.run
grep -v '^rs ' "$run" >"$plain"
"$clrun" --compare --ulp 0 "$plain" "$expected" "$actual"
