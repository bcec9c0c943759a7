//===- RayTracing.h - The ray lowering's shared state and word helpers ----===//
//
// A ray is a sequence of 32-bit words: fields 0 and 2 in words 0-5, field 5
// in words 6 and 12, flags and the emission's arguments in word 7, field 4
// and the shading mark in word 8, field 7 in word 9, field 3 in word 13,
// the pixel in word 14 and the payload's user fields from word 15 on. One
// RayLowering object lowers the calls of one module; each lowering either
// replaces its call or, when the call lacks what it needs, removes what it
// inserted, leaves the call and refuses its function with the reason.
//
//===----------------------------------------------------------------------===//

#ifndef VX_GRAPHICS_RAYTRACING_H
#define VX_GRAPHICS_RAYTRACING_H

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallBitVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/IRBuilder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace llvm {
class CallInst;
class ComputeInfo;
class DataLayout;
class GlobalVariable;
class MDNode;
class Module;
class StructType;
} // namespace llvm

namespace vxray {

// What the shader did to the memory behind a payload.
struct PayloadUsage {
  llvm::SmallBitVector Written;
  // Every field counts as written: the memory was written in a way the
  // store walk does not follow.
  bool All = false;
  // The whole payload was stored from an incoming ray.
  bool Forwarded = false;
  bool written(unsigned Field) const {
    return All || (Field < Written.size() && Written[Field]);
  }
};

class RayLowering {
public:
  RayLowering(llvm::Module &M, llvm::ComputeInfo &CI);

  void lowerEmission(llvm::CallInst *Call, bool Shade);
  void lowerUnpacking(llvm::CallInst *Call);
  void lowerVertexRead(llvm::CallInst *Call);
  void lowerImageAdd(llvm::CallInst *Call);

  // Refuses the function holding the use of Callee that is not a call.
  void refuseUse(llvm::User *U, llvm::StringRef Callee);

  // The shared word operations, at the builder. A missing input records
  // the first error and gives a stand-in value.
  uint64_t ReadIntegerModuleFlag(llvm::StringRef Name);
  llvm::Value *LoadFrameContext();
  llvm::Value *LoadInRayWord(unsigned N);
  llvm::Value *ExtractBitField(llvm::Value *V, uint32_t Mask, unsigned Shift);
  llvm::Value *PackPixelWord(llvm::Value *Coord, llvm::Value *Addend);
  llvm::BitVector MarkPayloadWords(const llvm::MDNode *TBAAStruct,
                                   llvm::Type *Payload) const;

private:
  // Runs Body before the call and replaces the call by its result, or
  // takes back what Body inserted when it recorded an error.
  void lower(llvm::CallInst *Call, llvm::function_ref<llvm::Value *()> Body);
  void fail(const llvm::Twine &Message);
  bool checkPayload(llvm::Type *T);
  llvm::GlobalVariable *global(llvm::StringRef Name, bool Integer);
  llvm::CallInst *callNamed(llvm::StringRef Name, llvm::Type *Ret,
                            llvm::ArrayRef<llvm::Value *> Args);
  llvm::Value *i32(uint32_t V) { return B.getInt32(V); }
  // A | V and A + V, without the operation when V (or A) is the constant 0.
  llvm::Value *orWith(llvm::Value *A, llvm::Value *V);
  llvm::Value *addWith(llvm::Value *A, llvm::Value *V);
  llvm::Value *flagSelect(llvm::Value *Field, uint32_t Bit);
  llvm::Value *toWord(llvm::Value *V);

  // Emission.
  PayloadUsage &GetPayloadUsage(llvm::Value *P);
  void CollectPayloadStores(llvm::User *U, llvm::Value *Base,
                            llvm::SmallVectorImpl<uint64_t> &Path,
                            PayloadUsage &Usage);
  void EmitRayHeader(llvm::CallInst *Call, bool Shade,
                     const PayloadUsage &Usage);
  void EmitRayWrite(llvm::Value *V, unsigned N);
  void WritePayloadWords(const llvm::BitVector &Map, uint64_t Offset,
                         llvm::Value *V, unsigned &Counter);

  // Unpacking.
  llvm::Value *UnpackRayField(unsigned Field, llvm::Value *Agg, unsigned N,
                              unsigned Shift, uint32_t Mask);
  llvm::Value *ReadPayloadWords(const llvm::BitVector &Map, uint64_t Offset,
                                llvm::Type *T, unsigned &Counter);

  llvm::Module &M;
  const llvm::DataLayout &DL;
  llvm::ComputeInfo &CI;
  llvm::IRBuilder<> B;
  bool Masked;
  std::string Error;
  std::string CallName;
  // Declarations the current lowering made, erased again when it fails.
  std::vector<llvm::Function *> Declared;
  std::map<llvm::Value *, PayloadUsage> Usages;
};

// The bit of the map for the word at byte Offset; clear past the map.
inline bool wordMarked(const llvm::BitVector &Map, uint64_t Offset) {
  return Offset / 4 < Map.size() && Map[Offset / 4];
}

} // namespace vxray

#endif
