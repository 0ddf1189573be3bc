// The running window: the arrow buttons moving pedals, typed beat counts, the
// timer mirroring the processor, user changes reaching the parameters, and
// values that have no list entry.

#include "EditorTestSupport.h"
#include "core/MidiMap.h"

#include <cmath>

using namespace editortest;

namespace
{
// Maps a side flag to its strip: true gives pedalBoard, false gives pedalLoop, matching the
// isBefore values the tests read. Both branches are cast to juce::Component* so the conditional
// operator has one type.
juce::Component* boardOf (GravelmoorAudioProcessorEditor& e, bool before)
{
    return before ? static_cast<juce::Component*> (&e.pedalBoard) : static_cast<juce::Component*> (&e.pedalLoop);
}

// The slots a strip shows, left to right.
std::vector<int> shownIn (GravelmoorAudioProcessorEditor& e, juce::Component* strip)
{
    // Pairs of (x position, slot), so sorting orders views left to right and breaks an equal x by
    // slot number.
    std::vector<std::pair<int, int>> byX;
    // All six pedal views are scanned; only those whose parent is the given strip are kept, so one
    // view is never counted in both strips.
    for (int s = 0; s < 6; ++s)
        if (e.pedalViews[s].getParentComponent() == strip)
            byX.push_back ({ e.pedalViews[s].getX(), s });
    std::sort (byX.begin(), byX.end());
    std::vector<int> slots;
    // The expected layout starts at x = 25 and leaves a 20-pixel gap after each view: with views
    // 100 wide the expected x values are 25, 145 and 265. Each mismatch is a non-fatal failure, so
    // the slot list is still returned.
    int x = 25;
    for (const auto& [viewX, slot] : byX)
    {
        EXPECT_EQ (viewX, x) << "slot " << slot << " out of place";
        x += e.pedalViews[slot].getWidth() + 20;
        slots.push_back (slot);
    }
    return slots;
}

void click (juce::Button& button)
{
    // JUCE's triggerClick delivers the click through the message loop, so pumpUntilIdle must
    // follow before any effect of the click can be checked.
    button.triggerClick();
    pumpUntilIdle();
}

juce::Button& arrow (GravelmoorAudioProcessorEditor& e, const juce::String& name)
{
    // The last character of a name such as "NEXT3" selects the slot: '3' - '1' gives slot 2. Only
    // a single digit from 1 to 6 yields a valid index.
    const int slot = name.getLastCharacter() - '1';
    // Names starting with "NEXT" pick the slot's next button and anything else its previous
    // button; only element [0] of each slot's pair is used.
    return name.startsWith ("NEXT") ? *e.nextButtons[slot][0] : *e.previousButtons[slot][0];
}

// Slots 0 and 1 before the amplifier, 2 to 5 in the loop, chain in slot order.
void twoOnTheBoard (GravelmoorAudioProcessor& p)
{
    for (int s = 0; s < 6; ++s)
    {
        // Position s holds slot s, giving the chain 0, 1, 2, 3, 4, 5. The plain position goes
        // through convertTo0to1 because setValueNotifyingHost takes a normalised value.
        p.params.order[s]->setValueNotifyingHost (p.params.order[s]->convertTo0to1 ((float) s));
        // Slots 0 and 1 sit before the amplifier (isBefore on); slots 2 to 5 go to the loop.
        p.getPedal (s).isBefore->setValueNotifyingHost (s < 2 ? 1.0f : 0.0f);
    }
}

// One arrow click and its expected outcome: order[i] is the slot expected at chain position i,
// before[s] is 1 when slot s is expected on the board, and board and loop list the slots each
// strip should show from left to right.
struct MoveCase
{
    const char* button;
    std::array<int, 6> order;
    std::array<int, 6> before;
    std::vector<int> board, loop;
};

// An empty fixture whose only job is to let MoveCase values parameterise the test.
class EditorPedalMoves : public ::testing::TestWithParam<MoveCase>
{
};

// Makes googletest print a case by its button name instead of the struct's raw bytes.
void PrintTo (const MoveCase& c, std::ostream* os) { *os << c.button; }
} // namespace

TEST_P (EditorPedalMoves, ArrowWritesOrderOrSide)
{
    const auto c = GetParam();
    OpenEditor o;
    auto& p = *o.processor;
    twoOnTheBoard (p);
    auto& e = o.open();
    pumpUntilIdle();
    // Snapshot taken after the setup writes, so a difference from it comes only from the click.
    const auto before = allValues (p);

    // The recorder is attached after setup, so it sees only the writes and gestures caused by the
    // click.
    HostRecorder host (p);
    click (arrow (e, c.button));

    std::vector<int> expectedWrites;
    for (int s = 0; s < 6; ++s)
    {
        // ORDER is checked per chain position, while IS_BEFORE is checked per slot.
        EXPECT_EQ (p.params.order[s]->get(), c.order[(size_t) s]) << "ORDER " << s;
        EXPECT_EQ (p.getPedal (s).isBefore->get() ? 1 : 0, c.before[(size_t) s]) << "IS_BEFORE " << s;
    }
    const auto after = allValues (p);
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            expectedWrites.push_back ((int) i);
    // The recorded indices are sorted because expectedWrites is built in index order; equality
    // then means each changed parameter was written exactly once and no unchanged one was written.
    auto written = host.changedIndices();
    std::sort (written.begin(), written.end());
    EXPECT_EQ (written, expectedWrites) << "each changed parameter written once, nothing else";
    // One begin and one end gesture per written parameter. For PREV1 and NEXT6 nothing changes, so
    // all three counts must be zero.
    EXPECT_EQ (host.gestureBegins.load(), (int) expectedWrites.size());
    EXPECT_EQ (host.gestureEnds.load(), (int) expectedWrites.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        const auto id = idAt (p, (int) i);
        // Only chain positions (IDs containing "ORDER") and IDs ending in "98" may change; any
        // other parameter must match its earlier value.
        if (! id.contains ("ORDER") && ! id.endsWith ("98"))
        {
            EXPECT_EQ (after[i], before[i]) << "a move writes only chain positions and sides: " << id;
        }
    }

    // The strips must show the expected slots in order and, through shownIn, at the expected x
    // positions.
    EXPECT_EQ (shownIn (e, &e.pedalBoard), c.board);
    EXPECT_EQ (shownIn (e, &e.pedalLoop), c.loop);
}

