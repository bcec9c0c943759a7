//===- MathBench.cpp - Math bodies written and run on the bench -----------===//

#include "MathBench.h"

#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"

#include <xmmintrin.h>

using namespace llvm;

namespace mathtest {

Written::Written(const char *IR, ArrayRef<const BuiltinWriterTable *> Tables,
                 ArrayRef<const BuiltinClassWriterTable *> ClassTables,
                 Flags F) {
  M = vxtest::parseIR(Ctx, IR);
  if (!M) {
    Error = "the module does not parse";
    return;
  }
  BuiltinsWriterPass::InstallWriterState(F.FastMath, F.FiniteMathOnly, false);
  BuiltinsWriterPass::SetTableOverride(Tables);
  SetClassWriterTableOverride(ClassTables);
  {
    legacy::PassManager PM;
    PM.add(createBuiltinClassWritersPass(F.FastMath, F.FiniteMathOnly));
    PM.add(new BuiltinsWriterPass());
    PM.run(*M);
  }
  SetClassWriterTableOverride({});
  BuiltinsWriterPass::ClearTableOverride();
  Error = vxtest::verify(*M);
  if (!Error.empty())
    return;
  Bench = std::make_unique<vxbench::ExecutionBench>(*M);
  if (!Bench->ok())
    Error = Bench->error();
}

Written::~Written() = default;

bool Written::written(const char *Name) const {
  const Function *Fn = M ? M->getFunction(Name) : nullptr;
  return Fn && !Fn->isDeclaration();
}

FlushScope::FlushScope() : Saved(_mm_getcsr()) { _mm_setcsr(Saved | 0x8040); }
FlushScope::~FlushScope() { _mm_setcsr(Saved); }

} // namespace mathtest
