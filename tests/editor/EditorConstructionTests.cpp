// The window as built from a real processor's parameter list: one control per
// parameter at its index, each made by the rule for its kind and ID.

#include "EditorTestSupport.h"

#include "Grooves.h"

#include <set>

using namespace editortest;

namespace
{
// Each value names one of the open editor's look-and-feel members that a control is expected to
// carry; none stands for the global default look.
enum class Look
{
    none,
    amp,
    command,
    pedal,
    tuner,
    previous,
    next
};

// Returns the address of the matching look-and-feel member of this editor, so tests compare
// pointers rather than drawing styles. Look::none leaves the switch and yields the global default,
// which is what getLookAndFeel reports for a component that has no look of its own and no parent
// with one.
const juce::LookAndFeel* lookOf (GravelmoorAudioProcessorEditor& e, Look look)
{
    switch (look)
    {
        case Look::amp: return &e.ampLook;
        case Look::command: return &e.commandLook;
        case Look::pedal: return &e.pedalLook;
        case Look::tuner: return &e.tunerLook;
        case Look::previous: return &e.previousLook;
        case Look::next: return &e.nextLook;
        case Look::none: break;
    }
    return &juce::LookAndFeel::getDefaultLookAndFeel();
}

// Only these three IDs expect a combo box, and the first test asks only after the float and bool
// checks fail, so any other parameter kind with another ID is expected to be a hidden label.
bool isComboId (const juce::String& id) { return id == "cab" || id == "playerStyle" || id == "recordBeats"; }
} // namespace

// Walks every parameter in processor order and checks that the control stored at the same index
// has the parameter's ID as its name and the widget type its kind calls for.
TEST (EditorConstruction, EveryParameterHasOneControlAtItsIndex)
{
    OpenEditor o;
    auto& e = o.open();
    auto& p = *o.processor;
    const auto& parameters = p.getParameters();
    // Fatal on purpose: the later counts of 6 hidden labels and 3 combo boxes only hold for this
    // exact parameter list.
    ASSERT_EQ (parameters.size(), 83);
    ASSERT_EQ (e.parameterControls.size(), parameters.size());

    // The set keeps component pointers, so the size check after the loop fails if one control was
    // stored under two indices.
    std::set<juce::Component*> distinct;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto id = idAt (p, i);
        auto* control = e.parameterControls[i];
        ASSERT_NE (control, nullptr) << id;
        distinct.insert (control);
        // Name and index must agree, so a control list that is shifted by one fails here even
        // where the widget types happen to match.
        EXPECT_EQ (control->getName(), id) << "control " << i << " belongs to another parameter";

        auto* raw = parameters[i];
        // The checks run in this order: float gives a slider, bool gives a toggle, the three combo
        // IDs give a combo box, and everything else must be a label.
        if (dynamic_cast<juce::AudioParameterFloat*> (raw) != nullptr)
            EXPECT_NE (dynamic_cast<juce::Slider*> (control), nullptr) << id;
        else if (dynamic_cast<juce::AudioParameterBool*> (raw) != nullptr)
            EXPECT_NE (dynamic_cast<juce::ToggleButton*> (control), nullptr) << id;
        else if (isComboId (id))
            EXPECT_NE (dynamic_cast<juce::ComboBox*> (control), nullptr) << id;
        else
        {
            // Fatal, because the next two lines dereference the label.
            auto* label = dynamic_cast<juce::Label*> (control);
            ASSERT_NE (label, nullptr) << id;
            EXPECT_TRUE (label->getText().isEmpty());
            EXPECT_EQ (label->getParentComponent(), nullptr) << "the ORDER labels are never shown";
        }
    }
    // 83 distinct pointers for 83 parameters means no control is shared.
    EXPECT_EQ ((int) distinct.size(), parameters.size());
    EXPECT_EQ (e.hiddenLabels.size(), 6);
    EXPECT_EQ (e.comboBoxes.size(), 3);
}

