//===- BuiltinClassWriter.h - The class-writer toolkit ----------*- C++ -*-===//
//
// A class writer writes a built-in body as ordinary C++ that drives an IR
// builder. Derive from BuiltinClassWriter and write the body in Build() with
// the toolkit's values; the entry of a class-writer table constructs the
// writer on the declared function, calls Build() and Finish():
//
//   class MyMax : public BuiltinClassWriter {
//   public:
//     using BuiltinClassWriter::BuiltinClassWriter;
//     void Build() override {
//       WriterRegister A = GetArg(0, "a"), B = GetArg(1, "b");
//       WriterStackVar R(this, "r", A.GetType(), A.IsSigned());
//       R.Store(A);
//       If(B.CmpGT(A));          // B may be a literal: B.CmpGT(0x3F800000u)
//         R.Store(B);
//       EndIf();
//       Return(R);
//     }
//   };
//   void WriteMyMax(BuiltinClassWriterArgs *Args) {
//     MyMax W(*Args);
//     W.Build();
//     W.Finish();
//   }
//
// A family publishes its rows by defining its table (MathClassWriterTable,
// CommonClassWriterTable or KVTKernelClassWriterTable, BuiltinsWriterPass.h)
// as {rows, count}: {"max", WriteMax}. A row's name is a whole bare name.
//
// Inline mode (a call given to the constructor) writes at a call site
// instead: the code runs before the call and falls through into the
// continuation that starts at the call; Return() is for out-of-line bodies,
// where every path ends in one (void bodies get it added by Finish()).
//
// Values (registers, conditions and constants are small records copied
// freely; stack variables own their alloca and are not copied):
//   WriterRegister   an SSA value with a signedness (1 = signed)
//   WriterCondition  an i1 (or vector of i1) register
//   WriterConstant   an i32 constant
//   WriterStackVar   a variable in an entry-block alloca, cached per block
//   WriterElementRef one element of a pointer's target, a vector, an
//                    aggregate or a stack variable's contents
// Right-hand sides are WriterOperands: a value, or a 32-bit literal pattern
// (an unsigned, int or float) that takes the type of the value it meets.
//
// Element-wise built-ins derive from ScalarisingClassWriter and write only
// the scalar body in WriteBody(); the vector forms call the scalar form once
// per lane, and the class-writer pass writes that scalar form in its next
// sweep.
//
// Control flow is structured (If/Else/EndIf, For/While/EndLoop,
// Switch/SwitchCase/Break/Default/EndSwitch) and keeps nothing in registers
// across blocks: what must survive a block lives in a WriterStackVar.
//
// A writer that meets input it cannot handle calls Fail(): the message is
// logged, the function is marked invalid ("vx-invalid") and the operation
// returns an undefined value so that the body stays well formed.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_BUILTINCLASSWRITER_H
#define VX_INCLUDE_BUILTINCLASSWRITER_H

#include "Mangler.h"
#include "platform/kvt/VxFastMath.h"
#include "platform/kvt/VxIntrinsics.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/APInt.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/IRBuilder.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace llvm {
class AllocaInst;
class BasicBlock;
class CallInst;
class ComputeInfo;
class Function;
class ModulePass;
class SwitchInst;
class Type;
class Value;
} // namespace llvm

class BuiltinClassWriter;
class WriterCondition;
class WriterOperand;
class WriterRegister;

// What a class-writer entry receives. The option bytes are non-zero when
// set; precisionMode 2 is relaxed precision.
struct BuiltinClassWriterArgs {
  llvm::Function *function = nullptr;
  llvm::ComputeInfo *computeInfo = nullptr; // may be null
  uint8_t fastMath = 0;
  uint8_t finiteMathOnly = 0;
  uint8_t reserved = 0; // not read by the toolkit
  uint8_t precisionMode = 0;
};

//===----------------------------------------------------------------------===//
// Values
//===----------------------------------------------------------------------===//

class WriterValue {
public:
  WriterValue(BuiltinClassWriter *Owner, uint8_t Signed)
      : Owner(Owner), Signed(Signed) {}

  virtual llvm::Value *GetValue() const = 0;
  virtual llvm::Type *GetType() const = 0;

  BuiltinClassWriter *GetOwner() const { return Owner; }
  bool IsSigned() const { return Signed != 0; }
  llvm::IRBuilder<> &GetIRBuilder() const;

  // Splats a scalar into a vector type; extends or truncates integers by
  // this value's signedness and floats by width; bit casts anything else.
  WriterRegister AdaptToType(llvm::Type *T) const;
  void Dump() const;

