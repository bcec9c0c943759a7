//===- OpaqueQueries.cpp - Images, samplers, pipes and events per API -----===//
//
// Each source API hands images and samplers over in its own shape: OpenCL
// as pointers to opaque "opencl." structs and samplers as i32 values, HSA as
// plain arguments that the image built-ins consume, RenderScript as its own
// object structs, graphics shaders as the opaque types GLCommonTypes
// describes. These queries hide the difference behind one rule per API.
//
//===----------------------------------------------------------------------===//

#include "ComputeInfo.h"
#include "ComputeInfoHelpers.h"
#include "GLCommonTypes.h"
#include "Utility.h"
#include "analysis/RSTypes.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using computeinfo::callsDeclaredWithPrefix;
using computeinfo::getDemangledCallee;

namespace {
// Sampler value bit that asks for normalised coordinates
// (CLK_NORMALIZED_COORDS_TRUE).
constexpr unsigned SamplerNormalisedCoords = 0x1;
// Stands for a sampler whose value is not known. Its bit 0 is set, so intCoordsForGroup has to
// compare against it before testing SamplerNormalisedCoords; otherwise Default would never be
// used.
constexpr unsigned NoSamplerValue = 0xFFFFFFFFu;

const StructType *pointeeStruct(const Type *T) {
  const auto *PT = dyn_cast_or_null<PointerType>(T);
  return PT ? dyn_cast<StructType>(PT->getPointerElementType()) : nullptr;
}

// A struct with a body but no fields counts as opaque too. Null gives false, so pointeeStruct's
// result can be passed straight in.
bool isOpaqueStruct(const StructType *ST) {
  return ST && (ST->isOpaque() || ST->getNumElements() == 0);
}

bool pointsToOpaqueNamed(const Type *T, StringRef Prefix) {
  const StructType *ST = pointeeStruct(T);
  return isOpaqueStruct(ST) && ST->hasName() &&
         ST->getName().startswith(Prefix);
}

// Character I of the pointee struct's name; 0 when there is none.
char pointeeNameChar(const Value *V, size_t I) {
  const StructType *ST = pointeeStruct(V->getType());
  if (!ST || !ST->hasName() || ST->getName().size() <= I)
    return 0;
  return ST->getName()[I];
}

bool isImageBuiltin(StringRef Demangled) {
  return Demangled.startswith("read_image") ||
         Demangled.startswith("write_image") ||
         Demangled.startswith("get_image_");
}

unsigned elementCount(const Type *T) {
  if (const auto *VT = dyn_cast<FixedVectorType>(T))
    return VT->getNumElements();
  return 1;
}

// A call among V's users whose callee's own name holds Text at or after
// position From.
bool anyCallNameHolds(const Value *V, StringRef Text, size_t From) {
  for (const User *U : V->users()) {
    const auto *CB = dyn_cast<CallBase>(U);
    if (!CB || !CB->getCalledFunction())
      continue;
    StringRef Name = CB->getCalledFunction()->getName();
    if (Name.size() > From && Name.find(Text, From) != StringRef::npos)
      return true;
  }
  return false;
}

bool passesAsArgument(const CallBase *CB, unsigned ArgNo, const Value *V) {
  return CB->arg_size() > ArgNo && CB->getArgOperand(ArgNo) == V;
}

// Only its use as the first argument of an image built-in identifies an HSA image; an argument
// without such a call gives false.
bool isHSAImage(const Value *V) {
  if (!isa<Argument>(V))
    return false;
  for (const User *U : V->users())
    if (const auto *CB = dyn_cast<CallBase>(U))
      if (isImageBuiltin(getDemangledCallee(CB)) && passesAsArgument(CB, 0, V))
        return true;
  return false;
}

// The first image built-in among the users decides: a query by the type in its mangled name, a
// read or write by the component count of its coordinate, so int2 gives 2. With no such call the
// result is 0.
unsigned hsaImageDimension(const Value *V) {
  for (const User *U : V->users()) {
    const auto *CB = dyn_cast<CallBase>(U);
    if (!CB)
      continue;
    StringRef Demangled = getDemangledCallee(CB);
    if (Demangled.startswith("get_image_")) {
      // The image type is the last parameter code ending in 'd' ("2d", "3d").
      StringRef Mangled = CB->getCalledFunction()->getName();
      size_t D = Mangled.rfind('d');
      if (D == StringRef::npos || D == 0)
        return 1;
      char Before = Mangled[D - 1];
      return Before == '2' ? 2 : Before == '3' ? 3 : 1;
    }
    if (Demangled.startswith("read_image"))
      return CB->arg_size() > 2 ? elementCount(CB->getArgOperand(2)->getType())
                                : 1;
    if (Demangled.startswith("write_image"))
      return CB->arg_size() > 1 ? elementCount(CB->getArgOperand(1)->getType())
                                : 1;
  }
  return 0;
}

// Takes the dimension from the third argument of the first rsSample call found, so a float2
// location gives 2; 0 means there is no such call.
unsigned rsImageDimension(const Value *V) {
  for (const User *U : V->users()) {
    const auto *CB = dyn_cast<CallBase>(U);
    if (CB && getDemangledCallee(CB).startswith("rsSample"))
      return CB->arg_size() > 2 ? elementCount(CB->getArgOperand(2)->getType())
                                : 1;
  }
  return 0;
}

// A kernel argument that no instruction uses is still a sampler when its
// kernel's "kernel_arg_type" list says so.
bool declaredAsSamplerArgument(const Argument *A, StringRef ListName,
                               bool ValueNamedStrings) {
  const Function *F = A->getParent();
  const NamedMDNode *List = F->getParent()->getNamedMetadata(ListName);
  if (!List)
    return false;
  auto Text = [&](const Metadata *MD) -> StringRef {
    if (!ValueNamedStrings)
      return computeinfo::getString(MD);
    if (const auto *VM = dyn_cast_or_null<ValueAsMetadata>(MD))
      return VM->getValue()->getName();
    return StringRef();
  };
  for (const MDNode *Node : List->operands()) {
    if (!Node || Node->getNumOperands() == 0)
      continue;
    const Function *K = computeinfo::getWrappedFunction(Node->getOperand(0));
    if (!K || K->getName() != F->getName())
      continue;
    // Operand 0 is the kernel and operand 3 its type list, so a shorter node has nothing to look
    // up. The search ends at the first node for this kernel, whatever it says.
    if (Node->getNumOperands() < 4)
      return false;
    const auto *Types = dyn_cast_or_null<MDNode>(Node->getOperand(3).get());
    if (!Types || Types->getNumOperands() == 0 ||
        Text(Types->getOperand(0)) != "kernel_arg_type")
      return false;
    // Entry 0 of the list is its title, so argument 2 is described by operand 3. The bounds check
    // covers a list with fewer entries than the kernel has arguments.
    unsigned Entry = A->getArgNo() + 1;
    return Entry < Types->getNumOperands() &&
           Text(Types->getOperand(Entry)) == "sampler_t";
  }
  return false;
}

// Uses outrank metadata: a constant, argument or global with users is a sampler only if some
// read_image takes it as second argument, and the kernel's type list is asked only for an argument
// without uses. LLVM shares equal integer constants, so one matching read settles the answer for
// that constant everywhere.
bool clSampler(const Value *V, bool HSA) {
  if (const auto *CB = dyn_cast<CallBase>(V)) {
    const Function *Callee = CB->getCalledFunction();
    return Callee && Callee->getName() == "__DuplicateSampler";
  }
  if (!isa<ConstantInt>(V) && !isa<Argument>(V) &&
      (HSA || !isa<GlobalVariable>(V)))
    return false;
  if (!V->use_empty()) {
    for (const User *U : V->users()) {
      const auto *CB = dyn_cast<CallBase>(U);
      if (CB && callsDeclaredWithPrefix(CB, "read_image") &&
          passesAsArgument(CB, 1, V))
        return true;
    }
    return false;
  }
  if (const auto *A = dyn_cast<Argument>(V))
    return declaredAsSamplerArgument(A, HSA ? "hsa.kernels" : "opencl.kernels",
                                     /*ValueNamedStrings=*/HSA);
  return false;
}

// The type is tried first, directly or through one pointer; only when it is not the sampler type
// does use as the second argument of an rsSample call decide.
bool rsSampler(const Value *V) {
  const Type *T = V->getType();
  if (const auto *PT = dyn_cast<PointerType>(T))
    T = PT->getPointerElementType();
  if (IsRSSamplerType(T))
    return true;
  if (!isa<ConstantInt>(V) && !isa<Argument>(V) && !isa<GlobalVariable>(V))
    return false;
  for (const User *U : V->users()) {
    const auto *CB = dyn_cast<CallBase>(U);
    if (CB && callsDeclaredWithPrefix(CB, "rsSample") &&
        passesAsArgument(CB, 1, V))
      return true;
  }
  return false;
}

Type *typeOf(const Value *V) { return V->getType(); }
} // namespace