// Starting chain for every case: slots 0 and 1 on the board and 2 to 5 in the loop. Crossing sides
// (NEXT2, PREV3) keeps the order and flips only one isBefore. Moving within a strip swaps two
// positions. The lambda names each instance after its button.
INSTANTIATE_TEST_SUITE_P (
    Editor, EditorPedalMoves,
    ::testing::Values (
        // Along the board: slot 0 and slot 1 change places.
        MoveCase { "NEXT1", { 1, 0, 2, 3, 4, 5 }, { 1, 1, 0, 0, 0, 0 }, { 1, 0 }, { 2, 3, 4, 5 } },
        MoveCase { "PREV2", { 1, 0, 2, 3, 4, 5 }, { 1, 1, 0, 0, 0, 0 }, { 1, 0 }, { 2, 3, 4, 5 } },
        // The last pedal before the amplifier goes first into the loop ...
        MoveCase { "NEXT2", { 0, 1, 2, 3, 4, 5 }, { 1, 0, 0, 0, 0, 0 }, { 0 }, { 1, 2, 3, 4, 5 } },
        // ... and the first of the loop comes back last on the board.
        MoveCase { "PREV3", { 0, 1, 2, 3, 4, 5 }, { 1, 1, 1, 0, 0, 0 }, { 0, 1, 2 }, { 3, 4, 5 } },
        // Along the loop.
        MoveCase { "NEXT4", { 0, 1, 2, 4, 3, 5 }, { 1, 1, 0, 0, 0, 0 }, { 0, 1 }, { 2, 4, 3, 5 } },
        MoveCase { "PREV6", { 0, 1, 2, 3, 5, 4 }, { 1, 1, 0, 0, 0, 0 }, { 0, 1 }, { 2, 3, 5, 4 } },
        // The two ends of the chain go nowhere.
        MoveCase { "PREV1", { 0, 1, 2, 3, 4, 5 }, { 1, 1, 0, 0, 0, 0 }, { 0, 1 }, { 2, 3, 4, 5 } },
        MoveCase { "NEXT6", { 0, 1, 2, 3, 4, 5 }, { 1, 1, 0, 0, 0, 0 }, { 0, 1 }, { 2, 3, 4, 5 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.button); });

// Slot 0 is moved with its own arrows through every place in the chain and back, covering both
// side crossings and both ends.
TEST (EditorPedalMoves, APedalWalksTheWholeChainAndBack)
{
    OpenEditor o;
    auto& p = *o.processor;
    twoOnTheBoard (p);
    auto& e = o.open();

    struct Step
    {
        const char* button;
        bool onBoard;
        int index; // among the pedals of its strip
    };
    // Forward: slot 0 passes slot 1 on the board, crosses to loop index 0 and walks to loop index
    // 4, where a further NEXT1 leaves it in place. Backward, the same path reversed ends at board
    // index 0, where a further PREV1 leaves it in place. That makes seven clicks each way.
    const Step walk[] = {
        { "NEXT1", true, 1 }, { "NEXT1", false, 0 }, { "NEXT1", false, 1 }, { "NEXT1", false, 2 },
        { "NEXT1", false, 3 }, { "NEXT1", false, 4 }, { "NEXT1", false, 4 }, // the end: stays
        { "PREV1", false, 3 }, { "PREV1", false, 2 }, { "PREV1", false, 1 }, { "PREV1", false, 0 },
        { "PREV1", true, 1 }, { "PREV1", true, 0 }, { "PREV1", true, 0 }, // the start: stays
    };
    // Click counter shown by SCOPED_TRACE, so a failure names the click at which the walk went
    // wrong.
    int n = 0;
    for (const auto& step : walk)
    {
        SCOPED_TRACE ("click " + std::to_string (++n) + " " + step.button);
        click (arrow (e, step.button));
        // The side reported by the processor must match the strip the step expects.
        EXPECT_EQ (p.getPedal (0).isBefore->get(), step.onBoard);
        // Slot 0 is looked up in the strip the step names, and its index there is compared with
        // the expected place.
        const auto strip = shownIn (e, boardOf (e, step.onBoard));
        const auto at = std::find (strip.begin(), strip.end(), 0);
        // ASSERT ends the test when slot 0 is missing from the expected strip, since later steps
        // would only report the same drift.
        ASSERT_NE (at, strip.end());
        EXPECT_EQ ((int) (at - strip.begin()), step.index);

        // The chain stays a permutation of the six slots.
        std::array<bool, 6> seen {};
        // Each position marks the slot it holds; six distinct marks mean no slot is lost or
        // duplicated after a click.
        for (int i = 0; i < 6; ++i)
            seen[(size_t) p.params.order[i]->get()] = true;
        EXPECT_EQ (std::count (seen.begin(), seen.end(), true), 6);
    }
    // Back where it started.
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (p.params.order[s]->get(), s);
}

namespace
{
// What is typed into the beat-count box, the count expected to be stored, the box text right after
// typing, and the box text in a window opened later.
struct TypedBeats
{
    const char* typed;
    int stored;
    const char* shown;    // right after typing
    const char* reopened; // in a window opened afterwards
};

// Empty fixture for the typed-count parameterisation.
class EditorTypedBeats : public ::testing::TestWithParam<TypedBeats>
{
};

// The typed text is printed in quotes so the empty and whitespace cases can be told apart in
// output.
void PrintTo (const TypedBeats& c, std::ostream* os) { *os << '"' << c.typed << '"'; }
} // namespace

// The count starts at 16, so every case, including those that fall back to 4, must change the
// stored value.
TEST_P (EditorTypedBeats, TypedCountIsTakenOrReplacedByFour)
{
    const auto c = GetParam();
    OpenEditor o;
    auto& p = *o.processor;
    setPlain (p, "recordBeats", 16.0f);
    auto& e = o.open();
    auto* box = controlOf<juce::ComboBox> (e, p, "recordBeats");
    ASSERT_NE (box, nullptr);

    // With a synchronous notification, setText runs the box's change handler at once, just as it
    // does when the user finishes typing.
    box->setText (c.typed, juce::sendNotificationSync); // what the box does when typing ends
    pumpUntilIdle();
    // The stored count is rounded before comparison. Accepted: "12", "1", "48", " +7 beats" (7)
    // and "8 = 2 bars" (8). Replaced by 4: "0", "60", "-3", "abc", "" and the twenty-digit number.
    EXPECT_EQ (juce::roundToInt (plain (p, "recordBeats")), c.stored);
    // Right after typing, a count is shown as the bare number ("4", "48") unless its entry text
    // was typed ("8 = 2 bars").
    EXPECT_EQ (box->getText(), juce::String (c.shown));

    // Reopened, the window shows the count: as its entry if it has one.
    o.close();
    auto& reopened = o.open();
    // A fresh window shows a listed count by its entry text ("4 = 1 bar", "48 = 12 bars") and an
    // unlisted one by its number ("12", "7", "1").
    EXPECT_EQ (controlOf<juce::ComboBox> (reopened, p, "recordBeats")->getText(), juce::String (c.reopened));
    EXPECT_EQ (juce::roundToInt (plain (p, "recordBeats")), c.stored);
}

INSTANTIATE_TEST_SUITE_P (Editor, EditorTypedBeats,
                          ::testing::Values (TypedBeats { "12", 12, "12", "12" },
                                             TypedBeats { "0", 4, "4", "4 = 1 bar" },
                                             TypedBeats { "60", 4, "4", "4 = 1 bar" },
                                             TypedBeats { "abc", 4, "4", "4 = 1 bar" },
                                             TypedBeats { "", 4, "4", "4 = 1 bar" },
                                             TypedBeats { "-3", 4, "4", "4 = 1 bar" },
                                             TypedBeats { " +7 beats", 7, "7", "7" },
                                             TypedBeats { "48", 48, "48", "48 = 12 bars" },
                                             TypedBeats { "1", 1, "1", "1" },
                                             TypedBeats { "99999999999999999999", 4, "4", "4 = 1 bar" },
                                             TypedBeats { "8 = 2 bars", 8, "8 = 2 bars", "8 = 2 bars" }));

TEST (EditorTimer, TempoAndBeatsLockedWhileRecording)
{
    OpenEditor o;
    auto& p = *o.processor;
    auto& e = o.open();
    auto* tempo = controlOf<juce::Slider> (e, p, "playerTempo");
    auto* beats = controlOf<juce::ComboBox> (e, p, "recordBeats");
    auto* drums = controlOf<juce::Slider> (e, p, "playerVolume");
    auto* style = controlOf<juce::ComboBox> (e, p, "playerStyle");
    // Waiting one timer period lets the first tick run before the initial enabled states are
    // checked.
    pumpFor (timerTicksMs);
    EXPECT_TRUE (tempo->isEnabled());
    EXPECT_TRUE (beats->isEnabled());

    // Two full on/off rounds check that the lock is released and applied again, not just set once.
    for (const bool recording : { true, false, true, false })
    {
        setPlain (p, "record", recording ? 1.0f : 0.0f);
        // The timer applies the lock, so the test waits until both controls have flipped before
        // checking them.
        EXPECT_TRUE (pumpUntil ([&] { return tempo->isEnabled() != recording && beats->isEnabled() != recording; }));
        EXPECT_EQ (tempo->isEnabled(), ! recording);
        EXPECT_EQ (beats->isEnabled(), ! recording);
        // The drum volume and style controls stay enabled in both states.
        EXPECT_TRUE (drums->isEnabled()) << "only the tempo and the beat count are locked";
        EXPECT_TRUE (style->isEnabled());
    }
}

TEST (EditorTimer, StripsFollowThePedalBoardSwitchAndTheMeterTheTuner)
{
    OpenEditor o;
    auto& p = *o.processor;
    auto& e = o.open();
    // The first tick hides the meter; waiting one more period checks that later ticks keep both
    // viewports hidden while the pedal-board and tuner switches are off.
    EXPECT_TRUE (pumpUntil ([&] { return ! e.tunerMeter.isVisible(); }));
    pumpFor (timerTicksMs);
    EXPECT_FALSE (e.pedalBoardViewport.isVisible());
    EXPECT_FALSE (e.pedalLoopViewport.isVisible());
    EXPECT_FALSE (e.tunerMeter.isVisible()) << "the first tick hides the meter while the tuner is off";

    // From the host ...
    for (const bool on : { true, false })
    {
        // Both switches are set from the processor side, so only the timer can bring the window in
        // line.
        setPlain (p, "pedalboard", on ? 1.0f : 0.0f);
        setPlain (p, "tuner", on ? 1.0f : 0.0f);
        // Waits until the timer has shown or hidden the board viewport and the meter; the loop
        // viewport is expected to follow the same switch.
        EXPECT_TRUE (pumpUntil ([&] { return e.pedalBoardViewport.isVisible() == on && e.tunerMeter.isVisible() == on; }));
        EXPECT_EQ (e.pedalBoardViewport.isVisible(), on);
        EXPECT_EQ (e.pedalLoopViewport.isVisible(), on);
        EXPECT_EQ (e.tunerMeter.isVisible(), on);
    }

    // ... and from the window's own switches, at once.
    e.stopTimer();
    for (const bool on : { true, false })
    {
        // Both switches start off, so the first pass of clicks turns them on and the second turns
        // them off.
        click (*controlOf<juce::Button> (e, p, "pedalboard"));
        click (*controlOf<juce::Button> (e, p, "tuner"));
        EXPECT_EQ (plain (p, "pedalboard"), on ? 1.0f : 0.0f);
        EXPECT_EQ (plain (p, "tuner"), on ? 1.0f : 0.0f);
        EXPECT_EQ (e.pedalBoardViewport.isVisible(), on);
        EXPECT_EQ (e.pedalLoopViewport.isVisible(), on);
        EXPECT_EQ (e.tunerMeter.isVisible(), on);
    }
}

TEST (EditorTimer, TunerMeterShowsTheNoteOfALowE)
{
    OpenEditor o;
    auto& p = *o.processor;
    // Two seconds of 41.2 Hz sine at half amplitude: (int) (2 × 44100) / 512 gives 172 blocks,
    // 88064 samples in all.
    const double rate = 44100.0;
    const int block = 512;
    p.setPlayConfigDetails (2, 2, rate, block);
    p.prepareToPlay (rate, block);
    setPlain (p, "tuner", 1.0f);

    auto& e = o.open();
    // Before any audio the meter carries the name "Off", which the later wait watches for a
    // change.
    EXPECT_EQ (e.tunerMeter.getName(), "Off");

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (int b = 0; b < (int) (2.0 * rate) / block; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const float v = (float) (0.5 * std::sin (phase));
            // The phase advances by 2π × 41.2 / 44100 per sample and carries over between blocks,
            // so the tone is continuous across block edges.
            phase += 2.0 * juce::MathConstants<double>::pi * 41.2 / rate;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        p.processBlock (buffer, midi);
    }
    // The timer copies the tuner reading into the meter; the test waits until the name is no
    // longer "Off".
    EXPECT_TRUE (pumpUntil ([&] { return e.tunerMeter.getName() != "Off"; }));

    EXPECT_TRUE (e.tunerMeter.isVisible());
    // The meter's name holds the note name of the reading.
    EXPECT_EQ (e.tunerMeter.getName(), "E");
    // The meter value follows the processor's deviation reading to within 1, and for this tone
    // stays within 3 of zero.
    EXPECT_NEAR (e.tunerMeter.getValue(), p.getTunerReading().deviation, 1.0);
    EXPECT_NEAR (e.tunerMeter.getValue(), 0.0, 3.0) << "41.2 Hz is an E1 within a few cents";
}

namespace
{
// A parameter ID and the plain, unnormalised value written to it.
struct HostWrite
{
    const char* id;
    float plain;
};
} // namespace

TEST (EditorTimer, ControlsFollowHostAutomationWithinATick)
{
    OpenEditor o;
    auto& p = *o.processor;
    auto& e = o.open();
    pumpFor (timerTicksMs);

    // The writes cover sliders and buttons across the window's sections and a pedal's parameters.
    const HostWrite writes[] = {
        { "compressor1", 0.8f }, { "PEDAL_REVERB202", 0.3f }, { "cleanEQ5", 0.1f }, { "playerTempo", 200.0f },
        { "levelIn", 70.0f }, { "boost2", 1.0f }, { "PEDAL_TREMOLO399", 1.0f }, { "chanelDrive", 1.0f }, { "play", 1.0f },
    };
    for (const auto& w : writes)
        setPlain (p, w.id, w.plain);
    // levelIn is written as 70 and play as on, so once levelIn reads above 1 and play is toggled
    // on, the timer has applied this batch.
    auto* lastSlider = controlOf<juce::Slider> (e, p, "levelIn");
    auto* lastButton = controlOf<juce::Button> (e, p, "play");
    EXPECT_TRUE (pumpUntil ([&] { return lastSlider->getValue() > 1.0 && lastButton->getToggleState(); }));

    for (const auto& w : writes)
    {
        auto* control = controlOf<juce::Component> (e, p, w.id);
        // Sliders must hold the written plain value; buttons must be on exactly when the written
        // value is at least 0.5.
        if (auto* slider = dynamic_cast<juce::Slider*> (control))
            EXPECT_NEAR (slider->getValue(), w.plain, 1e-4) << w.id;
        else if (auto* button = dynamic_cast<juce::Button*> (control))
            EXPECT_EQ (button->getToggleState(), w.plain >= 0.5f) << w.id;
        else
            ADD_FAILURE() << w.id << " has no slider or button";
    }

    // A style chosen by automation changes the sound, not the box.
    auto* style = controlOf<juce::ComboBox> (e, p, "playerStyle");
    // Automation moves playerStyle to 7 while the box keeps showing "Rock loop 1"; the parameter
    // itself must still read 7.
    setPlain (p, "playerStyle", 7.0f);
    pumpFor (timerTicksMs);
    EXPECT_EQ (style->getText(), "Rock loop 1");
    EXPECT_EQ (juce::roundToInt (plain (p, "playerStyle")), 7);
}

namespace
{
// How a UserChange acts on its control: set a slider value, click a button, or choose a combo box
// item by ID.
enum class Action
{
    setSlider,
    clickButton,
    chooseItem
};

// The control's parameter ID, the action, the slider value or item ID to apply, and the plain
// parameter value expected afterwards.
struct UserChange
{
    const char* id;
    Action action;
    double value; // slider value or item ID
    float expected;
};

// Empty fixture for the user-change parameterisation.
class EditorUserChanges : public ::testing::TestWithParam<UserChange>
{
};

void PrintTo (const UserChange& c, std::ostream* os) { *os << c.id << " " << c.value; }
} // namespace

TEST_P (EditorUserChanges, ReachTheirParameterAsOneGesture)
{
    const auto c = GetParam();
    OpenEditor o;
    auto& p = *o.processor;
    auto& e = o.open();
    pumpUntilIdle();
    // Values and the recorder are captured after the window has settled, so only the user change
    // is counted.
    const auto before = allValues (p);
    HostRecorder host (p);

    auto* control = controlOf<juce::Component> (e, p, c.id);
    ASSERT_NE (control, nullptr);
    // Slider and item changes use synchronous notification, so the editor's handlers run inside
    // the call; a button goes through click, which pumps the message loop.
    switch (c.action)
    {
        case Action::setSlider: dynamic_cast<juce::Slider*> (control)->setValue (c.value, juce::sendNotificationSync); break;
        case Action::clickButton: click (*dynamic_cast<juce::Button*> (control)); break;
        case Action::chooseItem: dynamic_cast<juce::ComboBox*> (control)->setSelectedId ((int) c.value, juce::sendNotificationSync); break;
    }
    pumpUntilIdle();

    auto* target = parameter (p, c.id);
    // The parameter is compared as a plain value. Item IDs stand for plain values: choosing cab ID
    // 5 must store 5, and recordBeats ID 32 must store 32.
    EXPECT_NEAR (target->convertFrom0to1 (target->getValue()), c.expected, 1e-5);
    // Exactly one parameter written, and inside exactly one begin/end gesture pair.
    EXPECT_EQ (host.changedIndices(), std::vector<int> { target->getParameterIndex() });
    EXPECT_EQ (host.gestureBegins.load(), 1);
    EXPECT_EQ (host.gestureEnds.load(), 1);
    const auto after = allValues (p);
    // Every parameter other than the target must keep its value.
    for (size_t i = 0; i < after.size(); ++i)
    {
        if ((int) i != target->getParameterIndex())
        {
            EXPECT_EQ (after[i], before[i]) << idAt (p, (int) i);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Editor, EditorUserChanges,
                          ::testing::Values (UserChange { "compressor2", Action::setSlider, 0.75, 0.75f },
                                             UserChange { "PEDAL_Delay402", Action::setSlider, 0.125, 0.125f },
                                             UserChange { "playerTempo", Action::setSlider, 123.5, 123.5f },
                                             UserChange { "driveEQ3", Action::setSlider, 0.0, 0.0f },
                                             UserChange { "boost1", Action::clickButton, 0, 1.0f },
                                             UserChange { "PEDAL_Compressor599", Action::clickButton, 0, 1.0f },
                                             UserChange { "record", Action::clickButton, 0, 1.0f },
                                             UserChange { "cab", Action::chooseItem, 5, 5.0f },
                                             UserChange { "cab", Action::chooseItem, 1, 1.0f },
                                             UserChange { "playerStyle", Action::chooseItem, 12, 12.0f },
                                             UserChange { "recordBeats", Action::chooseItem, 32, 32.0f }));

TEST (EditorUserChanges, ADragIsOneGestureHowEverManyValuesItPasses)
{
    OpenEditor o;
    auto& p = *o.processor;
    auto& e = o.open();
    auto* slider = controlOf<juce::Slider> (e, p, "presence");
    HostRecorder host (p);

    // sliderDragStarted is called directly, so the four value changes that follow belong to one
    // drag.
    e.sliderDragStarted (slider);
    for (const double v : { 0.6, 0.7, 0.8, 0.9 })
    {
        slider->setValue (v, juce::sendNotificationSync);
        // Pumping 5 ms between steps lets the editor's timer run mid-drag; it must neither move
        // the slider back nor open a gesture of its own.
        pumpFor (5); // the timer runs during the drag
    }
    pumpFor (timerTicksMs);
    EXPECT_NEAR (slider->getValue(), 0.9, 1e-9);
    // Ending the drag closes the single gesture; each of the four values was passed to the host on
    // its own.
    e.sliderDragEnded (slider);

    EXPECT_EQ (host.gestureBegins.load(), 1);
    EXPECT_EQ (host.gestureEnds.load(), 1);
    EXPECT_EQ (host.changedIndices().size(), 4u);
    EXPECT_NEAR (plain (p, "presence"), 0.9f, 1e-6);
}

namespace
{
// The parameter ID, the plain value written before the window opens, the combo box item ID
// expected to be selected (0 for none), and the text expected on screen.
struct Unlisted
{
    const char* id;
    int value;
    int selectedId;
    const char* shown;
};

// Empty fixture for the unlisted-value parameterisation.
class EditorUnlistedValues : public ::testing::TestWithParam<Unlisted>
{
};

void PrintTo (const Unlisted& c, std::ostream* os) { *os << c.id << "=" << c.value; }

// With no item selected, getText can be empty, so the text shown when nothing is selected is used
// instead.
juce::String shownText (juce::ComboBox& box)
{
    return box.getText().isEmpty() ? box.getTextWhenNothingSelected() : box.getText();
}
} // namespace

TEST_P (EditorUnlistedValues, ShownWithoutBeingChanged)
{
    const auto c = GetParam();
    OpenEditor o;
    auto& p = *o.processor;
    // The value is written before any window exists, so the window first meets it while being
    // built.
    setPlain (p, c.id, (float) c.value);
    const auto before = allValues (p);
    HostRecorder host (p);

    // Two openings check that neither building a window nor closing one moves the value onto a
    // list entry.
    for (int opening = 0; opening < 2; ++opening)
    {
        auto& e = o.open();
        auto* box = controlOf<juce::ComboBox> (e, p, c.id);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getSelectedId(), c.selectedId);
        EXPECT_EQ (shownText (*box), juce::String (c.shown));
        // After a timer period the text must still be unchanged, so a tick leaves an unlisted
        // value as it is.
        pumpFor (timerTicksMs);
        EXPECT_EQ (shownText (*box), juce::String (c.shown));

        // The prepare refresh shows the value the same way.
        p.prepareToPlay (44100.0, 256);
        pumpUntilIdle();
        EXPECT_EQ (box->getSelectedId(), c.selectedId);
        EXPECT_EQ (shownText (*box), juce::String (c.shown));
        o.close();
        pumpUntilIdle();
    }
    // The recorder has run since before the first opening, so any write at all fails here.
    EXPECT_TRUE (host.changedIndices().empty()) << "opening the window wrote a parameter";
    EXPECT_EQ (allValues (p), before);
}

// cab 8, 13 and 6 have no entry and show "none" with nothing selected; cab 1 is the entry that
// reads "none". playerStyle 9 and 11 and recordBeats 12 and 1 are unlisted and show their number;
// 12, 4, 2 and 32 select their own entries.
INSTANTIATE_TEST_SUITE_P (Editor, EditorUnlistedValues,
                          ::testing::Values (Unlisted { "cab", 8, 0, "none" },
                                             Unlisted { "cab", 13, 0, "none" },
                                             Unlisted { "cab", 6, 0, "none" },
                                             Unlisted { "cab", 1, 1, "none" },
                                             Unlisted { "cab", 4, 4, "1x15 growl" },
                                             Unlisted { "cab", 2, 2, "1x15 warm" },
                                             Unlisted { "playerStyle", 9, 0, "9" },
                                             Unlisted { "playerStyle", 11, 0, "11" },
                                             Unlisted { "playerStyle", 12, 12, "Jazz groove 2" },
                                             Unlisted { "recordBeats", 12, 0, "12" },
                                             Unlisted { "recordBeats", 1, 0, "1" },
                                             Unlisted { "recordBeats", 32, 32, "32 = 8 bars" }));

TEST (EditorState, AWindowOpenedOnARestoredStateShowsIt)
{
    // A state with every parameter away from its default.
    auto source = std::make_unique<GravelmoorAudioProcessor>();
    // The chain permutation given to the six ORDER parameters in the order getParameters lists
    // them.
    const int order[] = { 3, 1, 5, 0, 2, 4 };
    int k = 0;
    for (auto* raw : source->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (raw);
        const auto id = ranged->paramID;
        float v;
        // Booleans are flipped; positions take the permutation; cab, style and beats get 3, 11 and
        // 20. Every other value moves by 0.37 plus 0.011 per index, wrapped into 0 to 1: a default
        // of 0.5 at index 10 gives 0.98.
        if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            v = ranged->getDefaultValue() >= 0.5f ? 0.0f : 1.0f;
        else if (id.contains ("ORDER"))
            v = ranged->convertTo0to1 ((float) order[k++]);
        else if (id == "cab")
            v = ranged->convertTo0to1 (3.0f);
        else if (id == "playerStyle")
            v = ranged->convertTo0to1 (11.0f);
        else if (id == "recordBeats")
            v = ranged->convertTo0to1 (20.0f);
        else
            v = std::fmod (ranged->getDefaultValue() + 0.37f + 0.011f * (float) ranged->getParameterIndex(), 1.0f);
        // The source gets the values through setValueNotifyingHost, which takes normalised values;
        // this is why every branch produces one.
        ranged->setValueNotifyingHost (v);
    }
    juce::MemoryBlock state;
    source->getStateInformation (state);

    OpenEditor o;
    auto& p = *o.processor;
    // The state is restored into the editor's own processor before any window is opened.
    p.setStateInformation (state.getData(), (int) state.getSize());
    const auto restored = allValues (p);
    // The recorder starts after the restore, so only writes made by the windows are counted.
    HostRecorder host (p);

    // Three openings check that the restored state survives repeated window construction and
    // teardown.
    for (int opening = 0; opening < 3; ++opening)
    {
        auto& e = o.open();
        // The pedal-board switch is on in the restored state, and the first tick must show its
        // viewport.
        EXPECT_TRUE (pumpUntil ([&] { return e.pedalBoardViewport.isVisible(); }))
            << "the first tick shows the restored pedal board";
        // parameterControls is read by the same index as getParameters; only sliders and buttons
        // are checked here, with combo boxes checked by text below.
        for (int i = 0; i < e.parameterControls.size(); ++i)
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i]);
            const float value = ranged->convertFrom0to1 (ranged->getValue());
            auto* control = e.parameterControls[i];
            if (auto* slider = dynamic_cast<juce::Slider*> (control))
            {
                EXPECT_NEAR (slider->getValue(), value, 1e-4) << ranged->paramID;
            }
            else if (auto* button = dynamic_cast<juce::Button*> (control))
            {
                EXPECT_EQ (button->getToggleState(), value >= 0.5f) << ranged->paramID;
            }
        }
        // cab 3 is listed and reads "4x10"; style 11 and beats 20 have no entry and show their
        // number.
        EXPECT_EQ (controlOf<juce::ComboBox> (e, p, "cab")->getText(), "4x10");
        EXPECT_EQ (controlOf<juce::ComboBox> (e, p, "playerStyle")->getText(), "11");
        EXPECT_EQ (controlOf<juce::ComboBox> (e, p, "recordBeats")->getText(), "20");

        // Chain positions and sides as restored.
        for (int position = 0; position < 6; ++position)
        {
            // Each slot's view must sit in the strip that its restored isBefore picks.
            const int slot = order[position];
            EXPECT_EQ (e.pedalViews[slot].getParentComponent(), boardOf (e, p.getPedal (slot).isBefore->get()));
        }
        const auto board = shownIn (e, &e.pedalBoard);
        const auto loop = shownIn (e, &e.pedalLoop);
        std::vector<int> expectedBoard, expectedLoop;
        // Expected strips: the slots in chain order, split by side, so each strip lists its pedals
        // in the order the chain runs.
        for (const int slot : order)
            (p.getPedal (slot).isBefore->get() ? expectedBoard : expectedLoop).push_back (slot);
        EXPECT_EQ (board, expectedBoard);
        EXPECT_EQ (loop, expectedLoop);
        o.close();
        pumpUntilIdle();
    }
    EXPECT_TRUE (host.changedIndices().empty()) << "opening and closing wrote a parameter";
    EXPECT_EQ (allValues (p), restored);
}

