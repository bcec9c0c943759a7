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
#include "lowering/LoweringTables.h"
#include "test/common/ClangKernel.h"
#include "tools/adapter/AdapterSteps.h"
#include "utility/Names.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"

#include "gtest/gtest.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// Ties a table's address to its spelled name. The library's lists hand out addresses, while the
// expectations below and the scan of the sources work with names, so tableName and
// AFamilyFileFillsItsTable both go through this pairing.
struct NamedTable {
  // Points at the library's own table object and is compared by address, so it must not point at a
  // copy.
  const BuiltinWriterTable *Table;
  // The identifier exactly as the source spells it; it is compared as text with RowNames::Table
  // and with the names captured from the definitions under builtins/.
  const char *Name;
};

// Takes the address and the text from one identifier, so the two cannot drift apart when a table
// is renamed.
#define VX_TABLE(Name)                                                         \
  { &Name, #Name }
// A writer table that an API lists but that is absent here has no name to look up: tableName falls
// back to its placeholder, expectedFor finds nothing, and each row of the table fails in the row
// test unless checkedElsewhere skips it. The order of the entries has no effect.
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

// Finds the name by comparing addresses one by one, which is fast enough for a list this short.
const char *tableName(const BuiltinWriterTable *T) {
  for (const NamedTable &N : Tables)
    if (N.Table == T)
      return N.Name;
  // A real string rather than null, because callers build a std::string from the result. It equals
  // no Table field in Expected, so an unlisted table shows up as a row without names.
  return "an unnamed table";
}

// Table, row pattern, the mangled names the row is for.
struct RowNames {
  // The table's identifier as text, which must equal the name that Tables gives for it.
  const char *Table;
  // The row's pattern copied character for character. It is a lookup key here and is not matched
  // against anything: "abs[htjm]" finds the row spelled that way, while "abs[hjtm]" would find
  // none.
  const char *Pattern;
  // Names as they stand in the module, before demangling. In "_Z8abs_diffDv4_cS_" the 8 is the
  // length of abs_diff, Dv4_c is a vector of four chars and S_ repeats that type, so the name is
  // abs_diff on two such vectors. Names without a _Z prefix, such as "__KVT_VecAdd", stand as they
  // are.
  std::vector<const char *> Names;
};

// One entry per table row, looked up by table and pattern together, so the order here does not
// matter; the order under test is that of the library's tables. A row added to a checked writer
// table, or a pattern respelled there, needs the same change here or the row test fails. Every
// name, those for the GLSL tables included, must also be declared by the compiled .cl, as
// EveryNameIsClangsOwn demands. If a table and pattern were listed twice, only the first entry
// would be used by the row test.
const RowNames Expected[] = {
    {"PipeBuiltinTable",
     "write_pipe*",
     {"_Z10write_pipe8ocl_pipePU3AS4v",
      "_Z10write_pipe8ocl_pipe13ocl_reserveidjPU3AS4v"}},
    {"PipeBuiltinTable",
     "read_pipe*",
     {"_Z9read_pipe8ocl_pipePU3AS4v",
      "_Z9read_pipe8ocl_pipe13ocl_reserveidjPU3AS4v"}},
    {"PipeBuiltinTable",
     "reserve_write_pipe",
     {"_Z18reserve_write_pipe8ocl_pipej"}},
    {"PipeBuiltinTable",
     "reserve_read_pipe",
     {"_Z17reserve_read_pipe8ocl_pipej"}},
    {"PipeBuiltinTable",
     "work_group_reserve_write_pipe",
     {"_Z29work_group_reserve_write_pipe8ocl_pipej"}},
    {"PipeBuiltinTable",
     "work_group_reserve_read_pipe",
     {"_Z28work_group_reserve_read_pipe8ocl_pipej"}},
    {"PipeBuiltinTable",
     "commit_write_pipe*",
     {"_Z17commit_write_pipe8ocl_pipe13ocl_reserveid"}},
    {"PipeBuiltinTable",
     "commit_read_pipe*",
     {"_Z16commit_read_pipe8ocl_pipe13ocl_reserveid"}},
    {"PipeBuiltinTable",
     "is_valid_reserve_id*",
     {"_Z19is_valid_reserve_id13ocl_reserveid"}},
    {"PipeBuiltinTable",
     "work_group_commit_write_pipe*",
     {"_Z28work_group_commit_write_pipe8ocl_pipe13ocl_reserveid"}},
    {"PipeBuiltinTable",
     "work_group_commit_read_pipe*",
     {"_Z27work_group_commit_read_pipe8ocl_pipe13ocl_reserveid"}},
    {"PipeBuiltinTable",
     "get_pipe_num_packets*",
     {"_Z20get_pipe_num_packets8ocl_pipe"}},
    {"PipeBuiltinTable",
     "get_pipe_max_packets*",
     {"_Z20get_pipe_max_packets8ocl_pipe"}},
    {"WorkItemBuiltinTable",
     "enqueue_marker",
     {"_Z14enqueue_marker9ocl_queuejPU3AS4K12ocl_clkeventPU3AS4S0_"}},
    {"WorkItemBuiltinTable",
     "capture_event_profiling_info",
     {"_Z28capture_event_profiling_info12ocl_clkeventiPU3AS1v"}},
    {"WorkItemBuiltinTable",
     "smoothstep",
     {"_Z10smoothstepfff", "_Z10smoothstepffDv4_f"}},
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
    {"IntegerBuiltinTable",
     "abs[htjm]",
     {"_Z3absh", "_Z3abst", "_Z3absj", "_Z3absm"}},
    {"IntegerBuiltinTable",
     "abs[csil]",
     {"_Z3absc", "_Z3abss", "_Z3absi", "_Z3absl"}},
    {"IntegerBuiltinTable", "abs_diff[cs]", {"_Z8abs_diffcc", "_Z8abs_diffss"}},
    {"IntegerBuiltinTable", "abs_diff[ht]", {"_Z8abs_diffhh", "_Z8abs_difftt"}},
    {"IntegerBuiltinTable", "abs_diff[il]", {"_Z8abs_diffii", "_Z8abs_diffll"}},
    {"IntegerBuiltinTable", "abs_diff[jm]", {"_Z8abs_diffjj", "_Z8abs_diffmm"}},
    {"IntegerBuiltinTable", "add_sat[cs]", {"_Z7add_satcc", "_Z7add_satss"}},
    {"IntegerBuiltinTable", "add_sat[ht]", {"_Z7add_sathh", "_Z7add_sattt"}},
    {"IntegerBuiltinTable", "add_sat[il]", {"_Z7add_satii", "_Z7add_satll"}},
    {"IntegerBuiltinTable", "add_sat[jm]", {"_Z7add_satjj", "_Z7add_satmm"}},
    {"IntegerBuiltinTable", "hadd[cs]", {"_Z4haddcc", "_Z4haddss"}},
    {"IntegerBuiltinTable", "hadd[ht]", {"_Z4haddhh", "_Z4haddtt"}},
    {"IntegerBuiltinTable", "haddi", {"_Z4haddii"}},
    {"IntegerBuiltinTable", "haddj", {"_Z4haddjj"}},
    {"IntegerBuiltinTable", "haddl", {"_Z4haddll"}},
    {"IntegerBuiltinTable", "haddm", {"_Z4haddmm"}},
    {"IntegerBuiltinTable", "rhadd[cs]", {"_Z5rhaddcc", "_Z5rhaddss"}},
    {"IntegerBuiltinTable", "rhadd[ht]", {"_Z5rhaddhh", "_Z5rhaddtt"}},
    {"IntegerBuiltinTable", "rhaddi", {"_Z5rhaddii"}},
    {"IntegerBuiltinTable", "rhaddj", {"_Z5rhaddjj"}},
    {"IntegerBuiltinTable", "rhaddl", {"_Z5rhaddll"}},
    {"IntegerBuiltinTable", "rhaddm", {"_Z5rhaddmm"}},
    {"IntegerBuiltinTable", "clz[hc]", {"_Z3clzc", "_Z3clzh"}},
    {"IntegerBuiltinTable", "clz[ts]", {"_Z3clzs", "_Z3clzt"}},
    {"IntegerBuiltinTable", "clz[ji]", {"_Z3clzi", "_Z3clzj"}},
    {"IntegerBuiltinTable", "clz[ml]", {"_Z3clzl", "_Z3clzm"}},
    {"IntegerBuiltinTable",
     "ctz",
     {"_Z3ctzc", "_Z3ctzDv4_c", "_Z3ctzh", "_Z3ctzDv4_h", "_Z3ctzs",
      "_Z3ctzDv4_s", "_Z3ctzt", "_Z3ctzDv4_t", "_Z3ctzi", "_Z3ctzDv4_i",
      "_Z3ctzj", "_Z3ctzDv4_j", "_Z3ctzl", "_Z3ctzDv4_l", "_Z3ctzm",
      "_Z3ctzDv4_m"}},
    {"IntegerBuiltinTable", "mul24", {"_Z5mul24ii", "_Z5mul24Dv4_jS_"}},
    {"IntegerBuiltinTable", "mad24", {"_Z5mad24iii", "_Z5mad24Dv4_jS_S_"}},
    {"IntegerBuiltinTable",
     "mad_hi[csil]",
     {"_Z6mad_hiccc", "_Z6mad_hisss", "_Z6mad_hiiii", "_Z6mad_hilll"}},
    {"IntegerBuiltinTable",
     "mad_hi[htjm]",
     {"_Z6mad_hihhh", "_Z6mad_hittt", "_Z6mad_hijjj", "_Z6mad_himmm"}},
    {"IntegerBuiltinTable", "mad_sat[cs]", {"_Z7mad_satccc", "_Z7mad_satsss"}},
    {"IntegerBuiltinTable", "mad_sat[ht]", {"_Z7mad_sathhh", "_Z7mad_satttt"}},
    {"IntegerBuiltinTable", "mad_sat[il]", {"_Z7mad_satiii", "_Z7mad_satlll"}},
    {"IntegerBuiltinTable", "mad_sat[jm]", {"_Z7mad_satjjj", "_Z7mad_satmmm"}},
    {"IntegerBuiltinTable",
     "mul_hi[csil]",
     {"_Z6mul_hicc", "_Z6mul_hiss", "_Z6mul_hiii", "_Z6mul_hill"}},
    {"IntegerBuiltinTable",
     "mul_hi[htjm]",
     {"_Z6mul_hihh", "_Z6mul_hitt", "_Z6mul_hijj", "_Z6mul_himm"}},
    {"IntegerBuiltinTable",
     "rotate",
     {"_Z6rotatecc", "_Z6rotateDv4_cS_", "_Z6rotatehh", "_Z6rotateDv4_hS_",
      "_Z6rotatess", "_Z6rotateDv4_sS_", "_Z6rotatett", "_Z6rotateDv4_tS_",
      "_Z6rotateii", "_Z6rotateDv4_iS_", "_Z6rotatejj", "_Z6rotateDv4_jS_",
      "_Z6rotatell", "_Z6rotateDv4_lS_", "_Z6rotatemm", "_Z6rotateDv4_mS_"}},
    {"IntegerBuiltinTable", "sub_sat[cs]", {"_Z7sub_satcc", "_Z7sub_satss"}},
    {"IntegerBuiltinTable", "sub_sat[ht]", {"_Z7sub_sathh", "_Z7sub_sattt"}},
    {"IntegerBuiltinTable", "sub_sat[il]", {"_Z7sub_satii", "_Z7sub_satll"}},
    {"IntegerBuiltinTable", "sub_sat[jm]", {"_Z7sub_satjj", "_Z7sub_satmm"}},
    {"IntegerBuiltinTable",
     "upsample",
     {"_Z8upsamplech", "_Z8upsampleDv4_cDv4_h", "_Z8upsamplett",
      "_Z8upsampleDv4_tS_", "_Z8upsampleij", "_Z8upsampleDv4_iDv4_j"}},
    {"IntegerBuiltinTable",
     "popcount",
     {"_Z8popcountc", "_Z8popcountDv4_c", "_Z8popcounth", "_Z8popcountDv4_h",
      "_Z8popcounts", "_Z8popcountDv4_s", "_Z8popcountt", "_Z8popcountDv4_t",
      "_Z8popcounti", "_Z8popcountDv4_i", "_Z8popcountj", "_Z8popcountDv4_j",
      "_Z8popcountl", "_Z8popcountDv4_l", "_Z8popcountm", "_Z8popcountDv4_m"}},
    {"IntegerBuiltinTable",
     "absDv#_[htjm]",
     {"_Z3absDv4_h", "_Z3absDv4_t", "_Z3absDv4_j", "_Z3absDv4_m"}},
    {"IntegerBuiltinTable",
     "absDv#_[csil]",
     {"_Z3absDv4_c", "_Z3absDv4_s", "_Z3absDv4_i", "_Z3absDv4_l"}},
    {"IntegerBuiltinTable",
     "abs_diffDv#_[cs]",
     {"_Z8abs_diffDv4_cS_", "_Z8abs_diffDv4_sS_"}},
    {"IntegerBuiltinTable",
     "abs_diffDv#_[ht]",
     {"_Z8abs_diffDv4_hS_", "_Z8abs_diffDv4_tS_"}},
    {"IntegerBuiltinTable",
     "abs_diffDv#_[jm]",
     {"_Z8abs_diffDv4_jS_", "_Z8abs_diffDv4_mS_"}},
    {"IntegerBuiltinTable",
     "abs_diffDv#_[il]",
     {"_Z8abs_diffDv4_iS_", "_Z8abs_diffDv4_lS_"}},
    {"IntegerBuiltinTable",
     "add_satDv#_[cs]",
     {"_Z7add_satDv4_cS_", "_Z7add_satDv4_sS_"}},
    {"IntegerBuiltinTable",
     "add_satDv#_[ht]",
     {"_Z7add_satDv4_hS_", "_Z7add_satDv4_tS_"}},
    {"IntegerBuiltinTable",
     "add_satDv#_[il]",
     {"_Z7add_satDv4_iS_", "_Z7add_satDv4_lS_"}},
    {"IntegerBuiltinTable",
     "add_satDv#_[jm]",
     {"_Z7add_satDv4_jS_", "_Z7add_satDv4_mS_"}},
    {"IntegerBuiltinTable",
     "haddDv#_[cs]",
     {"_Z4haddDv4_cS_", "_Z4haddDv4_sS_"}},
    {"IntegerBuiltinTable",
     "haddDv#_[ht]",
     {"_Z4haddDv4_hS_", "_Z4haddDv4_tS_"}},
    {"IntegerBuiltinTable", "haddDv#_i", {"_Z4haddDv4_iS_"}},
    {"IntegerBuiltinTable", "haddDv#_j", {"_Z4haddDv4_jS_"}},
    {"IntegerBuiltinTable", "haddDv#_l", {"_Z4haddDv4_lS_"}},
    {"IntegerBuiltinTable", "haddDv#_m", {"_Z4haddDv4_mS_"}},
    {"IntegerBuiltinTable",
     "rhaddDv#_[cs]",
     {"_Z5rhaddDv4_cS_", "_Z5rhaddDv4_sS_"}},
    {"IntegerBuiltinTable",
     "rhaddDv#_[ht]",
     {"_Z5rhaddDv4_hS_", "_Z5rhaddDv4_tS_"}},
    {"IntegerBuiltinTable", "rhaddDv#_i", {"_Z5rhaddDv4_iS_"}},
    {"IntegerBuiltinTable", "rhaddDv#_j", {"_Z5rhaddDv4_jS_"}},
    {"IntegerBuiltinTable", "rhaddDv#_l", {"_Z5rhaddDv4_lS_"}},
    {"IntegerBuiltinTable", "rhaddDv#_m", {"_Z5rhaddDv4_mS_"}},
    {"IntegerBuiltinTable", "clzDv#_[hc]", {"_Z3clzDv4_c", "_Z3clzDv4_h"}},
    {"IntegerBuiltinTable", "clzDv#_[ts]", {"_Z3clzDv4_s", "_Z3clzDv4_t"}},
    {"IntegerBuiltinTable", "clzDv#_[ji]", {"_Z3clzDv4_i", "_Z3clzDv4_j"}},
    {"IntegerBuiltinTable", "clzDv#_[ml]", {"_Z3clzDv4_l", "_Z3clzDv4_m"}},
    {"IntegerBuiltinTable",
     "mul_hiDv#_[csil]",
     {"_Z6mul_hiDv4_cS_", "_Z6mul_hiDv4_sS_", "_Z6mul_hiDv4_iS_",
      "_Z6mul_hiDv4_lS_"}},
    {"IntegerBuiltinTable",
     "mul_hiDv#_[htjm]",
     {"_Z6mul_hiDv4_hS_", "_Z6mul_hiDv4_tS_", "_Z6mul_hiDv4_jS_",
      "_Z6mul_hiDv4_mS_"}},
    {"IntegerBuiltinTable",
     "mad_hiDv#_[csil]",
     {"_Z6mad_hiDv4_cS_S_", "_Z6mad_hiDv4_sS_S_", "_Z6mad_hiDv4_iS_S_",
      "_Z6mad_hiDv4_lS_S_"}},
    {"IntegerBuiltinTable",
     "mad_hiDv#_[htjm]",
     {"_Z6mad_hiDv4_hS_S_", "_Z6mad_hiDv4_tS_S_", "_Z6mad_hiDv4_jS_S_",
      "_Z6mad_hiDv4_mS_S_"}},
    {"IntegerBuiltinTable",
     "mad_satDv#_[cs]",
     {"_Z7mad_satDv4_cS_S_", "_Z7mad_satDv4_sS_S_"}},
    {"IntegerBuiltinTable",
     "mad_satDv#_[ht]",
     {"_Z7mad_satDv4_hS_S_", "_Z7mad_satDv4_tS_S_"}},
    {"IntegerBuiltinTable",
     "mad_satDv#_[il]",
     {"_Z7mad_satDv4_iS_S_", "_Z7mad_satDv4_lS_S_"}},
    {"IntegerBuiltinTable",
     "mad_satDv#_[jm]",
     {"_Z7mad_satDv4_jS_S_", "_Z7mad_satDv4_mS_S_"}},
    {"IntegerBuiltinTable",
     "sub_satDv#_[cs]",
     {"_Z7sub_satDv4_cS_", "_Z7sub_satDv4_sS_"}},
    {"IntegerBuiltinTable",
     "sub_satDv#_[ht]",
     {"_Z7sub_satDv4_hS_", "_Z7sub_satDv4_tS_"}},
    {"IntegerBuiltinTable",
     "sub_satDv#_[il]",
     {"_Z7sub_satDv4_iS_", "_Z7sub_satDv4_lS_"}},
    {"IntegerBuiltinTable",
     "sub_satDv#_[jm]",
     {"_Z7sub_satDv4_jS_", "_Z7sub_satDv4_mS_"}},
    {"RelationalBuiltinTable",
     "isequalDv",
     {"_Z7isequalDv3_fS_", "_Z7isequalDv3_DhS_"}},
    {"RelationalBuiltinTable",
     "isequal",
     {"_Z7isequalff", "_Z7isequalDhDh", "_Z7isequaldd"}},
    {"RelationalBuiltinTable",
     "isnotequalDv",
     {"_Z10isnotequalDv3_fS_", "_Z10isnotequalDv3_DhS_"}},
    {"RelationalBuiltinTable",
     "isnotequal",
     {"_Z10isnotequalff", "_Z10isnotequalDhDh"}},
    {"RelationalBuiltinTable",
     "isgreaterequalDv",
     {"_Z14isgreaterequalDv3_fS_", "_Z14isgreaterequalDv3_DhS_"}},
    {"RelationalBuiltinTable",
     "isgreaterequal",
     {"_Z14isgreaterequalff", "_Z14isgreaterequalDhDh"}},
    {"RelationalBuiltinTable",
     "isgreaterDv",
     {"_Z9isgreaterDv3_fS_", "_Z9isgreaterDv3_DhS_"}},
    {"RelationalBuiltinTable",
     "isgreater",
     {"_Z9isgreaterff", "_Z9isgreaterDhDh"}},
    {"RelationalBuiltinTable",
     "islessequalDv",
     {"_Z11islessequalDv3_fS_", "_Z11islessequalDv3_DhS_"}},
    {"RelationalBuiltinTable",
     "islessequal",
     {"_Z11islessequalff", "_Z11islessequalDhDh"}},
    {"RelationalBuiltinTable",
     "islessgreaterDv",
     {"_Z13islessgreaterDv3_fS_", "_Z13islessgreaterDv3_DhS_"}},
    {"RelationalBuiltinTable",
     "islessgreater",
     {"_Z13islessgreaterff", "_Z13islessgreaterDhDh"}},
    {"RelationalBuiltinTable",
     "islessDv",
     {"_Z6islessDv3_fS_", "_Z6islessDv3_DhS_", "_Z6islessDv4_dS_"}},
    {"RelationalBuiltinTable", "isless", {"_Z6islessff", "_Z6islessDhDh"}},
    {"RelationalBuiltinTable",
     "isfiniteDv",
     {"_Z8isfiniteDv3_f", "_Z8isfiniteDv3_Dh"}},
    {"RelationalBuiltinTable", "isfinite", {"_Z8isfinitef", "_Z8isfiniteDh"}},
    {"RelationalBuiltinTable", "isinfDv", {"_Z5isinfDv3_f", "_Z5isinfDv3_Dh"}},
    {"RelationalBuiltinTable", "isinf", {"_Z5isinff", "_Z5isinfDh"}},
    {"RelationalBuiltinTable", "isnanDv", {"_Z5isnanDv3_f", "_Z5isnanDv3_Dh"}},
    {"RelationalBuiltinTable", "isnan", {"_Z5isnanf", "_Z5isnanDh"}},
    {"RelationalBuiltinTable",
     "isnormalDv",
     {"_Z8isnormalDv3_f", "_Z8isnormalDv3_Dh"}},
    {"RelationalBuiltinTable", "isnormal", {"_Z8isnormalf", "_Z8isnormalDh"}},
    {"RelationalBuiltinTable",
     "isorderedDv",
     {"_Z9isorderedDv3_fS_", "_Z9isorderedDv3_DhS_"}},
    {"RelationalBuiltinTable",
     "isordered",
     {"_Z9isorderedff", "_Z9isorderedDhDh"}},
    {"RelationalBuiltinTable",
     "isunorderedDv",
     {"_Z11isunorderedDv3_fS_", "_Z11isunorderedDv3_DhS_"}},
    {"RelationalBuiltinTable",
     "isunordered",
     {"_Z11isunorderedff", "_Z11isunorderedDhDh"}},
    {"RelationalBuiltinTable",
     "signbitDv",
     {"_Z7signbitDv3_f", "_Z7signbitDv3_Dh"}},
    {"RelationalBuiltinTable",
     "signbit",
     {"_Z7signbitf", "_Z7signbitDh", "_Z7signbitd"}},
    {"RelationalBuiltinTable", "any", {"_Z3anyc", "_Z3anyDv4_i"}},
    {"RelationalBuiltinTable", "all", {"_Z3allc", "_Z3allDv4_i"}},
    {"RelationalBuiltinTable",
     "bitselect",
     {"_Z9bitselectfff", "_Z9bitselectDv3_fS_S_", "_Z9bitselectDhDhDh",
      "_Z9bitselectDv3_DhS_S_", "_Z9bitselectccc", "_Z9bitselectDv4_iS_S_"}},
    {"RelationalBuiltinTable",
     "selectDv",
     {"_Z6selectDv3_fS_Dv3_i", "_Z6selectDv3_DhS_Dv3_s", "_Z6selectDv4_iS_S_",
      "_Z6selectDv4_iS_Dv4_j"}},
    {"RelationalBuiltinTable",
     "select",
     {"_Z6selectffi", "_Z6selectDhDhs", "_Z6selectccc", "_Z6selectcch",
      "_Z6selectddl"}},
    {"RelationalBuiltinTable",
     "shuffle2",
     {"_Z8shuffle2Dv8_fS_Dv16_j", "_Z8shuffle2Dv8_hS_Dv16_h"}},
    {"RelationalBuiltinTable",
     "shuffle",
     {"_Z7shuffleDv4_fDv2_j", "_Z7shuffleDv4_hDv2_h", "_Z7shuffleDv4_dDv4_m"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThanEqual_v*:m",
     {"greaterThanEqual_v_vf4:m"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThanEqual_v*:h",
     {"greaterThanEqual_v_vf4:h"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThanEqual_uv*:m",
     {"greaterThanEqual_uv_uvu4:m"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThanEqual_uv*:h",
     {"greaterThanEqual_uv_uvu4:h"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThanEqual_iv*:m",
     {"greaterThanEqual_iv_ivi4:m"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThanEqual_iv*:h",
     {"greaterThanEqual_iv_ivi4:h"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThanEqual*:m",
     {"greaterThanEqualf:m"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThanEqual*:h",
     {"greaterThanEqualf:h"}},
    {"GLSLRelationalBuiltinTable", "greaterThan_v*:m", {"greaterThan_v_vf4:m"}},
    {"GLSLRelationalBuiltinTable", "greaterThan_v*:h", {"greaterThan_v_vf4:h"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThan_uv*:m",
     {"greaterThan_uv_uvu4:m"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThan_uv*:h",
     {"greaterThan_uv_uvu4:h"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThan_iv*:m",
     {"greaterThan_iv_ivi4:m"}},
    {"GLSLRelationalBuiltinTable",
     "greaterThan_iv*:h",
     {"greaterThan_iv_ivi4:h"}},
    {"GLSLRelationalBuiltinTable", "greaterThan*:m", {"greaterThanf:m"}},
    {"GLSLRelationalBuiltinTable", "greaterThan*:h", {"greaterThanf:h"}},
    {"GLSLRelationalBuiltinTable",
     "lessThanEqual_v*:m",
     {"lessThanEqual_v_vf4:m"}},
    {"GLSLRelationalBuiltinTable",
     "lessThanEqual_v*:h",
     {"lessThanEqual_v_vf4:h"}},
    {"GLSLRelationalBuiltinTable",
     "lessThanEqual_uv*:m",
     {"lessThanEqual_uv_uvu4:m"}},
    {"GLSLRelationalBuiltinTable",
     "lessThanEqual_uv*:h",
     {"lessThanEqual_uv_uvu4:h"}},
    {"GLSLRelationalBuiltinTable",
     "lessThanEqual_iv*:m",
     {"lessThanEqual_iv_ivi4:m"}},
    {"GLSLRelationalBuiltinTable",
     "lessThanEqual_iv*:h",
     {"lessThanEqual_iv_ivi4:h"}},
    {"GLSLRelationalBuiltinTable", "lessThanEqual*:m", {"lessThanEqualf:m"}},
    {"GLSLRelationalBuiltinTable", "lessThanEqual*:h", {"lessThanEqualf:h"}},
    {"GLSLRelationalBuiltinTable", "lessThan_v*:m", {"lessThan_v_vf4:m"}},
    {"GLSLRelationalBuiltinTable", "lessThan_v*:h", {"lessThan_v_vf4:h"}},
    {"GLSLRelationalBuiltinTable", "lessThan_uv*:m", {"lessThan_uv_uvu4:m"}},
    {"GLSLRelationalBuiltinTable", "lessThan_uv*:h", {"lessThan_uv_uvu4:h"}},
    {"GLSLRelationalBuiltinTable", "lessThan_iv*:m", {"lessThan_iv_ivi4:m"}},
    {"GLSLRelationalBuiltinTable", "lessThan_iv*:h", {"lessThan_iv_ivi4:h"}},
    {"GLSLRelationalBuiltinTable", "lessThan*:m", {"lessThanf:m"}},
    {"GLSLRelationalBuiltinTable", "lessThan*:h", {"lessThanf:h"}},
    {"GLSLRelationalBuiltinTable", "notEqual_v*:m", {"notEqual_v_vf4:m"}},
    {"GLSLRelationalBuiltinTable", "notEqual_v*:h", {"notEqual_v_vf4:h"}},
    {"GLSLRelationalBuiltinTable",
     "notEqual_[bui]v*:m",
     {"notEqual_bv_bvb4:m", "notEqual_uv_uvu4:m"}},
    {"GLSLRelationalBuiltinTable",
     "notEqual_[bui]v*:h",
     {"notEqual_bv_bvb4:h", "notEqual_uv_uvu4:h"}},
    {"GLSLRelationalBuiltinTable", "notEqual*:m", {"notEqualf:m"}},
    {"GLSLRelationalBuiltinTable", "notEqual*:h", {"notEqualf:h"}},
    {"GLSLRelationalBuiltinTable", "equal_v*:m", {"equal_v_vf4:m"}},
    {"GLSLRelationalBuiltinTable", "equal_v*:h", {"equal_v_vf4:h"}},
    {"GLSLRelationalBuiltinTable",
     "equal_[bui]v*:m",
     {"equal_bv_bvb4:m", "equal_uv_uvu4:m"}},
    {"GLSLRelationalBuiltinTable",
     "equal_[bui]v*:h",
     {"equal_bv_bvb4:h", "equal_uv_uvu4:h"}},
    {"GLSLRelationalBuiltinTable", "equal*:m", {"equalf:m"}},
    {"GLSLRelationalBuiltinTable", "equal*:h", {"equalf:h"}},
    {"GLSLRelationalBuiltinTable", "isinf_v*:m", {"isinf_v_vf4:m"}},
    {"GLSLRelationalBuiltinTable", "isinf_v*:h", {"isinf_v_vf4:h"}},
    {"GLSLRelationalBuiltinTable", "isinf*:m", {"isinff:m"}},
    {"GLSLRelationalBuiltinTable", "isinf*:h", {"isinff:h"}},
    {"GLSLRelationalBuiltinTable", "isnan_v*:m", {"isnan_v_vf4:m"}},
    {"GLSLRelationalBuiltinTable", "isnan_v*:h", {"isnan_v_vf4:h"}},
    {"GLSLRelationalBuiltinTable", "isnan*:m", {"isnanf:m"}},
    {"GLSLRelationalBuiltinTable", "isnan*:h", {"isnanf:h"}},
    {"GLSLRelationalBuiltinTable", "any*:m", {"any_bvb4:m"}},
    {"GLSLRelationalBuiltinTable", "any*:h", {"any_bvb4:h"}},
    {"GLSLRelationalBuiltinTable", "all*:m", {"all_bvb4:m"}},
    {"GLSLRelationalBuiltinTable", "all*:h", {"all_bvb4:h"}},
    {"GLSLRelationalBuiltinTable", "not*:m", {"not_bvb4:m"}},
    {"GLSLRelationalBuiltinTable", "not*:h", {"not_bvb4:h"}},
    {"GLSLIntegerBuiltinTable", "usubBorrow*:m", {"usubBorrow_uuu:m"}},
    {"GLSLIntegerBuiltinTable", "usubBorrow*:h", {"usubBorrow_uuu:h"}},
    {"KVTKernelBuiltinTable",
     "__KVT_Gen_MatMul_SubRow",
     {"__KVT_Gen_MatMul_SubRow"}},
    {"KVTKernelBuiltinTable",
     "__KVT_Complex_MatMul32",
     {"__KVT_Complex_MatMul32"}},
    {"KVTKernelBuiltinTable", "__KVT_BNNM_SubRow", {"__KVT_BNNM_SubRow"}},
    {"KVTKernelBuiltinTable",
     "__KVT_Convolve_UnitStride_NoPadding",
     {"__KVT_Convolve_UnitStride_NoPadding"}},
    {"KVTKernelBuiltinTable", "__KVT_MaxPool", {"__KVT_MaxPool"}},
    {"KVTKernelBuiltinTable", "__KVT_AvgPool", {"__KVT_AvgPool"}},
    {"KVTKernelBuiltinTable",
     "__KVT_MatMul_SubRow_ArbSize",
     {"__KVT_MatMul_SubRow_ArbSize"}},
    {"KVTKernelBuiltinTable", "__KVT_Copy_To_Shared", {"__KVT_Copy_To_Shared"}},
    {"KVTKernelBuiltinTable",
     "__KVT_Complex_ComputeVectorMAD",
     {"__KVT_Complex_ComputeVectorMAD"}},
    {"KVTKernelBuiltinTable",
     "__KVT_LRN_Compute_Scaled_Values",
     {"__KVT_LRN_Compute_Scaled_Values"}},
    {"KVTKernelBuiltinTable",
     "__KVT_MatMul_Stripe_Real",
     {"__KVT_MatMul_Stripe_Real"}},
    {"KVTKernelBuiltinTable",
     "__KVT_MatMul_Stripe_Complex",
     {"__KVT_MatMul_Stripe_Complex"}},
    {"KVTVectorKernelBuiltinTable", "__KVT_VecAdd", {"__KVT_VecAdd"}},
    {"KVTVectorKernelBuiltinTable", "__KVT_VecSub", {"__KVT_VecSub"}},
    {"KVTVectorKernelBuiltinTable",
     "__KVT_VecDotProduct",
     {"__KVT_VecDotProduct"}},
    {"KVTVectorKernelBuiltinTable", "__KVT_SigmoidFun", {"__KVT_SigmoidFun"}},
    {"KVTVectorKernelBuiltinTable", "__KVT_SoftmaxFun", {"__KVT_SoftmaxFun"}},
    {"KVTVectorKernelBuiltinTable",
     "__KVT_ParallelExponentAndPartSum",
     {"__KVT_ParallelExponentAndPartSum"}},
    {"KVTVectorKernelBuiltinTable",
     "__KVT_ParallelSumReduction",
     {"__KVT_ParallelSumReduction"}},
    {"KVTVectorKernelBuiltinTable",
     "__KVT_MatrixVectorProduct",
     {"__KVT_MatrixVectorProduct"}},
    {"KVTVectorKernelBuiltinTable",
     "__KVT_Spmv_csr_scalar",
     {"__KVT_Spmv_csr_scalar"}},
    {"KVTVectorKernelBuiltinTable",
     "__KVT_Spmv_csr_vector",
     {"__KVT_Spmv_csr_vector"}},
    {"KVTVectorKernelBuiltinTable",
     "__KVT_ConvInput2Col",
     {"__KVT_ConvInput2Col"}},
    {"KVTVectorKernelBuiltinTable",
     "__KVT_ConvInput2Row",
     {"__KVT_ConvInput2Row"}},
    {"KVTVectorKernelBuiltinTable", "__KVT_FFT", {"__KVT_FFT"}},
    {"KVTVectorKernelBuiltinTable", "__KVT_IFFT", {"__KVT_IFFT"}},
};

// Looks up the names for one row of a library table. Null means the row has no entry, which the
// caller reports as a failure. The pointer goes into the static array, so it stays valid for the
// whole run.
const RowNames *expectedFor(const char *Table, const char *Pattern) {
  // StringRef compares the characters. The pattern passed in is a literal from another source
  // file, so comparing the pointers would fail even for equal text.
  for (const RowNames &R : Expected)
    if (StringRef(R.Table) == Table && StringRef(R.Pattern) == Pattern)
      return &R;
  // Reached for a new or respelled row as well as for a table that has no name in Tables.
  return nullptr;
}

// MathTableTest walks these with names of its own generated kernel, the
// GLSLBuiltins tests the texture and image tables, and MatrixWritersTest
// the matrix tables with the names of its fixture.
bool checkedElsewhere(const BuiltinWriterTable *T) {
  // Compares addresses, so it works without a name. The caller uses the answer only to skip these
  // tables as the rows under test. Their rows still take part in the search for the first match,
  // so a row of MathBuiltinTable that takes an integer built-in's name is still noticed.
  return T == &MathBuiltinTable || T == &GeometricBuiltinTable ||
         T == &GLSLMathBuiltinTable || T == &GLSLGeometricBuiltinTable ||
         T == &GLSLCommonBuiltinTable || T == &AsTypeBuiltinTable ||
         T == &GLSLTextureBuiltinTable || T == &GLSLImageBuiltinTable ||
         T == &GLSLMatrixBuiltinTable || T == &RSMatrixBuiltinTable;
}

// RenderScript has no mad24, mad_hi or mad_sat: its list tries the math
// table, and with it the prefix row "mad", before the integer table.
bool notInRenderScript(StringRef Demangled) {
  // Expects the demangled key, not the mangled name: "_Z5mad24iii" begins with "_Z5" and would
  // slip through. Since the tests look only at the start of the key, they cover scalar and vector
  // overloads alike, such as "mad_satccc" and "mad_satDv4_cS_S_".
  return Demangled.startswith("mad24") || Demangled.startswith("mad_hi") ||
         Demangled.startswith("mad_sat");
}

// Compiles the kernel file and gathers the names of the functions it declares but does not define.
// The names are copied into strings, because the module and its context are destroyed on return.
// An empty set is the sign of a failed compile, so a caller that depends on the names has to check
// for it.
std::set<std::string> clangNames() {
  LLVMContext Ctx;
  vxtest::KernelOptions Opts;
  // Pipes and the generic address space, which many of the names above depend on, came with OpenCL
  // C 2.0; under an older standard their calls would not compile.
  Opts.Standard = "CL2.0";
  std::set<std::string> Names;
  auto M = vxtest::compileKernel(
      Ctx, "test/unit/IRWriter/Inputs/builtin-names.cl", Opts);
  // A module that could not be built leaves the set empty instead of being dereferenced. Functions
  // with a body, such as the file's own kernels, are passed over, so only names left for the
  // library to supply are collected.
  if (M)
    for (const Function &F : *M)
      if (F.isDeclaration())
        Names.insert(F.getName().str());
  return Names;
}

// Keeps the table of expectations honest. A mistyped overload could still match its row's pattern
// and pass the row test, although no compiler would produce it; here it has to appear among the
// declarations of a real compile.
TEST(BuiltinTableRows, EveryNameIsClangsOwn) {
  std::set<std::string> Names = clangNames();
  // Ends the test at once when the kernel file did not compile. Going on would report every name
  // in Expected and bury the one cause.
  ASSERT_FALSE(Names.empty());
  // The check runs one way only: each expected name must be declared. A declaration of the .cl
  // that has no entry in Expected raises no failure here.
  for (const RowNames &R : Expected)
    for (const char *N : R.Names)
      EXPECT_TRUE(Names.count(N)) << N << " (" << R.Table << ", " << R.Pattern
                                  << ") is no declaration of the .cl";
}

// For each row under test, demangles its expected names and searches the API's tables from the
// start; the first row that matches must be that very row. Take the key
// "vstore_half_rtzfmPU3AS4Dh": the patterns "vstore_half_rtz", "vstore_half" and "vstore" all
// spell its beginning, so the longest has to stand first in the table. Moving a wider row forward
// makes this test fail with the name and the row that took it.
TEST(BuiltinTableRows, EveryRowGetsItsNamesBeforeAnyLaterRow) {
  // A table can be on the list of more than one API with other tables in front of it, so a row
  // that gets its names under one API may lose them under another. Each list is therefore walked
  // in full.
  for (ComputeInfo::API Api :
       {ComputeInfo::API_OpenCL, ComputeInfo::API_HSA,
        ComputeInfo::API_RenderScript, ComputeInfo::API_GLSL}) {
    // A fresh object for each API; only mAPI is set before the list is requested, and nothing
    // carries over from the previous round.
    ComputeInfo CI;
    CI.mAPI = Api;
    // An array of pointers to constant tables. The array belongs to the library, and the test only
    // reads through it.
    const BuiltinWriterTable *const *List;
    uint64_t Count;
    // Assigns both halves of the returned pair to the variables declared above. The order of List
    // is the order in which the tables are tried, and the rest of the test rests on it.
    std::tie(List, Count) = GetBuiltinTables(CI);
    for (uint64_t T = 0; T < Count; ++T) {
      // Leaves out the rows of these tables as subjects; they remain in List and still compete in
      // the search further down.
      if (checkedElsewhere(List[T]))
        continue;
      for (uint64_t R = 0; R < List[T]->count; ++R) {
        // Has to be a reference: the comparison at the end is on the row's address, and a copy
        // would have an address of its own that no search result could equal.
        const BuiltinWriterEntry &Row = List[T]->rows[R];
        // Adds the table, the row and the number of the API to any failure raised in the rest of
        // this round, including those whose own message gives only the mangled name.
        SCOPED_TRACE(std::string(tableName(List[T])) + " row \"" + Row.pattern +
                     "\", api " + std::to_string(Api));
        const RowNames *E = expectedFor(tableName(List[T]), Row.pattern);
        // Adding a row without saying which names it is for counts as an error. The failure is not
        // fatal, so one run lists all such rows instead of stopping at the first.
        if (!E || E->Names.empty()) {
          ADD_FAILURE() << "the row has no names in the test's data";
          continue;
        }
        for (const char *Mangled : E->Names) {
          // With true the key keeps its parameter codes, which is what lets "abs[htjm]" take
          // "absh" while "abs[csil]" takes "absc". The result is copied into a std::string because
          // the matcher below wants a null-terminated string, which a StringRef does not promise.
          std::string Name =
              Utility::DemangleFunctionName(Mangled, true, nullptr).str();
          // Skips single names, not the row: under the other APIs the same names are still
          // required to reach it.
          if (Api == ComputeInfo::API_RenderScript && notInRenderScript(Name))
            continue;
          // Null stands for no match so far and also serves as the stop condition of both loops
          // below.
          const BuiltinWriterEntry *First = nullptr;
          // Starts at the first table of the list, not at the table under test, because an earlier
          // table can take the name too. Testing !First in both loops keeps the first match;
          // without it in the inner loop a later row of the same table would overwrite it, and
          // without it in the outer loop a later table would.
          for (uint64_t U = 0; U < Count && !First; ++U)
            for (uint64_t V = 0; V < List[U]->count && !First; ++V)
              if (MatchBuiltinPattern(Name.c_str(), List[U]->rows[V].pattern))
                First = &List[U]->rows[V];
          // Fatal, because the message of the next check reads First->pattern and would
          // dereference null. It ends the whole test, so rows and APIs after this one are not
          // examined in that run.
          ASSERT_NE(First, nullptr) << Mangled << " matches no row";
          // Compares addresses, not pattern text: two tables may hold rows with the same pattern,
          // and only the one under test counts. First cannot lie behind Row if Row matches the
          // name, since the search would have stopped at Row; if Row does not match at all, First
          // may be a later row.
          EXPECT_EQ(First, &Row) << Mangled << " goes to the earlier row \""
                                 << First->pattern << "\"";
        }
      }
    }
  }
}

// The tables defined (not just declared) by a source under builtins/.
std::set<std::string> tablesDefinedInBuiltins() {
  // Filled from the text of the sources. A linked table looks the same whichever file defines it,
  // so the place of its definition can only be read from there.
  std::set<std::string> Defined;
  std::error_code EC;
  std::string Root = vxtest::sourcePath("builtins");
  // The equals sign separates a definition from a declaration: "BuiltinWriterTable
  // WorkItemBuiltinTable = {" matches and captures WorkItemBuiltinTable, while "extern const
  // BuiltinWriterTable WorkItemBuiltinTable;" does not. The name must follow the type directly, so
  // an array of table pointers is not taken for a table. A definition written without the equals
  // sign would not be seen.
  std::regex Definition(R"(BuiltinWriterTable\s+(\w+)\s*=)");
  // Walks the subdirectories as well. Errors arrive in EC and end the loop, so a wrong source path
  // gives an empty set rather than a crash; the test below notices that through
  // WorkItemBuiltinTable.
  for (sys::fs::recursive_directory_iterator It(Root, EC), End;
       It != End && !EC; It.increment(EC)) {
    // Only source files are read; headers and any other files in the tree are passed over.
    if (!StringRef(It->path()).endswith(".cpp"))
      continue;
    // A file that cannot be read is left out, and its tables then count as not defined here.
    auto Buffer = MemoryBuffer::getFile(It->path());
    if (!Buffer)
      continue;
    // The regex iterators used here walk a std::string and keep pointing into it, so the text
    // needs an owner that outlives the loop; a temporary in the loop header would be gone after
    // the first step.
    std::string Text = (*Buffer)->getBuffer().str();
    // The default-constructed E is the end marker. Iterating instead of searching once finds every
    // definition in a file that holds several; group 1 is the table's name.
    for (std::sregex_iterator M(Text.begin(), Text.end(), Definition), E;
         M != E; ++M)
      Defined.insert((*M)[1]);
  }
  return Defined;
}

// A table defined under builtins/ with no rows would still link, and the row test would pass over
// it in silence because there is no row to check. This test closes that gap by asking for a count
// above zero.
TEST(BuiltinTableRows, AFamilyFileFillsItsTable) {
  std::set<std::string> Defined = tablesDefinedInBuiltins();
  // Shows that the scan works at all. With a wrong path or a regex that no longer fits the
  // sources, Defined would be empty and the loop below would check nothing and pass.
  EXPECT_TRUE(Defined.count("WorkItemBuiltinTable"));
  // Only tables whose definition was found under builtins/ are held to this; one defined elsewhere
  // may be empty. A table missing from Tables is not looked at either, even if the scan found it.
  for (const NamedTable &N : Tables)
    if (Defined.count(N.Name))
      EXPECT_GT(N.Table->count, 0u) << N.Name << " is defined but empty";
}

} // namespace

namespace {

// --- The lowering tables, and the route of every built-in name ------------

struct LoweringRowNames {
  // The table itself, compared by address, so unlike RowNames no lookup by name is needed.
  const BuiltinLoweringTable *Table;
  // The row's prefix spelled exactly as in the table; as in RowNames it is a key and is compared
  // for equality.
  const char *Prefix;
  // Names as a module carries them, mangled where the built-in is. loweringKey turns each into the
  // form that the table reads.
  std::vector<const char *> Names;
};

// The counterpart of Expected for the lowering tables: a new lowering row needs an entry here.
// These names are not checked against the compiled .cl. The order of the entries is free, but that
// of the rows in the tables is not: "::KVT:Get" is also the beginning of
// "::KVT:GetActualLocalSize", so the longer prefix has to come first there or its row would lose
// its name.
const LoweringRowNames LoweringExpected[] = {
    {&CommonLoweringTable, "native_", {"_Z10native_sinf"}},
    {&CommonLoweringTable, "half_", {"_Z8half_cosf"}},
    {&CommonLoweringTable, "get_work_dim", {"_Z12get_work_dimv"}},
    {&CommonLoweringTable, "get_num_groups", {"_Z14get_num_groupsj"}},
    {&CommonLoweringTable,
     "read_image",
     {"_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i"}},
    {&CommonLoweringTable,
     "write_image",
     {"_Z12write_imagef14ocl_image2d_woDv2_iDv4_f"}},
    {&CommonLoweringTable,
     "get_image_",
     {"_Z15get_image_width14ocl_image2d_ro"}},
    {&CommonLoweringTable, "mem_fence", {"_Z9mem_fencej"}},
    {&CommonLoweringTable, "read_mem_fence", {"_Z14read_mem_fencej"}},
    {&CommonLoweringTable, "write_mem_fence", {"_Z15write_mem_fencej"}},
    {&CommonLoweringTable, "convert_", {"_Z12convert_int4Dv4_f"}},
    {&CommonLoweringTable, "printf", {"printf"}},
    {&CommonLoweringTable, "__GetFakeHalf", {"__GetFakeHalf"}},
    {&CommonLoweringTable, "__GetTrueHalf", {"__GetTrueHalf"}},
    {&OpenCLLoweringTable, "barrier", {"_Z7barrierj"}},
    {&OpenCLLoweringTable, "__DuplicateSampler", {"__DuplicateSampler"}},
    {&OpenCLLoweringTable,
     "__KVT_GetDeviceLockAddress",
     {"__KVT_GetDeviceLockAddress"}},
    {&OpenCLLoweringTable,
     "__KVT_GetInstanceNumberInSlot",
     {"__KVT_GetInstanceNumberInSlot"}},
    {&OpenCLLoweringTable, "get_default_queue", {"_Z17get_default_queuev"}},
    {&OpenCLLoweringTable,
     "__KVT_GetGenericPointerTag",
     {"__KVT_GetGenericPointerTag"}},
    {&OpenCLLoweringTable, "::KVT:MutexLock", {"::KVT:MutexLock"}},
    {&OpenCLLoweringTable, "__KVT_MutexLock", {"__KVT_MutexLock"}},
    {&OpenCLLoweringTable, "::KVT:MutexRelease", {"::KVT:MutexRelease"}},
    {&OpenCLLoweringTable, "__KVT_MutexRelease", {"__KVT_MutexRelease"}},
    {&OpenCLLoweringTable,
     "::KVT:GetActualLocalSize",
     {"::KVT:GetActualLocalSize"}},
    {&OpenCLLoweringTable,
     "::KVT:Get",
     {"::KVT:GetLMXDataSize", "::KVT:GetCtrlStreamBase", "::KVT:GetHighPart"}},
    {&OpenCLLoweringTable, "work_group_all", {"_Z14work_group_alli"}},
    {&OpenCLLoweringTable, "work_group_any", {"_Z14work_group_anyi"}},
    {&OpenCLLoweringTable,
     "work_group_broadcast",
     {"_Z20work_group_broadcastij"}},
    {&OpenCLLoweringTable,
     "work_group_reduce_add",
     {"_Z21work_group_reduce_addi"}},
    {&OpenCLLoweringTable,
     "work_group_reduce_min",
     {"_Z21work_group_reduce_minj"}},
    {&OpenCLLoweringTable,
     "work_group_reduce_max",
     {"_Z21work_group_reduce_maxl"}},
    {&OpenCLLoweringTable,
     "work_group_scan_inclusive_add",
     {"_Z29work_group_scan_inclusive_addi"}},
    {&OpenCLLoweringTable,
     "work_group_scan_inclusive_min",
     {"_Z29work_group_scan_inclusive_minf"}},
    {&OpenCLLoweringTable,
     "work_group_scan_inclusive_max",
     {"_Z29work_group_scan_inclusive_maxm"}},
    {&OpenCLLoweringTable,
     "work_group_scan_exclusive_add",
     {"_Z29work_group_scan_exclusive_addi"}},
    {&OpenCLLoweringTable,
     "work_group_scan_exclusive_min",
     {"_Z29work_group_scan_exclusive_minj"}},
    {&OpenCLLoweringTable,
     "work_group_scan_exclusive_max",
     {"_Z29work_group_scan_exclusive_maxi"}},
    {&OpenCLLoweringTable,
     "atomic_work_item_fence",
     {"_Z22atomic_work_item_fencej12memory_order12memory_scope"}},
    {&FBarrierLoweringTable, "joinfbar", {"joinfbar"}},
    {&FBarrierLoweringTable, "waitfbar", {"waitfbar"}},
    {&FBarrierLoweringTable, "arrivefbar", {"arrivefbar"}},
    {&FBarrierLoweringTable, "leavefbar", {"leavefbar"}},
    {&FBarrierLoweringTable, "__hsa_CRP", {"__hsa_CRP"}},
};

// The common table stands first because it is tried first, and routesOf lists the lowering routes
// in this order. A lowering table left out here is covered by none of the tests that follow.
const BuiltinLoweringTable *const LoweringTables[] = {
    &CommonLoweringTable, &OpenCLLoweringTable, &FBarrierLoweringTable};

// How a table reads a built-in's name: the common one with the parameter
// codes, the others without.
std::string loweringKey(const BuiltinLoweringTable *T, StringRef Mangled) {
  // The flag follows the table, so one name can have two keys: "_Z7barrierj" is read as "barrierj"
  // by the common table and as "barrier" by the OpenCL one. Looking a name up with the other
  // table's key would test a string that the table is not given.
  return Utility::DemangleFunctionName(Mangled, T == &CommonLoweringTable)
      .str();
}

// Makes two demands on each name: within its own table it must land on its own row, and, for
// tables other than the common one, the common table must not match it at all. The second is
// needed because a prefix added to the common table could take a name away from an API's table
// without any change to that table.
TEST(BuiltinLoweringRows, EveryRowGetsItsNamesBeforeAnyLaterRow) {
  for (const BuiltinLoweringTable *T : LoweringTables)
    for (const BuiltinLoweringRow &Row : T->Rows) {
      SCOPED_TRACE(std::string(T->Name) + " row \"" + Row.Prefix + "\"");
      // Finds the entry by the table's address and the text of the prefix. The loop does not stop
      // at a match, so if a row were listed twice the last entry would be used.
      const LoweringRowNames *E = nullptr;
      for (const LoweringRowNames &L : LoweringExpected)
        if (L.Table == T && StringRef(L.Prefix) == Row.Prefix)
          E = &L;
      // As for the writer tables, a row without names is a failure but not a fatal one, so the
      // remaining rows are still checked.
      if (!E || E->Names.empty()) {
        ADD_FAILURE() << "the row has no names in the test's data";
        continue;
      }
      for (const char *Mangled : E->Names) {
        // The lookup returns a pointer into the table's rows, and it is compared with the address
        // of Row, which is why the loop above takes the row by reference. A name that matches
        // nothing gives null and fails here too.
        EXPECT_EQ(findLoweringRow(T->Rows, loweringKey(T, Mangled)), &Row)
            << Mangled << " goes to another row";
        // The common table is tried first: it must not take an API's names.
        if (T != &CommonLoweringTable)
          EXPECT_EQ(findLoweringRow(CommonLoweringTable.Rows,
                                    loweringKey(&CommonLoweringTable, Mangled)),
                    nullptr)
              << Mangled << " is taken by the common lowering first";
      }
    }
}

// Every route a name may take, in the order the library tries them; the
// first is the one that writes or lowers it unless its writer declines.
std::vector<std::string> routesOf(StringRef Mangled) {
  // Collects the routes as readable strings in the order adapter, class writers, writer tables,
  // lowering tables. The tests compare these strings, so a change of wording here has to be
  // repeated in them. A name that nothing handles gives an empty list.
  std::vector<std::string> Routes;
  // A null step means the adapter leaves the name alone, and then no entry is added;
  // TheAdapterRoutesComeFirst depends on this being the first one pushed.
  if (const char *Step = vxadapter::adapterStepFor(Mangled))
    Routes.push_back(std::string("adapter step \"") + Step + "\"");
  // Demangled without parameter codes, since the class writers are found by the whole plain name.
  StringRef Bare = Utility::DemangleFunctionName(Mangled);
  const BuiltinClassWriterTable *const *Classes;
  uint64_t ClassCount;
  std::tie(Classes, ClassCount) = GetBuiltinClassWriterTables();
  // Tests for equality, not a pattern, so "read" would not find a row called "read_pipe". Every
  // equal row is added, without stopping at the first.
  for (uint64_t T = 0; T < ClassCount; ++T)
    for (uint64_t R = 0; R < Classes[T]->count; ++R)
      if (Bare == Classes[T]->rows[R].name)
        Routes.push_back(std::string("class writer \"") +
                         Classes[T]->rows[R].name + "\"");
  ComputeInfo CI;
  // The writer routes are those of OpenCL alone. A name that only the GLSL list knows gets no
  // writer route here, though it may still have a lowering one.
  CI.mAPI = ComputeInfo::API_OpenCL;
  const BuiltinWriterTable *const *List;
  uint64_t Count;
  std::tie(List, Count) = GetBuiltinTables(CI);
  // A second key for the same name, this time with the parameter codes, because the patterns of
  // the writer rows choose by type.
  std::string Key = Utility::DemangleFunctionName(Mangled, true).str();
  // Only the first matching writer row is recorded: the rows behind it are not asked, so listing
  // them would show routes that no call takes. The flag has to end both loops, as First does in
  // the row test.
  bool Written = false;
  for (uint64_t T = 0; T < Count && !Written; ++T)
    for (uint64_t R = 0; R < List[T]->count && !Written; ++R)
      if (MatchBuiltinPattern(Key.c_str(), List[T]->rows[R].pattern)) {
        Routes.push_back(std::string("writer row ") + tableName(List[T]) +
                         " \"" + List[T]->rows[R].pattern + "\"");
        Written = true;
      }
  // Each lowering table adds at most one route, that of the row its own key finds, whether or not
  // a writer row was found before. EveryLoweringRowIsOnTheRouteOfAName builds the same text from
  // the table's name and the prefix, so the two spellings must stay identical.
  for (const BuiltinLoweringTable *T : LoweringTables)
    if (const BuiltinLoweringRow *Row =
            findLoweringRow(T->Rows, loweringKey(T, Mangled)))
      Routes.push_back(std::string("lowering row ") + T->Name + " \"" +
                       Row->Prefix + "\"");
  return Routes;
}

// clang's built-ins of pipes, enqueue and kernel queries, which reach the
// library only through the adapter.
const char *const ClangOwnBuiltins[] = {
    "__read_pipe_2",
    "__read_pipe_4",
    "__write_pipe_2",
    "__write_pipe_4",
    "__reserve_read_pipe",
    "__commit_write_pipe",
    "__work_group_reserve_read_pipe",
    "__get_pipe_num_packets_ro",
    "__get_pipe_max_packets_wo",
    "__enqueue_kernel_basic",
    "__enqueue_kernel_varargs",
    "__enqueue_kernel_basic_events",
    "__get_kernel_work_group_size_impl",
    "__get_kernel_preferred_work_group_size_multiple_impl",
};

// Every built-in the tables know of: clang's names, each writer row's, each
// class-writer row's and each lowering row's, once.
std::set<std::string> everyBuiltinName() {
  // Merges all sources of names into one set, which drops duplicates and keeps the names sorted,
  // so the printed list has the same order on every run. The kernel's declarations come first, but
  // they alone would miss names that only a table or the adapter knows.
  std::set<std::string> Names = clangNames();
  for (const RowNames &R : Expected)
    Names.insert(R.Names.begin(), R.Names.end());
  const BuiltinClassWriterTable *const *Classes;
  uint64_t ClassCount;
  std::tie(Classes, ClassCount) = GetBuiltinClassWriterTables();
  // These go in as the tables spell them, without mangling or parameter codes, because the rows
  // hold nothing else. The same function may therefore appear twice in the set, once plain and
  // once mangled.
  for (uint64_t T = 0; T < ClassCount; ++T)
    for (uint64_t R = 0; R < Classes[T]->count; ++R)
      Names.insert(Classes[T]->rows[R].name);
  // Brings in names such as "::KVT:MutexLock", which contain characters that no C identifier can
  // have and so could not be declared under that spelling in a kernel.
  for (const LoweringRowNames &L : LoweringExpected)
    Names.insert(L.Names.begin(), L.Names.end());
  // clang's own built-ins, which only the adapter knows.
  for (const char *Clang : ClangOwnBuiltins)
    Names.insert(Clang);
  return Names;
}

// VX_PRINT_BUILTIN_ROUTES=1 prints, for every built-in name, its routes.
TEST(BuiltinRoutes, EveryLoweringRowIsOnTheRouteOfAName) {
  // Computes the routes of every known name, gathers all the route strings, and then asks that
  // each lowering row be among them. A row passes if it is anywhere on a route; it need not be the
  // first handler of a name.
  std::set<std::string> Names = everyBuiltinName();
  // Only the presence of the variable counts: setting it to 0 turns the printing on as well.
  bool Print = getenv("VX_PRINT_BUILTIN_ROUTES");
  std::set<std::string> Reached;
  // The routes are gathered before the print check, so the result of the test is the same with and
  // without printing.
  for (const std::string &Name : Names) {
    std::vector<std::string> Routes = routesOf(Name);
    for (const std::string &R : Routes)
      Reached.insert(R);
    if (!Print)
      continue;
    // Builds one line per name, for example "x: adapter step "a", then lowering row b "c"". The
    // first route follows a space and each later one ", then "; a name without any route is
    // printed as "x: no route", so gaps can be seen.
    std::string Line = Name + ":";
    for (size_t K = 0; K < Routes.size(); ++K)
      Line += (K ? ", then " : " ") + Routes[K];
    if (Routes.empty())
      Line += " no route";
    // The line is passed as an argument, not as the format, so a percent sign in a name could not
    // be read as a conversion.
    printf("%s\n", Line.c_str());
  }
  // Rebuilds the route text exactly as routesOf writes it, down to the quotes around the prefix. A
  // difference in a single character would make every row look unreached.
  for (const BuiltinLoweringTable *T : LoweringTables)
    for (const BuiltinLoweringRow &Row : T->Rows)
      EXPECT_TRUE(Reached.count(std::string("lowering row ") + T->Name + " \"" +
                                Row.Prefix + "\""))
          << T->Name << " row \"" << Row.Prefix << "\" is on no route";
}

// The adapter's names come first on their routes; clang's own built-ins
// have no other.
TEST(BuiltinRoutes, TheAdapterRoutesComeFirst) {
  // These names depend on the adapter, so an empty route list or another first route means that
  // nothing would translate the call before the tables see it.
  for (const char *Clang : ClangOwnBuiltins) {
    std::vector<std::string> Routes = routesOf(Clang);
    // Must stop the test, because the next line reads Routes[0], which does not exist in an empty
    // vector.
    ASSERT_FALSE(Routes.empty()) << Clang << " has no route";
    // rfind with position 0 can match only at the very start, so it serves as a prefix test: it
    // gives 0 for "adapter step ..." and npos for any other text, without searching the rest.
    EXPECT_EQ(Routes[0].rfind("adapter step", 0), 0u) << Clang;
  }
  // This name has an OpenCL lowering row as well as an adapter step, so it shows the order of the
  // two and not just that the adapter knows it.
  std::vector<std::string> Atomic =
      routesOf("_Z22atomic_work_item_fencej12memory_order12memory_scope");
  // At least two entries: the adapter step and something after it. This also guards the access to
  // Atomic[0] below.
  ASSERT_GE(Atomic.size(), 2u);
  EXPECT_EQ(Atomic[0], "adapter step \"memory orders\"");
  // The opposite case: an ordinary math built-in must have no adapter entry at any place on its
  // route. The loop alone would also pass on an empty list; the null check at the end asks the
  // adapter directly.
  for (const std::string &R : routesOf("_Z3sinf"))
    EXPECT_NE(R.rfind("adapter", 0), 0u) << R;
  // Compares the characters of the step's name, where EXPECT_EQ on two char pointers would compare
  // addresses. A null result counts as a mismatch and is reported, not dereferenced.
  EXPECT_STREQ(vxadapter::adapterStepFor("_Z10ndrange_2DPKmS0_"),
               "enqueue calls");
  EXPECT_EQ(vxadapter::adapterStepFor("_Z3sinf"), nullptr);
}

} // namespace
