// The window at any size: one picture scaled with its aspect ratio kept, the
// controls where the design puts them times the scale, the artwork sharp at
// 200 %, the size remembered for the next window; and an idle window that
// does nothing.

#include "EditorTestSupport.h"
#include "editor/EditorResources.h"
#include "ProcessProbe.h"

#include <cmath>

using namespace editortest;

namespace
{
// The framework's timer thread, by the name it gives itself.
constexpr const char* timerThreadName = "JUCE Timer";
// Where a control appears in the window, in the window's own pixels (its
// transform and every parent's between it and the window applied).
juce::Rectangle<float> shownArea (GravelmoorAudioProcessorEditor& e, juce::Component& control)
{
    return e.getLocalArea (&control, control.getLocalBounds().toFloat());
}

void expectNear (juce::Rectangle<float> got, juce::Rectangle<float> expected, const juce::String& what)
{
    EXPECT_NEAR (got.getX(), expected.getX(), 1.0f) << what;
    EXPECT_NEAR (got.getY(), expected.getY(), 1.0f) << what;
    EXPECT_NEAR (got.getRight(), expected.getRight(), 1.0f) << what;
    EXPECT_NEAR (got.getBottom(), expected.getBottom(), 1.0f) << what;
}

// Forgets the size the user chose, before and after a test.
struct SizePreference
{
    SizePreference() { GravelmoorAudioProcessorEditor::windowSettingsFile().deleteFile(); }
    ~SizePreference() { GravelmoorAudioProcessorEditor::windowSettingsFile().deleteFile(); }
};

// The largest change between two neighbouring rows of a column, in 0-255.
float sharpestStep (const juce::Image& image, int x, int y0, int y1)
{
    float largest = 0.0f;
    for (int y = y0; y < y1; ++y)
        largest = std::max (largest, std::abs (image.getPixelAt (x, y + 1).getBrightness()
                                               - image.getPixelAt (x, y).getBrightness()) * 255.0f);
    return largest;
}

class EditorScale : public ::testing::TestWithParam<float>
{
};

TEST_P (EditorScale, EveryControlSitsAtItsDesignBoundsTimesTheScale)
{
    const SizePreference clean;
    OpenEditor o;
    auto& p = *o.processor;
    auto& e = o.open();
    const float scale = GetParam();
    e.setUserScale (scale);
    EXPECT_EQ (e.getWidth(), juce::roundToInt (1300 * scale));
    EXPECT_EQ (e.getHeight(), juce::roundToInt (730 * scale));
    EXPECT_FLOAT_EQ (e.getUserScale(), scale);

    int checked = 0;
    for (int i = 0; i < e.parameterControls.size(); ++i)
    {
        auto* control = e.parameterControls[i];
        const auto design = GravelmoorAudioProcessorEditor::controlBounds (idAt (p, i));
        if (design.isEmpty() || control->getParentComponent() != &e)
            continue;
        EXPECT_EQ (control->getBounds(), design) << idAt (p, i) << ": laid out in design coordinates";
        expectNear (shownArea (e, *control), design.toFloat() * scale, idAt (p, i));
        ++checked;
    }
    EXPECT_GT (checked, 30);
    // Inside the strips and the pedals too.
    setPlain (p, "pedalboard", 1.0f);
    pumpUntil ([&] { return e.pedalBoardViewport.isVisible(); });
    auto& knob = *e.pedalKnobs[0][0];
    const auto knobInWindow = knob.getBounds().toFloat()
                                  .translated ((float) e.pedalViews[0].getX(), (float) e.pedalViews[0].getY())
                                  .translated ((float) e.pedalBoardViewport.getX() - (float) e.pedalBoardViewport.getViewPositionX(),
                                               (float) e.pedalBoardViewport.getY());
    expectNear (shownArea (e, knob), knobInWindow * scale, "a pedal knob");
}

INSTANTIATE_TEST_SUITE_P (Sizes, EditorScale, ::testing::Values (0.5f, 1.0f, 1.5f, 2.0f));

TEST (EditorHostScale, AHostsScaleFactorMultipliesTheUsersOnce)
{
    const SizePreference clean;
    OpenEditor o;
    auto& p = *o.processor;
    auto& e = o.open();
    e.setUserScale (1.5f);
    e.setScaleFactor (2.0f); // as a VST3 or LV2 host with a HiDPI screen does
    EXPECT_EQ (e.getWidth(), 1950) << "the host's factor is the framework's transform, not a second resize";
    auto* volume = controlOf<juce::Slider> (e, p, "volume");
    const auto onScreen = volume->getScreenBounds().toFloat().translated ((float) -e.getScreenX(), (float) -e.getScreenY());
    // The window's own origin is not moved by its transform here, so the
    // control's offset from it is design x 1.5 x 2.
    const auto design = GravelmoorAudioProcessorEditor::controlBounds ("volume").toFloat();
    EXPECT_NEAR (onScreen.getWidth(), design.getWidth() * 3.0f, 1.0f);
    EXPECT_NEAR (onScreen.getHeight(), design.getHeight() * 3.0f, 1.0f);
}

TEST (EditorScalePicture, TheArtworkStaysSharpAt200Percent)
{
    const SizePreference clean;
    OpenEditor o;
    auto& e = o.open();
    e.timerCallback();
    e.setUserScale (2.0f);
    const auto shot = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (shot.getWidth(), 2600);
    const auto source = EditorResources::loadImage (EditorResources::resource_UI_fond3_png);
    ASSERT_EQ (source.getWidth(), 2600) << "the artwork is generated at twice the design size";

    // The top bar meets the grille at y = 95 (190 at 200 %): across that
    // edge the window's pixels change as abruptly as the artwork's.
    for (int x : { 700, 1300, 1900 })
    {
        const float artwork = sharpestStep (source, x, 176, 206);
        const float shown = sharpestStep (shot, x, 176, 206);
        ASSERT_GT (artwork, 40.0f) << "an edge at x " << x;
        EXPECT_GT (shown, 0.8f * artwork) << "x " << x << ": the edge is not smeared";
    }
}

TEST (EditorScalePreference, TheChosenSizeComesBackInANewWindow)
{
    const SizePreference clean;
    {
        OpenEditor o;
        auto& e = o.open();
        EXPECT_FLOAT_EQ (e.getUserScale(), 1.0f) << "100 % until the user chooses";
        e.setUserScale (1.25f);
    }
    EXPECT_TRUE (GravelmoorAudioProcessorEditor::windowSettingsFile().existsAsFile());
    OpenEditor another; // another instance, as another track would open
    auto& e = another.open();
    EXPECT_FLOAT_EQ (e.getUserScale(), 1.25f);
    EXPECT_EQ (e.getWidth(), 1625);

    // A size dragged to is kept too, once the mouse is let go.
    e.setSize (1950, 1095);
    pumpFor (timerTicksMs);
    EXPECT_FLOAT_EQ (GravelmoorAudioProcessorEditor::savedUserScale(), 1.5f);
    // An unreadable or absurd preference gives 100 % or the nearest limit.
    GravelmoorAudioProcessorEditor::windowSettingsFile().replaceWithText ("<WINDOW scale=\"nan\"/>");
    EXPECT_FLOAT_EQ (GravelmoorAudioProcessorEditor::savedUserScale(), 1.0f);
    GravelmoorAudioProcessorEditor::windowSettingsFile().replaceWithText ("<WINDOW scale=\"9\"/>");
    EXPECT_FLOAT_EQ (GravelmoorAudioProcessorEditor::savedUserScale(), 2.0f);
    GravelmoorAudioProcessorEditor::windowSettingsFile().replaceWithText ("not xml");
    EXPECT_FLOAT_EQ (GravelmoorAudioProcessorEditor::savedUserScale(), 1.0f);
}

// An open window with nothing changing repaints nothing and looks at no
// control, with the tuner off or on (and no note).
TEST (EditorIdle, NothingChangingMeansNoRepaintAndNoControlWork)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display";
    const SizePreference clean;
    for (const bool tunerOn : { false, true })
    {
        OpenEditor o;
        auto& p = *o.processor;
        setPlain (p, "tuner", tunerOn ? 1.0f : 0.0f);
        setPlain (p, "pedalboard", 1.0f);
        auto& e = o.open();
        // Off the screen: another program's window never covers it, so
        // every paint counted is one the window asked for itself.
        e.addToDesktop (0);
        e.setTopLeftPosition (-8000, -8000);
        e.setVisible (true);
        // The first ticks and paints (and the X server's exposures), however
        // long a loaded machine takes: settled once a second passes without one.
        for (int rounds = 0, quiet = 0, last = -1; rounds < 60 && quiet < 3; ++rounds)
        {
            quiet = e.paints() == last ? quiet + 1 : 0;
            last = e.paints();
            pumpFor (10 * timerTicksMs);
        }
        ASSERT_GT (e.paints(), 0) << "off the screen, the window still paints what it asks for";
        // Two quiet seconds. A loaded machine may deliver a late exposure
        // now and then, so three tries are allowed; a window that repaints
        // or updates by itself does so in every one of them.
        int paints = 0, updates = 0;
        long timerWakeUps = 0;
        bool quietWindow = false;
        for (int attempt = 0; attempt < 3 && ! quietWindow; ++attempt)
        {
            paints = e.paints();
            updates = e.controlUpdates();
            const long switches = processprobe::voluntarySwitchesOf (timerThreadName);
            pumpFor (2000);
            timerWakeUps = processprobe::voluntarySwitchesOf (timerThreadName) - switches;
            quietWindow = e.paints() == paints && e.controlUpdates() == updates;
        }
        EXPECT_TRUE (quietWindow) << "tuner " << tunerOn << ": " << e.paints() - paints << " paints, "
                                  << e.controlUpdates() - updates << " control updates in two idle seconds";
        // The window's timers rest and its frame timer stops: the framework's
        // timer thread, which wakes a few times for every timer callback,
        // is woken about 40 times a second (a frame timer alone would take it
        // past 300, the timers at full rate past 150).
        EXPECT_LT (timerWakeUps, 2 * 120) << "tuner " << tunerOn << ": the timer thread woke "
                                          << timerWakeUps << " times in two idle seconds (the window's timer every "
                                          << e.getTimerInterval() << " ms)";

        // A change is still seen, and only its control is brought up to date.
        setPlain (p, "volume", 0.3f);
        EXPECT_TRUE (pumpUntil ([&] { return e.controlUpdates() > updates; }));
        pumpFor (timerTicksMs);
        EXPECT_EQ (e.controlUpdates(), updates + 1);
        EXPECT_NEAR (controlOf<juce::Slider> (e, p, "volume")->getValue(), 0.3, 1e-6);
        e.removeFromDesktop();
    }
}
} // namespace