// Three parameters get non-default values before the editor exists, so matching slider values
// prove each slider was seeded from its parameter when it was built.
TEST (EditorConstruction, SlidersTakeRangeNameAndValueFromTheirParameter)
{
    OpenEditor o;
    auto& p = *o.processor;
    setPlain (p, "playerTempo", 133.0f);
    setPlain (p, "PEDAL_Delay402", 0.25f);
    setPlain (p, "cleanEQ4", 0.9f);
    auto& e = o.open();

    // Float parameters are counted on their own and compared with the number of sliders at the
    // end, so a slider for a non-float parameter, or a float with no slider, breaks the equality.
    int sliders = 0, floats = 0;
    for (auto* raw : p.getParameters())
        floats += dynamic_cast<juce::AudioParameterFloat*> (raw) != nullptr ? 1 : 0;
    for (int i = 0; i < e.parameterControls.size(); ++i)
        if (auto* slider = dynamic_cast<juce::Slider*> (e.parameterControls[i]))
        {
            ++sliders;
            // The parameter at the same index as the slider, taken as a ranged parameter to reach
            // its range, ID and value conversion.
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i]);
            const auto range = parameter->getNormalisableRange();
            const auto id = parameter->paramID;
            EXPECT_DOUBLE_EQ (slider->getMinimum(), range.start) << id;
            EXPECT_DOUBLE_EQ (slider->getMaximum(), range.end) << id;
            // Only the range's start and end reach the slider; whatever step or skew the range
            // holds, the slider must stay continuous and linear.
            EXPECT_EQ (slider->getInterval(), 0.0) << id << ": continuous, no step";
            EXPECT_EQ (slider->getSkewFactor(), 1.0) << id << ": linear";
            EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox) << id;
            // The component ID holds the caption (the full name, up to 1024 characters), while the
            // component name holds the parameter ID, as the first test requires.
            EXPECT_EQ (slider->getComponentID(), parameter->getName (1024)) << id << ": the caption";
            // The parameter reports a normalised 0 to 1 value, so it is converted back to plain
            // units before comparing; any rounding the range applies to 133 or 0.25 happens on
            // both sides.
            EXPECT_FLOAT_EQ ((float) slider->getValue(), parameter->convertFrom0to1 (parameter->getValue())) << id;
        }
    EXPECT_EQ (sliders, floats);
    // e.sliders is a narrower list than parameterControls; pedal knobs are kept per slot in
    // pedalKnobs.
    EXPECT_EQ (e.sliders.size(), 31) << "the amplifier and top-bar sliders; the other 20 are pedal knobs";
}

// One expected case per slider ID: its style, its look, and whether it sits inside a pedal view
// instead of directly on the window.
struct SliderRule
{
    const char* id;
    juce::Slider::SliderStyle style;
    Look look;
    bool inPedalView;
};

class EditorSliderRules : public ::testing::TestWithParam<SliderRule>
{
};

// Found by argument-dependent lookup, this lets googletest print a case as its ID in failure
// output instead of a raw byte dump.
void PrintTo (const SliderRule& c, std::ostream* os) { *os << c.id; }

// Each case opens a fresh editor, finds the slider by parameter ID and checks style, look pointer
// and parent.
TEST_P (EditorSliderRules, StyleLookAndParent)
{
    const auto rule = GetParam();
    OpenEditor o;
    auto& e = o.open();
    auto* slider = controlOf<juce::Slider> (e, *o.processor, rule.id);
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getSliderStyle(), rule.style);
    EXPECT_EQ (&slider->getLookAndFeel(), lookOf (e, rule.look));
    // A pedal knob only has to sit in some PedalComponent, whichever slot it is; every other
    // slider must be a direct child of the editor.
    if (rule.inPedalView)
        EXPECT_NE (dynamic_cast<PedalComponent*> (slider->getParentComponent()), nullptr);
    else
        EXPECT_EQ (slider->getParentComponent(), &e);
}

