//===- MemoryOrder.cpp - C11 memory orders to the driver's numbering ------===//
//
// clang numbers memory_order as C11 does (relaxed 0, consume 1, acquire 2,
// release 3, acq_rel 4, seq_cst 5); the driver's front end numbered it
// without consume (relaxed 0, acquire 1, release 2, acq_rel 3, seq_cst 4),
// and the library's atomics support reads that numbering. Memory scopes are
// numbered alike and stay as they are.
//
//===----------------------------------------------------------------------===//

#include "AdapterSteps.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace vxadapter;

namespace {

// A built-in with memory-order arguments, and their positions (position 0
// is always the atomic object or the fence flags, so 0 ends the list).
struct OrderedBuiltin {
  const char *Prefix;
  const char *Suffix; // the whole name is Prefix + anything + Suffix
  bool Exact;         // or exactly Prefix
  unsigned Positions[2];
};

const OrderedBuiltin OrderedBuiltins[] = {
    {"atomic_load_explicit", "", true, {1, 0}},
    {"atomic_store_explicit", "", true, {2, 0}},
    {"atomic_exchange_explicit", "", true, {2, 0}},
    {"atomic_fetch_", "_explicit", false, {2, 0}},
    {"atomic_compare_exchange_strong_explicit", "", true, {3, 4}},
    {"atomic_compare_exchange_weak_explicit", "", true, {3, 4}},
    {"atomic_flag_test_and_set_explicit", "", true, {1, 0}},
    {"atomic_flag_clear_explicit", "", true, {1, 0}},
    {"atomic_work_item_fence", "", true, {1, 0}},
};

const OrderedBuiltin *findOrderedBuiltin(StringRef Name) {
  for (const OrderedBuiltin &Row : OrderedBuiltins) {
    if (Row.Exact
            ? Name == Row.Prefix
            : Name.size() > strlen(Row.Prefix) + strlen(Row.Suffix) &&
                  Name.startswith(Row.Prefix) && Name.endswith(Row.Suffix))
      return &Row;
  }
  return nullptr;
}

} // namespace

bool vxadapter::hasMemoryOrderArguments(StringRef Identifier) {
  return findOrderedBuiltin(Identifier) != nullptr;
}

namespace {

// The same mapping as driverMemoryOrder, in IR, for orders only known at
// run time: o - (o >= 2), at most 4.
Value *emitDriverMemoryOrder(IRBuilder<> &B, Value *Order) {
  Type *T = Order->getType();
  Value *AfterConsume =
      B.CreateZExt(B.CreateICmpUGE(Order, ConstantInt::get(T, 2)), T);
  Value *Shifted = B.CreateSub(Order, AfterConsume, "order");
  Value *Limit = ConstantInt::get(T, 4);
  return B.CreateSelect(B.CreateICmpUGT(Shifted, Limit), Limit, Shifted,
                        "order");
}

} // namespace

unsigned vxadapter::driverMemoryOrder(unsigned ClangOrder) {
  // consume is read as acquire; anything past seq_cst as seq_cst.
  static const unsigned Map[] = {0, 1, 1, 2, 3, 4};
  return ClangOrder < sizeof(Map) / sizeof(Map[0]) ? Map[ClangOrder] : 4;
}

bool vxadapter::mapMemoryOrders(Module &M) {
  bool Changed = false;
  for (Function &F : M) {
    if (!F.isDeclaration())
      continue;
    const OrderedBuiltin *Row = findOrderedBuiltin(plainName(F.getName()));
    if (!Row)
      continue;
    for (User *U : F.users()) {
      auto *Call = dyn_cast<CallBase>(U);
      if (!Call || Call->getCalledFunction() != &F)
        continue;
      IRBuilder<> B(Call);
      for (unsigned Position : Row->Positions) {
        if (Position == 0 || Position >= Call->arg_size())
          continue;
        Value *Order = Call->getArgOperand(Position);
        if (!Order->getType()->isIntegerTy())
          continue;
        if (auto *CI = dyn_cast<ConstantInt>(Order))
          Order = ConstantInt::get(CI->getType(),
                                   driverMemoryOrder(CI->getLimitedValue(~0u)));
        else
          Order = emitDriverMemoryOrder(B, Order);
        Call->setArgOperand(Position, Order);
        Changed = true;
      }
    }
  }
  return Changed;
}
