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
};

const RowNames *expectedFor(const char *Table, const char *Pattern) {
  for (const RowNames &R : Expected)
    if (StringRef(R.Table) == Table && StringRef(R.Pattern) == Pattern)
      return &R;
  return nullptr;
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
