//===- ComputeGlobals.cpp - The RenderScript layout of module globals -----===//

#include "generator/ComputeGlobal.h"

#include <cstdlib>

using namespace llvm;

// Frees each record's parts before deleting the record that points to them; null parts are fine,
// but a null record is not.
void llvm::ReleaseComputeGlobals(ComputeGlobalMap &Globals) {
  for (auto &Entry : Globals) {
    ComputeGlobal *G = Entry.second;
    free(G->Name);
    free(G->FirstRegister);
    free(G->LastRegister);
    free(G->AllocationSlot);
    free(G->InitialData);
    delete G;
  }
  Globals.clear();
}