TEST (EditorState, PedalViewsFollowAChainChangedElsewhere)
{
    OpenEditor o;
    auto& p = *o.processor;
    auto& e = o.open();
    pumpFor (timerTicksMs);
    // The default window shows slots 0, 4 and 5 on the board.
    EXPECT_EQ (shownIn (e, &e.pedalBoard), (std::vector<int> { 0, 4, 5 }));

    // Host automation swaps two positions and sends a pedal across.
    p.params.order[0]->setValueNotifyingHost (p.params.order[0]->convertTo0to1 (4.0f));
    // Positions 0 and 4 swap slots, and slot 1 moves to the board. The chain then runs 4, 1, 2, 3,
    // 0, 5, and keeping the board slots gives 4, 1, 0, 5.
    p.params.order[4]->setValueNotifyingHost (p.params.order[4]->convertTo0to1 (0.0f));
    p.getPedal (1).isBefore->setValueNotifyingHost (1.0f);
    // The timer moves the views, so the test waits until slot 1's view has been moved onto the
    // board.
    EXPECT_TRUE (pumpUntil ([&] { return e.pedalViews[1].getParentComponent() == &e.pedalBoard; }));
    EXPECT_EQ (shownIn (e, &e.pedalBoard), (std::vector<int> { 4, 1, 0, 5 }));
    EXPECT_EQ (shownIn (e, &e.pedalLoop), (std::vector<int> { 2, 3 }));
}

