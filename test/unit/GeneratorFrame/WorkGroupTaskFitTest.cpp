//===- WorkGroupTaskFitTest.cpp - Does a work-group fit one task ----------===//

#include "generator/WorkGroupTaskFit.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

struct FitCase {
  uint32_t X, Y, Z;
  bool Barriers;
  uint32_t SharedComponents;
  uint32_t Expected;
};

const FitCase Cases[] = {
    {8, 4, 1, true, 100, 0},   // 32 divides the task
    {24, 1, 1, true, 0, 1},    // 24 does not divide 32
    {24, 1, 1, false, 0, 0},   // at most one task
    {64, 1, 1, false, 512, 0}, // whole tasks, shared data at the limit
    {64, 1, 1, false, 513, 1}, // one component over
    {48, 1, 1, false, 0, 1},   // more than a task, not whole tasks
    {16, 0, 1, false, 0, 1},   // a zero dimension
    {1, 1, 1, true, 0, 0},
    {8, 8, 1, true, 0, 1},    // 64 is more than one task
    {8, 4, 1, true, 4096, 1}, // a local-pointer argument's shared size
};

TEST(WorkGroupTaskFit, Table) {
  for (const FitCase &C : Cases) {
    WorkGroupDescriptor D;
    D.SizeX = uint64_t(C.X) * C.Y * C.Z;
    D.RequiredX = C.X;
    D.RequiredY = C.Y;
    D.RequiredZ = C.Z;
    D.SharedSize = C.SharedComponents;
    D.BarrierCoefficients = C.Barriers ? 0 : 0xFFFFFFFFu;
    WorkGroupDescriptor Out;
    EXPECT_EQ(WorkGroupExceedsTask(D, &Out), C.Expected)
        << C.X << "x" << C.Y << "x" << C.Z << " barriers " << C.Barriers
        << " shared " << C.SharedComponents;
    EXPECT_EQ(Out.SharedUnits, (C.SharedComponents * 4 + 63) / 64);
  }
}

TEST(WorkGroupTaskFit, PackingModeZeroOnlyDecides) {
  WorkGroupDescriptor W;
  W.SizeX = 96;
  W.SharedUnits = 3;
  uint32_t Slots = 0;
  EXPECT_EQ(PackWorkGroupIntoTasks(0, &Slots, W), 0u);
  EXPECT_EQ(Slots, 3u);
  EXPECT_EQ(W.SizeX, 96u);
  EXPECT_EQ(W.SharedUnits, 3u);
}

} // namespace
