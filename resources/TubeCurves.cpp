#include "TubeCurves.h"

// Placeholder until the generated curves land.
const float tube_marshall[65536] = {};
const float tube_el34[65536] = {};
