/*
 * Picks one cabinet row's coefficient tables for the working rate and configures three cascades
 * from them, then runs all three as one pipeline over each frame.
 */
#include "Cabinet.h"

#include "CabinetTables.h"
#include "FilterTables.h"
#include "SosPipeline.h"

void Cabinet::select (int choice, int workingRate)
{
    // Choices 2 to 5 map to rows 0 to 3. Any other choice returns before anything changes, so the
    // previous row stays in use.
    const int r = choice - 2;
    if (r < 0 || r >= rowCount)
        return;

    const bool at44100 = workingRate == 44100;
    const float* rows = at44100 ? hpsos2_44100 : hpsos2_48000;
    const float* rowGains = at44100 ? hpgain2_44100 : hpgain2_48000;

    cabinet.configure (rows + cabinetRowCoefficients * r, rowGains + cabinetRowGains * r, cabinetSectionCount);
    lowPass.configure (at44100 ? hpsoslp2_44100 : hpsoslp2_48000, at44100 ? hpgainlp2_44100 : hpgainlp2_48000, 2);
    highPass.configure (at44100 ? hpsoshp2_44100 : hpsoshp2_48000, at44100 ? hpgainhp2_44100 : hpgainhp2_48000, 1);
    row = r;
}

void Cabinet::Apply (Frame frame)
{
    // Until a valid select, the frame passes through unchanged.
    if (row < 0)
        return;

    // The 28 sections run as one wavefront; the result is bit-identical to
    // SosApply on the three cascades in turn.
    Sos* const stages[3] = { &cabinet, &lowPass, &highPass };
    SosPipeline::Apply (stages, 3, frame.data, frame.length, &layout);
}