// The cases cover pedal knobs, the top-bar knobs and level faders, the amplifier EQ faders and the
// amplifier rotaries.
INSTANTIATE_TEST_SUITE_P (
    Editor, EditorSliderRules,
    ::testing::Values (SliderRule { "PEDAL_CHORUS101", juce::Slider::RotaryHorizontalVerticalDrag, Look::pedal, true },
                       SliderRule { "PEDAL_Compressor505", juce::Slider::RotaryHorizontalVerticalDrag, Look::pedal, true },
                       SliderRule { "volume", juce::Slider::RotaryHorizontalVerticalDrag, Look::command, false },
                       SliderRule { "playerVolume", juce::Slider::RotaryHorizontalVerticalDrag, Look::command, false },
                       SliderRule { "playerTempo", juce::Slider::RotaryHorizontalVerticalDrag, Look::command, false },
                       SliderRule { "levelIn", juce::Slider::LinearVertical, Look::command, false },
                       SliderRule { "levelOut", juce::Slider::LinearVertical, Look::command, false },
                       SliderRule { "cleanEQ1", juce::Slider::LinearVertical, Look::amp, false },
                       SliderRule { "driveEQ9", juce::Slider::LinearVertical, Look::amp, false },
                       SliderRule { "compressor2", juce::Slider::RotaryHorizontalVerticalDrag, Look::amp, false },
                       SliderRule { "presence", juce::Slider::RotaryHorizontalVerticalDrag, Look::amp, false },
                       SliderRule { "noise", juce::Slider::RotaryHorizontalVerticalDrag, Look::amp, false }));

// One expected case per toggle ID: its look and where it is placed.
struct ToggleRule
{
    const char* id;
    Look look;
    int pedalView; // the slot whose view holds it; -1: the window; -2: nowhere
};

class EditorToggleRules : public ::testing::TestWithParam<ToggleRule>
{
};

void PrintTo (const ToggleRule& c, std::ostream* os) { *os << c.id; }

// The parameter is flipped before the editor opens, then the button's state, text, look and parent
// are checked.
TEST_P (EditorToggleRules, LookTextStateAndParent)
{
    const auto rule = GetParam();
    OpenEditor o;
    auto& p = *o.processor;
    auto* param = parameter (p, rule.id);
    // Opposite to its default, so the state is known to come from the parameter.
    param->setValueNotifyingHost (param->getDefaultValue() >= 0.5f ? 0.0f : 1.0f);
    auto& e = o.open();

    auto* button = controlOf<juce::ToggleButton> (e, p, rule.id);
    ASSERT_NE (button, nullptr);
    // Same 0.5 threshold as the flip above, so the expected state follows whichever value was
    // written.
    EXPECT_EQ (button->getToggleState(), param->getValue() >= 0.5f);
    // The -2 cases are buttons that exist only to carry a parameter: no parent and no text. The
    // test stops here, so their look is never checked and Look::none is never passed to lookOf.
    if (rule.pedalView == -2)
    {
        EXPECT_EQ (button->getParentComponent(), nullptr);
        EXPECT_TRUE (button->getButtonText().isEmpty());
        return;
    }
    // Shown buttons are labelled with the parameter's full name.
    EXPECT_EQ (button->getButtonText(), param->getName (1024));
    EXPECT_EQ (&button->getLookAndFeel(), lookOf (e, rule.look));
    EXPECT_TRUE (button->isVisible());
    // The slot indexes pedalViews directly, for example PEDAL_drive699 must sit in view 5 and
    // PEDAL_CHORUS199 in view 0; -1 means a direct child of the editor.
    if (rule.pedalView >= 0)
        EXPECT_EQ (button->getParentComponent(), &e.pedalViews[rule.pedalView]);
    else
        EXPECT_EQ (button->getParentComponent(), &e);
}

