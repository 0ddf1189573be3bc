#pragma once

#include "rhythm/DrumSamples.h"

// The drum banks and the count-in click, compiled into the plug-in as FLAC and
// decoded on the first call into one table that every plug-in instance in the
// process shares (about 18 MB of floats, decoded once). The first call may
// take a few tens of milliseconds: make it on a host thread, for example in
// the processor's constructor, never on the audio thread. Thread-safe.
const DrumSamples& sharedDrumSamples();

// Whether every bank decoded to its full length. A bank that could not be
// decoded plays as silence.
bool drumSamplesComplete();
