#pragma once

// Fixed second-order-section filters in the layout Sos reads: per section
// b0 b1 b2 a0 a1 a2 (a0 = 1), and per filter one scale value per section
// (always 1) followed by the output gain.

// Cabinet low-pass: fourth-order Butterworth, -3 dB at 10 kHz (2 sections).
extern const float hpsoslp2_44100[12];
extern const float hpgainlp2_44100[3];
extern const float hpsoslp2_48000[12];
extern const float hpgainlp2_48000[3];

// Cabinet high-pass: second-order Butterworth, -3 dB at 50 Hz (1 section).
extern const float hpsoshp2_44100[6];
extern const float hpgainhp2_44100[2];
extern const float hpsoshp2_48000[6];
extern const float hpgainhp2_48000[2];

// Anti-alias low-passes of the resamplers, ten sections each, relative to the
// higher of the two rates: factor 2 passes up to 0.2465 and reaches -80 dB at
// 0.265 of that rate, factor 4 passes up to 0.1215 and reaches -80 dB at 0.1353.
extern const float sosFilt2[60];
extern const float gFilt2[11];
extern const float sosFilt4[60];
extern const float gFilt4[11];
