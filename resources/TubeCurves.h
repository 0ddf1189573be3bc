#pragma once

// Transfer curves of the tube stages: entry i is the output for the input
// x = i / 32768 - 1.
extern const float tube_marshall[65536];
extern const float tube_el34[65536];