// OpenCL and HSA accept a pointer to any opaque struct whose name starts with "opencl.", whereas
// RenderScript tests the pointee against its object types. A null T gives false.
bool ComputeInfo::isAPIType(API Api, const Type *T) {
  switch (Api) {
  case API_OpenCL:
  case API_HSA:
    return pointsToOpaqueNamed(T, "opencl.");
  case API_RenderScript: {
    const auto *PT = dyn_cast_or_null<PointerType>(T);
    if (!PT)
      return false;
    const Type *E = PT->getPointerElementType();
    return IsRSAllocationType(E) || IsRSSamplerType(E) || IsRSElementType(E) ||
           IsRSScriptType(E);
  }
  default:
    return false;
  }
}

bool ComputeInfo::isImage(const Value *V) const {
  switch (mAPI) {
  case API_OpenCL:
    return pointsToOpaqueNamed(V->getType(), "opencl.image");
  case API_HSA:
    return isHSAImage(V);
  case API_GLSL:
    return GLCommonTypes::IsImageType(typeOf(V));
  default:
    return false;
  }
}

bool ComputeInfo::isImageArray(const Value *V) const {
  switch (mAPI) {
  case API_OpenCL:
    // "opencl.image2d_array_t" has 'a' at index 15, where "opencl.image2d_t" has 't'. The rest of
    // the name is not checked, so V should already be known to be an image.
    return pointeeNameChar(V, 15) == 'a';
  case API_HSA:
    // Starting at 20 passes over the built-in's own name: in "_Z20get_image_array_size" the word
    // "array" begins at index 14 and is not seen, while one in the type codes after the name is.
    return anyCallNameHolds(V, "array", 20);
  case API_GLSL: {
    Type *T = typeOf(V);
    unsigned Dimension = 0;
    bool SignedInt = false, Array = false;
    if (GLCommonTypes::IsUsedAsImage(T, Dimension, SignedInt, Array))
      return Array;
    bool MS = false, Kind1 = false, AnyInt = false, Shadow = false,
         Buffer = false;
    if (GLCommonTypes::IsUsedAsSampler(T, MS, Array, Kind1, AnyInt, Shadow,
                                       Buffer))
      return Array;
    return false;
  }
  default:
    return false;
  }
}