  // Arithmetic: the operand is first made like this value (a literal takes
  // its type, a value is adapted to it). Integer forms follow this value's
  // signedness; right shift is always logical.
  WriterRegister Add(const WriterOperand &B) const;
  WriterRegister Sub(const WriterOperand &B) const;
  WriterRegister Mul(const WriterOperand &B) const;
  WriterRegister Div(const WriterOperand &B) const;
  WriterRegister Rem(const WriterOperand &B) const;
  WriterRegister And(const WriterOperand &B) const; // integers only
  WriterRegister Or(const WriterOperand &B) const;
  WriterRegister Xor(const WriterOperand &B) const;
  WriterRegister Shl(const WriterOperand &B) const;
  WriterRegister LShr(const WriterOperand &B) const;
  WriterRegister Not() const; // integers: all bits flipped
  WriterRegister Neg() const; // 0 - x, or fneg

  // Ordered floating-point comparisons, but CmpNE is unordered.
  WriterCondition CmpLT(const WriterOperand &B) const;
  WriterCondition CmpGT(const WriterOperand &B) const;
  WriterCondition CmpLE(const WriterOperand &B) const;
  WriterCondition CmpGE(const WriterOperand &B) const;
  WriterCondition CmpEQ(const WriterOperand &B) const;
  WriterCondition CmpNE(const WriterOperand &B) const;

  // i1 as it is; float scalars une 0.0; integers (and vectors) ne 0.
  WriterCondition IsNonZero() const;
  // Reinterpretations of a scalar.
  WriterRegister AsInt(bool ResultSigned) const;
  WriterRegister AsFloat() const;
  // Numeric conversion; integer to float by this value's signedness, float
  // to integer by TargetSigned.
  WriterRegister ConvertToType(llvm::Type *T, bool TargetSigned) const;

protected:
  ~WriterValue() = default;
  WriterRegister binary(unsigned Opcode, const WriterOperand &B) const;
  WriterCondition compare(unsigned SignedPred, unsigned UnsignedPred,
                          unsigned FPPred, const WriterOperand &B) const;

  BuiltinClassWriter *Owner;
  uint8_t Signed;
};

class WriterRegister : public WriterValue {
public:
  WriterRegister(BuiltinClassWriter *Owner, uint8_t Signed, llvm::Value *V)
      : WriterValue(Owner, Signed), Val(V) {}
  virtual ~WriterRegister() = default;
  WriterRegister(const WriterRegister &) = default;
  WriterRegister &operator=(const WriterRegister &) = default;

  llvm::Value *GetValue() const override { return Val; }
  llvm::Type *GetType() const override;

protected:
  llvm::Value *Val;
};

class WriterCondition : public WriterRegister {
public:
  WriterCondition(BuiltinClassWriter *Owner, uint8_t Signed, llvm::Value *V)
      : WriterRegister(Owner, Signed, V) {}
  ~WriterCondition() override = default;

  WriterCondition Not() const;
  WriterCondition And(const WriterValue &B) const;
  WriterCondition Or(const WriterValue &B) const;
};

class WriterConstant : public WriterValue {
public:
  WriterConstant(BuiltinClassWriter *Owner, const int32_t &N);
  llvm::Value *GetValue() const override;
  llvm::Type *GetType() const override;

private:
  llvm::Constant *C;
};

class WriterOperand {
public:
  // A value operand. One made from a stack variable holds the value loaded
  // now.
  WriterOperand(const WriterValue &V);
  // A literal: the pattern read as a 32-bit integer or as the float with
  // the same bits.
  WriterOperand(unsigned Pattern);
  WriterOperand(int Pattern) : WriterOperand(unsigned(Pattern)) {}
  WriterOperand(float F);

  bool IsValue() const { return Val != nullptr; }
  llvm::Value *GetRawValue() const { return Val; }
  llvm::Type *GetType() const { return Ty; }
  bool IsSigned() const { return Signed != 0; }
  BuiltinClassWriter *GetOwner() const { return Owner; }
  const llvm::APInt &GetIntLiteral() const { return IntLiteral; }

  // Made like R: a value is adapted to R's type and keeps its signedness; a
  // literal becomes a constant of R's type (integers sign-extended when R
  // is signed) and is marked signed.
  WriterRegister AsValueLike(const WriterValue &R) const;
  // In type T (null: a value as it is). A literal integer is zero-extended.
  llvm::Value *GetValue(llvm::Type *T) const;

private:
  llvm::APInt IntLiteral;
  llvm::APFloat FloatLiteral;
  llvm::Value *Val = nullptr;
  llvm::Type *Ty = nullptr;
  uint8_t Signed = 0;
  BuiltinClassWriter *Owner = nullptr;
};

using WriterOperandList = llvm::SmallVector<WriterOperand, 16>;

//===----------------------------------------------------------------------===//
// Stack variables and element references
//===----------------------------------------------------------------------===//

