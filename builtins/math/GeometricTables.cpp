//===- GeometricTables.cpp - The geometric name tables --------------------===//
//
// Every geometric writer takes its arguments whole. The rows of one width
// ("lengthDv2" ... "lengthDv4") come before the name's generic row, which
// is then left with the scalar forms; a float3 vec_step is a float4's.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"

#include "BuiltinsWriterPass.h"

#include <iterator>

namespace {

// clang-format off
const BuiltinWriterEntry GeometricRows[] = {
    {"native_distanceDv2", DistanceDv2Writer, 0, 0},
    {"native_distanceDv3", DistanceDv3Writer, 0, 0},
    {"native_distanceDv4", DistanceDv4Writer, 0, 0},
    {"native_distance", DistanceWriter, 0, 0},
    {"native_lengthDv2", LengthDv2Writer, 0, 0},
    {"native_lengthDv3", LengthDv3Writer, 0, 0},
    {"native_lengthDv4", LengthDv4Writer, 0, 0},
    {"native_length", LengthWriter, 0, 0},
    {"native_normalizeDv2", NormalizeDv2Writer, 0, 0},
    {"native_normalizeDv3", NormalizeDv3Writer, 0, 0},
    {"native_normalizeDv4", NormalizeDv4Writer, 0, 0},
    {"native_normalize", NormalizeWriter, 0, 0},
    {"cross", CrossWriter, 0, 0},
    {"dot", DotWriter, 0, 0},
    {"distanceDv2", DistanceDv2Writer, 0, 0},
    {"distanceDv3", DistanceDv3Writer, 0, 0},
    {"distanceDv4", DistanceDv4Writer, 0, 0},
    {"distance", DistanceWriter, 0, 0},
    {"lengthDv2", LengthDv2Writer, 0, 0},
    {"lengthDv3", LengthDv3Writer, 0, 0},
    {"lengthDv4", LengthDv4Writer, 0, 0},
    {"length", LengthWriter, 0, 0},
    {"normalizeDv2", NormalizeDv2Writer, 0, 0},
    {"normalizeDv3", NormalizeDv3Writer, 0, 0},
    {"normalizeDv4", NormalizeDv4Writer, 0, 0},
    {"normalize", NormalizeWriter, 0, 0},
    {"fast_distanceDv2", DistanceDv2Writer, 0, 0},
    {"fast_distanceDv3", DistanceDv3Writer, 0, 0},
    {"fast_distanceDv4", DistanceDv4Writer, 0, 0},
    {"fast_distance", DistanceWriter, 0, 0},
    {"fast_lengthDv2", FastLengthDv2Writer, 0, 0},
    {"fast_lengthDv3", FastLengthDv3Writer, 0, 0},
    {"fast_lengthDv4", FastLengthDv4Writer, 0, 0},
    {"fast_length", LengthWriter, 0, 0},
    {"fast_normalizeDv2", NormalizeDv2Writer, 0, 0},
    {"fast_normalizeDv3", NormalizeDv3Writer, 0, 0},
    {"fast_normalizeDv4", NormalizeDv4Writer, 0, 0},
    {"fast_normalize", NormalizeWriter, 0, 0},
    {"vec_stepDv2", VecStepDv2Writer, 0, 0},
    {"vec_stepDv3", VecStepDv4Writer, 0, 0},
    {"vec_stepDv4", VecStepDv4Writer, 0, 0},
    {"vec_stepDv8", VecStepDv8Writer, 0, 0},
    {"vec_stepDv16", VecStepDv16Writer, 0, 0},
    {"vec_step", VecStepWriter, 0, 0},
};

// One row serves every width here, because these writers look at the vector size themselves: with
// one lane, length and distance reduce to an absolute value and dot to a product. Wider lengths
// are the plain square root of a dot product without the power-of-two scaling of LengthDv2Writer
// and its siblings, so a float component of 2^64 squares to 2^128 and gives infinity.
const BuiltinWriterEntry GLSLGeometricRows[] = {
    {"cross*:m", GLSLCrossWriter, 0, 1},
    {"cross*:h", GLSLCrossWriter, 0, 0},
    {"dot*:m", DotWriter, 0, 1},
    {"dot*:h", DotWriter, 0, 0},
    {"distance*:m", GLSLDistanceWriter, 0, 1},
    {"distance*:h", GLSLDistanceWriter, 0, 0},
    {"length*:m", GLSLLengthWriter, 0, 1},
    {"length*:h", GLSLLengthWriter, 0, 0},
};
// clang-format on

} // namespace

// The count is taken from the array, so a new row needs no other edit, but its position matters: a
// width row belongs above its generic row. Many names share a writer: changing LengthDv2Writer
// also changes native_length, every two-lane distance and every two-lane normalize, which call it
// as a helper. Of the fast names, only the fast_length vector rows have writers of their own.
BuiltinWriterTable GeometricBuiltinTable = {GeometricRows,
                                            std::size(GeometricRows)};
// A separate table lets the same base name lead to a different body: length is LengthWriter above
// but GLSLLengthWriter here. DotWriter is in both, so a change to it reaches both.
BuiltinWriterTable GLSLGeometricBuiltinTable = {GLSLGeometricRows,
                                                std::size(GLSLGeometricRows)};