bool ComputeInfo::isImageBuffer(const Value *V) const {
  switch (mAPI) {
  case API_OpenCL:
    // "opencl.image1d_buffer_t" has 'b' at index 15.
    return pointeeNameChar(V, 15) == 'b';
  case API_HSA:
    return anyCallNameHolds(V, "buffer", 20);
  default:
    return false;
  }
}

bool ComputeInfo::isPipe(const Value *V) const {
  if (mAPI != API_OpenCL)
    return false;
  const StructType *ST = pointeeStruct(V->getType());
  // getName may not be called on a literal struct, hence the isLiteral test. The name must match
  // in full, and the struct need not be opaque.
  return ST && !ST->isLiteral() && ST->getName() == "opencl.pipe";
}

bool ComputeInfo::isEventTy(const Type *T) const {
  // The prefix match also takes the numbered copies LLVM makes on a name clash, such as
  // "opencl.clk_event_t.1".
  return mAPI == API_OpenCL && pointsToOpaqueNamed(T, "opencl.clk_event_t");
}

unsigned ComputeInfo::getImageDimension(const Value *V) const {
  switch (mAPI) {
  case API_OpenCL: {
    // Index 12 holds the digit: '3' in "opencl.image3d_t" gives 3. Any other character there gives
    // 1, even for a value that is no image.
    char C = pointeeNameChar(V, 12);
    return C == '2' ? 2 : C == '3' ? 3 : 1;
  }
  case API_HSA:
    return hsaImageDimension(V);
  case API_RenderScript:
    return rsImageDimension(V);
  case API_GLSL: {
    unsigned Dimension = 0;
    bool SignedInt = false, Array = false;
    GLCommonTypes::IsUsedAsImage(typeOf(V), Dimension, SignedInt, Array);
    return Dimension;
  }
  default:
    return 0;
  }
}

