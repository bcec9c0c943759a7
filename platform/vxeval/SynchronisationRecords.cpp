//===- SynchronisationRecords.cpp - The synchronisation family ------------===//
//
// Mutexes, fences and the coefficient barrier. Their records change no
// register: the slot takes and lets go of a mutex for the instances that
// stand at it, and the slots of a group meet at the barrier.
//
//===----------------------------------------------------------------------===//

#include "platform/vxeval/MachineState.h"

using namespace vxeval;

bool Machine::executeSynchronisation(const Program &, Instance &,
                                     const VarnexInputInst &I,
                                     std::string &Error) {
  switch (I.Opcode) {
  case VXOP_MUTEX_LOCK:
  case VXOP_MUTEX_RELEASE:
  case VXOP_MUTEX_WAIT:
  case VXOP_MUTEX_SIGNAL:
  case VXOP_FENCE_LOCAL:
  case VXOP_FENCE_GLOBAL:
  case VXOP_BARRIER_COEFF:
    // A slot runs in lockstep and sees its own accesses in order.
    return true;
  default:
    return noSemantics(I.Opcode, Error);
  }
}

// Whether the instance waits at a mutex that another work-item holds, or for
// a signal on one.
bool Machine::blockedAtMutex(const Program &P, unsigned K) const {
  const Instance &In = *Items[K];
  if (In.Waiting)
    return true;
  if (In.PC >= P.size() || P[In.PC].Opcode != VXOP_MUTEX_LOCK)
    return false;
  auto It = MutexHolders.find(P[In.PC].Src[0].Register);
  return It != MutexHolders.end() && It->second != K;
}

// Before the instances at a mutex record step: the first of them takes the
// mutex alone, the others wait; a release, wait or signal lets it go.
bool Machine::stepMutex(const Program &P, size_t PC, std::string &Error) {
  uint32_t Op = P[PC].Opcode;
  if (Op != VXOP_MUTEX_LOCK && Op != VXOP_MUTEX_RELEASE &&
      Op != VXOP_MUTEX_WAIT && Op != VXOP_MUTEX_SIGNAL)
    return true;
  unsigned K = Here.front();
  uint32_t Lock = P[PC].Src[0].Register;
  if (Op == VXOP_MUTEX_LOCK) {
    MutexHolders[Lock] = K;
    Here.resize(1);
  } else {
    // Wait and signal let the mutex go as a release does: a waiter sleeps
    // until a signal on the mutex wakes every waiter of the group, and
    // then takes the mutex again itself.
    static const char *const Verbs[] = {"released", "waited on", "signalled"};
    const char *Verb = Verbs[Op == VXOP_MUTEX_RELEASE ? 0
                             : Op == VXOP_MUTEX_WAIT  ? 1
                                                      : 2];
    for (unsigned H : Here) {
      auto It = MutexHolders.find(Lock);
      if (It == MutexHolders.end() || It->second != H) {
        Error = "mutex " + std::to_string(Lock) + " " + Verb +
                " by a work-item that does not hold it";
        FailedItem = H;
        return false;
      }
      MutexHolders.erase(It);
      if (Op == VXOP_MUTEX_WAIT) {
        Items[H]->Waiting = true;
        Items[H]->WaitLock = Lock;
      }
      if (Op == VXOP_MUTEX_SIGNAL) {
        for (const auto &In : Items)
          if (In->Waiting && In->WaitLock == Lock)
            In->Waiting = false;
        // What the waiters did before they slept is ordered before what
        // anyone does after the signal.
        ++Epoch;
      }
    }
  }
  return true;
}

// Every slot that has not ended waits at a barrier: checks the slot count
// each one gives and lets them on.
bool Machine::meetAtBarrier(const Program &P, unsigned Slots, unsigned Count,
                            std::vector<SlotState> &States,
                            std::string &Error) {
  for (unsigned S = 0; S < Slots; ++S) {
    if (States[S] != SlotState::AtBarrier)
      continue;
    gatherLowest(P, S, Count, Here);
    Current = Items[Here.front()].get();
    CurrentItem = Here.front();
    Unwritten.clear();
    uint32_t Expected = readSource(P[Current->PC].Src[1], 0);
    if (!checkUnwritten(Current->PC, P[Current->PC], Error)) {
      FailedItem = Here.front();
      return false;
    }
    // A device's barrier waits for exactly that many slots: a smaller group
    // at the edge of the NDRange that counts the enqueued group's slots
    // would never be let on.
    if (Expected != Slots) {
      Error = "coefficient barrier counts " + std::to_string(Expected) +
              " slots but the work-group has " + std::to_string(Slots);
      FailedItem = Here.front();
      return false;
    }
    for (unsigned K : Here)
      ++Items[K]->PC;
    States[S] = SlotState::Running;
  }
  // What the slots did before the barrier is ordered before what follows.
  ++Epoch;
  return true;
}