// Cases cover pedal on/off switches, two hidden pedal toggles, top-bar command toggles and
// amplifier toggles.
INSTANTIATE_TEST_SUITE_P (Editor, EditorToggleRules,
                          ::testing::Values (ToggleRule { "PEDAL_CHORUS199", Look::pedal, 0 },
                                             ToggleRule { "PEDAL_drive699", Look::pedal, 5 },
                                             ToggleRule { "PEDAL_CHORUS198", Look::none, -2 },
                                             ToggleRule { "PEDAL_Delay498", Look::none, -2 },
                                             ToggleRule { "pedalboard", Look::command, -1 },
                                             ToggleRule { "tuner", Look::command, -1 },
                                             ToggleRule { "play", Look::command, -1 },
                                             ToggleRule { "record", Look::command, -1 },
                                             ToggleRule { "boost1", Look::amp, -1 },
                                             ToggleRule { "compfast2", Look::amp, -1 },
                                             ToggleRule { "chanelDrive", Look::amp, -1 }));

namespace
{
// Pairs an item ID with its text so a whole item list compares in one EXPECT_EQ; operator== is
// what std::vector equality uses.
struct Entry
{
    int id;
    juce::String text;
    bool operator== (const Entry& o) const { return id == o.id && text == o.text; }
};

// Reads items by index from 0 to getNumItems minus 1. Section headings are not counted as items,
// which is why headingsOf walks the menu itself.
std::vector<Entry> entriesOf (juce::ComboBox& box)
{
    std::vector<Entry> entries;
    for (int i = 0; i < box.getNumItems(); ++i)
        entries.push_back ({ box.getItemId (i), box.getItemText (i) });
    return entries;
}

// Iterates the popup menu behind the box and keeps the text of each section header in menu order.
std::vector<juce::String> headingsOf (juce::ComboBox& box)
{
    std::vector<juce::String> headings;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (it.getItem().isSectionHeader)
            headings.push_back (it.getItem().text);
    return headings;
}
} // namespace

// Pins the exact IDs and texts of all three boxes, plus the heading the beat-count box shows above
// its entries.
TEST (EditorConstruction, ComboBoxesListTheirEntries)
{
    OpenEditor o;
    auto& e = o.open();
    auto& p = *o.processor;

    auto* cab = controlOf<juce::ComboBox> (e, p, "cab");
    auto* style = controlOf<juce::ComboBox> (e, p, "playerStyle");
    auto* beats = controlOf<juce::ComboBox> (e, p, "recordBeats");
    ASSERT_TRUE (cab != nullptr && style != nullptr && beats != nullptr);

    // Cabinet item IDs run 1 to 5 in this fixed order.
    EXPECT_EQ (entriesOf (*cab), (std::vector<Entry> { { 1, "none" }, { 2, "1x15 warm" }, { 3, "4x10" }, { 4, "1x15 growl" }, { 5, "8x10" } }));
    // Every cabinet reads differently in the list (the renderer's names).
    for (int i = 0; i < cab->getNumItems(); ++i)
        for (int j = i + 1; j < cab->getNumItems(); ++j)
            EXPECT_NE (cab->getItemText (i), cab->getItemText (j)) << "items " << i << " and " << j;

    // Every groove style from 1 to grooveStyleCount except 9 and 11, with item ID equal to the
    // style number and text from the zero-based name table. Indices shift after each gap: style 10
    // sits at index 8, and from style 12 on the index is s minus 3.
    std::vector<Entry> styles;
    for (int s = 1; s <= grooveStyleCount; ++s)
        if (s != 9 && s != 11)
            styles.push_back ({ s, grooveDisplayNames[s - 1] });
    EXPECT_EQ (entriesOf (*style), styles);
    // Pinning two texts also catches changes to the name table itself; index 22 is style 25 under
    // the shift above.
    EXPECT_EQ (style->getItemText (0), "Rock loop 1");
    EXPECT_EQ (style->getItemText (22), "Bossa Groove 1");

    EXPECT_EQ (entriesOf (*beats), (std::vector<Entry> { { 4, "4 = 1 bar" }, { 8, "8 = 2 bars" }, { 16, "16 = 4 bars" }, { 32, "32 = 8 bars" }, { 48, "48 = 12 bars" } }));
    // Only the beat-count box has a heading.
    EXPECT_EQ (headingsOf (*beats), (std::vector<juce::String> { "Number of beats to record" }));
    EXPECT_TRUE (headingsOf (*style).empty());
}