unsigned ComputeInfo::getImageDimensionalityType(const Value *V) const {
  if (mAPI != API_GLSL)
    return 0;
  return GLCommonTypes::GetZRCDimByType(typeOf(V));
}

bool ComputeInfo::isSampler(const Value *V) const {
  switch (mAPI) {
  case API_OpenCL:
    return clSampler(V, /*HSA=*/false);
  case API_HSA:
    return clSampler(V, /*HSA=*/true);
  case API_RenderScript:
    return rsSampler(V);
  case API_GLSL:
    return GLCommonTypes::IsSamplerType(typeOf(V));
  default:
    return false;
  }
}

bool ComputeInfo::isMultiSampler(const Value *V) const {
  return mAPI == API_GLSL && GLCommonTypes::IsMultiSamplerImageType(typeOf(V));
}

bool ComputeInfo::isShadowSampler(const Value *V) const {
  if (mAPI != API_GLSL)
    return false;
  bool MS = false, Array = false, Kind1 = false, AnyInt = false, Shadow = false,
       Buffer = false;
  if (!GLCommonTypes::IsUsedAsSampler(typeOf(V), MS, Array, Kind1, AnyInt,
                                      Shadow, Buffer))
    return false;
  return Shadow;
}

// Searches whole mangled names from index 0, so Text may match in the identifier or in the type
// codes. Only direct calls count.
bool ComputeInfo::SamplerIsArgumentInFunction(const Value *V,
                                              StringRef Text) const {
  return mAPI == API_GLSL && anyCallNameHolds(V, Text, 0);
}

//===----------------------------------------------------------------------===//
// Integer coordinates
//
// An image and the samplers it is read with share one hardware coordinate
// mode, so the answer is decided for the whole group of images and samplers
// that reads connect: integer coordinates only when every sampler of the
// group is unnormalised and every read in the group passes integers. Every
// member is then recorded with the same answer, whichever is asked first.
//===----------------------------------------------------------------------===//

namespace {
// The coordinate of a read: its last argument.
bool readHasFloatCoordinate(const CallBase *CB) {
  // arg_size() is unsigned, so without this test the index below would wrap for a call without
  // arguments.
  if (CB->arg_size() == 0)
    return false;
  return CB->getArgOperand(CB->arg_size() - 1)
      ->getType()
      ->getScalarType()
      ->isFloatingPointTy();
}

// Not the plain opposite of readHasFloatCoordinate: a last argument of another kind, such as a
// pointer, fails both tests, and the group walk then passes over that read.
bool readHasIntCoordinate(const CallBase *CB) {
  if (CB->arg_size() == 0)
    return false;
  return CB->getArgOperand(CB->arg_size() - 1)
      ->getType()
      ->getScalarType()
      ->isIntegerTy();
}

// Image, sampler, coordinate; a read without a sampler (image, coordinate)
// uses the unnormalised implicit sampler.
const Value *readSampler(const CallBase *CB) {
  return CB->arg_size() >= 3 ? CB->getArgOperand(1) : nullptr;
}
} // namespace

