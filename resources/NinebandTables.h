#pragma once

// Band filters of the nine-band equaliser, one table pair per working rate.
//
// sos_9band_*: 18 sections of b0 b1 b2 a0 a1 a2; band k (0..8) uses floats
// 12k .. 12k + 11 (two sections).
// gain_9band_*: per band two section scale values (1) and the output gain;
// band k uses floats 3k .. 3k + 2.
extern const float sos_9band_44100[108];
extern const float sos_9band_48000[108];
extern const float gain_9band_44100[27];
extern const float gain_9band_48000[27];
