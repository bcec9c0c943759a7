//===- DeviceRecords.cpp - Records a kernel appends to a driver buffer ----===//
//
// printf and RenderScript's __rsDebug append records to a buffer the
// driver reads after the run: a fill offset at byte 0 that every record
// reserves its bytes from with an atomic add, and, under RenderScript, a
// count of dropped records at byte 4. A record that does not fit is
// dropped without giving its bytes back: under concurrency a give-back
// lets the offset fall below later records, which are then overwritten.
// The offset may pass the size, where readers stop, and may wrap after
// 2^32 bytes, so a record fits only when its end lies past its start too.
//
//===----------------------------------------------------------------------===//

#include "lowering/common/CommonLowering.h"

#include "generator/VarnexGenerator.h"

using namespace llvm;

DeviceRecord llvm::OpenDeviceRecord(VarnexGenerator &G, VarnexOperand *Hi,
                                    VarnexOperand *Lo, VarnexOperand *Limit,
                                    uint32_t Bytes) {
  DeviceRecord R;
  R.Old = G.temp(VXFMT_U32, 1);
  R.Size = G.temp(VXFMT_U32, 1);
  R.Address = G.temp(VXFMT_U32, 2);
  G.copy(R.Size, G.imm(Bytes, VXFMT_U32));
  G.emit(VXOP_ATOMIC_ADD, {Hi, Lo, R.Size}, R.Old);
  G.emit(VXOP_ADD_ADDR, {Lo, Hi, R.Old}, R.Address);

  VarnexOperand *End = G.temp(VXFMT_U32, 1);
  VarnexOperand *Ok = G.temp(VXFMT_U32, 1);
  VarnexOperand *NoWrap = G.temp(VXFMT_U32, 1);
  G.emit(VXOP_ADD, {R.Old, R.Size}, End);
  G.emit(VXOP_GE, {Limit, End}, Ok);
  G.emit(VXOP_LT, {R.Old, End}, NoWrap);
  G.emit(VXOP_AND, {Ok, NoWrap}, Ok);
  G.emit(VXOP_IF, Ok);
  G.setUsesAtomics();
  return R;
}

void llvm::CountDroppedRecord(VarnexGenerator &G, VarnexOperand *Hi,
                              VarnexOperand *Lo, const DeviceRecord &R) {
  G.emit(VXOP_ADD_ADDR, {Lo, Hi, G.imm(4, VXFMT_U32)}, R.Address);
  G.copy(R.Size, G.imm(1, VXFMT_U32));
  G.emit(VXOP_ATOMIC_ADD,
         {G.component(R.Address, 1), G.component(R.Address, 0), R.Size}, R.Old);
}

VarnexOperand *llvm::EmitLinearWorkItemId(VarnexGenerator &G) {
  auto Input = [&](VarnexSpecialRegister Slot) {
    VarnexOperand *Op = G.workItemInput(Slot);
    return Op ? Op : G.imm(0, VXFMT_U32);
  };
  auto WG = [&](CL_WGCONST Id) { return G.workGroupConstant(Id); };
  // Local id Y holds y in its low and z in its high 16 bits.
  VarnexOperand *L[3] = {G.temp(VXFMT_U32, 1), G.temp(VXFMT_U32, 1),
                         G.temp(VXFMT_U32, 1)};
  G.copy(L[0], Input(VX_SPECIAL_LOCAL_ID_X));
  G.emit(VXOP_AND, {Input(VX_SPECIAL_LOCAL_ID_Y), G.imm(0xFFFF, VXFMT_S32)},
         L[1]);
  G.emit(VXOP_LSHR, {Input(VX_SPECIAL_LOCAL_ID_Y), G.imm(16, VXFMT_S32)}, L[2]);
  VarnexOperand *Gid[3];
  for (unsigned D = 0; D < 3; ++D) {
    Gid[D] = G.temp(VXFMT_U32, 1);
    G.emit(VXOP_MAD,
           {WG(VxWorkGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0, D)),
            Input(VxWorkItemInput(VX_SPECIAL_GROUP_ID_X, D)), L[D]},
           Gid[D]);
    G.emit(VXOP_ADD, {Gid[D], WG(VxWorkGroupConstant(CL_WGCONST_GOFFSET0, D))},
           Gid[D]);
  }
  VarnexOperand *P = G.temp(VXFMT_U32, 1);
  VarnexOperand *T = G.temp(VXFMT_U32, 1);
  VarnexOperand *Lin = G.temp(VXFMT_U32, 1);
  G.emit(VXOP_MUL, {WG(CL_WGCONST_GSIZE0), WG(CL_WGCONST_GSIZE1)}, P);
  G.emit(VXOP_MAD, {Gid[1], WG(CL_WGCONST_GSIZE0), Gid[0]}, T);
  G.emit(VXOP_MAD, {Gid[2], P, T}, Lin);
  return Lin;
}