namespace {
// Walks a graph whose nodes are images and samplers and whose edges are integer reads. If an image
// is read with integers through samplers 0x10 and 0x11, the second has bit 0 set, so Answer
// becomes false and all three are recorded as false. An image with no reads keeps the initial
// true.
bool intCoordsForGroup(const Value *Start, bool StartIsSampler, bool Default,
                       DenseMap<const Value *, bool> &SamplerCache,
                       DenseMap<const Value *, bool> &ImageCache) {
  SmallVector<std::pair<const Value *, bool>, 8> Work;
  SmallPtrSet<const Value *, 8> Samplers, Images;
  Work.push_back({Start, StartIsSampler});
  (StartIsSampler ? Samplers : Images).insert(Start);
  bool Answer = true;
  while (!Work.empty()) {
    auto [V, IsSampler] = Work.pop_back_val();
    if (IsSampler) {
      unsigned Value = Utility::GetSamplerValue(V);
      bool Allows = Value != NoSamplerValue
                        ? (Value & SamplerNormalisedCoords) == 0
                        : Default;
      // The walk goes on after a false Answer, because the rest of the group has still to be
      // collected for the caches.
      if (!Allows)
        Answer = false;
    }
    for (const User *U : V->users()) {
      const auto *CB = dyn_cast<CallBase>(U);
      if (!CB || !callsDeclaredWithPrefix(CB, "read_image"))
        continue;
      // A float read settles false for both its ends, whichever is asked first, since each has
      // this read among its users. That is why its other end need not be followed.
      if (readHasFloatCoordinate(CB)) {
        Answer = false;
        continue;
      }
      if (!readHasIntCoordinate(CB))
        continue;
      if (IsSampler) {
        // insert reports whether the value is new, so each image or sampler enters Work once and
        // the walk ends even where reads form a cycle.
        const Value *Image = CB->getArgOperand(0);
        if (Images.insert(Image).second)
          Work.push_back({Image, false});
      } else if (const Value *S = readSampler(CB)) {
        if (Samplers.insert(S).second)
          Work.push_back({S, true});
      }
    }
  }
  // Answer is final only when Work is empty, so nothing is recorded earlier. Filling both caches
  // lets a query for a sampler also answer later ones for its images.
  for (const Value *S : Samplers)
    SamplerCache[S] = Answer;
  for (const Value *I : Images)
    ImageCache[I] = Answer;
  return Answer;
}
} // namespace

bool ComputeInfo::SamplerUsesIntCoords(const Value *Sampler,
                                       bool Default) const {
  // A hit is returned without walking the users again, so neither a read added to the IR later nor
  // another Default changes a recorded answer.
  auto It = mSamplerIntCoordsCache.find(Sampler);
  if (It != mSamplerIntCoordsCache.end())
    return It->second;
  return intCoordsForGroup(Sampler, /*StartIsSampler=*/true, Default,
                           mSamplerIntCoordsCache, mImageIntCoordsCache);
}

// Default plays no part for an image whose reads all go without a sampler: integer coordinates
// alone leave the answer true.
bool ComputeInfo::ImageUsesIntCoords(const Value *Image, bool Default) const {
  auto It = mImageIntCoordsCache.find(Image);
  if (It != mImageIntCoordsCache.end())
    return It->second;
  return intCoordsForGroup(Image, /*StartIsSampler=*/false, Default,
                           mSamplerIntCoordsCache, mImageIntCoordsCache);
}
