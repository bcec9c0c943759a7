//===- MatMul32ClassWriters.cpp - The MatMul32 building blocks ------------===//
//
// C = alpha * (A * B) + beta * C in blocks of 32 columns, one row per work
// item of a group of 32 along dimension 1. A kernel calls, in order,
// __KVT_InitAlloca (the private accumulators), __KVT_MatMul32_Real_Part1
// (the common dimension in chunks of 4, with 4 x 32 tiles of B shared
// through local memory), the Part2 writer for the 3, 2 or 1 positions left,
// and __KVT_MatMul32_Real_StoreResult.
//
// Work item l of a group loads the four columns 4 (l mod 8) .. +3 of tile
// row l / 8. The tile is guarded by local barriers on both sides; the row
// test guards only the work on A and the accumulators, so every work item
// meets every barrier. Vector loads through reinterpreted element pointers
// carry the element's alignment, which is all the matrices promise.
//
//===----------------------------------------------------------------------===//

#include "builtins/computelib/KernelHelpers.h"
#include "builtins/computelib/KernelWriters.h"

#include "BuiltinClassWriter.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace computelib {

namespace {

// The element's value, read now.
WriterRegister valueOf(const WriterElementRef &R) {
  return WriterRegister(R.GetOwner(), R.IsSigned(), R.GetValue());
}

// The declaration fits when its parameters match Codes, the matrices (and
// the accumulators) point to one floating-point type T and the tile, when
// there is one, to vectors of four T.
bool acceptMatMul32(Function &F, const char *Codes,
                    std::initializer_list<unsigned> Matrices, int Tile) {
  // The tests run in order, and each is skipped once Problem holds text. The reads of pointee
  // types further down depend on this, as getPointerElementType needs the pointer parameters that
  // CheckBlockParameters has already matched. Matrices must name at least one parameter, because
  // its first entry supplies T.
  std::string Problem = CheckBlockParameters(F, Codes);
  if (Problem.empty())
    Problem = CheckSamePointee(F, Matrices);
  if (Problem.empty()) {
    Type *T = F.getArg(*Matrices.begin())->getType()->getPointerElementType();
    // A negative Tile means the block takes no tile, as for StoreResult. Otherwise float matrices
    // need a tile of exactly <4 x float>; LLVM keeps one object per type, so comparing the
    // pointers is enough.
    if (!T->isFloatingPointTy())
      Problem = "needs floating-point matrices";
    else if (Tile >= 0 && F.getArg(Tile)->getType()->getPointerElementType() !=
                              FixedVectorType::get(T, 4))
      Problem = "needs parameter " + std::to_string(Tile) +
                " to point to vectors of four matrix elements";
  }
  if (Problem.empty())
    return true;
  RefuseBlock(F, "the building block " + Problem);
  return false;
}

// Common ground of Part1 and the remainder writers. Both derive their start from the same
// coordinates, which lets a remainder block go on where Part1 stopped. A Build must call
// ComputeCoordinates first: until then the stack variables are unwritten and the function pointers
// are null.
class MatMul32RealWriterBase : public BuiltinClassWriter {
public:
  explicit MatMul32RealWriterBase(const BuiltinClassWriterArgs &Args)
      : BuiltinClassWriter(Args), I32(Type::getInt32Ty(F->getContext())),
        globalIDY(this, "globalIDY", I32, true),
        localIDY(this, "localIDY", I32, true),
        groupIDX(this, "groupIDX", I32, true),
        rowOffset(this, "rowOffset", I32, true),
        colOffset(this, "colOffset", I32, true),
        initCoordA(this, "initCoordA", I32, true),
        initCoordB(this, "initCoordB", I32, true) {}

protected:
  // Finds where the work item starts in A and B. With global id 45, local id 13, group 2 along
  // dimension 0 and WGSIZE 32, rowOffset is 13 >> 3 = 1 and colOffset is (13 & 7) * 4 = 20, so A
  // starts at 45 * strideA and B at 64 + strideB + 20.
  void ComputeCoordinates(const WriterValue &WGSIZE, const WriterValue &StrideA,
                          const WriterValue &StrideB) {
    Module &M = *GetModule();
    Mangler::TypeSignPair Dim(I32, false);
    Mangler::TypeSignPair Size(PointerSizedIntType(M), false);
    getGroupID = Mangler::BuildFunction(M, "get_group_id", {Dim}, Size);
    getGlobalID = Mangler::BuildFunction(M, "get_global_id", {Dim}, Size);
    getLocalID = Mangler::BuildFunction(M, "get_local_id", {Dim}, Size);
    barrier = Mangler::BuildFunction(M, "barrier", {Dim}, {});
    if (!getGroupID || !getGlobalID || !getLocalID || !barrier) {
      // The body is written on, and dropped by the class-writer pass.
      RefuseBlock(*F, "the module declares a work-item function or barrier "
                      "with another type");
      return;
    }
    // Work items must meet at the same barrier call. The attribute keeps optimisation passes from
    // copying the call into several branches or unrolled iterations, where the items of one group
    // could wait at different copies.
    barrier->addFnAttr(Attribute::NoDuplicate);

    // The id functions return a pointer-sized integer; all coordinate arithmetic here is done in
    // 32 bits, so ids and element offsets have to fit an int.
    globalIDY.Store(Call(getGlobalID, {1u}).AdaptToType(I32));
    localIDY.Store(Call(getLocalID, {1u}).AdaptToType(I32));
    groupIDX.Store(Call(getGroupID, {0u}).AdaptToType(I32));
    rowOffset.Store(localIDY.LShr(3u));
    colOffset.Store(localIDY.And(7u).Shl(2u));
    initCoordA.Store(globalIDY.Mul(StrideA));
    initCoordB.Store(
        groupIDX.Mul(WGSIZE).Add(rowOffset.Mul(StrideB)).Add(colOffset));
  }