class WriterStackVar : public WriterValue {
public:
  // The alloca goes to the entry block; the lifetime starts here.
  WriterStackVar(BuiltinClassWriter *Owner, const llvm::Twine &Name,
                 llvm::Type *T, bool Signed);
  // Ends the lifetime before the terminator of the current block.
  ~WriterStackVar();
  WriterStackVar(const WriterStackVar &) = delete;
  WriterStackVar &operator=(const WriterStackVar &) = delete;

  static WriterStackVar CreateInt32(BuiltinClassWriter *Owner,
                                    const llvm::Twine &Name);

  llvm::Value *GetValue() const override;
  llvm::Type *GetType() const override;
  llvm::AllocaInst *GetAlloca() const { return Slot; }

  WriterStackVar &Store(const WriterValue &V);
  WriterStackVar &Store(unsigned Pattern);
  WriterRegister PostIncrement();
  WriterRegister PostDecrement();
  WriterRegister PreIncrement();
  WriterRegister PreDecrement();

  // For the element references: stores a value of the allocated type.
  void StoreRaw(llvm::Value *V);

private:
  WriterRegister step(bool Increment, bool ReturnOld);

  llvm::AllocaInst *Slot = nullptr;
  mutable llvm::Value *Cached = nullptr;
  mutable llvm::BasicBlock *CachedBlock = nullptr;
};

class WriterElementRef : public WriterValue {
public:
  WriterElementRef(const WriterValue &Base, const WriterOperand &Index);
  WriterElementRef(const WriterValue &Base, const WriterOperand *Indices,
                   unsigned long Count);
  WriterElementRef(WriterStackVar &Parent, const WriterOperand &Index);
  WriterElementRef(WriterStackVar &Parent, const WriterOperand *Indices,
                   unsigned long Count);

  llvm::Type *GetType() const override;
  llvm::Value *GetValue() const override;
  // The element's address; pointer bases only.
  WriterRegister GetAddress() const;
  // Through a pointer: a store. Into a vector or aggregate: the changed
  // value, stored back into the parent variable when there is one. A
  // run-time vector index is honoured.
  void Store(const WriterOperand &V);

  static llvm::Type *ElementTypeAt(llvm::Type *T, const WriterOperand *Indices,
                                   unsigned long Count);

private:
  llvm::Value *base() const;

  WriterStackVar *Parent = nullptr;
  llvm::Value *Base = nullptr;
  llvm::SmallVector<WriterOperand, 4> Indices;
};

//===----------------------------------------------------------------------===//
// The writer
//===----------------------------------------------------------------------===//

class BuiltinClassWriter {
public:
  // Out of line (Call null): a fresh "entry" block in the declared function.
  // Inline: Call's block is split before Call; the writer's code runs in
  // between and falls through into the continuation, which starts at Call.
  explicit BuiltinClassWriter(const BuiltinClassWriterArgs &Args,
                              llvm::CallInst *Call = nullptr);
  virtual ~BuiltinClassWriter();
  BuiltinClassWriter(const BuiltinClassWriter &) = delete;
  BuiltinClassWriter &operator=(const BuiltinClassWriter &) = delete;

  virtual void Build() = 0;
  // Folds branches whose successors are one block and removes blocks that
  // only branch on; inline, unterminated blocks fall through into the
  // continuation. The entry block is never removed.
  void Finish();
  void DumpFunction() const;

  // Argument Index, named Name; its signedness comes from the mangled name.
  WriterRegister GetArg(unsigned Index, const llvm::Twine &Name);
  unsigned GetArgCount() const { return ArgRegisters.size(); }

  // Calls. Operands are made in the callee's parameter types.
  WriterRegister Call(llvm::Function *F, const WriterOperand *Ops,
                      unsigned Count);
  WriterRegister Call(llvm::Function *F,
                      std::initializer_list<WriterOperand> Ops) {
    return Call(F, Ops.begin(), Ops.size());
  }
  // Another built-in by bare name, declared from the operands' types and
  // signedness and the result pair.
  WriterRegister CallBuiltin(llvm::StringRef Name, const WriterOperand *Ops,
                             unsigned Count, Mangler::TypeSignPair Ret);
  // The intrinsic declared through the platform layer, overloaded on what
  // its slots take of the operands' types.
  WriterRegister CallIntrinsic(llvm::kvt::VxIntrinsic ID,
                               const WriterOperand *Ops, unsigned Count);
  WriterRegister CallIntrinsic(llvm::kvt::VxIntrinsic ID,
                               std::initializer_list<WriterOperand> Ops) {
    return CallIntrinsic(ID, Ops.begin(), Ops.size());
  }
  // printf with the format in a constant global.
  WriterRegister Printf(llvm::StringRef Format, const WriterOperand *Ops,
                        unsigned Count);

