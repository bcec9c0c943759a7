//===- KernelHelpers.h - Pieces the compute-library blocks are built from -===//
//
// The compute library's kernels call "__KVT_" building blocks by name; their
// table writers are written in the LLVMIRWriter language from the helpers
// below. Every helper writes at the current position of the function being
// written (BuiltinsWriterPass::GetCurrentFunction) and keeps no state.
//
// Conventions the writers share:
// - every argument arrives as a signed var; the element type T of a matrix
//   is the pointee of the first pointer parameter the block reads;
// - loop counters live either in a DSL var or in a private i32 slot
//   (PrivateSlot, AddToSlot); CountedLoop writes either form;
// - work-group local arrays are module globals from GetOrCreateLocalCache,
//   shared by every block of a module that asks for the same name and type;
// - a declaration whose parameters do not fit the block is refused
//   (CheckBlockParameters, RefuseBlock): no body, and every kernel that
//   reaches it fails with the message.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_COMPUTELIB_KERNELHELPERS_H
#define VX_BUILTINS_COMPUTELIB_KERNELHELPERS_H

#include "LLVMIRWriter.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"

#include <string>

namespace llvm {
class Function;
class GlobalVariable;
class IntegerType;
class Module;
class Type;
} // namespace llvm

namespace computelib {

using LLVMIRWriter::var;
using LLVMIRWriter::Internal::Register;
using Args = llvm::SmallVector<var, 16>;

// The function whose body is being written.
llvm::Function &CurrentFunction();

// An i32 literal: an instruction, so that a loop test on it is not folded.
Register Int32(int V);
// An unsigned i32 literal.
Register UInt32(unsigned V);
// An i32 constant: for loop bounds used by more than one loop (a literal
// that only a loop test reads moves into that loop's header).
Register Int32Constant(int V);

// The name of the shared row of the sub-row products.
constexpr const char *SubRowCacheName = "::KVT::__KVT_Matmul_Subrow_Cache";

// The integer as wide as a pointer in address space 1 (i32 on "zrc", i64 on
// "zrc64").
llvm::IntegerType *PointerSizedIntType(const llvm::Module &M);

// The work-group local global of that name and type, made on first use
// (link-once, undefined contents, address space 3). A global of the name
// with another type belongs to a block of another element type: this type
// then gets its own global, named Name + "." + TypeSuffix(Ty).
llvm::GlobalVariable *GetOrCreateLocalCache(llvm::Module &M, const char *Name,
                                            llvm::Type *Ty);
// "f32", "i32", "v2f32", ... of the innermost element of an array type.
std::string TypeSuffix(llvm::Type *Ty);

// A call of the work-item query Name (declared read-none on use) with Dim;
// the result, as wide as a pointer, is signed.
Register CallWorkItemFunction(llvm::Module &M, const char *Name,
                              llvm::IRBuilder<> &B, const Register &Dim);
// The same for the current function's module and builder, dimension D.
Register WorkItemQuery(const char *Name, int D);

// An i32 slot in the entry block holding Start (stored here). Slots live in
// the entry block wherever the loop is: elsewhere an alloca is dynamic, and
// inlining brackets it with stack save and restore, which the target lacks.
Register PrivateSlot(const Register &Start);
// An alloca of T in the entry block.
Register EntryAlloca(llvm::Type *T);
// A block's private array of T in the entry block, for as many elements as
// parameter CountParam of the current function says. When every call
// passes a positive constant the array is fixed at the largest of them,
// which it stays where the block is inlined unoptimised; otherwise its
// count is the parameter, fixed once the block is inlined into a caller
// that passes a constant, and a run-time count reaches the generator as a
// dynamic allocation, which fails the kernel.
Register EntryArray(llvm::Type *T, unsigned CountParam);
// x = load slot (unsigned); store x + Inc; the result is a fresh load.
Register AddToSlot(const Register &Slot, const Register &Inc);

// acc += src * src, through the pointers.
void AccumulateSquare(const Register &Acc, const Register &Src);
// One step of a local response normalisation window over in: drops the
// element that leaves the window from the running sum of squares, writes
// out's element for the window's centre and moves the head on. With
// SkipBeforeStart a centre before element 0 is not written.
void LRNWindowStep(const Register &Out, const Register &In,
                   const Register &HeadSlot, const Register &Size,
                   const Register &Step, const Register &PostPad,
                   const Register &K, const Register &SumSlot,
                   const Register &AlphaOverSize, bool SkipBeforeStart = false);

// The two-lane value (Re, Im).
Register ComplexPair(const Register &Re, const Register &Im);
// Lanes 2i and 2i+1 of V as a two-lane value.
Register ComplexLane(const Register &V, unsigned I);
// (a0 b0 - a1 b1, a1 b0 + a0 b1).
Register ComplexProduct(const Register &A, const Register &B);

// sum over i < Count of p[i] * Regs[i], from the zero of Regs[0]'s type.
Register LinearOffset(const Register *Regs, const Register &P, unsigned Count);
// Splits Index over the extents Dims[1..3] (coordinate 3 fastest) into
// Coords[0..3]; Dims[0] is not read and Coords[0] is not reduced. Index
// ends as the last quotient.
void SplitLinearIndex(var *Coords, var &Index, const Register &Dims,
                      llvm::IRBuilder<> &B);

// A loop over I = 0, 1, ... while I < Bound, written as a DSL While. The
// counter is a DSL var, or a private slot advanced by AddToSlot; an
// unsigned counter compares unsigned (so a negative bound runs it), a
// signed one signed (a bound <= 0 runs nothing).
class CountedLoop {
public:
  enum Counter { Variable, SignedSlot, UnsignedSlot };
  CountedLoop(const Register &Bound, Counter Kind,
              const Register &Start = Int32(0));
  ~CountedLoop();
  CountedLoop(const CountedLoop &) = delete;
  CountedLoop &operator=(const CountedLoop &) = delete;

  const var &index() const { return I; }
  // Advances the counter by Step and closes the loop.
  void end(const Register &Step = Int32(1));

private:
  Counter Kind;
  Register Slot;
  var I;
  bool Open = true;
};

// dst[i] = a * src[i] + dst[i] for i < n (AxpyLoop: unsigned slot counter).
void AxpyLoop(const Register &Dst, const Register &A, const Register &Src,
              const Register &N,
              CountedLoop::Counter Kind = CountedLoop::UnsignedSlot);
// dst[i] = ComplexProduct(a, src[i]) + dst[i] for i < n.
void ComplexAxpyLoop(const Register &Dst, const Register &A,
                     const Register &Src, const Register &N,
                     CountedLoop::Counter Kind = CountedLoop::UnsignedSlot);

// What a block reads of its parameters, one code per parameter from 0:
// 'p' a pointer, 'i' an integer scalar, 'f' a floating scalar, 'c' a
// floating vector of at least two lanes, '_' any type. Returns a message for
// the first parameter that does not fit, empty when all do.
std::string CheckBlockParameters(const llvm::Function &F, const char *Codes);
// Pointer parameters whose pointees must be the same type; empty when they
// are.
std::string CheckSamePointee(const llvm::Function &F,
                             std::initializer_list<unsigned> Params);
// Refuses the block: logs the message, marks F and every function that
// calls it (up to the kernels, so the mark survives inlining), and leaves
// F without a body.
void RefuseBlock(llvm::Function &F, const llvm::Twine &Message);
// Checks the current function against Codes (and the pointers against
// each other); refuses it and returns false when something does not fit.
bool AcceptBlock(const char *Codes,
                 std::initializer_list<unsigned> SamePointee = {});

} // namespace computelib

#endif
