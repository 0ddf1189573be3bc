#pragma once

// Eight float lanes in one 256-bit AVX2 vector, for the translation units
// that are compiled for AVX2 and only ever entered on a processor that has
// it (LaneKernel.h): CompilerVectorOps (Lanes.h) at eight lanes, the same
// multiplies, adds and flushes in the same order as at four, so a kernel
// gives bit-identical results on either width. Nothing here may be included
// by code that runs on every processor.

#if !defined(__AVX2__)
#error "LanesWide.h belongs to the translation units compiled for AVX2"
#endif

#include "Lanes.h"

namespace
{
// The tag from an unnamed namespace makes every function instantiated over
// these lanes local to its AVX2 translation unit, so the linker can never hand
// its AVX2-encoded copy to code that runs on other processors.
struct WideLanesOfThisUnit;
using WideOps = CompilerVectorOps<8, WideLanesOfThisUnit>;
} // namespace
