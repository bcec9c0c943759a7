#!/usr/bin/env bash
# run-gl-diff.sh VXC VX-CLRUN SHADER.ll KERNEL.cl RUNFILE OUTDIR
#
# Runs RUNFILE's launch of the compute shader SHADER.ll through
# vxc --api GL --run (the graphics pipeline, the hand-off and the emulator,
# in lockstep and under a random schedule with the race check on) and the
# same computation, KERNEL.cl, on the OpenCL CPU device through
# vx-clrun --gl, and compares the outputs bit for bit. A line
# "# diff: device [size=X,Y,Z] [vxc=FLAG]..." in the run file may fix the
# shader's work-group size (the shader then carries it as its front end
# writes it) and give options for vxc.
set -u
if [ $# -ne 6 ]; then
  echo "usage: run-gl-diff.sh VXC VX-CLRUN SHADER.ll KERNEL.cl RUNFILE OUTDIR" >&2
  exit 2
fi
vxc=$1 clrun=$2 shader=$3 source=$4 run=$5 outdir=$6

size='' vxc_flags=()
directive=$(sed -n 's/^# diff:\(.*\)$/\1/p' "$run")
for word in $directive; do
  case $word in
  device) ;;
  size=*) size=${word#size=} ;;
  vxc=*) vxc_flags+=("${word#vxc=}") ;;
  *)
    echo "run-gl-diff.sh: $run: unknown word '$word' in the '# diff:' line" >&2
    exit 2
    ;;
  esac
done

mkdir -p "$outdir"
name=$(basename "$run" .run)
expected=$outdir/$name.expected
actual=$outdir/$name.actual
module=$outdir/$name.ll
cp "$shader" "$module"
if [ -n "$size" ]; then
  IFS=, read -r x y z <<<"$size"
  printf '!GLSL.API.work_group_size = !{!900}\n!900 = !{!"%s", !"%s", !"%s"}\n' \
    "$x" "$y" "$z" >>"$module"
fi
export POCL_CACHE_DIR=${POCL_CACHE_DIR:-$outdir/pocl-cache-$name}

ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "$clrun" --gl "$run" "$source" >"$expected"
status=$?
if [ $status -eq 77 ]; then
  echo "run-gl-diff.sh: $name: skipped, this machine has no OpenCL CPU device" >&2
  exit 77
fi
if [ $status -ne 0 ]; then
  echo "run-gl-diff.sh: $name: the OpenCL device's run failed" >&2
  exit 1
fi
"$vxc" --api GL ${vxc_flags[@]+"${vxc_flags[@]}"} --run "$run" "$module" >"$actual" || {
  echo "run-gl-diff.sh: $name: vxc --run failed" >&2
  exit 1
}
"$clrun" --gl --compare "$run" "$expected" "$actual" || exit 1
# Slots interleaved record by record and groups in another order: a shader
# that races stops there (the race check is on).
seed=$(printf '%s' "$name" | cksum | cut -d' ' -f1)
"$vxc" --api GL ${vxc_flags[@]+"${vxc_flags[@]}"} --schedule "random:$((seed % 100000 + 1))" \
  --run "$run" "$module" >"$actual.random" || {
  echo "run-gl-diff.sh: $name: vxc --run under the random schedule failed" >&2
  exit 1
}
"$clrun" --gl --compare "$run" "$expected" "$actual.random"