// One expected case per combo box: whether its text can be typed, how one wheel notch changes the
// parameter, and six colour values in the order of the ids array in the test below.
struct ComboLook
{
    const char* id;
    bool editable;
    int startValue, afterWheelDown; // the parameter before and after one wheel notch down
    juce::uint32 colours[6];        // background, text, outline, focused outline, button, arrow
};

// Builds a synthetic mouse event at the box centre and calls mouseWheelMove directly, bypassing
// the desktop's event dispatch.
void wheelDown (juce::ComboBox& box)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), box.getLocalBounds().getCentre().toFloat(),
                                  {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box, now, {}, now, 0, false);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.3f; // one notch: the box moves one entry per 0.2
    box.mouseWheelMove (event, wheel);
}

class EditorComboRules : public ::testing::TestWithParam<ComboLook>
{
};

void PrintTo (const ComboLook& c, std::ostream* os) { *os << c.id; }

TEST_P (EditorComboRules, FlagsAndColours)
{
    const auto rule = GetParam();
    OpenEditor o;
    // The start value is set before the editor opens so the box's selection starts from it.
    setPlain (*o.processor, rule.id, (float) rule.startValue);
    auto& e = o.open();
    auto* box = controlOf<juce::ComboBox> (e, *o.processor, rule.id);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->isTextEditable(), rule.editable);
    wheelDown (*box);
    // Lets any change the box sends asynchronously reach the parameter before it is read back.
    pumpUntilIdle();
    // For the cabinet, 3 becomes 4 after one notch; the style and beat boxes must leave 5 and 8
    // unchanged.
    EXPECT_EQ (juce::roundToInt (plain (*o.processor, rule.id)), rule.afterWheelDown) << "only the cabinet box follows the wheel";
    EXPECT_EQ (box->getJustificationType().getFlags(), juce::Justification::centredLeft);
    EXPECT_EQ (box->getTextWhenNoChoicesAvailable(), "(no choices)");
    EXPECT_EQ (box->getParentComponent(), &e);
    // Same order as the colours field of ComboLook.
    const int ids[] = { juce::ComboBox::backgroundColourId, juce::ComboBox::textColourId,
                        juce::ComboBox::outlineColourId, juce::ComboBox::focusedOutlineColourId,
                        juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId };
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (box->findColour (ids[k]).getARGB(), rule.colours[k]) << "colour " << k;
}

// The cabinet box is dark with grey text and frame; the other two are light with dark text, and
// only the beat count can be typed into.
INSTANTIATE_TEST_SUITE_P (
    Editor, EditorComboRules,
    ::testing::Values (
        ComboLook { "cab", false, 3, 4, { 0xff1b1b1e, 0xff9e9e9e, 0xff9e9e9e, 0xff9e9e9e, 0xff9e9e9e, 0xff9e9e9e } },
        ComboLook { "playerStyle", false, 5, 5, { 0xfff0f5f5, 0xff1e2323, 0xfff0f5f5, 0xff1e2323, 0xff1e2323, 0xff1e2323 } },
        ComboLook { "recordBeats", true, 8, 8, { 0xfff0f5f5, 0xff1e2323, 0xfff0f5f5, 0xff1e2323, 0xff1e2323, 0xff1e2323 } }));