// A right-click opens a control's MIDI menu and leaves the control as it is;
// the menu's choices learn, forget and switch the mode of its controller.
TEST (EditorMidiLearn, RightClickOpensTheMenuAndItsChoicesLearnAndForget)
{
    OpenEditor o;
    auto& p = *o.processor;
    auto& e = o.open();
    // The control is also held as a plain Component, so its mouseDown and mouseUp can be called
    // directly.
    juce::Component* tuner = controlOf<juce::Button> (e, p, "tuner");
    auto* tunerButton = controlOf<juce::Button> (e, p, "tuner");
    const int index = parameter (p, "tuner")->getParameterIndex();
    const bool before = tunerButton->getToggleState();

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // A right-button event at (5, 5) with the tuner button as both event and originating
    // component.
    const juce::MouseEvent right (source, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  tuner, tuner, now, { 5.0f, 5.0f }, now, 1, false);
    tuner->mouseDown (right);
    tuner->mouseUp (right);
    pumpUntilIdle();
    // The right-click must leave both the button and its parameter unchanged.
    EXPECT_EQ (tunerButton->getToggleState(), before) << "a right-click does not switch";
    EXPECT_EQ (plain (p, "tuner"), before ? 1.0f : 0.0f);
    // JUCE returns true from dismissAllActiveMenus only when some menu was open, so this shows the
    // right-click opened one.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the MIDI menu was open";
    pumpUntilIdle();

    // The menu choice is applied directly to put the processor into learn mode for the tuner
    // parameter.
    e.applyMidiMenuChoice (index, GravelmoorAudioProcessorEditor::midiLearn);
    EXPECT_EQ (p.learningParameter(), index);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // A control-change message on MIDI channel 1 for controller 30 with value 127, placed at
    // sample 10 of the block.
    const juce::uint8 controlChange[] = { 0xb0, 30, 127 };
    midi.addEvent (controlChange, 3, 10);
    p.setPlayConfigDetails (2, 2, 48000.0, 64);
    // The processor is prepared before processBlock, so the block with the learn message runs on a
    // configured processor.
    p.prepareToPlay (48000.0, 64);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.lastLearnedController(), 30);
    // The shared map binds controller 30 to the tuner, and the tuner no longer maps to its earlier
    // controller.
    EXPECT_EQ (sharedMidiMap().binding (30).parameter, index);
    EXPECT_EQ (sharedMidiMap().controllerFor (index), 30) << "the default controller 86 gave way";

    // Switching the controller to toggle mode and then forgetting it, both through the same menu
    // entry point.
    e.applyMidiMenuChoice (index, GravelmoorAudioProcessorEditor::midiToggle);
    EXPECT_EQ (sharedMidiMap().binding (30).mode, MidiMap::Mode::toggle);
    e.applyMidiMenuChoice (index, GravelmoorAudioProcessorEditor::midiForget);
    EXPECT_EQ (sharedMidiMap().controllerFor (index), -1);
    // The choice is written to the default file at once; deleting the file and resetting defaults
    // keeps the shared map from carrying into other tests.
    EXPECT_TRUE (MidiMap::defaultFile().existsAsFile()) << "the choice is kept at once";
    MidiMap::defaultFile().deleteFile();
    sharedMidiMap().setDefaults (p.getParameters());
}

