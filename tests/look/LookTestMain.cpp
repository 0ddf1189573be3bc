/*
 * Runs every gtest suite with JUCE's GUI initialised once around all of them, through a registered
 * global environment.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // JUCE's GUI classes want the message manager and the desktop alive.
    class JuceGuiEnvironment : public ::testing::Environment
    {
    public:
        // Created in SetUp and released in TearDown, so JUCE is live exactly while the tests run;
        // gtest owns the environment.
        void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { juce.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceGuiEnvironment());
    return RUN_ALL_TESTS();
}
