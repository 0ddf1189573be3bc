#pragma once

#include "Frame.h"
#include "Sos.h"

// Speaker cabinet: a 25-section cascade per cabinet row, then a fixed
// two-section low-pass and a one-section high-pass.
struct Cabinet
{
    static constexpr int rowCount = 4;

    Sos main;
    Sos lowPass;
    Sos highPass;

    // choice is the `cab` value: 2 to 5 select rows 0 to 3 at the tables of
    // the working rate (the 44100 tables at 44100, the 48000 tables
    // otherwise) with zeroed states; any other value changes nothing.
    void select (int choice, int workingRate);

    // Runs the three cascades in series.
    void Apply (Frame frame);
};