  // The local fence: CLK_LOCAL_MEM_FENCE.
  void EmitBarrier() {
    // The pointer is null when ComputeCoordinates was not able to declare barrier. The test lets
    // Build run to its end on a block that has been refused.
    if (barrier)
      Call(barrier, {1u});
  }

  WriterRegister LoadVector(const WriterValue &Ptr, Type *VectorPtr) {
    Value *P = Ptr.GetValue();
    // A constant address is cast as a constant expression, which adds no instruction; any other
    // address gets a cast at the current insertion point.
    if (P->getType() != VectorPtr)
      P = isa<Constant>(P)
              ? ConstantExpr::getPointerCast(cast<Constant>(P), VectorPtr)
              : Builder.CreatePointerCast(P, VectorPtr);
    Type *VT = VectorPtr->getPointerElementType();
    // For <4 x float> this gives 4, not the 16 bytes a vector load would otherwise assume. Raising
    // it would break loads that start at an arbitrary column.
    const uint64_t Element =
        GetModule()->getDataLayout().getTypeStoreSize(VT->getScalarType());
    return WriterRegister(this, 1,
                          Builder.CreateAlignedLoad(VT, P, Align(Element)));
  }

  // dst[j] = dst[j] + scale * src[j] for j < bound.
  void VecMAD(const WriterValue &Dst, const WriterValue &Src,
              const WriterValue &Scale, const WriterValue &Bound) {
    WriterStackVar J(this, "j", I32, false);
    J.Store(0u);
    For(J, Bound, 1u, "VecMAD");
    WriterElementRef D(Dst, J);
    // The old sum is read before the store to the same slot. Scale comes in as a register, so
    // callers read the element of A once, outside the loop.
    WriterRegister Old = valueOf(D);
    WriterRegister S = valueOf(WriterElementRef(Src, J));
    D.Store(Old.Add(Scale.Mul(S)));
    EndLoop();
  }

  // &cache4[Index] as a pointer to the tile row's elements.
  WriterRegister TileRow(const WriterValue &Cache4, const WriterOperand &Index,
                         Type *T) {
    // Index counts vectors of four, not elements: index 8 is element 32, the start of tile row 1.
    // The result is cast to address space 3, so the tile has to lie in local memory.
    WriterRegister Row = WriterElementRef(Cache4, Index).GetAddress();
    return WriterRegister(
        this, 1, Builder.CreatePointerCast(Row.GetValue(), T->getPointerTo(3)));
  }

