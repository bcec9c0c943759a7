//===- EnqueueKernelReplacement.cpp - The launch code of enqueue_kernel ---===//
//
// The hardware launches whole work-groups of one size, so a range whose
// global size is not a multiple of its local size is launched as up to
// eight pieces: per dimension the whole work-groups and the remainder. Each
// piece gets its own copy of the range with its sizes, group offset and
// group count, and a work-group size flattened to x and raised to a
// multiple of 32. A local size of 0 is refused before anything divides by
// it; the first piece that fails stops the rest and gives its error.
//
//===----------------------------------------------------------------------===//

#include "opencl2/DeviceEnqueue/DeviceEnqueue.h"

#include "BuiltinClassWriter.h"
#include "utility/Calls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;
using namespace enqueue;

namespace {

class EnqueueKernelWriter : public BuiltinClassWriter {
public:
  EnqueueKernelWriter(const BuiltinClassWriterArgs &Args, CallInst *Call,
                      Function *Launch, ArrayRef<Value *> LaunchArgs)
      : BuiltinClassWriter(Args, Call), Launch(Launch),
        LaunchArgs(LaunchArgs.begin(), LaunchArgs.end()) {}
  void Build() override;
  Value *getResult() const { return Result; }

private:
  Value *field(unsigned F, unsigned D) {
    return GetIRBuilder().CreateInBoundsGEP(RangeType, RangeCopy,
                                            {GetIRBuilder().getInt32(0),
                                             GetIRBuilder().getInt32(F),
                                             GetIRBuilder().getInt32(D)});
  }
  WriterRegister load(unsigned F, unsigned D, bool Signed) {
    return WriterRegister(
        this, Signed,
        GetIRBuilder().CreateLoad(GetIRBuilder().getInt32Ty(), field(F, D)));
  }
  void store(unsigned F, unsigned D, const WriterValue &V) {
    GetIRBuilder().CreateStore(V.GetValue(), field(F, D));
  }
  // The flattened work-group size, raised to a multiple of 32.
  WriterRegister flatten(const WriterValue &X, const WriterValue &Y,
                         const WriterValue &Z);
  void writeUniform(WriterStackVar &EnqueueResult, WriterStackVar *const *G,
                    WriterStackVar *const *L);
  void writePieces(WriterStackVar &EnqueueResult, WriterStackVar *const *G,
                   WriterStackVar *const *L);
  Value *launch() {
    return Utility::CreateCall(GetIRBuilder(), Launch, LaunchArgs);
  }

