//===- ProgramPrinter.cpp - Stable text of an input-instruction stream ----===//
//
// Names come from the shader compiler library's descriptor table, so an
// opcode is described in one place only; the printer adds the layout of
// operands and nothing else.
//
//===----------------------------------------------------------------------===//

#include "platform/zrc/ProgramPrinter.h"

#include "ComputeProgram.h"
#include "VarnexDebugRecord.h"
#include "platform/zrc/InputOperand.h"
#include "platform/zrc/zrc.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace llvm;

namespace {

// Turns input-instruction records and debug-record chains into text, one record a line.
// printVarnexKernel and printVarnexProgramToString both go through printVarnexProgram, which walks
// the list, compares its back links and hands each record to printVarnexInputInst; that one takes
// the name and the typed flag from the descriptor table and leaves the operands to printOperand.
// printDebugChain walks its own chain but reuses printOperand for locations. Records are not
// validated here, so unknown opcodes, register types and formats still print, with their number.
// The limit of 1 << 22, or 4194304, bounds each walk.
constexpr uint32_t MaxPrintedRecords = 1u << 22;

// A register type that is not in the table keeps its number: type 99, register 5 prints as rt99_5,
// the underscore holding the two numbers apart.
void printRegister(raw_ostream &OS, uint32_t Type, uint32_t Register) {
  struct Prefix {
    uint32_t Type;
    const char *Text;
  };
  static const Prefix Prefixes[] = {{0, "r"},    {3, "c"},    {4, "smp"},
                                    {13, "lbl"}, {20, "arr"}, {27, "img"},
                                    {28, "mem"}};
  const Prefix *P =
      std::find_if(std::begin(Prefixes), std::end(Prefixes),
                   [Type](const Prefix &X) { return X.Type == Type; });
  if (P != std::end(Prefixes))
    OS << P->Text;
  else
    OS << "rt" << Type << '_';
  // Function operands of the kernel and of coefficient tasks are -1 and -3.
  if (Register >= 0xFFFFFF00u)
    OS << static_cast<int32_t>(Register);
  else
    OS << Register;
}

// The format indexes the table directly, so the order of the names is the mapping. The table ends
// at 10, so 11 prints as fmt11.
void printFormat(raw_ostream &OS, uint32_t Format) {
  static const char *const Names[] = {"f32", "f16", "fmt2", "u8n", "s32", "u32",
                                      "s16", "u16", "any",  "s8",  "u8"};
  OS << ':';
  if (Format < std::size(Names))
    OS << Names[Format];
  else
    OS << "fmt" << Format;
}

void printOperand(raw_ostream &OS, const VarnexInputOperand &E, bool IsDest,
                  bool Typed) {
  // The width of 10 includes the 0x, so a value of 1 prints as imm(0x00000001).
  if (E.RegisterType == VRT_Immediate)
    OS << "imm(" << format_hex(E.Register, 10, true) << ')';
  else
    printRegister(OS, E.RegisterType, E.Register);
  if (E.Qualifier)
    OS << "@q" << E.Qualifier;
  if (E.IndexRegisterType == VX_INPUT_INDEX_REGISTER_TYPE)
    OS << "[idx" << E.IndexRegister << '*' << E.ElementWidth << ']';
  else if (E.ElementWidth != 1)
    OS << '*' << E.ElementWidth;

  static const char Channels[] = "xyzw";
  OS << '.';
  if (IsDest) {
    // Bit C of the mask stands for channel C, so a mask of 0x5 prints as x_z_.
    for (unsigned C = 0; C < 4; ++C)
      OS << ((E.WriteMask >> C) & 1 ? Channels[C] : '_');
  } else {
    for (unsigned Lane = 0; Lane < 4; ++Lane) {
      // Each lane's selector takes three bits, lane 0 lowest: 0x688 holds 0, 1, 2, 3 and prints as
      // xyzw. Selectors 4 to 7 name no channel.
      unsigned Select = (E.Swizzle >> (3 * Lane)) & 7;
      OS << (Select < 4 ? Channels[Select] : '?');
    }
    // The four selectors fill bits 0 to 11; bits above them would go unseen, so the whole word
    // follows in hex.
    if (E.Swizzle >> 12)
      OS << '!' << format_hex(E.Swizzle, 6);
  }
  // On a typed opcode format 0 means f32 and has to show; elsewhere 0 cannot be told from an unset
  // field and is left out.
  if (Typed || E.Format)
    printFormat(OS, E.Format);
  if (E.Modifiers)
    OS << "{m=" << format_hex(E.Modifiers, 4) << '}';
}

} // namespace

