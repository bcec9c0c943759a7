//===- PatternTest.cpp - Built-in name patterns and the table lists -------===//

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

// Checks two things the writer rests on: the matcher that decides whether a name pattern claims a
// built-in's name, and the lists of tables handed out for each API. One table of pattern, name and
// expected answer drives the matcher test, and a smaller one gives the length and ends of each
// API's list. The last test joins the two by running mangled names through the rows of the
// work-item table. The tests share only constant tables, so they can run in any order.
struct PatternCase {
  // In a pattern, [..] takes one of the listed characters, # a vector width of 2, 3, 4, 8 or 16, a
  // dot one character, * a run that may be empty, and ? makes the element before it optional.
  const char *Pattern;
  const char *Name;
  // A match needs only a prefix of the name: "abs" matches "absolute". A name that ends before the
  // pattern does is refused, as "abs" against "".
  bool Matches;
};

// Worked case for the greedy rule: in "a?ab" against "ab" the optional a takes the only a, the
// required a then meets b, and the match fails; "aab" has one for each.
const PatternCase Cases[] = {
    {"abs[htjm]", "absj", true},
    {"abs[htjm]", "absi", false},
    {"absDv#_[htjm]", "absDv16_j", true},
    {"absDv#_[htjm]", "absDv3_j", true},
    {"absDv#_[htjm]", "absDv5_j", false},
    {"absDv#_[htjm]", "absDv12_j", false},
    {"atomi?c?_add*", "atomic_addPU3AS1Vii", true},
    {"atomi?c?_add*", "atom_addPU3AS1Vii", true},
    {"atomi?c?_add*", "atomic_inc", false},
    {"as_u?char2", "as_uchar2Dv2_s", true},
    {"as_u?char2", "as_char2Dv2_s", true},
    {"vloada?_half2", "vload_half2jPKDh", true},
    {"vloada?_half2", "vloada_half2jPKDh", true},
    {"vstore_half#_rtz", "vstore_half4_rtzDv4_fjPDh", true},
    {"vstore_half#_rtz", "vstore_half_rtzfjPDh", false},
    {"get_fencePK?U8CLglobal", "get_fencePU8CLglobalv", true},
    {"get_fencePK?U8CLglobal", "get_fencePKU8CLglobalv", true},
    {"radians*:m", "radiansf3:m", true},
    {"radians*:m", "radiansf3:h", false},
    {"greaterThanEqual_[ui]v*:m", "greaterThanEqual_uvf4:m", true},
    {"greaterThanEqual_[ui]v*:m", "greaterThanEqual_ivf4:m", true},
    {"greaterThanEqual_[ui]v*:m", "greaterThanEqual_vf4:m", false},
    // Empty patterns, stars and prefixes.
    {"", "", true},
    {"", "anything", true},
    {"*", "", true},
    {"*", "abc", true},
    {"abs", "", false},
    {"abs", "abs", true},
    {"abs", "absolute", true},
    {"ab*c", "abc", true},
    {"ab*c", "abxc", true},
    {"ab*c", "abxcd", true},
    {"ab*c", "ab", false},
    {"ab*c?", "ab", false},
    // Vector widths.
    {"x#", "x2", true},
    {"x#", "x3", true},
    {"x#", "x4", true},
    {"x#", "x8", true},
    {"x#", "x16", true},
    {"x#", "x1", false},
    {"x#", "x5", false},
    {"x#", "x6", false},
    {"x#", "x7", false},
    {"x#", "x9", false},
    {"x#_", "x12_", false},
    {"x#", "x", false},
    // Optional elements are taken greedily, without backtracking.
    {"a?ab", "ab", false},
    {"a?ab", "aab", true},
    {"vloada?_half", "vload_half", true},
    {"vloada?_half", "vloada_half", true},
    {"vloada?_half", "vloadhalf", false},
    {"ab?", "a", true},
    {"a.c", "abc", true},
    {"a.c", "a", false},
    {"[xy]z", "yz", true},
    {"[xy]z", "zz", false},
    {"[xy]?z", "z", true},
    {"mod*:m", "modf3:h", false},
    {"mod*:h", "modf3:h", true},
};

TEST(BuiltinPattern, CaseTable) {
  for (const PatternCase &C : Cases)
    EXPECT_EQ(MatchBuiltinPattern(C.Name, C.Pattern), C.Matches)
        << "pattern \"" << C.Pattern << "\" name \"" << C.Name << "\"";
}