  Type *vectorPointer(const WriterValue &P, unsigned Lanes) {
    // The address space of P is kept, since a pointer cast may not change it. P must be a pointer.
    auto *PT = cast<PointerType>(P.GetType());
    return FixedVectorType::get(PT->getPointerElementType(), Lanes)
        ->getPointerTo(PT->getAddressSpace());
  }

  // Has to stay declared before the stack variables: members are initialised in order of
  // declaration, and their initialisers read I32.
  Type *I32;
  WriterStackVar globalIDY, localIDY, groupIDX, rowOffset, colOffset,
      initCoordA, initCoordB;
  Function *getGroupID = nullptr, *getGlobalID = nullptr, *getLocalID = nullptr,
           *barrier = nullptr;
};

class MatMul32RealPart1Writer : public MatMul32RealWriterBase {
public:
  using MatMul32RealWriterBase::MatMul32RealWriterBase;

  // Each chunk is loaded one step before it is multiplied: the first ahead of the loop, the last
  // used after it. With commonDim 10, roundedDim is 8; the loop runs once, for k = 4, multiplying
  // chunk 0 and loading chunk 1, which the final MADTile consumes. Positions 8 and 9 are left to
  // the Part2 writer. The sums stay in psTempResult, which must have been initialised.
  void Build() override {
    WriterRegister A = GetArg(0, "a"), B = GetArg(1, "b");
    GetArg(2, "c");
    WriterRegister Height = GetArg(3, "height"),
                   CommonDim = GetArg(4, "commonDim");
    GetArg(5, "width");
    WriterRegister StrideA = GetArg(6, "strideA"),
                   StrideB = GetArg(7, "strideB");
    GetArg(8, "strideC");
    WriterRegister Cache4 = GetArg(9, "cache4"), WGSIZE = GetArg(10, "WGSIZE"),
                   Temp = GetArg(11, "psTempResult");
    Type *T = A.GetType()->getPointerElementType();

    ComputeCoordinates(WGSIZE, StrideA, StrideB);
    WriterStackVar CoordA(this, "coordA", I32, true);
    WriterStackVar CoordB(this, "coordB", I32, true);
    CoordA.Store(initCoordA);
    CoordB.Store(initCoordB);
    WriterStackVar InputA(this, "inputA", FixedVectorType::get(T, 4), true);
    Type *VecA = vectorPointer(A, 4), *VecB = vectorPointer(B, 4);

    // A group may reach past the last row of A, and such a work item must not load from it. It
    // still loads its part of B below, because the other rows of the group read the whole tile.
    If(globalIDY.CmpLT(Height));
    InputA.Store(LoadVector(WriterElementRef(A, CoordA).GetAddress(), VecA));
    EndIf();
    WriterElementRef(Cache4, localIDY)
        .Store(LoadVector(WriterElementRef(B, CoordB).GetAddress(), VecB));
    EmitBarrier();

    WriterStackVar RoundedDim(this, "roundedDim", WGSIZE.GetType(), true);
    RoundedDim.Store(CommonDim.Div(4u).Mul(4u));
    WriterStackVar K(this, "k", I32, false);
    K.Store(4u);
    For(K, RoundedDim, 4u, "L0");
    If(globalIDY.CmpLT(Height));
    MADTile(Temp, Cache4, InputA, WGSIZE, T);
    CoordA.Store(CoordA.Add(4u));
    InputA.Store(LoadVector(WriterElementRef(A, CoordA).GetAddress(), VecA));
    EndIf();
    // This barrier lets every work item finish reading the old tile before any of them overwrites
    // it; the one after the store makes the new tile complete before it is read. Both are needed
    // in each iteration.
    EmitBarrier();
    // Moves four rows down in B, while coordA moves four columns along its row: both advance by
    // four positions of the common dimension.
    CoordB.Store(CoordB.Add(StrideB.Mul(4u)));
    WriterElementRef(Cache4, localIDY)
        .Store(LoadVector(WriterElementRef(B, CoordB).GetAddress(), VecB));
    EmitBarrier();
    EndLoop();

    If(globalIDY.CmpLT(Height));
    MADTile(Temp, Cache4, InputA, WGSIZE, T);
    EndIf();
    Return();
  }

private:
  // Tile row l (elements l * 32 ..) times lane l of inputA, l = 0 .. 3.
  void MADTile(const WriterValue &Dst, const WriterValue &Cache4,
               WriterStackVar &InputA, const WriterValue &WGSIZE, Type *T) {
    // With WGSIZE 32 a tile row is 8 vectors of four, so row 3 begins at vector 24, element 96.
    WriterRegister Q = WGSIZE.Div(4u);
    // This loop runs while the code is being written, so the kernel receives four VecMAD loops in
    // sequence, one for each lane.
    for (unsigned L = 0; L < 4; ++L) {
      WriterRegister Row = TileRow(Cache4, Q.Mul(L), T);
      WriterRegister Lane = valueOf(WriterElementRef(InputA, L));
      VecMAD(Dst, Row, Lane, WGSIZE);
    }
  }
};

class MatMul32RealPart2WriterBase : public MatMul32RealWriterBase {
public:
  // The arguments are fetched in the initialisers, which is possible because the base class is
  // complete by then. They need a function with all nine parameters, which runChecked ensures
  // before constructing the writer.
  explicit MatMul32RealPart2WriterBase(const BuiltinClassWriterArgs &Args)
      : MatMul32RealWriterBase(Args), height(signedArg(3, "height")),
        commonDim(signedArg(4, "commonDim")), strideA(signedArg(5, "strideA")),
        strideB(signedArg(6, "strideB")), cache4(signedArg(7, "cache4")),
        WGSIZE(signedArg(8, "WGSIZE")),
        roundedDim(this, "roundedDim", I32, true),
        coordA(this, "coordA", I32, true), coordB(this, "coordB", I32, true) {}

protected:
  // The last Rows positions of the common dimension.
  void BuildRemainder(unsigned Rows) {
    WriterRegister A = GetArg(0, "a"), B = GetArg(1, "b"),
                   Temp = GetArg(2, "temp");
    ComputeRemainderCoordinates();
    // Part1 ends by reading the tile and has no barrier after that. Without this one, a fast work
    // item could overwrite a tile row that a slower one is still multiplying.
    EmitBarrier();
    WriterRegister Q = WGSIZE.Div(4u);
    // Only work items whose tile row exists in the remainder load from B. For Rows = 3 these are
    // local ids 0 to 23; ids 24 to 31 would read a row beyond the common dimension.
    If(localIDY.CmpLT(Rows == 1 ? Q : Q.Mul(Rows)));
    LoadTileRow(B);
    EndIf();
    EmitBarrier();
    If(globalIDY.CmpLT(height));
    if (Rows >= 2)
      MADTwoRows(A, Temp);
    // Starts after the rows MADTwoRows has covered: Rows = 3 adds row 2, Rows = 2 adds nothing,
    // and Rows = 1 handles row 0 here.
    for (unsigned R = Rows >= 2 ? 2 : 0; R < Rows; ++R)
      MADRow(A, Temp, R);
    EndIf();
    Return();
  }

private:
  WriterRegister signedArg(unsigned I, const char *Name) {
    return WriterRegister(this, 1, GetArg(I, Name).GetValue());
  }

