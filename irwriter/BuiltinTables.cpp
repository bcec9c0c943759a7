//===- BuiltinTables.cpp - Name tables per API and the pattern matcher ----===//
//
// A declaration reaches its writer through the first table row, in list
// order, whose pattern matches a prefix of its demangled name. The families
// fill their own tables; until a family exists its table stays empty, which
// is why every table here is a weak, empty definition.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"

#include <cstring>

using namespace llvm;

#define VX_EMPTY_TABLE(Name)                                                   \
  __attribute__((weak)) BuiltinWriterTable Name = {nullptr, 0};
VX_EMPTY_TABLE(MathBuiltinTable)
VX_EMPTY_TABLE(GeometricBuiltinTable)
VX_EMPTY_TABLE(IntegerBuiltinTable)
VX_EMPTY_TABLE(RelationalBuiltinTable)
VX_EMPTY_TABLE(AtomicBuiltinTable)
VX_EMPTY_TABLE(MemoryBuiltinTable)
VX_EMPTY_TABLE(AsTypeBuiltinTable)
VX_EMPTY_TABLE(PipeBuiltinTable)
VX_EMPTY_TABLE(RSMatrixBuiltinTable)
VX_EMPTY_TABLE(GLSLMathBuiltinTable)
VX_EMPTY_TABLE(GLSLRelationalBuiltinTable)
VX_EMPTY_TABLE(GLSLIntegerBuiltinTable)
VX_EMPTY_TABLE(GLSLAtomicBuiltinTable)
VX_EMPTY_TABLE(GLSLCommonBuiltinTable)
VX_EMPTY_TABLE(GLSLGeometricBuiltinTable)
VX_EMPTY_TABLE(GLSLMatrixBuiltinTable)
#undef VX_EMPTY_TABLE
__attribute__((weak))
BuiltinClassWriterTable MathClassWriterTable = {nullptr, 0};
__attribute__((weak))
BuiltinClassWriterTable CommonClassWriterTable = {nullptr, 0};

namespace {

const BuiltinWriterTable *const RenderScriptList[] = {
    &WorkItemBuiltinTable, &MathBuiltinTable,     &GeometricBuiltinTable,
    &IntegerBuiltinTable,  &RSMatrixBuiltinTable, &MemoryBuiltinTable};

const BuiltinWriterTable *const OpenCLList[] = {
    &GeometricBuiltinTable,       &IntegerBuiltinTable, &MathBuiltinTable,
    &RelationalBuiltinTable,      &AtomicBuiltinTable,  &MemoryBuiltinTable,
    &AsTypeBuiltinTable,          &PipeBuiltinTable,    &KVTKernelBuiltinTable,
    &KVTVectorKernelBuiltinTable, &WorkItemBuiltinTable};

const BuiltinWriterTable *const GLSLList[] = {
    &GLSLMathBuiltinTable,    &GLSLRelationalBuiltinTable,
    &GLSLImageBuiltinTable,   &GLSLIntegerBuiltinTable,
    &GLSLTextureBuiltinTable, &GLSLAtomicBuiltinTable,
    &GLSLCommonBuiltinTable,  &GLSLGeometricBuiltinTable,
    &GLSLMatrixBuiltinTable};

const BuiltinClassWriterTable *const ClassList[] = {
    &MathClassWriterTable, &CommonClassWriterTable, &KVTKernelClassWriterTable};

// One element of the pattern starting at P: its end, and how many name
// characters it consumes when it matches (0 = no match).
const char *elementEnd(const char *P) {
  if (*P == '[') {
    const char *Close = std::strchr(P, ']');
    return Close ? Close + 1 : P + std::strlen(P);
  }
  return P + 1;
}

unsigned elementMatch(const char *P, const char *End, const char *N) {
  if (*N == '\0')
    return 0;
  switch (*P) {
  case '.':
    return 1;
  case '#':
    if (N[0] == '1')
      return N[1] == '6' ? 2 : 0;
    return (N[0] == '2' || N[0] == '3' || N[0] == '4' || N[0] == '8') ? 1 : 0;
  case '[':
    for (const char *C = P + 1; C + 1 < End; ++C)
      if (*C == *N)
        return 1;
    return 0;
  default:
    return *P == *N ? 1 : 0;
  }
}

bool match(const char *N, const char *P) {
  for (;;) {
    if (*P == '\0')
      return true;
    if (*P == '*') {
      if (P[1] == '\0')
        return true;
      for (const char *S = N; *S; ++S)
        if (match(S, P + 1))
          return true;
      return false;
    }
    const char *End = elementEnd(P);
    bool Optional = *End == '?';
    if (*N == '\0') {
      // Only optional plain characters may remain.
      if (Optional && *P != '[' && *P != '.' && *P != '#') {
        P = End + 1;
        continue;
      }
      return false;
    }
    if (unsigned Len = elementMatch(P, End, N)) {
      N += Len;
      P = Optional ? End + 1 : End;
      continue;
    }
    if (!Optional)
      return false;
    P = End + 1;
  }
}

} // namespace

bool MatchBuiltinPattern(const char *Name, const char *Pattern) {
  return match(Name, Pattern);
}

std::pair<const BuiltinWriterTable *const *, uint64_t>
GetBuiltinTables(const ComputeInfo &CI) {
  switch (CI.mAPI) {
  case ComputeInfo::API_OpenCL:
  case ComputeInfo::API_HSA:
    return {OpenCLList, std::size(OpenCLList)};
  case ComputeInfo::API_RenderScript:
    return {RenderScriptList, std::size(RenderScriptList)};
  case ComputeInfo::API_GLSL:
    return {GLSLList, std::size(GLSLList)};
  default:
    // A module of no known API gets no bodies.
    return {nullptr, 0};
  }
}

std::pair<const BuiltinClassWriterTable *const *, uint64_t>
GetBuiltinClassWriterTables() {
  return {ClassList, std::size(ClassList)};
}
