#include "LaneKernel.h"

#include "Lanes.h"

namespace
{
bool processorRunsWideLanes()
{
#if GRAVELMOOR_WIDE_LANES
    // Runs while the library's statics are initialised, which may be before
    // the compiler's own feature probe has run.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
#else
    return false;
#endif
}

bool processorFusesMultiplyAdd()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports ("fma") != 0;
#elif defined(__aarch64__) || defined(_M_ARM64)
    return true; // part of the architecture
#else
    return false;
#endif
}

// Read once at load, so the audio thread's choice is a plain load: no
// guarded static, no probe in a block.
const bool wideLanes = processorRunsWideLanes();
const bool fusedMultiplyAdd = processorFusesMultiplyAdd();
} // namespace

bool LaneKernels::available (LaneKernel kernel)
{
    switch (kernel)
    {
        case LaneKernel::portable:
            return true;
        case LaneKernel::vector4:
#ifdef GRAVELMOOR_VECTOR_LANES
            return true;
#else
            return false;
#endif
        case LaneKernel::vector8:
            return wideLanes;
    }
    return false;
}

bool LaneKernels::fusesMultiplyAdd()
{
    return fusedMultiplyAdd;
}

LaneKernel LaneKernels::widest()
{
    if (wideLanes)
        return LaneKernel::vector8;
    return available (LaneKernel::vector4) ? LaneKernel::vector4 : LaneKernel::portable;
}

const char* LaneKernels::name (LaneKernel kernel)
{
    switch (kernel)
    {
        case LaneKernel::portable: return "portable";
        case LaneKernel::vector4: return "vector4";
        case LaneKernel::vector8: return "vector8";
    }
    return "?";
}
