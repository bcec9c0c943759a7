#!/usr/bin/env bash
# run-diff.sh VXC VX-CLRUN KERNEL.cl RUNFILE OUTDIR
#
# Runs RUNFILE's launch of KERNEL.cl through vxc --run (the compiler and the
# emulator, in lockstep and under a random schedule, from one compile) and
# through vx-clrun (the OpenCL CPU device, or the host reference), keeps both
# outputs in OUTDIR and compares them. A line
# "# diff: device|reference [cl-std=CLx.y] [ulp=N] [any-zero] [vxc=FLAG]..."
# in the run file says which side gives the expected output, the OpenCL C
# version (CL1.2 by default), the float tolerance in ULP (0 by default: bit
# for bit; any-zero lets a zero match a zero of either sign) and options for
# vxc.
#
# The target flushes float subnormals. Where the outputs differ, the expected
# side runs once more with subnormal operands and results flushed, and each
# element may match that output instead.
set -u
if [ $# -ne 5 ]; then
  echo "usage: run-diff.sh VXC VX-CLRUN KERNEL.cl RUNFILE OUTDIR" >&2
  exit 2
fi
vxc=$1 clrun=$2 source=$3 run=$4 outdir=$5

mode='' std=CL1.2 ulp=0
vxc_flags=() compare_flags=()
directive=$(sed -n 's/^# diff:\(.*\)$/\1/p' "$run")
if [ -z "$directive" ]; then
  echo "run-diff.sh: $run has no '# diff:' line" >&2
  exit 2
fi
for word in $directive; do
  case $word in
  device | reference) mode=$word ;;
  cl-std=*) std=${word#cl-std=} ;;
  ulp=*) ulp=${word#ulp=} ;;
  any-zero) compare_flags+=(--any-zero) ;;
  vxc=*) vxc_flags+=("${word#vxc=}") ;;
  *)
    echo "run-diff.sh: $run: unknown word '$word' in the '# diff:' line" >&2
    exit 2
    ;;
  esac
done
if [ -z "$mode" ]; then
  echo "run-diff.sh: $run: the '# diff:' line names neither device nor reference" >&2
  exit 2
fi

mkdir -p "$outdir"
name=$(basename "$run" .run)
# The sanitizer build's tests launch the run file's smaller sizes.
run=$(bash "$(dirname "$0")/small-run.sh" "$run" "$outdir") || exit 2
expected=$outdir/$name.expected
flushed=$outdir/$name.flushed
actual=$outdir/$name.actual
# The device's kernel cache stays inside the build tree, one per kernel
# source: the runs of a kernel build its program once and each local size
# once instead of once a run. Runs of one kernel go in parallel, and the
# device's build of a source races with another build of it in a shared
# cache, so a lock lets one device run at a time use the cache.
export POCL_CACHE_DIR=${POCL_CACHE_DIR:-$outdir/pocl-cache-$(basename "$source" .cl)}
device_lock=$POCL_CACHE_DIR.lock

if [ "$mode" = device ]; then
  # The device's worker threads come and go while LeakSanitizer stops the
  # world at exit, and its tracer can crash on one: no leak check on the
  # device's run (the compare and reference runs keep theirs).
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    flock "$device_lock" "$clrun" --cl-std="$std" "$run" "$source" >"$expected"
  status=$?
  if [ $status -eq 77 ]; then
    echo "run-diff.sh: $name: skipped, this machine has no OpenCL CPU device" >&2
    exit 77
  fi
  if [ $status -ne 0 ]; then
    echo "run-diff.sh: $name: the OpenCL device's run failed" >&2
    exit 1
  fi
else
  "$clrun" --reference "$run" >"$expected" || {
    echo "run-diff.sh: $name: the host reference failed" >&2
    exit 1
  }
fi
rm -f "$flushed"
# The expected output of the run that flushes subnormals, made once.
make_flushed() {
  [ -e "$flushed" ] && return 0
  if [ "$mode" = device ]; then
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      flock "$device_lock" "$clrun" --cl-std="$std" --denorms-are-zero "$run" "$source" >"$flushed.part"
  else
    "$clrun" --reference --denorms-are-zero "$run" >"$flushed.part"
  fi || {
    echo "run-diff.sh: $name: the $mode run that flushes subnormals failed" >&2
    return 1
  }
  mv "$flushed.part" "$flushed"
}
# compare_with ACTUAL: against the expected output, then, where they differ,
# against it and the flushed one.
compare_with() {
  local message status
  message=$("$clrun" --compare --ulp "$ulp" ${compare_flags[@]+"${compare_flags[@]}"} "$run" "$expected" "$1")
  status=$?
  if [ $status -eq 1 ]; then
    make_flushed || return 1
    "$clrun" --compare --ulp "$ulp" ${compare_flags[@]+"${compare_flags[@]}"} --flushed "$flushed" "$run" "$expected" "$1"
    return
  fi
  [ -z "$message" ] || printf '%s\n' "$message"
  return $status
}
# The launch runs twice from one compile: in lockstep, and with the slots of
# each work-group interleaved record by record and the work-groups in
# another order, where a kernel that races gives other results, or stops.
# The seed comes from the run's name.
seed=$(printf '%s' "$name" | cksum | cut -d' ' -f1)
rm -f "$actual.random"
"$vxc" ${vxc_flags[@]+"${vxc_flags[@]}"} -cl-std="$std" --run "$run" \
  --rerun "random:$((seed % 100000 + 1))=$actual.random" "$source" >"$actual" || {
  if [ -e "$actual.random" ]; then
    echo "run-diff.sh: $name: vxc --run under the random schedule failed" >&2
  else
    echo "run-diff.sh: $name: vxc --run failed" >&2
  fi
  exit 1
}
compare_with "$actual" || exit 1
compare_with "$actual.random"
