#!/usr/bin/env bash
# run-debug-same.sh VXC KERNEL.cl RUNFILE OUTDIR
#
# Runs RUNFILE's launch of KERNEL.cl through vxc --run twice, with and
# without -g (the kernel compiled with debug information and its chain
# handed to the shader compiler library), with the run file's OpenCL C
# version and vxc options, and requires the two outputs to be identical.
set -u
if [ $# -ne 4 ]; then
  echo "usage: run-debug-same.sh VXC KERNEL.cl RUNFILE OUTDIR" >&2
  exit 2
fi
vxc=$1 source=$2 run=$3 outdir=$4

std=CL1.2
vxc_flags=()
for word in $(sed -n 's/^# diff:\(.*\)$/\1/p' "$run"); do
  case $word in
  cl-std=*) std=${word#cl-std=} ;;
  vxc=*) vxc_flags+=("${word#vxc=}") ;;
  esac
done

mkdir -p "$outdir"
name=$(basename "$run" .run)
# The sanitizer build's tests launch the run file's smaller sizes.
run=$(bash "$(dirname "$0")/small-run.sh" "$run" "$outdir") || exit 2
plain=$outdir/$name.plain
debug=$outdir/$name.debug
"$vxc" ${vxc_flags[@]+"${vxc_flags[@]}"} -cl-std="$std" --run "$run" "$source" >"$plain" || {
  echo "run-debug-same.sh: $name: vxc --run failed" >&2
  exit 1
}
"$vxc" ${vxc_flags[@]+"${vxc_flags[@]}"} -g -cl-std="$std" --run "$run" "$source" >"$debug" || {
  echo "run-debug-same.sh: $name: vxc -g --run failed" >&2
  exit 1
}
if ! cmp -s "$plain" "$debug"; then
  echo "run-debug-same.sh: $name: the output differs with -g" >&2
  diff "$plain" "$debug" | head -20 >&2
  exit 1
fi
echo "run-debug-same.sh: $name: $(wc -l <"$plain") lines alike with and without -g"