void llvm::printVarnexInputInst(raw_ostream &OS, const VarnexInputInst &Inst) {
  const VarnexInputInstDesc *Desc = DXMVarnexGetInputInstDesc(Inst.Opcode);
  bool Typed = Desc && (Desc->Flags & ZRC_DESC_TYPED);
  OS << (Desc ? Desc->Name : "unknown") << '(' << Inst.Opcode << ')';

  bool HasDest = vxzrc::hasOperand(Inst.Dest, true);
  if (HasDest) {
    OS << ' ';
    printOperand(OS, Inst.Dest, true, Typed);
  }
  if (vxzrc::hasOperand(Inst.Dest2, false)) {
    OS << (HasDest ? ", " : " ");
    printOperand(OS, Inst.Dest2, true, Typed);
  }
  for (unsigned S = 0; S < VX_INPUT_MAX_SOURCES; ++S) {
    if (!vxzrc::hasOperand(Inst.Src[S], false))
      break;
    OS << (S == 0 ? " <- " : ", ");
    printOperand(OS, Inst.Src[S], false, Typed);
  }
  if (Inst.TypeBits)
    OS << " type=" << format_hex(Inst.TypeBits, 2);
  // Printed even when no first destination was, since hasOperand ignores this word there.
  if (Inst.Dest.ExtraFlag)
    OS << " extra=" << Inst.Dest.ExtraFlag;
  if (Inst.Line)
    OS << " line=" << Inst.Line;
  if (Inst.DebugInfoId)
    OS << " die=" << Inst.DebugInfoId;
}

void llvm::printVarnexProgram(raw_ostream &OS, const VarnexInputInst *First) {
  const VarnexInputInst *Prev = nullptr;
  uint32_t Index = 0;
  for (const VarnexInputInst *I = First; I; Prev = I, I = I->Next, ++Index) {
    // Compared before the record is printed, so a list that loops back ends here: the record
    // entered again still points to its first predecessor.
    if (I->Prev != Prev || Index == MaxPrintedRecords) {
      OS << format("%4u", Index) << ": <list broken: back link does not match>"
         << '\n';
      return;
    }
    OS << format("%4u", Index) << ": ";
    printVarnexInputInst(OS, *I);
    OS << '\n';
  }
}

void llvm::printVarnexKernel(raw_ostream &OS, const VarnexKernelRecord &K) {
  OS << "kernel " << (K.Name ? K.Name : "<unnamed>") << '\n';
  if (!K.InputInstructions)
    OS << "  <no instructions>\n";
  printVarnexProgram(OS, K.InputInstructions);
}

std::string llvm::printVarnexProgramToString(const VarnexInputInst *First) {
  std::string Text;
  raw_string_ostream OS(Text);
  printVarnexProgram(OS, First);
  // Text is returned by name, so whatever the stream may still buffer has to reach it first.
  OS.flush();
  return Text;
}

void llvm::printDebugChain(raw_ostream &OS, const VARNEX_DIE *First) {
  uint32_t Count = 0;
  // No back links are compared on this walk, so the count alone ends a cyclic chain.
  for (const VARNEX_DIE *R = First; R; R = R->Next, ++Count) {
    if (Count == MaxPrintedRecords) {
      OS << "<chain too long>\n";
      return;
    }
    StringRef Tag = dwarf::TagString(R->Tag);
    OS << "die " << R->Id << " parent " << R->ParentId << ' ';
    if (Tag.empty())
      OS << format_hex(R->Tag, 6);
    else
      OS << Tag;
    OS << '\n';
    uint32_t Attributes = 0;
    for (const VARNEX_DIE_ATTRIBUTE *A = R->Attributes; A;
         A = A->Next, ++Attributes) {
      if (Attributes == MaxPrintedRecords) {
        OS << "  <attribute list too long>\n";
        return;
      }
      StringRef Name = dwarf::AttributeString(A->Code);
      OS << "  ";
      if (Name.empty())
        OS << format_hex(A->Code, 6);
      else
        OS << Name;
      switch (A->ValueKind) {
      case VX_DIE_STRING:
        OS << " \"" << (A->Value.String ? A->Value.String : "") << '"';
        break;
      case VX_DIE_NUMBER:
        OS << ' ' << A->Value.Number;
        break;
      case VX_DIE_REFERENCE:
        OS << " -> " << A->Value.Reference;
        break;
      case VX_DIE_REGISTER:
      case VX_DIE_ADDRESS_REGISTER:
        OS << (A->ValueKind == VX_DIE_REGISTER ? " register " : " address ");
        // Printed like a destination, so the channels come from the write mask, and as untyped, so
        // a format shows only when it is not zero.
        printOperand(OS, A->Value.Location.Register, true, false);
        OS << " channels " << A->Value.Location.ChannelCount;
        break;
      case VX_DIE_REGISTER_AND_MEMORY:
        OS << " register ";
        printOperand(OS, A->Value.RegisterAndMemory.Register, true, false);
        OS << " memory ";
        printOperand(OS, A->Value.RegisterAndMemory.Memory, true, false);
        OS << " channels " << A->Value.RegisterAndMemory.ChannelCount;
        break;
      default:
        OS << " <value kind " << A->ValueKind << '>';
        break;
      }
      // Relies on the location kinds being numbered from VX_DIE_REGISTER upwards.
      if (A->ValueKind >= VX_DIE_REGISTER && A->LocationFlag)
        OS << " flag " << A->LocationFlag;
      OS << '\n';
    }
  }
}
