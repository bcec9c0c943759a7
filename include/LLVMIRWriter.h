//===- LLVMIRWriter.h - A small language for writing built-in bodies ------===//
//
// Built-in bodies are written as straight-line host code whose operations
// emit LLVM IR into the function under construction. Registers are immutable
// SSA values with a signedness flag; vars are registers whose writes are
// recorded per structured block so that If/Else/While can build their PHIs
// by bookkeeping; vectors live on the stack and are filled lane by lane.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_LLVMIRWRITER_H
#define VX_INCLUDE_LLVMIRWRITER_H

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/IRBuilder.h"

#include <map>
#include <vector>

namespace llvm {
class AllocaInst;
class BasicBlock;
class Function;
class LLVMContext;
class PHINode;
class Type;
class Value;
class VectorType;
} // namespace llvm

namespace LLVMIRWriter {

// Eleven groups of six: the group gives the element, the position the lane
// count (scalar, 2, 3, 4, 8, 16).
enum DataType : unsigned {
  NoType = 0,
  Long = 1,
  Long2,
  Long3,
  Long4,
  Long8,
  Long16,
  ULong = 7,
  ULong2,
  ULong3,
  ULong4,
  ULong8,
  ULong16,
  Float = 13,
  Float2,
  Float3,
  Float4,
  Float8,
  Float16,
  Int = 19,
  Int2,
  Int3,
  Int4,
  Int8,
  Int16,
  UInt = 25,
  UInt2,
  UInt3,
  UInt4,
  UInt8,
  UInt16,
  Half = 31,
  Half2,
  Half3,
  Half4,
  Half8,
  Half16,
  Short = 37,
  Short2,
  Short3,
  Short4,
  Short8,
  Short16,
  UShort = 43,
  UShort2,
  UShort3,
  UShort4,
  UShort8,
  UShort16,
  Char = 49,
  Char2,
  Char3,
  Char4,
  Char8,
  Char16,
  UChar = 55,
  UChar2,
  UChar3,
  UChar4,
  UChar8,
  UChar16,
  Bool = 61,
  Bool2,
  Bool3,
  Bool4,
  Bool8,
  Bool16,
  DataTypeEnd = 67
};

class var;
class vector;

namespace Internal {

class Function;
class Block;

llvm::Type *DType(DataType Code, llvm::LLVMContext &Context, unsigned Lanes);
llvm::Type *IntTypeForBitSize(unsigned Bits, llvm::LLVMContext &Context);

// The builder of the innermost open block of the current DSL function.
llvm::IRBuilder<> &Builder();
// The fast-math word of that block (the library's own word).
unsigned FastMathWord();
// Applies the current block's fast-math word to a floating-point result.
llvm::Value *ApplyFastMath(llvm::Value *V);

class Register {
public:
  Register();
  Register(llvm::Value *V);
  Register(const Register &R);
  Register(unsigned char C);
  Register(unsigned short C);
  Register(unsigned int C);
  Register(unsigned long C);
  Register(signed char C);
  Register(short C);
  Register(int C);
  Register(long C);
  Register(float C);
  Register(const char *GlobalName);

  Register &operator=(const Register &R);

  llvm::Value *GetValue() const { return Val; }
  llvm::Type *GetType() const;
  Function *GetFunction() const { return Owner; }
  unsigned GetBitSize() const;
  unsigned GetVectorSize() const;
  unsigned GetArrayLength() const;
  unsigned GetAddressSpace() const;
  bool IsUnsigned() const { return Unsigned; }

  Register AsUnsigned() const;
  Register AsSigned() const;
  Register BitCast(llvm::Type *T) const;
  Register AddrSpaceCast(unsigned AddressSpace) const;
  Register GetElement(unsigned Index) const;
  Register GetElement(const Register &Index) const;
  Register Promote(unsigned N) const;
  Register Demote(unsigned N) const;

  Register Add(const Register &B) const;
  Register Sub(const Register &B) const;
  Register Mul(const Register &B) const;
  Register Div(const Register &B) const;
  Register BAnd(const Register &B) const;
  Register BOr(const Register &B) const;
  Register BXor(const Register &B) const;
  Register Shl(const Register &B) const;
  Register Shr(const Register &B) const;
  Register BNot() const;
  Register LNot() const;
  Register LAnd(const Register &B) const;
  Register LOr(const Register &B) const;