  Function *Launch;
  SmallVector<Value *, 16> LaunchArgs;
  StructType *RangeType = nullptr;
  AllocaInst *RangeCopy = nullptr;
  Value *Result = nullptr;
};

WriterRegister EnqueueKernelWriter::flatten(const WriterValue &X,
                                            const WriterValue &Y,
                                            const WriterValue &Z) {
  WriterRegister C(this, 0, X.GetValue());
  C = C.Mul(WriterRegister(this, 0, Y.GetValue()))
          .Mul(WriterRegister(this, 0, Z.GetValue()));
  WriterRegister Raised = C.Add(31u).And(0xFFFFFFE0u);
  return Select(C.Rem(32u).CmpNE(0u), Raised, C);
}

void EnqueueKernelWriter::writeUniform(WriterStackVar &EnqueueResult,
                                       WriterStackVar *const *G,
                                       WriterStackVar *const *L) {
  WriterRegister Flat =
      flatten(load(1, 0, false), load(1, 1, false), load(1, 2, false));
  store(1, 0, Flat);
  store(1, 1, WriterRegister(this, 0, GetIRBuilder().getInt32(1)));
  store(1, 2, WriterRegister(this, 0, GetIRBuilder().getInt32(1)));
  for (unsigned D = 0; D != 3; ++D) {
    store(0, D, *G[D]);
    store(3, D, *L[D]);
    store(5, D, G[D]->Div(*L[D]));
  }
  EnqueueResult.Store(WriterRegister(this, 1, launch()));
}

void EnqueueKernelWriter::writePieces(WriterStackVar &EnqueueResult,
                                      WriterStackVar *const *G,
                                      WriterStackVar *const *L) {
  Type *I32 = GetIRBuilder().getInt32Ty();
  WriterStackVar X(this, "x", I32, false), Y(this, "y", I32, false),
      Z(this, "z", I32, false);
  WriterStackVar *Counter[3] = {&X, &Y, &Z};
  WriterStackVar A0(this, "", I32, false), A1(this, "", I32, false),
      A2(this, "", I32, false), C0(this, "", I32, false),
      C1(this, "", I32, false), C2(this, "", I32, false),
      D0(this, "", I32, false), D1(this, "", I32, false),
      D2(this, "", I32, false), P0(this, "", I32, false),
      P1(this, "", I32, false), P2(this, "", I32, false);
  WriterStackVar *A[3] = {&A0, &A1, &A2}, *C[3] = {&C0, &C1, &C2},
                 *Dv[3] = {&D0, &D1, &D2}, *P[3] = {&P0, &P1, &P2};
  const char *Prefix[3] = {"ForX", "ForY", "ForZ"};
  // A counter of 1 is the remainder piece of its dimension, 0 the whole
  // work-groups; either may be empty.
  for (unsigned D = 0; D != 3; ++D) {
    Counter[D]->Store(0u);
    For(*Counter[D], 2u, 1u, Prefix[D]);
    WriterCondition Remainder = Counter[D]->CmpNE(0u);
    WriterCondition Empty =
        Remainder.And(G[D]->Rem(*L[D]).CmpEQ(0))
            .Or(Remainder.Not().And(G[D]->Div(*L[D]).CmpEQ(0)));
    If(Empty.Not());
  }

  for (unsigned D = 0; D != 3; ++D) {
    WriterCondition Remainder = Counter[D]->CmpNE(0u);
    P[D]->Store(Select(
        Remainder, WriterRegister(this, 0, GetIRBuilder().getInt32(1)), 0u));
    A[D]->Store(G[D]->Div(*L[D]));
    WriterRegister Whole = A[D]->Mul(*L[D]);
    Dv[D]->Store(Select(Remainder, G[D]->Sub(Whole), Whole));
    C[D]->Store(Select(Remainder, *Dv[D], *L[D]));
  }
  C0.Store(flatten(C0, C1, C2));
  C1.Store(1u);
  C2.Store(1u);
  for (unsigned D = 0; D != 3; ++D) {
    WriterCondition Remainder = P[D]->CmpNE(0u);
    // The child asks the whole range's global size; the piece's own is in
    // its groups and local size.
    store(0, D, *G[D]);
    store(1, D, *C[D]);
    store(3, D, Select(Remainder, G[D]->Rem(*L[D]), *L[D]));
    store(4, D, Select(Remainder, *A[D], 0u));
    store(5, D,
          Select(Remainder, WriterRegister(this, 0, GetIRBuilder().getInt32(1)),
                 *A[D]));
  }
  WriterRegister R(this, 1, launch());
  If(R.CmpNE(0u));
  EnqueueResult.Store(R);
  Break();
  EndIf();

  for (unsigned D = 3; D-- > 0;) {
    EndIf();
    EndLoop();
    // Out of the enclosing loop too once a piece has failed.
    if (D != 0) {
      If(EnqueueResult.CmpNE(0u));
      Break();
      EndIf();
    }
  }
}

void EnqueueKernelWriter::Build() {
  IRBuilder<> &B = GetIRBuilder();
  Type *I32 = B.getInt32Ty();
  Value *Source = LaunchArgs[2];
  RangeType = cast<StructType>(Source->getType()->getPointerElementType());

  // The copy starts out as the default range, set up in the entry block.
  BasicBlock &FirstBlock = GetFunction()->getEntryBlock();
  IRBuilder<> Entry(&FirstBlock, FirstBlock.getFirstInsertionPt());
  RangeCopy = Entry.CreateAlloca(RangeType, nullptr, "range_copy");
  Entry.CreateStore(MakeDefaultNDRange(RangeType), RangeCopy);

  B.CreateStore(B.CreateLoad(RangeType, Source, "source_range"), RangeCopy);
  LaunchArgs[2] = RangeCopy;

  WriterStackVar EnqueueResult(this, "EnqueueResult", I32, false);
  EnqueueResult.Store(0u);
  WriterCondition AnyZero = load(1, 0, false)
                                .CmpEQ(0u)
                                .Or(load(1, 1, false).CmpEQ(0u))
                                .Or(load(1, 2, false).CmpEQ(0u));
  If(AnyZero);
  EnqueueResult.Store(WriterRegister(this, 1, B.getInt32(InvalidNDRange)));
  Else();
  for (unsigned D = 0; D != 3; ++D) {
    WriterRegister Local = load(1, D, false);
    store(7, D, Local);
    store(6, D, load(0, D, false).Add(Local).Sub(1u).Div(Local));
  }
  WriterStackVar G0(this, "", I32, true), G1(this, "", I32, true),
      G2(this, "", I32, true), L0(this, "", I32, true), L1(this, "", I32, true),
      L2(this, "", I32, true);
  WriterStackVar *G[3] = {&G0, &G1, &G2}, *L[3] = {&L0, &L1, &L2};
  for (unsigned D = 0; D != 3; ++D) {
    G[D]->Store(load(0, D, true));
    L[D]->Store(load(1, D, true));
  }
  WriterCondition NonUniform =
      G0.Rem(L0).CmpNE(0u).Or(G1.Rem(L1).CmpNE(0u)).Or(G2.Rem(L2).CmpNE(0u));
  If(NonUniform);
  writePieces(EnqueueResult, G, L);
  Else();
  writeUniform(EnqueueResult, G, L);
  EndIf();
  EndIf();
  Result = EnqueueResult.GetValue();
}

} // namespace

Constant *enqueue::MakeDefaultNDRange(StructType *NDRange) {
  LLVMContext &C = NDRange->getContext();
  auto *Array = ArrayType::get(Type::getInt32Ty(C), 3);
  SmallVector<Constant *, 9> Fields;
  for (unsigned I = 0; I != 8; ++I) {
    Constant *E =
        ConstantInt::get(Type::getInt32Ty(C), I == 2 || I == 4 ? 0 : 1);
    Fields.push_back(ConstantArray::get(Array, {E, E, E}));
  }
  Fields.push_back(ConstantInt::get(Type::getInt32Ty(C), 0));
  return ConstantStruct::get(NDRange, Fields);
}

Value *enqueue::WriteEnqueueKernel(CallInst *Call, Function *Launch,
                                   ArrayRef<Value *> LaunchArgs) {
  BuiltinClassWriterArgs Args;
  Args.function = Call->getFunction();
  EnqueueKernelWriter W(Args, Call, Launch, LaunchArgs);
  W.Build();
  W.Finish();
  return W.getResult();
}