  // The rounding must stay equal to Part1's, or positions are skipped or counted twice. For
  // commonDim 11 both coordinates move on by 8 positions: 8 columns in A, 8 rows in B.
  void ComputeRemainderCoordinates() {
    ComputeCoordinates(WGSIZE, strideA, strideB);
    roundedDim.Store(commonDim.Div(4u).Mul(4u));
    coordA.Store(initCoordA.Add(roundedDim));
    coordB.Store(initCoordB.Add(roundedDim.Mul(strideB)));
  }

  void LoadTileRow(const WriterValue &B) {
    WriterElementRef(cache4, localIDY)
        .Store(LoadVector(WriterElementRef(B, coordB).GetAddress(),
                          vectorPointer(B, 4)));
  }

  // temp += a[coordA + r] * tile row r.
  void MADRow(const WriterValue &A, const WriterValue &Temp, unsigned R) {
    Type *T = A.GetType()->getPointerElementType();
    WriterRegister Row = TileRow(cache4, WGSIZE.Div(4u).Mul(R), T);
    WriterRegister Scale = valueOf(WriterElementRef(A, coordA.Add(R)));
    VecMAD(Temp, Row, Scale, WGSIZE);
  }

  void MADTwoRows(const WriterValue &A, const WriterValue &Temp) {
    MADRow(A, Temp, 0);
    MADRow(A, Temp, 1);
  }

protected:
  WriterRegister height, commonDim, strideA, strideB, cache4, WGSIZE;
  WriterStackVar roundedDim, coordA, coordB;
};

// Rows is fixed by the name of the block called. The written code does not compare it with
// commonDim mod 4, so the kernel has to choose the matching block.
template <unsigned Rows>
class MatMul32RealLastMADWriter : public MatMul32RealPart2WriterBase {
public:
  using MatMul32RealPart2WriterBase::MatMul32RealPart2WriterBase;
  void Build() override { BuildRemainder(Rows); }
};

using MatMul32RealLast3MADWriter = MatMul32RealLastMADWriter<3>;
using MatMul32RealLast2MADWriter = MatMul32RealLastMADWriter<2>;
using MatMul32RealLast1MADWriter = MatMul32RealLastMADWriter<1>;

class MatMul32RealStoreResultWriter : public BuiltinClassWriter {
public:
  using BuiltinClassWriter::BuiltinClassWriter;