TEST (EditorDisplays, TunerWithoutANoteShowsNoInTuneBar)
{
    // The tuner switched on, nothing played: the meter shows its no-note
    // state, not a green bar that reads "in tune".
    OpenEditor o;
    auto& p = *o.processor;
    setPlain (p, "tuner", 1.0f);
    auto& e = o.open();
    // Calling timerCallback directly applies the tuner state without waiting for a real tick.
    e.timerCallback();
    ASSERT_TRUE (e.tunerMeter.isVisible());
    EXPECT_FALSE (TunerLookAndFeel::isNote (e.tunerMeter.getName())) << e.tunerMeter.getName();
    // A snapshot of the meter is scanned for pixels whose green exceeds both red and blue by more
    // than 40.
    const auto image = e.tunerMeter.createComponentSnapshot (e.tunerMeter.getLocalBounds(), true, 1.0f);
    int green = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 40)
                ++green;
        }
    EXPECT_EQ (green, 0);
}

namespace
{
using LooperStatus = GravelmoorAudioProcessor::LooperStatus;

// A description, the record switch, the seconds played with it, the seconds then played with
// record off (skipped when 0), and the expected looper status and record-button light.
struct LooperCase
{
    const char* what;
    bool record;
    double seconds;          // played with record as given
    double secondsAfterOff;  // then played with record off, when > 0
    LooperStatus status;
    int light;
};

class EditorLooperStatus : public ::testing::TestWithParam<LooperCase>
{
};

void PrintTo (const LooperCase& c, std::ostream* os) { *os << c.what; }

// Plays the given length of silence at 48 kHz in 512-sample blocks, rounded down to whole blocks:
// 1 s gives 93 blocks, 3 s gives 281 (about 2.997 s), 5 s gives 468.
void playSilence (GravelmoorAudioProcessor& p, double seconds)
{
    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < (int) (seconds * 48000.0) / block; ++b)
    {
        // The buffer is cleared before each block so every block is silent.
        buffer.clear();
        p.processBlock (buffer, midi);
    }
}
} // namespace