  WriterRegister Select(const WriterValue &C, const WriterValue &A,
                        const WriterOperand &B);
  WriterRegister Mad(const WriterValue &A, const WriterOperand &B,
                     const WriterOperand &C);
  WriterRegister Abs(const WriterValue &V);
  // Fold to constants under the fast-math word unless Force.
  WriterCondition IsInf(const WriterValue &V, bool Force = false);
  WriterCondition IsFinite(const WriterValue &V, bool Force = false);
  // The biased exponent of a float or half scalar.
  WriterRegister ExponentBits(const WriterValue &V);

  void Return();
  void Return(const WriterValue &V); // made in the function's return type

  // Structured blocks.
  void If(const WriterValue &C);
  void Else();
  void EndIf();
  std::pair<llvm::BasicBlock *, llvm::BasicBlock *>
  For(WriterStackVar &Counter, const WriterOperand &Bound,
      const WriterOperand &Step, const llvm::Twine &Prefix);
  std::pair<llvm::BasicBlock *, llvm::BasicBlock *>
  ForUnitStep(WriterStackVar &Counter, const WriterOperand &Bound,
              const llvm::Twine &Prefix) {
    return For(Counter, Bound, WriterOperand(1u), Prefix);
  }
  // The callback writes the condition's code; it runs before every test.
  llvm::BasicBlock *While(const std::function<WriterRegister()> &Condition,
                          const llvm::Twine &Prefix);
  void EndLoop();
  void Switch(const WriterOperand &V);
  void SwitchCase(int32_t N);
  // To the exit of the innermost loop or switch, from inside an If too.
  void Break();
  void Default();
  void EndSwitch();

  // Logs the message, marks the function invalid; the writer carries on.
  void Fail(const llvm::Twine &Message);
  bool Failed() const { return HasFailed; }

  llvm::IRBuilder<> &GetIRBuilder() { return Builder; }
  llvm::Function *GetFunction() const { return F; }
  llvm::Module *GetModule() const;
  llvm::ComputeInfo *GetComputeInfo() const { return CI; }
  llvm::BasicBlock *GetContinuation() const { return Continuation; }
  unsigned GetFastMathWord() const { return FastMathWord; }
  // Puts the writer's fast-math word on a floating-point instruction.
  llvm::Value *ApplyFastMath(llvm::Value *V) const;

protected:
  // Before the continuation inline, at the end of the function otherwise.
  llvm::BasicBlock *CreateBlock(const llvm::Twine &Name);
  void FoldUniformTerminator(llvm::BasicBlock *BB,
                             llvm::SmallVectorImpl<llvm::BasicBlock *> &Dead);
  WriterRegister undefined(llvm::Type *T, const llvm::Twine &Message);
  // Ends an open current block in a branch to Target (an empty one goes).
  void closeInto(llvm::BasicBlock *Target);

  llvm::IRBuilder<> Builder;
  enum class Construct : uint8_t { If, Loop, Switch };
  struct OpenBlock {
    llvm::BasicBlock *first;
    llvm::BasicBlock *second;
    Construct kind;
  };
  llvm::SmallVector<OpenBlock, 16> OpenBlocks;
  llvm::BasicBlock *Continuation = nullptr;
  llvm::ComputeInfo *CI;
  llvm::Function *F;
  llvm::SmallVector<WriterRegister, 16> ArgRegisters;
  llvm::BasicBlock *Entry = nullptr;
  unsigned FastMathWord = 0;
  bool HasFailed = false;
};

// Element-wise built-ins: WriteBody() writes the scalar form; Build()
// writes a vector form as one call of the scalar form per lane.
class ScalarisingClassWriter : public BuiltinClassWriter {
public:
  using BuiltinClassWriter::BuiltinClassWriter;
  void Build() override;
  virtual void WriteBody() = 0;

protected:
  // Whether a half vector form calls the float scalar form on its lanes,
  // widened, and narrows the results: for bodies that compute in float.
  virtual bool HalfLanesInFloat() const { return false; }
};

// The entry of a class-writer row for the class W: W is built on the
// declaration, writes its body and is finished.
template <class W> void RunClassWriter(BuiltinClassWriterArgs *Args) {
  W Writer(*Args);
  Writer.Build();
  Writer.Finish();
}

// The class-writer pass: writes every used declaration whose bare name is a
// row of a class-writer table, sweeping again while a sweep wrote one.
llvm::ModulePass *createBuiltinClassWritersPass(uint8_t FastMath = 0,
                                                uint8_t FiniteMathOnly = 0,
                                                uint8_t ActualLocalSize = 0);

// For tests and tools: the class tables searched instead of the library's
// while set (empty restores them).
void SetClassWriterTableOverride(
    llvm::ArrayRef<const struct BuiltinClassWriterTable *> Tables);
// The sweeps the calling thread's last class-writer run made, the final one
// that found nothing to write included.
unsigned GetLastClassWriterSweeps();

#endif
