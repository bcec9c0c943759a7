//===- BuiltinTableTest.cpp - Every table row reaches the names it is for -===//
//
// A declaration goes to the first row of its API's table list whose pattern
// matches its demangled name, so a row placed after a wider one never sees
// its names. Each row below carries the names it is meant for, clang's own
// as the adapter hands them on (Inputs/builtin-names.cl calls every
// overload); the test walks each API's
// list and wants every row's names to reach that row and no earlier one. A
// family whose file defines its table must fill it.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "test/common/ClangKernel.h"
#include "utility/Names.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"

#include "gtest/gtest.h"

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace llvm;

namespace {

struct NamedTable {
  const BuiltinWriterTable *Table;
  const char *Name;
};

#define VX_TABLE(Name)                                                         \
  { &Name, #Name }
const NamedTable Tables[] = {
    VX_TABLE(WorkItemBuiltinTable),
    VX_TABLE(MathBuiltinTable),
    VX_TABLE(GeometricBuiltinTable),
    VX_TABLE(IntegerBuiltinTable),
    VX_TABLE(RelationalBuiltinTable),
    VX_TABLE(AtomicBuiltinTable),
    VX_TABLE(MemoryBuiltinTable),
    VX_TABLE(AsTypeBuiltinTable),
    VX_TABLE(PipeBuiltinTable),
    VX_TABLE(KVTKernelBuiltinTable),
    VX_TABLE(KVTVectorKernelBuiltinTable),
    VX_TABLE(RSMatrixBuiltinTable),
    VX_TABLE(GLSLMathBuiltinTable),
    VX_TABLE(GLSLRelationalBuiltinTable),
    VX_TABLE(GLSLImageBuiltinTable),
    VX_TABLE(GLSLIntegerBuiltinTable),
    VX_TABLE(GLSLTextureBuiltinTable),
    VX_TABLE(GLSLAtomicBuiltinTable),
    VX_TABLE(GLSLCommonBuiltinTable),
    VX_TABLE(GLSLGeometricBuiltinTable),
    VX_TABLE(GLSLMatrixBuiltinTable),
};
#undef VX_TABLE

const char *tableName(const BuiltinWriterTable *T) {
  for (const NamedTable &N : Tables)
    if (N.Table == T)
      return N.Name;
  return "an unnamed table";
}

// Table, row pattern, the mangled names the row is for.
struct RowNames {
  const char *Table;
  const char *Pattern;
  std::vector<const char *> Names;
};

const RowNames Expected[] = {
    {"WorkItemBuiltinTable",
     "enqueue_marker",
     {"_Z14enqueue_marker9ocl_queuejPU3AS4K12ocl_clkeventPU3AS4S0_"}},
    {"WorkItemBuiltinTable",
     "capture_event_profiling_info",
     {"_Z28capture_event_profiling_info12ocl_clkeventiPU3AS1v"}},
    {"WorkItemBuiltinTable", "get_local_size", {"_Z14get_local_sizej"}},
    {"WorkItemBuiltinTable",
     "get_enqueued_local_size",
     {"_Z23get_enqueued_local_sizej"}},
    {"WorkItemBuiltinTable", "get_global_id", {"_Z13get_global_idj"}},
    {"WorkItemBuiltinTable", "get_local_id", {"_Z12get_local_idj"}},
    {"WorkItemBuiltinTable", "get_group_id", {"_Z12get_group_idj"}},
    {"WorkItemBuiltinTable",
     "get_local_linear_id",
     {"_Z19get_local_linear_idv"}},
    {"WorkItemBuiltinTable",
     "get_enqueued_local_linear_id",
     {"_Z28get_enqueued_local_linear_idv"}},
    {"WorkItemBuiltinTable",
     "get_global_linear_id",
     {"_Z20get_global_linear_idv"}},
    {"WorkItemBuiltinTable", "get_global_offset", {"_Z17get_global_offsetj"}},
    {"WorkItemBuiltinTable", "get_global_size", {"_Z15get_global_sizej"}},
    {"WorkItemBuiltinTable",
     "work_group_barrier",
     {"_Z18work_group_barrierj", "_Z18work_group_barrierj12memory_scope"}},
    {"AtomicBuiltinTable",
     "atomi?c?_add*",
     {"_Z10atomic_addPU3AS1Vii", "_Z8atom_addPU3AS1Vii"}},
    {"AtomicBuiltinTable", "atomi?c?_and*", {"_Z10atomic_andPU3AS1Vii"}},
    {"AtomicBuiltinTable",
     "atomi?c?_cmpxchg*",
     {"_Z14atomic_cmpxchgPU3AS1Viii"}},
    {"AtomicBuiltinTable", "atomi?c?_dec*", {"_Z10atomic_decPU3AS1Vi"}},
    {"AtomicBuiltinTable", "atomi?c?_inc*", {"_Z10atomic_incPU3AS3Vj"}},
    {"AtomicBuiltinTable", "atomi?c?_max*", {"_Z10atomic_maxPU3AS3Vjj"}},
    {"AtomicBuiltinTable",
     "atomi?c?_min*",
     {"_Z10atomic_minPU3AS1Vii", "_Z10atomic_minPU3AS1Vjj"}},
    {"AtomicBuiltinTable", "atomi?c?_or*", {"_Z9atomic_orPU3AS1Vii"}},
    {"AtomicBuiltinTable", "atomi?c?_sub*", {"_Z10atomic_subPU3AS3Vjj"}},
    {"AtomicBuiltinTable",
     "atomi?c?_xchg*",
     {"_Z11atomic_xchgPU3AS1Vii", "_Z11atomic_xchgPU3AS1Vff"}},
    {"AtomicBuiltinTable",
     "atomi?c?_xor*",
     {"_Z10atomic_xorPU3AS1Vii", "_Z8atom_xorPU3AS1Vii"}},
    {"GLSLAtomicBuiltinTable", "atomicAdd", {"_Z9atomicAddPU3AS1jj"}},
    {"GLSLAtomicBuiltinTable", "atomicSub", {"_Z9atomicSubPU3AS1jj"}},
    {"GLSLAtomicBuiltinTable", "atomicAnd", {"_Z9atomicAndPU3AS1jj"}},
    {"GLSLAtomicBuiltinTable",
     "atomicCompSwap",
     {"_Z14atomicCompSwapPU3AS1jjj"}},
    {"GLSLAtomicBuiltinTable", "atomicMax", {"_Z9atomicMaxPU3AS1jj"}},
    {"GLSLAtomicBuiltinTable", "atomicMin", {"_Z9atomicMinPU3AS1jj"}},
    {"GLSLAtomicBuiltinTable", "atomicOr", {"_Z8atomicOrPU3AS1jj"}},
    {"GLSLAtomicBuiltinTable",
     "atomicExchange",
     {"_Z14atomicExchangePU3AS1jj"}},
    {"GLSLAtomicBuiltinTable", "atomicXor", {"_Z9atomicXorPU3AS1jj"}},
    {"GLSLAtomicBuiltinTable",
     "atomicCounterIncrement",
     {"_Z22atomicCounterIncrementPU3AS1j"}},
    {"GLSLAtomicBuiltinTable",
     "atomicCounterDecrement",
     {"_Z22atomicCounterDecrementPU3AS1j"}},
    {"GLSLAtomicBuiltinTable", "atomicCounter", {"_Z13atomicCounterPU3AS1j"}},
    {"MemoryBuiltinTable", "vload2", {"_Z6vload2mPU3AS4Kf"}},
    {"MemoryBuiltinTable", "vload3", {"_Z6vload3mPU3AS4Kf"}},
    {"MemoryBuiltinTable", "vload4", {"_Z6vload4mPU3AS4Kf"}},
    {"MemoryBuiltinTable", "vload8", {"_Z6vload8mPU3AS4Kf"}},
    {"MemoryBuiltinTable", "vload16", {"_Z7vload16mPU3AS4Kf"}},
    {"MemoryBuiltinTable", "vstore2", {"_Z7vstore2Dv2_fmPU3AS4f"}},
    {"MemoryBuiltinTable", "vstore3", {"_Z7vstore3Dv3_fmPU3AS4f"}},
    {"MemoryBuiltinTable", "vstore4", {"_Z7vstore4Dv4_fmPU3AS4f"}},
    {"MemoryBuiltinTable", "vstore8", {"_Z7vstore8Dv8_fmPU3AS4f"}},
    {"MemoryBuiltinTable", "vstore16", {"_Z8vstore16Dv16_fmPU3AS4f"}},
    {"MemoryBuiltinTable",
     "vloada?_half2",
     {"_Z11vload_half2mPU3AS4KDh", "_Z12vloada_half2mPU3AS4KDh"}},
    {"MemoryBuiltinTable", "vload_half3", {"_Z11vload_half3mPU3AS4KDh"}},
    {"MemoryBuiltinTable", "vloada_half3", {"_Z12vloada_half3mPU3AS4KDh"}},
    {"MemoryBuiltinTable",
     "vloada?_half4",
     {"_Z11vload_half4mPU3AS4KDh", "_Z12vloada_half4mPU3AS4KDh"}},
    {"MemoryBuiltinTable",
     "vloada?_half8",
     {"_Z11vload_half8mPU3AS4KDh", "_Z12vloada_half8mPU3AS4KDh"}},
    {"MemoryBuiltinTable",
     "vloada?_half16",
     {"_Z12vload_half16mPU3AS4KDh", "_Z13vloada_half16mPU3AS4KDh"}},
    {"MemoryBuiltinTable", "vloada?_half", {"_Z10vload_halfmPU3AS4KDh"}},
    {"MemoryBuiltinTable",
     "vstore_half_rtz",
     {"_Z15vstore_half_rtzfmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstore_half#_rtz",
     {"_Z16vstore_half4_rtzDv4_fmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstore_half_rte",
     {"_Z15vstore_half_rtefmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstore_half#_rte",
     {"_Z16vstore_half4_rteDv4_fmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstore_half_rtp",
     {"_Z15vstore_half_rtpfmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstore_half#_rtp",
     {"_Z16vstore_half4_rtpDv4_fmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstore_half_rtn",
     {"_Z15vstore_half_rtnfmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstore_half#_rtn",
     {"_Z16vstore_half4_rtnDv4_fmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstore_half",
     {"_Z11vstore_halffmPU3AS4Dh", "_Z12vstore_half4Dv4_fmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstorea_half_rtz",
     {"_Z16vstorea_half_rtzfmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstorea_half#_rtz",
     {"_Z17vstorea_half4_rtzDv4_fmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstorea_half_rte",
     {"_Z16vstorea_half_rtefmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstorea_half#_rte",
     {"_Z17vstorea_half4_rteDv4_fmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstorea_half_rtp",
     {"_Z16vstorea_half_rtpfmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstorea_half#_rtp",
     {"_Z17vstorea_half4_rtpDv4_fmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstorea_half_rtn",
     {"_Z16vstorea_half_rtnfmPU3AS4Dh"}},
    {"MemoryBuiltinTable",
     "vstorea_half#_rtn",
     {"_Z17vstorea_half4_rtnDv4_fmPU3AS4Dh"}},
    {"MemoryBuiltinTable", "vstorea_half", {"_Z13vstorea_half4Dv4_fmPU3AS4Dh"}},
    {"MemoryBuiltinTable", "vload", {"_Z5vloadmPU3AS4Kf"}},
    {"MemoryBuiltinTable", "vstore", {"_Z6vstorefmPU3AS4f"}},
    {"MemoryBuiltinTable",
     "wait_group_events",
     {"_Z17wait_group_eventsiPU3AS49ocl_event"}},
    {"MemoryBuiltinTable", "prefetch", {"_Z8prefetchPU3AS1Kfm"}},
    {"MemoryBuiltinTable",
     "async_work_group_copy",
     {"_Z21async_work_group_copyPU3AS3fPU3AS1Kfm9ocl_event"}},
    {"MemoryBuiltinTable",
     "async_work_group_strided_copyPU7CLlocal",
     {"_Z29async_work_group_strided_copyPU7CLlocalfPU8CLglobalKfmm9ocl_event"}},
    {"MemoryBuiltinTable",
     "async_work_group_strided_copyPU8CLglobal",
     {"_Z29async_work_group_strided_copyPU8CLglobalfPU7CLlocalKfmm9ocl_event"}},
    {"MemoryBuiltinTable",
     "async_work_group_strided_copyPU3AS3",
     {"_Z29async_work_group_strided_copyPU3AS3fPU3AS1Kfmm9ocl_event"}},
    {"MemoryBuiltinTable",
     "async_work_group_strided_copyPU3AS1",
     {"_Z29async_work_group_strided_copyPU3AS1fPU3AS3Kfmm9ocl_event"}},
    {"MemoryBuiltinTable", "__KVT_PLATFORM_LOCK", {"__KVT_PLATFORM_LOCK"}},
    {"MemoryBuiltinTable", "__KVT_PLATFORM_UNLOCK", {"__KVT_PLATFORM_UNLOCK"}},
    {"MemoryBuiltinTable",
     "get_fencePK?U10CLconstant",
     {"_Z9get_fencePU10CLconstantKv"}},
    {"MemoryBuiltinTable",
     "get_fencePK?U9CLgeneric",
     {"_Z9get_fencePU9CLgenericv"}},
    {"MemoryBuiltinTable",
     "get_fencePK?U8CLglobal",
     {"_Z9get_fencePU8CLglobalv"}},
    {"MemoryBuiltinTable",
     "get_fencePK?U7CLlocal",
     {"_Z9get_fencePU7CLlocalv"}},
    {"MemoryBuiltinTable",
     "get_fencePK?U9CLprivate",
     {"_Z9get_fencePU9CLprivatev"}},
    {"MemoryBuiltinTable",
     "get_fencePK?U3AS4",
     {"_Z9get_fencePU3AS4v", "_Z9get_fencePU3AS4Kv"}},
    {"MemoryBuiltinTable", "to_global", {"_Z9to_globalPU3AS4v"}},
    {"MemoryBuiltinTable", "to_local", {"_Z8to_localPU3AS4v"}},
    {"MemoryBuiltinTable", "to_private", {"_Z10to_privatePU3AS4v"}},
    {"MemoryBuiltinTable", "__to_global", {"__to_global"}},
    {"MemoryBuiltinTable", "__to_local", {"__to_local"}},
    {"MemoryBuiltinTable", "__to_private", {"__to_private"}},
};

const RowNames *expectedFor(const char *Table, const char *Pattern) {
  for (const RowNames &R : Expected)
    if (StringRef(R.Table) == Table && StringRef(R.Pattern) == Pattern)
      return &R;
  return nullptr;
}

// MathTableTest walks these with names of its own generated kernel.
bool checkedElsewhere(const BuiltinWriterTable *T) {
  return T == &MathBuiltinTable || T == &GeometricBuiltinTable ||
         T == &GLSLMathBuiltinTable || T == &GLSLGeometricBuiltinTable;
}

std::set<std::string> clangNames() {
  LLVMContext Ctx;
  vxtest::KernelOptions Opts;
  Opts.Standard = "CL2.0";
  std::set<std::string> Names;
  auto M = vxtest::compileKernel(
      Ctx, "test/unit/IRWriter/Inputs/builtin-names.cl", Opts);
  if (M)
    for (const Function &F : *M)
      if (F.isDeclaration())
        Names.insert(F.getName().str());
  return Names;
}

TEST(BuiltinTableRows, EveryNameIsClangsOwn) {
  std::set<std::string> Names = clangNames();
  ASSERT_FALSE(Names.empty());
  for (const RowNames &R : Expected)
    for (const char *N : R.Names)
      EXPECT_TRUE(Names.count(N)) << N << " (" << R.Table << ", " << R.Pattern
                                  << ") is no declaration of the .cl";
}

TEST(BuiltinTableRows, EveryRowGetsItsNamesBeforeAnyLaterRow) {
  for (ComputeInfo::API Api :
       {ComputeInfo::API_OpenCL, ComputeInfo::API_HSA,
        ComputeInfo::API_RenderScript, ComputeInfo::API_GLSL}) {
    ComputeInfo CI;
    CI.mAPI = Api;
    const BuiltinWriterTable *const *List;
    uint64_t Count;
    std::tie(List, Count) = GetBuiltinTables(CI);
    for (uint64_t T = 0; T < Count; ++T) {
      if (checkedElsewhere(List[T]))
        continue;
      for (uint64_t R = 0; R < List[T]->count; ++R) {
        const BuiltinWriterEntry &Row = List[T]->rows[R];
        SCOPED_TRACE(std::string(tableName(List[T])) + " row \"" + Row.pattern +
                     "\", api " + std::to_string(Api));
        const RowNames *E = expectedFor(tableName(List[T]), Row.pattern);
        if (!E || E->Names.empty()) {
          ADD_FAILURE() << "the row has no names in the test's data";
          continue;
        }
        for (const char *Mangled : E->Names) {
          std::string Name =
              Utility::DemangleFunctionName(Mangled, true, nullptr).str();
          const BuiltinWriterEntry *First = nullptr;
          for (uint64_t U = 0; U < Count && !First; ++U)
            for (uint64_t V = 0; V < List[U]->count && !First; ++V)
              if (MatchBuiltinPattern(Name.c_str(), List[U]->rows[V].pattern))
                First = &List[U]->rows[V];
          ASSERT_NE(First, nullptr) << Mangled << " matches no row";
          EXPECT_EQ(First, &Row) << Mangled << " goes to the earlier row \""
                                 << First->pattern << "\"";
        }
      }
    }
  }
}

// The tables defined (not just declared) by a source under builtins/.
std::set<std::string> tablesDefinedInBuiltins() {
  std::set<std::string> Defined;
  std::error_code EC;
  std::string Root = vxtest::sourcePath("builtins");
  std::regex Definition(R"(BuiltinWriterTable\s+(\w+)\s*=)");
  for (sys::fs::recursive_directory_iterator It(Root, EC), End;
       It != End && !EC; It.increment(EC)) {
    if (!StringRef(It->path()).endswith(".cpp"))
      continue;
    auto Buffer = MemoryBuffer::getFile(It->path());
    if (!Buffer)
      continue;
    std::string Text = (*Buffer)->getBuffer().str();
    for (std::sregex_iterator M(Text.begin(), Text.end(), Definition), E;
         M != E; ++M)
      Defined.insert((*M)[1]);
  }
  return Defined;
}

TEST(BuiltinTableRows, AFamilyFileFillsItsTable) {
  std::set<std::string> Defined = tablesDefinedInBuiltins();
  EXPECT_TRUE(Defined.count("WorkItemBuiltinTable"));
  for (const NamedTable &N : Tables)
    if (Defined.count(N.Name))
      EXPECT_GT(N.Table->count, 0u) << N.Name << " is defined but empty";
}

} // namespace
