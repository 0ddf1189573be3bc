#pragma once

#include "BoostPath.h"
#include "Compressor.h"
#include "DcBlocker.h"
#include "Frame.h"
#include "Nineband.h"
#include "Oversampler.h"
#include "TubeStage.h"

// One amplifier channel's chain: compressor, boost path, pre-gain and tube
// stage, coupling high-pass, nine-band equaliser, channel volume. The two
// channels share the compressor, the tube stages and the filters; each has its
// own equaliser.
struct Amplifier
{
    // The selected channel's controls for one block, as plain values.
    struct Controls
    {
        int channel = 2;       // 1 or 2: which equaliser runs
        float compressor = 0.5f;
        bool fastRelease = false;
        bool boost = false;
        float drive = 0.5f;
        float bands[Nineband::bandCount] = {};
        float volume = 0.5f;
        // The boost's curve and the tube stage at four times the rate.
        bool highQuality = false;
    };

    Compressor compressor;
    BoostPath boost;
    TubeStage mainTube;
    // The boost's curve and sum, the pre-gain and the tube stage: at four
    // times the rate in high quality, the boost's band as the side input.
    Oversampler mainOversampler;
    DcBlocker dcBlocker;
    Nineband equaliser1, equaliser2;
    // Set by construction, prepare and a recovery of the coupling filter: the
    // next block settles the coupling filter on what the tube stage gives for
    // silence with that block's controls (the boost shifts it), as a long
    // silence would have left it.
    bool couplingAtRest = true;

    Amplifier();

    // Sets the working rate: tube curves, filters and equalisers, with zeroed
    // filter states. The compressor carries on.
    void prepare (int workingRate);

    void Apply (Frame frame, const Controls& controls);

    // What the tube stage gives for silence with these controls, rounded
    // exactly as the block path rounds it.
    float idleTubeOutput (const Controls& controls) const;

    // How far high quality delays the channel below a few kHz, in
    // working-rate samples (10.98): the block waits for the boost's band to
    // come all the way down, then goes up and down itself.
    static constexpr double highQualityDelay = 2.0 * Oversampler::delaySamples;

    // Settles the shaping section on what silence gives with these
    // controls, as a long silence would have left it.
    void settleOversamplers (const Controls& controls);

    // True when every state is finite; recover() clears the ones that are not.
    bool isFinite() const;
    void recover();
};