  void Build() override {
    WriterRegister C = GetArg(0, "c"), Temp = GetArg(1, "tempResult"),
                   Height = GetArg(2, "height"), StrideC = GetArg(3, "strideC"),
                   WGSIZE = GetArg(4, "WGSIZE"), Alpha = GetArg(5, "alpha"),
                   Beta = GetArg(6, "beta");
    Type *I32 = Type::getInt32Ty(F->getContext());
    Mangler::TypeSignPair Size(PointerSizedIntType(*GetModule()), false);
    WriterConstant One(this, 1), Zero(this, 0);
    WriterOperand DimY[] = {One}, DimX[] = {Zero};
    WriterRegister Gid =
        CallBuiltin("get_global_id", DimY, 1, Size).AdaptToType(I32);
    WriterRegister Grp =
        CallBuiltin("get_group_id", DimX, 1, Size).AdaptToType(I32);
    // Returning early is possible here because this block has no barrier that the rest of the
    // group would wait at.
    If(Gid.CmpGE(Height));
    Return();
    EndIf();
    // For row 3, strideC 100 and group 1 the offset is 300 + 32 = 332; the two halves then cover
    // elements 332 to 347 and 348 to 363.
    WriterRegister Offset = Gid.Mul(StrideC).Add(WGSIZE.Mul(Grp));
    WriterRegister Half = WGSIZE.Div(2u);
    storeHalf(C, Temp, Offset, 0, Half, Alpha, Beta, "first_half");
    storeHalf(C, Temp, Offset, 16, Half, Alpha, Beta, "second_half");
    Return();
  }

private:
  // c[offset + First + j] = alpha * temp[j + First] + h[j] * beta, with h
  // the 16 elements of C there, loaded once.
  void storeHalf(const WriterValue &C, const WriterValue &Temp,
                 const WriterRegister &Offset, unsigned First,
                 const WriterValue &Bound, const WriterValue &Alpha,
                 const WriterValue &Beta, const char *Prefix) {
    Type *I32 = Type::getInt32Ty(F->getContext());
    WriterRegister Base = First ? Offset.Add(First) : Offset;
    auto *PT = cast<PointerType>(C.GetType());
    Type *Vec16 = FixedVectorType::get(PT->getPointerElementType(), 16)
                      ->getPointerTo(PT->getAddressSpace());
    Value *P = Builder.CreatePointerCast(
        WriterElementRef(C, Base).GetAddress().GetValue(), Vec16);
    const uint64_t Element = GetModule()->getDataLayout().getTypeStoreSize(
        PT->getPointerElementType());
    // Taking the old values before the loop means they are unaffected by its stores. The vector
    // has 16 lanes and j indexes it directly, so Bound must not exceed 16, that is, WGSIZE 32.
    WriterRegister H(this, 1,
                     Builder.CreateAlignedLoad(Vec16->getPointerElementType(),
                                               P, Align(Element)));
    WriterStackVar J(this, "j", I32, false);
    J.Store(0u);
    For(J, Bound, 1u, Prefix);
    // The accumulators are indexed from the start of the row, but h from the start of the half: in
    // the second half j = 2 combines temp[18] with h[2] and stores to c[offset + 18].
    WriterRegister T = First ? valueOf(WriterElementRef(Temp, J.Add(First)))
                             : valueOf(WriterElementRef(Temp, J));
    WriterRegister Old = valueOf(WriterElementRef(H, J));
    // Beta is not tested, so C is read and multiplied even when beta is 0.
    WriterElementRef(C, Base.Add(J)).Store(Alpha.Mul(T).Add(Old.Mul(Beta)));
    EndLoop();
  }
};

// Sets the first n elements to the initial value. Part1 and Part2 only add to the accumulators, so
// this has to run before them.
class InitAllocaWriter : public BuiltinClassWriter {
public:
  using BuiltinClassWriter::BuiltinClassWriter;
  void Build() override {
    WriterRegister P = GetArg(0, "psPtr"), N = GetArg(1, "n"),
                   Init = GetArg(2, "sInitVal");
    WriterStackVar J(this, "j", Type::getInt32Ty(F->getContext()), false);
    J.Store(0u);
    For(J, N, WriterConstant(this, 1), "init_alloca");
    WriterElementRef(P, J).Store(Init);
    EndLoop();
    Return();
  }
};

template <class W>
void runChecked(BuiltinClassWriterArgs *Args, const char *Codes,
                std::initializer_list<unsigned> Matrices, int Tile) {
  // The check comes before W is constructed, as the constructor and Build take the parameter types
  // for granted. A refused function gets no writer at all.
  if (acceptMatMul32(*Args->function, Codes, Matrices, Tile))
    RunClassWriter<W>(Args);
}

} // namespace