  // FPPred and IntPred are llvm::CmpInst predicates.
  template <unsigned FPPred, unsigned IntPred>
  static Register Compare(const Register &A, const Register &B);

protected:
  static Register Make(llvm::Value *V, bool Unsigned);

  bool Unsigned = false;
  llvm::Value *Val = nullptr;
  Function *Owner = nullptr;
};

// One call of an intrinsic on N registers (N = 0, 1, 2, 3, 5): the result
// keeps the single operand's flag, or is unsigned when any operand is;
// floating-point results carry the block's fast-math word.
template <unsigned N>
Register CallIntrinsic(llvm::kvt::VxIntrinsic ID, const Register *const *Ops);

Register SplatToShapeOf(const Register &Scalar, unsigned Lanes);
void MatchVectorShapes(Register &A, Register &B);
void PromoteIntegerOperands(Register &A, Register &B);
void MatchFloatWidths(Register &A, Register &B);
Register BitCastToInteger(const Register &X);

Register operator+(const Register &A, const Register &B);
Register operator-(const Register &A, const Register &B);
Register operator*(const Register &A, const Register &B);
Register operator/(const Register &A, const Register &B);
Register operator&(const Register &A, const Register &B);
Register operator|(const Register &A, const Register &B);
Register operator^(const Register &A, const Register &B);
Register operator<<(const Register &A, const Register &B);
Register operator>>(const Register &A, const Register &B);
Register operator~(const Register &A);
Register operator!(const Register &A);
Register operator&&(const Register &A, const Register &B);
Register operator||(const Register &A, const Register &B);
Register operator==(const Register &A, const Register &B);
Register operator!=(const Register &A, const Register &B);
Register operator<(const Register &A, const Register &B);
Register operator<=(const Register &A, const Register &B);
Register operator>(const Register &A, const Register &B);
Register operator>=(const Register &A, const Register &B);
// Negation is the target's own instruction, for integers and floats alike.
Register operator-(const Register &A);

enum BlockType : unsigned {
  FunctionBody = 0,
  IfBlock = 1,
  ElseIfBlock = 2,
  ElseBlock = 3,
  WhileBlock = 4
};

class Block {
public:
  Block(llvm::Function &F, Block *Parent, BlockType Type, bool Relaxed);
  ~Block();
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;

  BlockType Type;
  Block *Parent;
  Block *Merge = nullptr;
  Block *OpenChild = nullptr;
  Block *Next = nullptr;
  llvm::Function *F;
  llvm::BasicBlock *CurrentBB;
  llvm::SmallVector<llvm::BasicBlock *, 16> EarlierBBs;
  llvm::IRBuilder<> IRB;
  unsigned FMWord;
  llvm::SmallVector<Block *, 16> Children;
  llvm::SmallVector<Block *, 16> Retired;
  std::map<const Register *, llvm::Value *> Writes;
  // An Else branch opened by ElseIf: its EndIf closes the enclosing If too.
  bool ChainedElse = false;

  // A loop header's PHIs, one per var live when the loop opened, and the
  // condition instructions moved into it.
  std::vector<std::pair<Register *, llvm::PHINode *>> LoopPhis;
  std::vector<llvm::Instruction *> LoopCondition;

  Block *GetCurrBlock();
  llvm::Value *FindRegisterWrite(const Register *R) const;
  bool BlockIsChild(const llvm::BasicBlock *BB) const;
  void SetCurrentBB(llvm::BasicBlock *BB);
};

class Function {
public:
  Function(llvm::Function &F, bool Relaxed);
  ~Function();

  llvm::Function *GetLLVMFunc() const { return LLVMFunc; }
  llvm::BasicBlock *GetLLVMBlock();
  llvm::IRBuilder<> &GetIRBuilder();
  Block *GetInnermost();

  void StartBlock(BlockType Type);
  void StartBlock(BlockType Type, const Register &Condition);
  void EndBlock(BlockType Type);

  void RegisterWasWritten(Register &R);
  void RegisterWasDeleted(Register &R);

