// Where `resized` puts everything: the amplifier face and top bar by control
// name, the pedals by chain position and side, and the repair of colliding
// chain positions.

#include "EditorTestSupport.h"

#include <algorithm>

using namespace editortest;

namespace
{
struct Place
{
    const char* id;
    int x, y, w, h;
};

// The window's layout, control by control.
const Place windowLayout[] = {
    { "compressor1", 240, 452, 100, 100 },
    { "compressor2", 240, 572, 100, 100 },
    { "preGainDetail1", 395, 452, 100, 100 },
    { "preGainDetail2", 395, 572, 100, 100 },
    { "cleanEQ1", 505, 437, 40, 130 },
    { "cleanEQ2", 545, 437, 40, 130 },
    { "cleanEQ3", 585, 437, 40, 130 },
    { "cleanEQ4", 625, 437, 40, 130 },
    { "cleanEQ5", 665, 437, 40, 130 },
    { "cleanEQ6", 705, 437, 40, 130 },
    { "cleanEQ7", 745, 437, 40, 130 },
    { "cleanEQ8", 785, 437, 40, 130 },
    { "cleanEQ9", 825, 437, 40, 130 },
    { "driveEQ1", 505, 557, 40, 130 },
    { "driveEQ2", 545, 557, 40, 130 },
    { "driveEQ3", 585, 557, 40, 130 },
    { "driveEQ4", 625, 557, 40, 130 },
    { "driveEQ5", 665, 557, 40, 130 },
    { "driveEQ6", 705, 557, 40, 130 },
    { "driveEQ7", 745, 557, 40, 130 },
    { "driveEQ8", 785, 557, 40, 130 },
    { "driveEQ9", 825, 557, 40, 130 },
    { "volumeClean", 870, 452, 100, 100 },
    { "volumeDrive", 870, 572, 100, 100 },
    { "presence", 1070, 512, 100, 100 },
    { "volume", 1024, 0, 96, 96 },
    { "playerVolume", 630, 8, 80, 80 },
    { "playerTempo", 700, 8, 80, 80 },
    { "levelIn", 20, 0, 20, 96 },
    { "levelOut", 1130, 0, 20, 96 },
    { "cab", 980, 637, 230, 40 },
    { "playerStyle", 520, 50, 96, 30 },
    { "recordBeats", 810, 50, 96, 30 },
    { "boost1", 355, 444, 50, 110 },
    { "boost2", 355, 564, 50, 110 },
    { "compfast1", 200, 444, 50, 110 },
    { "compfast2", 200, 564, 50, 110 },
    { "chanelDrive", 135, 510, 50, 110 },
    { "play", 520, 16, 96, 30 },
    { "record", 810, 16, 96, 30 },
    { "pedalboard", 60, 23, 96, 50 },
    { "tuner", 200, 33, 60, 30 },
    { "noise", 0, 0, 0, 0 }, // a host parameter only: no place in the window
    { "playerSync", 775, 52, 29, 26 },
    { "quality", 980, 612, 50, 22 },
};

// Each pedal's view and where its controls sit inside it.
struct PedalPlace
{
    int slot;
    bool onBoard;
    int x, w;
    std::vector<juce::Point<int>> knobs;
    int switchX, nextX;
};

// The default chain: slots 0, 4, 5 before the amplifier, 1, 2, 3 in the loop.
const PedalPlace defaultPedals[] = {
    { 0, true, 25, 150, { { 10, 50 }, { 80, 50 }, { 45, 120 } }, 50, 110 },
    { 4, true, 195, 180, { { 10, 40 }, { 110, 40 }, { 60, 85 }, { 10, 130 }, { 110, 130 } }, 65, 140 },
    { 5, true, 395, 150, { { 10, 50 }, { 80, 50 }, { 45, 120 } }, 50, 110 },
    { 1, false, 25, 150, { { 10, 50 }, { 80, 50 }, { 10, 120 }, { 80, 120 } }, 50, 110 },
    { 2, false, 195, 120, { { 30, 50 }, { 30, 120 } }, 35, 80 },
    { 3, false, 335, 150, { { 10, 50 }, { 80, 50 }, { 45, 120 } }, 50, 110 },
};
} // namespace

// Looks each control up by its id through controlOf and compares its bounds, in the editor's
// coordinates, with the table. A null control stops the test at once, so a missing id never gets
// dereferenced. The "noise" row expects an empty rectangle at the origin.
TEST (EditorLayout, EveryControlAtItsPlace)
{
    OpenEditor o;
    auto& e = o.open();
    for (const auto& place : windowLayout)
    {
        auto* control = controlOf<juce::Component> (e, *o.processor, place.id);
        ASSERT_NE (control, nullptr) << place.id;
        EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (place.x, place.y, place.w, place.h)) << place.id;
    }
}

