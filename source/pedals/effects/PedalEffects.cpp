#include "PedalEffects.h"

// Placeholder until the effect algorithms land.
void PedalEffects::process (int, float*, int, int, const float*) {}