  // Open ExactArithmetic scopes of this function.
  unsigned ExactDepth = 0;

private:
  Block *FindOwnerOfInnermost();
  void HandleIfElseBlockStart(const Register &Condition);
  void HandleWhileLoopStart(const Register &Condition);
  void HandleIfElseBlockEnd(Block *B, BlockType Type);
  void HandleWhileLoopEnd(Block *I);
  void CloseBranch(Block *B, Block *X);
  void RestoreRegisters(Block *B, Block *X);
  void EmitPhiInst(Block *B);

  llvm::Function *LLVMFunc;
  Block Root;
};

} // namespace Internal

class var : public Internal::Register {
public:
  var(const var &V);
  var(const Internal::Register &R);
  var(llvm::Value *V);
  var(unsigned char C);
  var(unsigned short C);
  var(unsigned int C);
  var(signed char C);
  var(short C);
  var(int C);
  var(float C);
  // A load of the named global; recorded only once assigned.
  var(const char *GlobalName);
  ~var();

  var &operator=(const Internal::Register &R);
  var &operator=(const var &V);
  var &operator+=(const Internal::Register &R);
  var &operator-=(const Internal::Register &R);
  var &operator*=(const Internal::Register &R);
  var &operator/=(const Internal::Register &R);
  var &operator|=(const Internal::Register &R);
  var &operator&=(const Internal::Register &R);
  var &operator^=(const Internal::Register &R);
  var &operator>>=(const Internal::Register &R);
  var &operator<<=(const Internal::Register &R);
  Internal::Register operator++();
  Internal::Register operator--();
  Internal::Register operator++(int);
  Internal::Register operator--(int);
  Internal::Register operator[](unsigned Index) const;
  Internal::Register operator[](const Internal::Register &Index) const;

private:
  void Record();
};

class vector {
public:
  explicit vector(unsigned char Lanes);
  vector &operator[](unsigned Index);
  vector &operator[](const Internal::Register &Index);
  vector &operator=(const Internal::Register &Value);
  operator Internal::Register() const;
  Internal::Register convertToRegister() const;
  // The lanes, column-major, as a value of the module's struct type
  // "matrix<C>x<R>" (+ "std140", + "packed"): field 0 an array of column
  // structs whose field 0 is the column vector.
  Internal::Register convertToMatrixRegister(unsigned char Rows,
                                             unsigned char Columns, bool Std140,
                                             bool Packed) const;

private:
  unsigned char Lanes;
  llvm::Value *Selected = nullptr;
  llvm::AllocaInst *Storage = nullptr;
  llvm::VectorType *Type = nullptr;
};

template <DataType T> Internal::Register To(const Internal::Register &R);
template <DataType T> Internal::Register As(const Internal::Register &R);
#define VX_CONVERSION(T)                                                       \
  template <> Internal::Register To<T>(const Internal::Register &R);           \
  template <> Internal::Register As<T>(const Internal::Register &R);
VX_CONVERSION(Long)
VX_CONVERSION(ULong)
VX_CONVERSION(Float)
VX_CONVERSION(Int)
VX_CONVERSION(UInt)
VX_CONVERSION(Half)
VX_CONVERSION(Short)
VX_CONVERSION(UShort)
VX_CONVERSION(UChar)
#undef VX_CONVERSION

// The plain FPToSI (i16 for half, i32 otherwise) and SIToFP.
Internal::Register CastFPToSI(const Internal::Register &R);
Internal::Register CastSIToFP(const Internal::Register &R, llvm::Type *To);
// Scalars only. With Cast the plain conversion (toward zero to integers);
// without, a call of "convert_{float,half,int}_rte_{i,f,h}", which the
// built-in lowering rounds to nearest even. Results are signed.
Internal::Register CastSIToFP(const Internal::Register &R, bool Cast,
                              bool ToHalf);
Internal::Register CastFPToSI(const Internal::Register &R, bool Cast);

} // namespace LLVMIRWriter

namespace llvm {
class BuiltinsWriterPass;
}

// A table writer: one var per parameter of the function being written.
using BuiltinWriterFn = void (*)(llvm::SmallVector<LLVMIRWriter::var, 16> &);