// For each pedal of the default chain, checks its parent strip and its view's bounds. The view is
// always 5 down and 320 high. Inside it, each knob is 60x80 at its listed point, the switch is
// 50x50 at y 255, the previous button is 30x30 at (10, 10), and the next button is 30x30 at y 10.
// In the table, nextX is w - 40 (150 gives 110, 180 gives 140, 120 gives 80). switchX is (w - 50)
// / 2 (150 gives 50, 180 gives 65, 120 gives 35).
TEST (EditorLayout, PedalsByChainPositionAndSide)
{
    OpenEditor o;
    auto& e = o.open();
    for (const auto& place : defaultPedals)
    {
        SCOPED_TRACE ("slot " + std::to_string (place.slot));
        auto& view = e.pedalViews[place.slot];
        EXPECT_EQ (view.getParentComponent(), place.onBoard ? static_cast<juce::Component*> (&e.pedalBoard)
                                                            : static_cast<juce::Component*> (&e.pedalLoop));
        EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (place.x, 5, place.w, 320));
        // The knob count is asserted before the loop, so a short knob array fails here instead of
        // being indexed past its end.
        ASSERT_EQ (e.pedalKnobs[place.slot].size(), (int) place.knobs.size());
        for (size_t k = 0; k < place.knobs.size(); ++k)
            EXPECT_EQ (e.pedalKnobs[place.slot][(int) k]->getBounds(),
                       juce::Rectangle<int> (place.knobs[k].x, place.knobs[k].y, 60, 80))
                << "knob " << k;
        EXPECT_EQ (e.pedalSwitches[place.slot][0]->getBounds(), juce::Rectangle<int> (place.switchX, 255, 50, 50));
        EXPECT_EQ (e.previousButtons[place.slot][0]->getBounds(), juce::Rectangle<int> (10, 10, 30, 30));
        EXPECT_EQ (e.nextButtons[place.slot][0]->getBounds(), juce::Rectangle<int> (place.nextX, 10, 30, 30));
    }
}

// First measures the dark band on one bare 180x320 body, a pedal from init (4) with an empty
// display name. Then checks every knob caption of the six pedals against that band.
TEST (EditorLayout, KnobCaptionsEndAboveTheNameBand)
{
    // The band is found in the painted body (the rows markedly darker than
    // the face above them), so a change of picture or of layout is caught.
    Pedal bare;
    bare.init (4);
    bare.displayName = {};
    PedalComponent body;
    body.setPedal (&bare);
    body.setBounds (0, 0, 180, 320);
    const auto image = body.createComponentSnapshot (body.getLocalBounds(), true, 1.0f);
    // Averages brightness over columns 20 to 159, which is exactly 140 pixels, so it divides by
    // 140.
    auto rowBrightness = [&] (int y)
    {
        float sum = 0.0f;
        for (int x = 20; x < 160; ++x)
            sum += image.getPixelAt (x, y).getBrightness();
        return sum / 140.0f;
    };
    const float face = rowBrightness (160);
    int bandTop = -1;
    // The first row from 150 to 269 that is darker than 70% of row 160 is taken as the band's top.
    // For example, a face brightness of 0.8 makes any row under 0.56 count. If none is found,
    // bandTop stays -1 and the next assert fails.
    for (int y = 150; y < 270 && bandTop < 0; ++y)
        if (rowBrightness (y) < 0.7f * face)
            bandTop = y;
    ASSERT_GT (bandTop, 200) << "no name band found";
    ASSERT_LT (bandTop, 230);

    OpenEditor o;
    auto& e = o.open();
    for (int s = 0; s < 6; ++s)
    {
        const auto& pedal = o.processor->getPedal (s);
        for (int k = 0; k < pedal.knobCount; ++k)
        {
            const auto knob = e.pedalKnobs[s][k]->getBounds();
            // The caption's box is relative to the knob, so it is moved by the knob's position.
            // This puts it in the pedal view's coordinates, the same frame as bandTop.
            const auto caption = PedalLookAndFeel::knobCaption (pedal.knobNames[k], knob.getWidth(), knob.getHeight())
                                     .getBoundingBox (0, -1, true)
                                     .translated ((float) knob.getX(), (float) knob.getY());
            EXPECT_LE (caption.getBottom(), (float) bandTop) << pedal.displayName << ": " << pedal.knobNames[k];
            EXPECT_GE (caption.getY(), 48.0f) << "on the body";
        }
    }
}

// Switches the "pedalboard" parameter on and calls timerCallback directly, so the editor applies
// it without waiting for its timer. Then it checks both viewports' horizontal bars. Each bar must
// be visible and 10 high, lie inside its viewport, and sit between y 415 (95 + 320) and y 435.
TEST (EditorLayout, StripScrollBarsStayInTheStrips)
{
    // The background's strip frame ends at y 435, where the amplifier panel
    // begins: each strip's scroll bar lies inside its strip, above that.
    OpenEditor o;
    auto& e = o.open();
    setPlain (*o.processor, "pedalboard", 1.0f);
    e.timerCallback();
    for (auto* viewport : { &e.pedalBoardViewport, &e.pedalLoopViewport })
    {
        auto& bar = viewport->getHorizontalScrollBar();
        ASSERT_TRUE (bar.isVisible());
        const auto inWindow = e.getLocalArea (&bar, bar.getLocalBounds());
        EXPECT_TRUE (viewport->getBounds().contains (inWindow)) << inWindow.toString();
        EXPECT_LE (inWindow.getBottom(), 435) << inWindow.toString();
        EXPECT_GE (inWindow.getY(), 95 + 320) << "below the pedals";
        EXPECT_EQ (inWindow.getHeight(), 10);
    }
}