TEST_P (EditorLooperStatus, RecordButtonShowsWhatTheLooperDoes)
{
    // At 120 BPM a take of four beats counts in from 0 to 2 s, records from
    // 2 to 4 s and loops from then on. Rendered offline, so the take waits
    // for its memory and the timeline does not depend on the machine.
    const auto c = GetParam();
    OpenEditor o;
    auto& p = *o.processor;
    setPlain (p, "playerTempo", 120.0f);
    setPlain (p, "recordBeats", 4.0f);
    setPlain (p, "play", 1.0f);
    // Record is set before preparing, so the take's timeline starts with the first processed
    // block.
    setPlain (p, "record", c.record ? 1.0f : 0.0f);
    p.setNonRealtime (true);
    p.setPlayConfigDetails (2, 2, 48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    playSilence (p, c.seconds);
    if (c.secondsAfterOff > 0.0)
    {
        setPlain (p, "record", 0.0f);
        playSilence (p, c.secondsAfterOff);
    }
    // The processor's status is checked before the window exists, so the window's only job is to
    // show it.
    EXPECT_EQ (p.getLooperStatus(), c.status);

    auto& e = o.open();
    // One direct tick copies the looper status onto the record button.
    e.timerCallback();
    auto* record = controlOf<juce::ToggleButton> (e, p, "record");
    ASSERT_NE (record, nullptr);
    // The light is read from a property on the record button and compared as an int with the light
    // constant.
    EXPECT_EQ ((int) record->getProperties()[CommandLookAndFeel::looperStatusProperty], c.light);
    p.releaseResources();
}

// With the timeline above, 1 s with record on falls in the count-in, 3 s in the recording and 5 s
// in the loop; turning record off after 5 s and playing 0.5 s more returns to idle.
INSTANTIATE_TEST_SUITE_P (
    Editor, EditorLooperStatus,
    ::testing::Values (LooperCase { "idle, record off", false, 1.0, 0.0, LooperStatus::idle, CommandLookAndFeel::lightOff },
                       LooperCase { "counting in", true, 1.0, 0.0, LooperStatus::countIn, CommandLookAndFeel::lightCountIn },
                       LooperCase { "recording", true, 3.0, 0.0, LooperStatus::recording, CommandLookAndFeel::lightRecording },
                       LooperCase { "looping", true, 5.0, 0.0, LooperStatus::looping, CommandLookAndFeel::lightLooping },
                       LooperCase { "idle again, record off", true, 5.0, 0.5, LooperStatus::idle, CommandLookAndFeel::lightOff }));
