// Mutexes hold one work-item each: every work-item of a group adds to one
// counter under the platform lock without losing an increment, in lockstep
// (a slot whose instances contend splits at the lock) and with the slots
// interleaved at random. A plain counter without the lock races: the run
// stops naming both work-items, the address and the two records, under
// either schedule; told to warn it goes on and loses updates once slots
// interleave.
// RUN: %vxc --run %S/Inputs/mutex-count.run %s | FileCheck %s --check-prefix=LOCKED
// RUN: %vxc --schedule random:7 --run %S/Inputs/mutex-count.run %s | FileCheck %s --check-prefix=LOCKED
// RUN: %vxc --schedule=random:123 --run %S/Inputs/mutex-count.run %s | FileCheck %s --check-prefix=LOCKED
// LOCKED:      buffer 0 int 2
// LOCKED-NEXT: 192
// RUN: sed 's/^kernel locked$/kernel unlocked/' %S/Inputs/mutex-count.run > %t.run
// RUN: %not %vxc --run %t.run %s 2>&1 | FileCheck %s --check-prefix=STOPS
// RUN: %not %vxc --schedule random:7 --run %t.run %s 2>&1 | FileCheck %s --check-prefix=STOPS
// STOPS: vxc: kernel 'unlocked': work-item ({{[0-9]+}}, 0, 0): data race on global address 0x10000000{{[04]}} with work-item ({{[0-9]+}}, 0, 0), which writes it in record {{[0-9]+}} (opcode 187); this one {{reads|writes}} it in record {{[0-9]+}} (opcode 18{{[67]}}), and no barrier, atomic or mutex orders the two
// RUN: %vxc --warn-races --run %t.run %s 2>/dev/null | FileCheck %s --check-prefix=LOCKSTEP
// The first work-item of each slot adds in turn: slots never interleave.
// LOCKSTEP:      buffer 0 int 2
// LOCKSTEP-NEXT: 6
// RUN: %vxc --warn-races --schedule random:7 --run %t.run %s 2>/dev/null | FileCheck %s --check-prefix=RACE
// RACE:      buffer 0 int 2
// RACE-NEXT: {{^[0-5]$}}
// RUN: %not %vxc --schedule lockstep:1 --run %t.run %s 2>&1 | FileCheck %s --check-prefix=BAD
// BAD: vxc: --schedule takes lockstep or random:SEED, not 'lockstep:1'
// A rerun shares the compile and starts from the run file's buffers, not
// from those the first launch left: 192 again, and the racing counter of
// the random schedule below 6 after the lockstep launch's 6.
// RUN: %vxc --run %S/Inputs/mutex-count.run --rerun random:7=%t.locked %s | FileCheck %s --check-prefix=LOCKED
// RUN: FileCheck %s --check-prefix=LOCKED < %t.locked
// RUN: %vxc --warn-races --run %t.run --rerun random:7=%t.race %s 2>/dev/null | FileCheck %s --check-prefix=LOCKSTEP
// RUN: FileCheck %s --check-prefix=RACE < %t.race
// RUN: %not %vxc --run %t.run --rerun random:7 %s 2>&1 | FileCheck %s --check-prefix=NO-FILE
// RUN: %not %vxc --run %t.run --rerun random:x=%t.bad %s 2>&1 | FileCheck %s --check-prefix=BAD-SEED
// NO-FILE: vxc: --rerun takes lockstep|random:SEED=FILE, not 'random:7'
// BAD-SEED: vxc: --rerun takes lockstep|random:SEED=FILE, not 'random:x={{.*}}'

void __KVT_PLATFORM_LOCK(void);
void __KVT_PLATFORM_UNLOCK(void);

kernel void locked(global int *c) {
  __KVT_PLATFORM_LOCK();
  c[0] += 1;
  __KVT_PLATFORM_UNLOCK();
}

kernel void unlocked(global volatile int *c) {
  if (get_local_id(0) % 32 == 0) {
    int v = c[0];
    for (int k = 0; k < 4; ++k)
      c[1] += k;
    c[0] = v + 1;
  }
}