// A single knob is centred in a 120-wide view: (120 - 60) / 2 = 30. This matches the first knob of
// the two-knob pedal in slot 2.
TEST (EditorLayout, SingleKnobPedalCentresItsKnob)
{
    // No pedal of this board has one knob; the layout still places it.
    EXPECT_EQ (GravelmoorAudioProcessorEditor::pedalKnobBounds (1, 0), juce::Rectangle<int> (30, 50, 60, 80));
    EXPECT_EQ (GravelmoorAudioProcessorEditor::pedalViewWidth (1), 120);
}

namespace
{
// One repair case: stored is written to the six order parameters, and shown is what each position
// must hold once the window has opened.
struct OrderCase
{
    const char* what;
    std::array<int, 6> stored;
    std::array<int, 6> shown;
};

class EditorOrderRepair : public ::testing::TestWithParam<OrderCase>
{
};

// Lets gtest print a case by its description in failure messages, instead of dumping its bytes.
void PrintTo (const OrderCase& c, std::ostream* os) { *os << c.what; }
} // namespace

// The expected outputs keep the first holder of each slot in position order. Each later duplicate,
// or out-of-range value, takes the largest slot still free. For "two pairs" {1,1,0,0,6,6}:
// position 0 keeps 1, position 1 gets 5, position 2 keeps 0, position 3 gets 4, and the two 6s get
// 3 and then 2.
TEST_P (EditorOrderRepair, CollidingPositionsGetTheLargestFreeSlot)
{
    const auto c = GetParam();
    OpenEditor o;
    auto& p = *o.processor;
    for (int i = 0; i < 6; ++i)
        p.params.order[i]->setValueNotifyingHost (p.params.order[i]->convertTo0to1 ((float) c.stored[(size_t) i]));
    const auto before = allValues (p);

    // The recorder starts after the stored values are written and before the window opens. It
    // therefore sees only the writes the opening makes.
    HostRecorder host (p);
    auto& e = o.open();

    std::vector<int> expectedWrites;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (p.params.order[i]->get(), c.shown[(size_t) i]) << "position " << i;
        if (c.shown[(size_t) i] != c.stored[(size_t) i])
            expectedWrites.push_back (p.params.order[i]->getParameterIndex());
    }
    // Writes are expected in position order, one per changed position. A case with no collision,
    // such as "a permutation", expects none.
    EXPECT_EQ (host.changedIndices(), expectedWrites) << "only the repaired positions are written";

    // Every position shows a different slot, each strip left to right in
    // chain order, 20 pixels apart from x = 25.
    int nextX[2] = { 25, 25 };
    for (int position = 0; position < 6; ++position)
    {
        auto& view = e.pedalViews[c.shown[(size_t) position]];
        const int strip = view.getParentComponent() == &e.pedalBoard ? 1 : 0;
        EXPECT_EQ (view.getX(), nextX[strip]) << "position " << position;
        nextX[strip] += view.getWidth() + 20;
    }

    const auto after = allValues (p);
    for (size_t i = 0; i < after.size(); ++i)
    {
        // Every parameter whose id lacks "ORDER" must come through the repair unchanged.
        if (! idAt (p, (int) i).contains ("ORDER"))
        {
            EXPECT_EQ (after[i], before[i]) << idAt (p, (int) i);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Editor, EditorOrderRepair,
    ::testing::Values (OrderCase { "defaults", { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 } },
                       OrderCase { "all the same", { 2, 2, 2, 2, 2, 2 }, { 2, 5, 4, 3, 1, 0 } },
                       OrderCase { "a position naming no slot", { 0, 1, 2, 3, 4, 6 }, { 0, 1, 2, 3, 4, 5 } },
                       OrderCase { "a permutation", { 5, 3, 1, 0, 2, 4 }, { 5, 3, 1, 0, 2, 4 } },
                       OrderCase { "two pairs", { 1, 1, 0, 0, 6, 6 }, { 1, 5, 0, 4, 3, 2 } },
                       OrderCase { "only zero left", { 1, 2, 3, 4, 5, 5 }, { 1, 2, 3, 4, 5, 0 } }),
    [] (const auto& testInfo)
    {
        // Test names may only hold identifier characters, so the spaces in each description become
        // underscores.
        auto name = juce::String (testInfo.param.what).replaceCharacter (' ', '_');
        return name.toStdString();
    });
