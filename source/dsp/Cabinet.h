#pragma once

#include "Frame.h"
#include "Sos.h"
#include "SosPipeline.h"

// Speaker cabinet: a 25-section cascade per cabinet row, then a fixed
// two-section 10 kHz low-pass and a one-section 50 Hz high-pass, each with
// its output gain.
struct Cabinet
{
    static constexpr int rowCount = 4;

    Sos cabinet;
    Sos lowPass;
    Sos highPass;
    int row = -1;          // cabinet row in use (choice - 2), -1 before any
    SosPipeline::Layout layout; // the three cascades' sections as wavefront lanes

    // choice is the `cab` value: 2 to 5 select rows 0 to 3 at the tables of
    // the working rate (the 44100 tables at 44100, the 48000 tables
    // otherwise) with zeroed states; any other value changes nothing.
    void select (int choice, int workingRate);

    // Runs the three cascades in series over the frame. Does nothing until a
    // row has been selected.
    void Apply (Frame frame);

    bool isFinite() const { return cabinet.isFinite() && lowPass.isFinite() && highPass.isFinite(); }
    void reset()
    {
        cabinet.reset();
        lowPass.reset();
        highPass.reset();
    }
};