TEST(BuiltinPattern, ChangesNothing) {
  // Writable arrays rather than literals, so that a matcher that wrote into its arguments would
  // show up in the comparisons below.
  char Name[] = "atomic_addPU3AS1Vii";
  char Pattern[] = "atomi?c?_add*";
  EXPECT_TRUE(MatchBuiltinPattern(Name, Pattern));
  EXPECT_STREQ(Name, "atomic_addPU3AS1Vii");
  EXPECT_STREQ(Pattern, "atomi?c?_add*");
}

struct ListCase {
  ComputeInfo::API Api;
  uint64_t Count;
  const BuiltinWriterTable *First;
  const BuiltinWriterTable *Last;
};

TEST(BuiltinTables, ListPerAPI) {
  const ListCase Lists[] = {
      {ComputeInfo::API_OpenCL, 11, &GeometricBuiltinTable,
       &WorkItemBuiltinTable},
      {ComputeInfo::API_HSA, 11, &GeometricBuiltinTable, &WorkItemBuiltinTable},
      {ComputeInfo::API_RenderScript, 6, &WorkItemBuiltinTable,
       &MemoryBuiltinTable},
      {ComputeInfo::API_GLSL, 9, &GLSLMathBuiltinTable,
       &GLSLMatrixBuiltinTable},
  };
  for (const ListCase &L : Lists) {
    ComputeInfo CI;
    CI.mAPI = L.Api;
    auto [Tables, Count] = GetBuiltinTables(CI);
    // This has to stop the test on a mismatch: with a count of 0, Tables[Count - 1] below would
    // wrap to a huge index.
    ASSERT_EQ(Count, L.Count) << "API " << L.Api;
    EXPECT_EQ(Tables[0], L.First);
    EXPECT_EQ(Tables[Count - 1], L.Last);
  }
  ComputeInfo None;
  None.mAPI = ComputeInfo::API_None;
  // An API without tables gives a count of 0; the pointer that comes with it is not looked at.
  EXPECT_EQ(GetBuiltinTables(None).second, 0u);
}

TEST(BuiltinTables, OpenCLOrder) {
  ComputeInfo CI;
  CI.mAPI = ComputeInfo::API_OpenCL;
  const BuiltinWriterTable *Expected[] = {
      &GeometricBuiltinTable, &IntegerBuiltinTable,
      &MathBuiltinTable,      &RelationalBuiltinTable,
      &AtomicBuiltinTable,    &MemoryBuiltinTable,
      &AsTypeBuiltinTable,    &PipeBuiltinTable,
      &KVTKernelBuiltinTable, &KVTVectorKernelBuiltinTable,
      &WorkItemBuiltinTable};
  auto [Tables, Count] = GetBuiltinTables(CI);
  // Checked before the loop, which runs to Count and would otherwise read past the end of
  // Expected.
  ASSERT_EQ(Count, std::size(Expected));
  for (uint64_t I = 0; I < Count; ++I)
    EXPECT_EQ(Tables[I], Expected[I]) << I;
  auto [Classes, ClassCount] = GetBuiltinClassWriterTables();
  ASSERT_EQ(ClassCount, 3u);
  EXPECT_EQ(Classes[0], &MathClassWriterTable);
  EXPECT_EQ(Classes[2], &KVTKernelClassWriterTable);
}

// The work-item rows claim the mangled names as demangled with their codes.
TEST(BuiltinTables, WorkItemRowsClaimTheirNames) {
  // The letters after the name are parameter codes: j is an unsigned int, v an empty parameter
  // list, and 12memory_scope an enum spelt with its length.
  const char *Names[] = {"get_global_idj",
                         "get_local_sizej",
                         "get_global_linear_idv",
                         "work_group_barrierj",
                         "work_group_barrierj12memory_scope",
                         "get_enqueued_local_sizej",
                         "enqueue_marker"};
  for (const char *N : Names) {
    bool Found = false;
    // Found is part of the loop condition, so the search ends at the first matching row and a
    // later row cannot overwrite the answer.
    for (uint64_t R = 0; R < WorkItemBuiltinTable.count && !Found; ++R)
      Found = MatchBuiltinPattern(N, WorkItemBuiltinTable.rows[R].pattern);
    EXPECT_TRUE(Found) << N;
  }
  for (uint64_t R = 0; R < WorkItemBuiltinTable.count; ++R) {
    EXPECT_EQ(WorkItemBuiltinTable.rows[R].unsignedArgs, 0);
    EXPECT_EQ(WorkItemBuiltinTable.rows[R].relaxedPrecision, 0u);
  }
}

} // namespace
