//===- TrigWriters.h - Trigonometric and class math writers ------*- C++ -*-===//

#ifndef VX_BUILTINS_MATH_TRIGWRITERS_H
#define VX_BUILTINS_MATH_TRIGWRITERS_H

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"

// Class-writer entries.
void WriteRangeReduction(BuiltinClassWriterArgs *Args);
void WriteTan(BuiltinClassWriterArgs *Args);
void WriteRemainder(BuiltinClassWriterArgs *Args);
void WriteHypot(BuiltinClassWriterArgs *Args);
void WriteCos(BuiltinClassWriterArgs *Args);
void WriteSin(BuiltinClassWriterArgs *Args);
void WriteFmax(BuiltinClassWriterArgs *Args);
void WriteFmin(BuiltinClassWriterArgs *Args);

#endif
