// The whole block processing under callgrind: instructions per sample of
// processBlock alone (construction, prepare and a second of warm-up are left
// out), for three set-ups and five block lengths at 48 kHz, and for the same
// three in "High" quality (the saturating stages oversampled) at blocks of 32
// and 128. Run it through
// bench/chain/callgrind.sh, which reads callgrind's dumps and prints the
// table; run alone it only processes.
#include "core/PluginProcessor.h"

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
#else
 #define CALLGRIND_ZERO_STATS
 #define CALLGRIND_START_INSTRUMENTATION
 #define CALLGRIND_STOP_INSTRUMENTATION
 #define CALLGRIND_DUMP_STATS_AT(name) (void) (name)
#endif

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
void set (GravelmoorAudioProcessor& p, const char* id, float plain)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == id)
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (plain));
}

struct Setup
{
    const char* name;
    bool everything, tuner, drums;
    bool high = false; // "High" quality
};

const Setup setups[] = {
    { "defaults", false, false, false },
    { "all-no-tuner", true, false, false },
    { "all-tuner-drums", true, true, true },
    { "defaults-high", false, false, false, true },
    { "all-no-tuner-high", true, false, false, true },
    { "all-tuner-drums-high", true, true, true, true },
};

void configure (GravelmoorAudioProcessor& p, const Setup& s)
{
    if (s.everything)
    {
        for (auto* id : { "PEDAL_CHORUS199", "PEDAL_REVERB299", "PEDAL_TREMOLO399", "PEDAL_Delay499",
                          "PEDAL_Compressor599", "PEDAL_drive699", "boost1", "boost2", "chanelDrive" })
            set (p, id, 1.0f);
        set (p, "PEDAL_Delay402", 1.0f);
        set (p, "cab", 3.0f);
    }
    if (s.tuner)
        set (p, "tuner", 1.0f);
    if (s.high)
        set (p, "quality", 1.0f);
    if (s.drums)
    {
        set (p, "playerVolume", 0.5f);
        set (p, "play", 1.0f);
    }
}
} // namespace

int main()
{
    const double rate = 48000.0;
    const int measured = 48000; // samples per measurement: one second
    std::vector<float> signal (1 << 16);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.3f * std::sin ((float) i * 0.0072f) + 0.05f * std::sin ((float) i * 0.031f);

    for (const auto& s : setups)
        for (int block : { 8, 32, 128, 512, 2048 })
        {
            if (s.high && block != 32 && block != 128)
                continue;
            auto p = std::make_unique<GravelmoorAudioProcessor>();
            p->setPlayConfigDetails (2, 2, rate, block);
            configure (*p, s);
            p->prepareToPlay (rate, block);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            size_t position = 0;
            auto run = [&] (int samples)
            {
                for (int done = 0; done < samples; done += block)
                {
                    if (position + (size_t) block > signal.size())
                        position = 0;
                    buffer.copyFrom (0, 0, signal.data() + position, block);
                    buffer.copyFrom (1, 0, signal.data() + position, block);
                    position += (size_t) block;
                    p->processBlock (buffer, midi);
                }
            };
            run (measured); // settled, every buffer touched
            const int samples = measured / block * block;
            CALLGRIND_ZERO_STATS;
            CALLGRIND_START_INSTRUMENTATION;
            run (samples);
            CALLGRIND_STOP_INSTRUMENTATION;
            const std::string name = std::string (s.name) + " block " + std::to_string (block) + " samples " + std::to_string (samples);
            CALLGRIND_DUMP_STATS_AT (name.c_str());
            std::printf ("%s\n", name.c_str());
        }
    return 0;
}