void WriteMatMul32RealPart1(BuiltinClassWriterArgs *Args) {
  // The underscores stand at c, width and strideC, whose values Part1 does not use. Parameters 0,
  // 1 and 11 are A, B and the accumulators, and 9 is the tile.
  runChecked<MatMul32RealPart1Writer>(Args, "pp_ii_ii_pip", {0, 1, 11}, 9);
}
void WriteMatMul32RealLast3MAD(BuiltinClassWriterArgs *Args) {
  runChecked<MatMul32RealLast3MADWriter>(Args, "pppiiiipi", {0, 1, 2}, 7);
}
void WriteMatMul32RealLast2MAD(BuiltinClassWriterArgs *Args) {
  runChecked<MatMul32RealLast2MADWriter>(Args, "pppiiiipi", {0, 1, 2}, 7);
}
void WriteMatMul32RealLast1MAD(BuiltinClassWriterArgs *Args) {
  runChecked<MatMul32RealLast1MADWriter>(Args, "pppiiiipi", {0, 1, 2}, 7);
}
void WriteMatMul32RealStoreResult(BuiltinClassWriterArgs *Args) {
  runChecked<MatMul32RealStoreResultWriter>(Args, "ppiiiff", {0, 1}, -1);
}
void WriteInitAlloca(BuiltinClassWriterArgs *Args) {
  // Only the parameter codes are checked here. The floating-point rule of acceptMatMul32 is not
  // applied, as the block does no arithmetic on the elements.
  std::string Problem = CheckBlockParameters(*Args->function, "pi_");
  if (!Problem.empty()) {
    RefuseBlock(*Args->function, "the building block " + Problem);
    return;
  }
  RunClassWriter<InitAllocaWriter>(Args);
}

} // namespace computelib