// Checks window size and resize limits, the tuner meter, both pedal strips, the six pedal views
// and the two links.
TEST (EditorConstruction, TunerMeterStripsViewsAndLinks)
{
    OpenEditor o;
    auto& e = o.open();
    auto& p = *o.processor;

    // The base size is 1300 by 730; the constrainer keeps that ratio (about 1.78) and limits width
    // to 650 to 2600, which puts height between 365 and 1460.
    EXPECT_EQ (e.getWidth(), 1300);
    EXPECT_EQ (e.getHeight(), 730);
    EXPECT_TRUE (e.isResizable()) << "50 % to 200 %, the aspect ratio kept";
    ASSERT_NE (e.getConstrainer(), nullptr);
    EXPECT_DOUBLE_EQ (e.getConstrainer()->getFixedAspectRatio(), 1300.0 / 730.0);
    EXPECT_EQ (e.getConstrainer()->getMinimumWidth(), 650);
    EXPECT_EQ (e.getConstrainer()->getMaximumWidth(), 2600);
    // A 33 ms interval is about 30 ticks a second; before the first tick the meter reads Off and
    // both strips are hidden, as checked below.
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 33);

    auto& meter = e.tunerMeter;
    // A display-only horizontal meter spanning -50 to 50 in whole steps, styled by the tuner look.
    EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (270, 23, 220, 50));
    EXPECT_EQ (meter.getMinimum(), -50.0);
    EXPECT_EQ (meter.getMaximum(), 50.0);
    EXPECT_EQ (meter.getInterval(), 1.0);
    EXPECT_EQ (meter.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (meter.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (&meter.getLookAndFeel(), &e.tunerLook);
    EXPECT_EQ (meter.getComponentID(), "TunerVM");
    EXPECT_EQ (meter.getName(), "Off") << "no note before the first timer tick";
    // Not in parameterControls, so it is bound to no parameter.
    EXPECT_FALSE (e.parameterControls.contains (&meter));

    // The two strips: hidden until the first tick, captions fixed on the viewport.
    struct Strip
    {
        juce::Viewport* viewport;
        juce::Component* content;
        int x;
        const char* left;
        const char* right;
    };
    // The strips sit at x 0 and 655, each 645 wide, leaving a 10 px gap and ending exactly at the
    // window's 1300 px width.
    const Strip strips[] = { { &e.pedalBoardViewport, &e.pedalBoard, 0, "G U I T A R", "A M P L I F I E R" },
                             { &e.pedalLoopViewport, &e.pedalLoop, 655, "S E N D", "R E T U R N" } };
    // Captions are read in pairs from stripTitles: entries 0 and 1 for the first strip, 2 and 3
    // for the second.
    int title = 0;
    for (const auto& strip : strips)
    {
        auto& v = *strip.viewport;
        // Down to the end of the background's strip frame (y 435), above
        // the amplifier panel; the pedals fill what the scroll bar leaves.
        EXPECT_EQ (v.getBounds(), juce::Rectangle<int> (strip.x, 95, 645, 340));
        EXPECT_EQ (v.getViewedComponent(), strip.content);
        EXPECT_EQ (strip.content->getWidth(), 1500);
        EXPECT_EQ (strip.content->getHeight(), 330);
        // The viewport is 340 high and its horizontal bar is 10 thick, leaving 330, exactly the
        // content height.
        EXPECT_EQ (strip.content->getHeight(), v.getMaximumVisibleHeight()) << "no vertical scrolling";
        EXPECT_FALSE (v.isVisible());
        EXPECT_EQ (v.getParentComponent(), &e);
        EXPECT_FALSE (v.isVerticalScrollBarShown());
        EXPECT_TRUE (v.isHorizontalScrollBarShown());
        EXPECT_EQ (v.getScrollBarThickness(), 10);
        auto& bar = v.getHorizontalScrollBar();
        EXPECT_EQ (bar.findColour (juce::ScrollBar::thumbColourId).getARGB(), 0xfff5f5f5u);
        EXPECT_EQ (bar.findColour (juce::ScrollBar::trackColourId).getARGB(), 0x80000000u);
        EXPECT_EQ (bar.findColour (juce::ScrollBar::backgroundColourId).getARGB(), 0x80000000u);
        EXPECT_EQ (&bar.getLookAndFeel(), &e.pedalLook) << "the track shaded like the strip";

        auto& left = e.stripTitles[title++];
        auto& right = e.stripTitles[title++];
        EXPECT_EQ (left.getComponentID(), strip.left);
        EXPECT_EQ (right.getComponentID(), strip.right);
        // The captions are children of the viewport rather than the scrolled content, so they stay
        // put while the pedals scroll; the right one starts at 620, which is 645 minus its width
        // of 25.
        EXPECT_EQ (left.getParentComponent(), &v);
        EXPECT_EQ (right.getParentComponent(), &v);
        EXPECT_EQ (left.getBounds(), juce::Rectangle<int> (0, 0, 25, 350));
        EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (620, 0, 25, 350));
    }

    // Each pedal view shows its slot, holds its knobs, switch and arrows.
    for (int s = 0; s < 6; ++s)
    {
        auto& view = e.pedalViews[s];
        // The processor decides placement: a pedal whose isBefore flag is set goes on the
        // pedal-board strip, any other on the loop strip.
        const auto& pedal = p.getPedal (s);
        EXPECT_EQ (view.getPedal(), &p.getPedal (s));
        EXPECT_EQ (view.getParentComponent(),
                   pedal.isBefore->get() ? static_cast<juce::Component*> (&e.pedalBoard) : static_cast<juce::Component*> (&e.pedalLoop));
        // Each view holds as many knobs as the processor's pedal declares.
        EXPECT_EQ (e.pedalKnobs[s].size(), pedal.knobCount);
        // Fatal, because element 0 of each list is read next.
        ASSERT_EQ (e.previousButtons[s].size(), 1);
        ASSERT_EQ (e.nextButtons[s].size(), 1);
        auto* previous = e.previousButtons[s][0];
        auto* next = e.nextButtons[s][0];
        // Arrow names are numbered from 1, so slot 0 has PREV1 and NEXT1.
        EXPECT_EQ (previous->getName(), "PREV" + juce::String (s + 1));
        EXPECT_EQ (next->getName(), "NEXT" + juce::String (s + 1));
        EXPECT_EQ (&previous->getLookAndFeel(), &e.previousLook);
        EXPECT_EQ (&next->getLookAndFeel(), &e.nextLook);
        EXPECT_EQ (previous->getParentComponent(), &view);
        EXPECT_EQ (next->getParentComponent(), &view);
        // The arrows are plain buttons and are bound to no parameter.
        EXPECT_FALSE (e.parameterControls.contains (previous));
        EXPECT_FALSE (e.parameterControls.contains (next));
        for (auto* knob : e.pedalKnobs[s])
            EXPECT_EQ (knob->getParentComponent(), &view);
    }

    // The links go to the project's own site.
    EXPECT_EQ (e.webLink.getButtonText(), "Visit gravelmoor.audio");
    EXPECT_EQ (e.webLink.getURL().toString (false), "https://gravelmoor.audio");
    // Both links sit at x 1150 and 130 wide, so they end at 1280; the second starts 18 px below
    // the first, directly under it.
    EXPECT_EQ (e.webLink.getBounds(), juce::Rectangle<int> (1150, 60, 130, 18));
    EXPECT_EQ (e.donationLink.getButtonText(), "Pay me a beer");
    EXPECT_EQ (e.donationLink.getURL().getDomain(), "gravelmoor.audio");
    EXPECT_EQ (e.donationLink.getBounds(), juce::Rectangle<int> (1150, 78, 130, 18));
    // Both links share right alignment, the same dark text colour, and are visible from
    // construction.
    for (auto* link : { &e.webLink, &e.donationLink })
    {
        EXPECT_EQ (link->getJustificationType().getFlags(), juce::Justification::centredRight);
        EXPECT_EQ (link->findColour (juce::HyperlinkButton::textColourId).getARGB(), 0xff1e2323u);
        EXPECT_TRUE (link->isVisible());
    }
}
