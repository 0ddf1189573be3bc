#pragma once

// The lane types a vector kernel (the section wavefront, the nine-band
// equaliser) can run on: plain C++ lanes, four lanes in a 128-bit vector, or
// eight in a 256-bit AVX2 vector. Every one performs the same float
// operations in the same order on every lane, so a kernel's samples and
// states are bit-identical whichever runs; the widest this processor has is
// found once, when the library is loaded, and used from then on.
enum class LaneKernel
{
    portable,
    vector4,
    vector8
};

namespace LaneKernels
{
// Whether this build has the kernel and this processor can run it.
bool available (LaneKernel kernel);

// The widest available kernel.
LaneKernel widest();

// Whether this processor has a fused multiply-add instruction, so that
// std::fma costs one instruction (or a call that runs one) rather than the
// library's exact emulation.
bool fusesMultiplyAdd();

// "portable", "vector4" or "vector8".
const char* name (LaneKernel kernel);
} // namespace LaneKernels