namespace LLVMIRWriter {
namespace Internal {
// The helper's parameters keep the arguments' signedness (bit i: argument
// i unsigned), and so does the cache key.
llvm::Function *GetGeneratedBuiltin(BuiltinWriterFn Writer, llvm::Type *Ret,
                                    const std::vector<llvm::Type *> &Params,
                                    bool Relaxed, uint32_t UnsignedParams = 0);
Register EmitGeneratedCall(BuiltinWriterFn Writer, DataType DT,
                           const std::vector<Register> &Args);
} // namespace Internal

namespace Inst {
using Internal::Register;

// Unary.
Register Abs(const Register &X);
Register AtanHP(const Register &X);
Register Ceil(const Register &X);
Register CosHP(const Register &X);
Register Cbs(const Register &X);
Register DsX(const Register &X);
Register DsY(const Register &X);
Register Exp2(const Register &X);
Register Floor(const Register &X);
Register Frac(const Register &X);
Register Ftb(const Register &X);
Register Ctlzs(const Register &X);
Register Log2(const Register &X);
Register Recip(const Register &X);
Register Rsqrt(const Register &X);
Register Sqrt(const Register &X);
Register SinHP(const Register &X);
Register LSBPos(const Register &X);

// Binary.
Register AddH(const Register &A, const Register &B);
Register AddL(const Register &A, const Register &B);
Register AddSat(const Register &A, const Register &B);
Register SubH(const Register &A, const Register &B);
Register SubL(const Register &A, const Register &B);
Register SubSat(const Register &A, const Register &B);
Register MulH(const Register &A, const Register &B);
Register MulL(const Register &A, const Register &B);
Register Rotate(const Register &X, const Register &N);
Register Cross(const Register &A, const Register &B);
Register Dot(const Register &A, const Register &B);
Register Max(const Register &A, const Register &B);
Register Min(const Register &A, const Register &B);
Register Smear(const Register &S, const Register &V);
Register AShr(const Register &A, const Register &B);

// Ternary.
Register MadH(const Register &A, const Register &B, const Register &C);
Register MadL(const Register &A, const Register &B, const Register &C);
Register MadSat(const Register &A, const Register &B, const Register &C);
Register Mad(const Register &A, const Register &B, const Register &C);
Register Clamp(const Register &X, const Register &Lo, const Register &Hi);
Register Select(const Register &Cond, const Register &X, const Register &Y);

// Exact: the back end keeps them as written; LLVM gets no fast-math flags
// for them. Integers get the plain operation.
Register MulPrecise(const Register &A, const Register &B);
Register SubPrecise(const Register &A, const Register &B);

} // namespace Inst

// While one lives, the floating-point operations written into the current
// function carry no fast-math flag: a float pair's error term, or a rounding
// by adding and subtracting 2^23, is exact only as written, and LLVM folds it
// to 0 under reassociation or no-signed-zeros. Where the compile's word has
// flags, the operations are marked precise for the back end instead.
class ExactArithmetic {
public:
  ExactArithmetic();
  ~ExactArithmetic();
  ExactArithmetic(const ExactArithmetic &) = delete;
  ExactArithmetic &operator=(const ExactArithmetic &) = delete;

private:
  Internal::Function *F;
};

namespace Inst {

// Tests on the encoding of half (a half element type) or float (anything
// else), per lane: Exponent is the biased exponent as i8; Mantissa the 23
// bits as uint; the tests are i1 (IsNaN of a vector: i8 lanes of -1 or 0);
// SignBit also takes integers; Lsb is the lowest bit of any encoding.
Register Exponent(const Register &X);
Register ExpZero(const Register &X); // zero or subnormal
Register IsFinite(const Register &X);
Register IsInfinite(const Register &X);
Register Mantissa(const Register &X);
Register SignBit(const Register &X);
Register IsNaN(const Register &X);
Register Lsb(const Register &X);

// Memory.
Register Load(const Register &Ptr, bool Volatile = false);
void Store(const Register &Value, const Register &Ptr, bool Volatile = false);
Register Alloca(DataType T);
void MemCpy(const Register &Dst, const Register &Src, const Register &Len,
            unsigned Align, bool Volatile = false);
void ASyncCopy(const Register &Dst, const Register &Src, const Register &Count);

namespace Atomic {
Register Add(const Register &Ptr, const Register &V);
Register Sub(const Register &Ptr, const Register &V);
Register And(const Register &Ptr, const Register &V);
Register Or(const Register &Ptr, const Register &V);
Register Xor(const Register &Ptr, const Register &V);
Register XChg(const Register &Ptr, const Register &V);
Register Max(const Register &Ptr, const Register &V);
Register Min(const Register &Ptr, const Register &V);
Register CmpXChg(const Register &Ptr, const Register &Cmp, const Register &New);
} // namespace Atomic

void Barrier(const Register &Flags);

// Structured control flow.
void If(const Register &Cond);
void ElseIf(const Register &Cond);
void Else();
void EndIf();
void While(const Register &Cond);
void EndWhile();

// Work-item queries; the results are unsigned.
Register GetLocalID(const Register &Dim);
Register GetGroupID(const Register &Dim);
Register GetLocalSize(const Register &Dim);
Register GetGlobalOffset(const Register &Dim);
Register GetGlobalSize(const Register &Dim);
Register GetGlobalID(const Register &Dim);

void Return();
void Return(const Register &R);
void Return(const vector &V);

// Images and sampling: calls of body-less "__KVT_" functions named after the
// image type's suffix (from its first '_'), which the graphics lowering
// expands. Image indexes select entries of built-in variable 165.
// The sampler's position among the module's sampler globals, computed from
// the value in the body: a select chain over the globals for an argument.
llvm::Value *SamplerIndex(llvm::Value *Sampler);
// Entry SamplerIndex of built-in variable Id (the base level for 166).
Register CallKVTSampleBaseLevelIndex(const Register &Sampler, unsigned Id);
// 2-D images get three i32 lanes, the third the image's layer; buffers keep
// the coordinate; narrow coordinate vectors are widened to 32 bits.
llvm::Value *AdjustImageCoord(const Register &Image, const Register &Coord,
                              const Register &Index);
void Imagestore(const Register &Image, const Register &Coord,
                const Register &Data, const Register &Index);
Register Imageatomicadd(const Register &Image, const Register &Coord,
                        const Register &Data, const Register &Index);
Register Imageatomicmin(const Register &Image, const Register &Coord,
                        const Register &Data, const Register &Index);
Register Imageatomicmax(const Register &Image, const Register &Coord,
                        const Register &Data, const Register &Index);
Register Imageatomicand(const Register &Image, const Register &Coord,
                        const Register &Data, const Register &Index);
Register Imageatomicor(const Register &Image, const Register &Coord,
                       const Register &Data, const Register &Index);
Register Imageatomicxor(const Register &Image, const Register &Coord,
                        const Register &Data, const Register &Index);
Register Imageatomicexchange(const Register &Image, const Register &Coord,
                             const Register &Data, const Register &Index);
Register Imageatomiccompswap(const Register &Image, const Register &Coord,
                             const Register &Compare, const Register &Data,
                             const Register &Index);
Register Imageload(const Register &Image, const Register &Coord,
                   const Register &Index);
Register Imagesize(const Register &Image, bool Elements32);
Register CallKVTSampleFunc(llvm::StringRef Options,
                           llvm::ArrayRef<Register> Operands,
                           bool FourComponents);
Register CallKVTSampleDimFunc(llvm::ArrayRef<Register> Operands);
Register CallKVTInterPolateFunc(llvm::StringRef Suffix,
                                llvm::ArrayRef<Register> Operands);
Register CallKVTQuantizeToF16Func(const Register &X);

// A call of another writer's body, generated once per signature. N = 0 takes
// the arguments as a vector of vars; DT = 0 gives the first argument's type.
template <unsigned N, DataType DT> class Call {
public:
  Call(BuiltinWriterFn W, llvm::SmallVector<var, 16> &Args) : Writer(W) {
    static_assert(N == 0, "the vector form is Call<0, ...>");
    for (var &V : Args)
      Recorded.push_back(Register(V));
  }
  template <typename... Ts> Call(BuiltinWriterFn W, Ts... Args) : Writer(W) {
    static_assert(N != 0 && sizeof...(Ts) == N,
                  "Call<N, ...> takes exactly N registers");
    (Recorded.push_back(Register(Args)), ...);
  }
  operator Register() const {
    return Internal::EmitGeneratedCall(Writer, DT, Recorded);
  }

private:
  BuiltinWriterFn Writer;
  std::vector<Register> Recorded;
};

} // namespace Inst
} // namespace LLVMIRWriter

#endif
