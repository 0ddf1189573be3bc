/*
 * Builds and runs the plugin window: the constructor makes one control per processor parameter and
 * appends them to parameterControls in parameter order, so a control's position there is its
 * parameter index. Edits made with the controls go through writeParameter. Parameter changes
 * arriving from any thread only set atomic flags; a timer, fast while things change and slower
 * once quiet, reads them and refreshes controls, the tuner, the looper light and the pedal layout.
 * Everything is laid out at one design size and drawn through a single scale transform, and that
 * scale is kept in window.xml. Pedals sit in two scrolling strips, ordered by the chain-position
 * parameters, and their arrow buttons swap those positions.
 */
#include "PluginEditor.h"

#include "core/MidiMap.h"
#include "core/UserSettings.h"
#include "editor/EditorResources.h"
#include "Grooves.h"

#include <cmath>
#include <limits>

// A control whose right-click (or other pop-up menu click) opens the MIDI
// menu instead of moving, toggling or opening the control itself.
template <typename Base>
class MidiLearnable final : public Base
{
public:
    using Base::Base;
    // Set by learnable(); while it is empty, every mouse event goes to the base control unchanged.
    std::function<void (juce::Component&)> onMenu;

    // A pop-up click calls onMenu and never reaches Base, so a slider does not jump, a toggle does
    // not flip and a combo box does not open under the menu.
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isPopupMenu() && onMenu)
            onMenu (*this);
        else
            Base::mouseDown (e);
    }
    // The drag and release of that same pop-up click are swallowed as well, so the base control
    // never sees half of a gesture whose press it did not get.
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! (e.mods.isPopupMenu() && onMenu))
            Base::mouseDrag (e);
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! (e.mods.isPopupMenu() && onMenu))
            Base::mouseUp (e);
    }
};

namespace
{
// Window colours in ARGB, alpha first; 0xff means fully opaque.
const juce::Colour windowColour { 0xff050402 };
const juce::Colour topBarCentre { 0xffdcdcdc };
const juce::Colour topBarEdge { 0xffb4b4b4 };
const juce::Colour whiteSmoke { 0xfff0f5f5 };
const juce::Colour darkSlate { 0xff1e2323 };
const juce::Colour cabinetBackground { 0xff1b1b1e };
const juce::Colour cabinetText { 0xff9e9e9e };
const juce::Colour scrollThumb { 0xfff5f5f5 };
const juce::Colour scrollTrack { 0x80000000 };

// All positions below are design pixels of the unscaled window; resized() and paint() scale them
// as one.
constexpr int topBarHeight = 95;
// A strip is 645 wide and 350 high, but its viewport frame is only 340 high, so the lowest part of
// the content falls under the scroll bar.
constexpr int stripY = 95, stripWidth = 645, stripHeight = 350, stripFrameHeight = 340;
// Much wider than the 645-pixel viewport, which lets a long chain of pedals scroll sideways.
constexpr int stripContentWidth = 1500;
constexpr int captionWidth = 25;
// firstPedalX matches captionWidth, so the first pedal starts just right of the fixed left
// caption. Each later pedal follows after its own width plus the 20-pixel gap.
constexpr int firstPedalX = 25, pedalGap = 20, pedalY = 5, pedalHeight = 320;
// The largest beat count accepted from typed text; it equals the largest entry in the beats list.
constexpr int maxTypedBeats = 48;
// Put into the beats box in place of a typed value below 1 or above maxTypedBeats.
constexpr int beatsWhenUnreadable = 4;

// The parameter ID doubles as the control's name or component ID, which controlBounds and
// buttonClicked look up later.
juce::String idOf (const juce::RangedAudioParameter& p) { return p.paramID; }
// 1024 is only the longest name allowed; the shown name is the parameter's full name.
juce::String nameOf (const juce::RangedAudioParameter& p) { return p.getName (1024); }

// These three tell parameter kinds apart by their concrete JUCE class, so a parameter of any other
// class counts as none of them.
bool isFloat (const juce::RangedAudioParameter* p) { return dynamic_cast<const juce::AudioParameterFloat*> (p) != nullptr; }
bool isBool (const juce::RangedAudioParameter* p) { return dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr; }
bool isInt (const juce::RangedAudioParameter* p) { return dynamic_cast<const juce::AudioParameterInt*> (p) != nullptr; }

// A typed beat count: optional white space and sign, then the leading digits.
// No digits reads as 0; a number too long to matter reads as out of range.
int parseTypedNumber (const juce::String& text)
{
    // Walks the characters directly, so a suffix such as "12 beats" still reads as 12.
    auto t = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*t))
        ++t;
    bool negative = false;
    // Only a single sign is taken: "-5" gives -5, while "--5" stops at the second '-' and gives 0.
    if (*t == '-' || *t == '+')
        negative = (t.getAndAdvance() == '-');
    long long n = 0;
    // Each step is clamped to INT_MAX, so a long run of digits can never overflow the 64-bit
    // total. "99999999999" gives INT_MAX, which comboBoxChanged then rejects as out of range.
    while (*t >= '0' && *t <= '9')
        n = juce::jmin (n * 10 + (long long) (t.getAndAdvance() - '0'), (long long) std::numeric_limits<int>::max());
    // The negation acts on the clamped value, so it stays within int range.
    return (int) (negative ? -n : n);
}

// The record button lights up with what the looper does.
void showLooperStatus (juce::Component& recordButton, GravelmoorAudioProcessor::LooperStatus status)
{
    using Status = GravelmoorAudioProcessor::LooperStatus;
    // Any status other than the three named ones maps to lightOff.
    const int light = status == Status::countIn     ? CommandLookAndFeel::lightCountIn
                    : status == Status::recording ? CommandLookAndFeel::lightRecording
                    : status == Status::looping   ? CommandLookAndFeel::lightLooping
                                                  : CommandLookAndFeel::lightOff;
    // The light is stored as a component property rather than a button state, so the record
    // button's toggle state stays tied to its parameter.
    recordButton.getProperties().set (CommandLookAndFeel::looperStatusProperty, light);
    // Only the property changed, so repaint() is needed for the new light to be drawn.
    recordButton.repaint();
}

// A design-pixel rectangle keyed by a parameter ID, as used by controlBounds.
struct NamedBounds
{
    // Compared with control names, which addSlider, addToggle and addComboBox set from the
    // parameter ID.
    const char* id;
    int x, y, w, h;
};

// Every control of the amplifier face and the top bar, by parameter ID.
const NamedBounds controlLayout[] = {
    { "compressor1", 240, 452, 100, 100 },
    { "compressor2", 240, 572, 100, 100 },
    { "preGainDetail1", 395, 452, 100, 100 },
    { "preGainDetail2", 395, 572, 100, 100 },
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
    { "playerSync", 775, 52, 29, 26 },
    { "quality", 980, 612, 50, 22 },
};

// Band k of both equalisers shares its x: clean on the upper row, drive on
// the lower.
constexpr int eqX = 505, eqPitch = 40, eqWidth = 40, eqHeight = 130, cleanEqY = 437, driveEqY = 557;
} // namespace

//==============================================================================
GravelmoorAudioProcessorEditor::GravelmoorAudioProcessorEditor (GravelmoorAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    // Its indices are the indices that parameterControls has to reproduce, entry by entry.
    const auto& parameters = processor.getParameters();

    // The design-size copies; paint() rescales them to their drawn sizes and uses them while
    // screen pixels are no finer than design pixels.
    backgroundImage = EditorResources::loadImage (EditorResources::resource_UI_fond3_png);
    jackImage = EditorResources::loadImage (EditorResources::resource_jack_png);
    logoImage = EditorResources::loadImage (EditorResources::resource_UI_logo_black_png);

    // The tuner meter is not a parameter control: it shows a deviation in the range -50 to 50, and
    // its name holds the note text that showChanges updates.
    tunerMeter.setBounds (270, 23, 220, 50);
    tunerMeter.setRange (-50.0, 50.0, 1.0);
    tunerMeter.setSliderStyle (juce::Slider::LinearHorizontal);
    tunerMeter.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    tunerMeter.setLookAndFeel (&tunerLook);
    tunerMeter.setComponentID ("TunerVM");
    // Stays "Off" until showChanges reads a note different from the one last shown.
    tunerMeter.setName ("Off");
    // dontSendNotification keeps the editor's own listeners silent during setup; the same flag is
    // used for every initial value below.
    tunerMeter.setValue (processor.getTunerReading().deviation, juce::dontSendNotification);
    // A display, not a control.
    tunerMeter.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (tunerMeter);

    // Both strips get the full content width; setUpStrip then sets their height from the viewport.
    pedalBoard.setBounds (0, stripY, stripContentWidth, stripHeight);
    pedalLoop.setBounds (0, stripY, stripContentWidth, stripHeight);

    // The pedals: each slot's knobs, switch and placement come first in the
    // parameter list, slot by slot, so the controls appended here line up
    // with parameters 0 onwards.
    for (int s = 0; s < pedalCount; ++s)
    {
        // getPedal(s) returns a reference to the processor's slot, so the view and controls here
        // point at the slot itself.
        Pedal& pedal = processor.getPedal (s);
        // pedalViews is indexed by slot number, not by chain position; resized() moves the views
        // into chain order.
        auto& view = pedalViews[s];

        for (int k = 0; k < pedal.knobCount; ++k)
        {
            auto& parameter = *pedal.knobs[k];
            // The component name passed to the constructor is the parameter ID, and the component
            // ID is the display name that setComponentID sets below.
            auto* knob = pedalKnobs[s].add (learnable (new MidiLearnable<juce::Slider> (idOf (parameter))));
            // The range bounds come from the parameter with an interval of 0, so the knob moves
            // continuously.
            knob->setRange (parameter.range.start, parameter.range.end, 0.0);
            knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setLookAndFeel (&pedalLook);
            knob->setComponentID (nameOf (parameter));
            // The starting value is read through plainValue, i.e. from the processor's saved
            // values converted to plain units.
            knob->setValue (plainValue (&parameter), juce::dontSendNotification);
            knob->addListener (this);
            view.addAndMakeVisible (knob);
            // The knob is added to parameterControls next to its index; the switch and the
            // placement button follow in the same slot order.
            parameterControls.add (knob);
        }

        auto& onOff = *pedal.onOff;
        // No component name is given at construction; setName below supplies the ID so
        // buttonClicked can recognise it.
        auto* onOffSwitch = pedalSwitches[s].add (learnable (new MidiLearnable<juce::ToggleButton>()));
        onOffSwitch->setName (idOf (onOff));
        onOffSwitch->setToggleState (isOn (&onOff), juce::dontSendNotification);
        onOffSwitch->addListener (this);
        onOffSwitch->setButtonText (nameOf (onOff));
        onOffSwitch->setLookAndFeel (&pedalLook);
        // setPedal is called once per slot, so the view shows this slot's type and name.
        view.setPedal (&pedal);
        view.addAndMakeVisible (onOffSwitch);
        parameterControls.add (onOffSwitch);

        // The placement has no control of its own (the arrow buttons move a
        // pedal across the amplifier); this button only keeps the index.
        auto* side = pedalSideButtons[s].add (new juce::ToggleButton());
        // The button is never made visible and has no listener; it only keeps the placement
        // parameter's index in parameterControls.
        side->setName (idOf (*pedal.isBefore));
        side->setToggleState (isOn (pedal.isBefore), juce::dontSendNotification);
        // Without this entry, every later control would sit one index off its parameter.
        parameterControls.add (side);

        // The arrow buttons are not parameter controls and stay out of parameterControls.
        // buttonClicked finds their slot from the last character of their name: "PREV3" gives slot
        // 2.
        auto* previous = previousButtons[s].add (new juce::ToggleButton());
        auto* next = nextButtons[s].add (new juce::ToggleButton());
        previous->setName ("PREV" + juce::String (s + 1));
        next->setName ("NEXT" + juce::String (s + 1));
        previous->addListener (this);
        next->addListener (this);
        previous->setLookAndFeel (&previousLook);
        next->setLookAndFeel (&nextLook);
        // The arrows are children of the pedal view, so they move together with it in resized().
        view.addAndMakeVisible (previous);
        view.addAndMakeVisible (next);

        (isOn (pedal.isBefore) ? static_cast<juce::Component&> (pedalBoard)
                               : static_cast<juce::Component&> (pedalLoop))
            .addAndMakeVisible (view);
    }

    // The first two captions belong to the left strip and the other two to the right strip, which
    // is placed flush with the window's right edge.
    setUpStrip (pedalBoardViewport, pedalBoard, 0, stripTitles[0], stripTitles[1]);
    stripTitles[0].setComponentID ("G U I T A R");
    stripTitles[1].setComponentID ("A M P L I F I E R");
    setUpStrip (pedalLoopViewport, pedalLoop, windowWidth - stripWidth, stripTitles[2], stripTitles[3]);
    stripTitles[2].setComponentID ("S E N D");
    stripTitles[3].setComponentID ("R E T U R N");

    // Everything else, in parameter order.
    for (auto* raw : parameters)
    {
        // A parameter that is not a RangedAudioParameter gets no control at all here, which would
        // trip the size check further down.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (raw);
        if (parameter == nullptr)
            continue;
        // Only IDs containing "PEDAL", in exactly that case, are skipped: those are the float and
        // bool pedal parameters already added in the slot loop above.
        const auto id = idOf (*parameter);
        // Case matters here: "pedalboard" is the window's own switch, not a pedal's.
        const bool pedalControl = id.contains ("PEDAL");

        if (isFloat (parameter))
        {
            if (pedalControl)
                continue;
            // Each float parameter left over is given a slider, matched by ID to a knob, a meter
            // or an equaliser band.
            auto* slider = sliders.add (learnable (new MidiLearnable<juce::Slider> (id)));
            if (id.equalsIgnoreCase ("volume") || id.equalsIgnoreCase ("playerVolume") || id.equalsIgnoreCase ("playerTempo"))
                addSlider (*slider, *parameter, juce::Slider::RotaryHorizontalVerticalDrag, &commandLook);
            else if (id.equalsIgnoreCase ("levelIn") || id.equalsIgnoreCase ("levelOut"))
            {
                addSlider (*slider, *parameter, juce::Slider::LinearVertical, &commandLook);
                // The meters show what the processor measures; dragging them
                // would only write a value the next block overwrites.
                slider->setInterceptsMouseClicks (false, false);
            }
            else if (id.containsIgnoreCase ("cleanEQ") || id.containsIgnoreCase ("driveEQ"))
                addSlider (*slider, *parameter, juce::Slider::LinearVertical, &ampLook);
            else
                addSlider (*slider, *parameter, juce::Slider::RotaryHorizontalVerticalDrag, &ampLook);
        }
        else if (isBool (parameter))
        {
            if (pedalControl)
                continue;
            // The command look is applied to the window-level switches in the top bar; every other
            // switch gets the amplifier look.
            auto* button = toggleButtons.add (learnable (new MidiLearnable<juce::ToggleButton>()));
            const bool command = id.equalsIgnoreCase ("pedalboard") || id.equalsIgnoreCase ("tuner")
                              || id.equalsIgnoreCase ("play") || id.equalsIgnoreCase ("record")
                              || id == "playerSync" || id == "quality";
            addToggle (*button, *parameter, command ? static_cast<juce::LookAndFeel*> (&commandLook)
                                                    : static_cast<juce::LookAndFeel*> (&ampLook));
        }
        else if (isInt (parameter))
        {
            // Int parameters without a combo box still get a hidden label, purely to hold their
            // index.
            if (id == "cab" || id == "playerStyle" || id == "recordBeats")
                addComboBox (*parameter);
            else
                parameterControls.add (hiddenLabels.add (new juce::Label (id, {})));
        }
    }
    // parameterIndexOf depends on this: when the counts differ, controls stop matching their
    // parameters.
    jassert (parameterControls.size() == parameters.size());

    // The links are positioned and labelled by configureLinks(), which paint() also calls.
    addAndMakeVisible (webLink);
    addAndMakeVisible (donationLink);
    configureLinks();

    // The size menu, in the face's free bottom-left corner.
    sizeButton.setName ("windowSize");
    // A translucent black button over the face, labelled with the current scale by resized().
    sizeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x30000000));
    sizeButton.setColour (juce::TextButton::textColourOffId, darkSlate);
    sizeButton.setTooltip ("Window size");
    sizeButton.onClick = [this] { showSizeMenu(); };
    addAndMakeVisible (sizeButton);

    // What the timer needs to know of each control, found once.
    changedParameters = std::make_unique<std::atomic<bool>[]> ((size_t) parameters.size());
    // The loop runs over parameterControls, whose size matches the parameter count under the
    // assertion above, so every flag is covered.
    for (int i = 0; i < parameterControls.size(); ++i)
    {
        auto* control = parameterControls.getUnchecked (i);
        changedParameters[(size_t) i].store (true); // the first tick shows every value
        // Each control's kind is found once, so updateControl can use static_cast instead of
        // trying a dynamic_cast on every tick.
        controlKinds.push_back (dynamic_cast<juce::Slider*> (control) != nullptr         ? ControlKind::slider
                                : dynamic_cast<juce::ToggleButton*> (control) != nullptr ? ControlKind::toggle
                                : dynamic_cast<juce::ComboBox*> (control) != nullptr     ? ControlKind::comboBox
                                                                                         : ControlKind::none);
    }
    // These indices are cached so that updateControl and showChanges can treat these special
    // controls without comparing strings.
    tempoIndex = processor.params.playerTempo->getParameterIndex();
    pedalboardIndex = processor.params.pedalboard->getParameterIndex();
    tunerIndex = processor.params.tuner->getParameterIndex();
    recordBeatsIndex = processor.params.recordBeats->getParameterIndex();
    recordIndex = processor.params.record->getParameterIndex();
    // Listening starts only once controlKinds is complete, which is the size
    // audioProcessorParameterChanged checks its index against.
    processor.addListener (this);

    // Both strips start hidden; the first timer tick shows them when the
    // pedal-board switch is on.
    laidOutPedals = pedalLayoutInputs();
    // The window is marked opaque because paint() fills the whole background first.
    setOpaque (true); // paint covers every pixel
    // Read before the size is set, so the first resized() sees that the scale kept on disk matches
    // and does not mark it as changed.
    savedScale = savedUserScale();
    setResizable (true, true);
    setResizeLimits (juce::roundToInt (windowWidth * minScale), juce::roundToInt (windowHeight * minScale),
                     juce::roundToInt (windowWidth * maxScale), juce::roundToInt (windowHeight * maxScale));
    // The fixed aspect ratio keeps the single uniform scale in resized() true to both dimensions.
    if (auto* aspect = getConstrainer())
        aspect->setFixedAspectRatio ((double) windowWidth / (double) windowHeight);
    setSize (juce::roundToInt (windowWidth * savedScale), juce::roundToInt (windowHeight * savedScale));
    startTimer (timerPeriodMs);
    // Registered last, so that a prepare notice can only reach a window that is fully built.
    processor.prepared.addChangeListener (this);
}

GravelmoorAudioProcessorEditor::~GravelmoorAudioProcessorEditor()
{
    // Listeners and the timer are removed first, so no callback can reach a window in the middle
    // of being destroyed.
    processor.prepared.removeChangeListener (this);
    processor.removeListener (this);
    stopTimer();
    // A scale changed during a drag that showChanges has not saved yet is written out now.
    if (scaleChanged)
        saveUserScale();
    // If the window closes while a slider is being dragged, the open host gesture is ended here,
    // because sliderDragEnded will not run.
    if (draggedSlider != nullptr)
        if (auto* parameter = parameterAt (parameterIndexOf (draggedSlider)))
            parameter->endChangeGesture();

    // The look-and-feels go before the controls that use them.
    for (int s = 0; s < pedalCount; ++s)
    {
        for (auto* knob : pedalKnobs[s])
            knob->setLookAndFeel (nullptr);
        for (auto* button : pedalSwitches[s])
            button->setLookAndFeel (nullptr);
        for (auto* button : previousButtons[s])
            button->setLookAndFeel (nullptr);
        for (auto* button : nextButtons[s])
            button->setLookAndFeel (nullptr);
    }
    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);
    for (auto* button : toggleButtons)
        button->setLookAndFeel (nullptr);
    for (auto* box : comboBoxes)
        box->setLookAndFeel (nullptr);
    for (auto* viewport : { &pedalBoardViewport, &pedalLoopViewport })
        viewport->getHorizontalScrollBar().setLookAndFeel (nullptr);
    tunerMeter.setLookAndFeel (nullptr);
}

//==============================================================================
void GravelmoorAudioProcessorEditor::addSlider (juce::Slider& slider, juce::RangedAudioParameter& parameter,
                                                juce::Slider::SliderStyle style, juce::LookAndFeel* look)
{
    // Shared setup for the non-pedal sliders; like the knobs, the range and value are in plain
    // units.
    slider.setSliderStyle (style);
    // The range is taken from the normalisable range, so any skew it has does not apply to the
    // slider, which moves linearly in plain units.
    slider.setRange (parameter.getNormalisableRange().start, parameter.getNormalisableRange().end, 0.0);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setLookAndFeel (look);
    slider.setComponentID (nameOf (parameter));
    slider.setValue (plainValue (&parameter), juce::dontSendNotification);
    slider.addListener (this);
    addAndMakeVisible (slider);
    // Appended here, so this must be called in parameter order.
    parameterControls.add (&slider);
}

void GravelmoorAudioProcessorEditor::addToggle (juce::ToggleButton& button, juce::RangedAudioParameter& parameter,
                                                juce::LookAndFeel* look)
{
    // The name is the parameter ID, which resized() uses to find the bounds and buttonClicked uses
    // to recognise pedalboard and tuner.
    button.setName (idOf (parameter));
    button.setButtonText (nameOf (parameter));
    button.setToggleState (isOn (&parameter), juce::dontSendNotification);
    button.setLookAndFeel (look);
    button.addListener (this);
    addAndMakeVisible (button);
    parameterControls.add (&button);
}

void GravelmoorAudioProcessorEditor::addComboBox (juce::RangedAudioParameter& parameter)
{
    const auto id = idOf (parameter);
    // The box's name is the ID; showComboValue and refreshComboBoxes use it to tell the three
    // boxes apart.
    auto* box = comboBoxes.add (learnable (new MidiLearnable<juce::ComboBox> (id)));
    box->setJustificationType (juce::Justification::centredLeft);
    box->setTextWhenNothingSelected ("None");
    box->setTextWhenNoChoicesAvailable ("(no choices)");

    // Applies all six colours of a box in one call; the order of arguments matches the six colour
    // IDs set below.
    auto colour = [box] (juce::Colour background, juce::Colour text, juce::Colour outline,
                         juce::Colour focused, juce::Colour button, juce::Colour arrow)
    {
        box->setColour (juce::ComboBox::backgroundColourId, background);
        box->setColour (juce::ComboBox::textColourId, text);
        box->setColour (juce::ComboBox::outlineColourId, outline);
        box->setColour (juce::ComboBox::focusedOutlineColourId, focused);
        box->setColour (juce::ComboBox::buttonColourId, button);
        box->setColour (juce::ComboBox::arrowColourId, arrow);
    };

    if (id == "cab")
    {
        box->setEditableText (false);
        box->setScrollWheelEnabled (true);
        colour (cabinetBackground, cabinetText, cabinetText, cabinetText, cabinetText, cabinetText);
        // The two one-speaker cabinets differ in voice, not in layout, so
        // they carry the renderer's names for them.
        box->addItem ("none", 1);
        // Item IDs run from 1 to 5 because an ID of 0 means nothing selected in a ComboBox, so
        // cabinet value v sits at ID v + 1 only where the values start at 1; the selection uses
        // the parameter value itself as the ID.
        box->addItem ("1x15 warm", 2);
        box->addItem ("4x10", 3);
        box->addItem ("1x15 growl", 4);
        box->addItem ("8x10", 5);
        // Nothing is selected only for a cabinet value that names no cabinet.
        box->setTextWhenNothingSelected ("none");
    }
    else
    {
        colour (whiteSmoke, darkSlate, whiteSmoke, darkSlate, darkSlate, darkSlate);
        // Scrolling is switched off for both the style box and the beats box, while the cabinet
        // box responds to the wheel.
        box->setScrollWheelEnabled (false);
        if (id == "playerStyle")
        {
            box->setEditableText (false);
            // A style the player has no name for is not offered.
            for (int style = 1; style <= grooveStyleCount; ++style)
                if (grooveDisplayNames[style - 1][0] != 0)
                    box->addItem (grooveDisplayNames[style - 1], style);
        }
        else
        {
            // Any whole number of beats can be typed; the list offers whole bars.
            box->setEditableText (true);
            // The heading is not selectable; each item ID is the beat count, so a list choice
            // writes its number directly.
            box->addSectionHeading ("Number of beats to record");
            box->addItem ("4 = 1 bar", 4);
            box->addItem ("8 = 2 bars", 8);
            box->addItem ("16 = 4 bars", 16);
            box->addItem ("32 = 8 bars", 32);
            box->addItem ("48 = 12 bars", 48);
        }
    }

    // The stored value is rounded to the nearest integer, and that integer is the item ID.
    showComboValue (*box, juce::roundToInt (plainValue (&parameter)), juce::dontSendNotification);
    box->addListener (this);
    addAndMakeVisible (box);
    parameterControls.add (box);
}

void GravelmoorAudioProcessorEditor::setUpStrip (juce::Viewport& viewport, juce::Component& content, int x,
                                                 titleComponent& left, titleComponent& right)
{
    // The content is shown inside the viewport; whether the whole strip is visible is controlled
    // by the viewport itself.
    content.setVisible (true);
    // The false argument means the viewport does not delete the content, which remains a member of
    // the editor.
    viewport.setViewedComponent (&content, false);
    // The strip ends where the background's strip frame does, above the
    // amplifier panel; its scroll bar takes the bottom of that frame, and the
    // pedals fill the rest.
    viewport.setBounds (x, stripY, stripWidth, stripFrameHeight);
    // Only the horizontal bar is shown, since the content height below fits the viewport exactly.
    viewport.setScrollBarsShown (false, true);
    viewport.setScrollBarThickness (10);
    // Setting the height to the space left above the scroll bar stops vertical scrolling.
    content.setSize (content.getWidth(), viewport.getMaximumVisibleHeight());
    auto& bar = viewport.getHorizontalScrollBar();
    bar.setColour (juce::ScrollBar::thumbColourId, scrollThumb);
    bar.setColour (juce::ScrollBar::trackColourId, scrollTrack);
    bar.setColour (juce::ScrollBar::backgroundColourId, scrollTrack);
    bar.setLookAndFeel (&pedalLook);

    // Children of the viewport itself, so they stay put while the pedals scroll.
    left.setBounds (0, 0, captionWidth, stripHeight);
    // The right caption is placed against the viewport's right edge, so it overlaps the last 25
    // pixels of visible content.
    right.setBounds (stripWidth - captionWidth, 0, captionWidth, stripHeight);
    viewport.addAndMakeVisible (left);
    viewport.addAndMakeVisible (right);

    // The viewport is added to the editor before being hidden, so it still gets the scale
    // transform in resized() while updateControl or buttonClicked decide whether it shows.
    addAndMakeVisible (viewport);
    viewport.setVisible (false);
}

void GravelmoorAudioProcessorEditor::configureLinks()
{
    // Only actual changes repaint, so calling this from paint cannot cause
    // another paint.
    auto set = [] (juce::HyperlinkButton& link, juce::Rectangle<int> bounds, const char* address, const char* text)
    {
        // Each setter is guarded by a comparison, so a call that changes nothing leaves the link
        // untouched.
        if (link.getBounds() != bounds)
            link.setBounds (bounds);
        // Comparing URLs as strings without parameters avoids calling setURL when only the object
        // differs.
        const juce::URL url (address);
        if (link.getURL().toString (false) != url.toString (false))
            link.setURL (url);
        if (link.getButtonText() != text)
            link.setButtonText (text);
        if (link.getJustificationType().getFlags() != juce::Justification::centredRight)
            link.setJustificationType (juce::Justification::centredRight);
        link.setColour (juce::HyperlinkButton::textColourId, darkSlate);
    };
    set (webLink, { 1150, 60, 130, 18 }, webAddress, webLinkText);
    set (donationLink, { 1150, 78, 130, 18 }, supportAddress, supportLinkText);
}

//==============================================================================
template <typename Control>
Control* GravelmoorAudioProcessorEditor::learnable (MidiLearnable<Control>* control)
{
    // The menu opens for the control that received the click, so one lambda serves every control.
    control->onMenu = [this] (juce::Component& c) { showMidiMenu (c); };
    return control;
}

void GravelmoorAudioProcessorEditor::showMidiMenu (juce::Component& control)
{
    // A control that is not a parameter control, or index -1, has no parameter and so gets no
    // menu.
    const int index = parameterIndexOf (&control);
    auto* parameter = parameterAt (index);
    if (parameter == nullptr)
        return;
    const auto& map = sharedMidiMap();
    // A negative result means no controller is bound; the Forget item and the toggle item are
    // greyed out in that case.
    const int controller = map.controllerFor (index);
    juce::PopupMenu menu;
    menu.addSectionHeader (controller >= 0 ? "MIDI CC " + juce::String (controller) : juce::String ("No MIDI CC"));
    // The Learn item is ticked while the processor is already learning for this same parameter.
    menu.addItem (midiLearn, "Learn MIDI CC", true, processor.learningParameter() == index);
    menu.addItem (midiForget, "Forget MIDI CC", controller >= 0);
    // The toggle mode is offered only for on/off parameters, and it is ticked when the current
    // binding already uses it.
    if (parameter->isBoolean())
        menu.addItem (midiToggle, "Toggle on each press", controller >= 0,
                      controller >= 0 && map.binding (controller).mode == MidiMap::Mode::toggle);
    // The menu is asynchronous, so the window could close before a choice comes back; the
    // SafePointer returns null then, and the parameter index is captured rather than the control.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control),
                        [safe = juce::Component::SafePointer<GravelmoorAudioProcessorEditor> (this), index] (int choice)
                        {
                            if (safe != nullptr)
                                safe->applyMidiMenuChoice (index, choice);
                        });
}

// Called only once an item has been chosen. Each real choice changes the shared map or the
// processor's learning state, then saves.
void GravelmoorAudioProcessorEditor::applyMidiMenuChoice (int parameterIndex, int choice)
{
    auto& map = sharedMidiMap();
    switch (choice)
    {
        case midiLearn:
            processor.learnMidiController (parameterIndex);
            break;
        case midiForget:
            processor.forgetMidiController (parameterIndex);
            break;
        // Flips the existing binding's mode between follow and toggle.
        case midiToggle:
        {
            const int controller = map.controllerFor (parameterIndex);
            const bool toggling = controller >= 0 && map.binding (controller).mode == MidiMap::Mode::toggle;
            map.setMode (parameterIndex, toggling ? MidiMap::Mode::follow : MidiMap::Mode::toggle);
            break;
        }
        default:
            // A dismissed menu returns 0, which falls to default; nothing changed, so nothing is
            // saved.
            return; // dismissed
    }
    processor.saveMidiMapIfChanged();
}

// Maps a control to its parameter index by its position in parameterControls. A control that is
// not found gives -1, which parameterAt turns into null.
int GravelmoorAudioProcessorEditor::parameterIndexOf (const juce::Component* control) const
{
    const int i = parameterControls.indexOf (const_cast<juce::Component*> (control));
    return i < processor.getParameters().size() ? i : -1;
}

// The range check lets callers pass -1 straight through; a parameter that is not a
// RangedAudioParameter also returns null.
juce::RangedAudioParameter* GravelmoorAudioProcessorEditor::parameterAt (int index) const
{
    const auto& parameters = processor.getParameters();
    if (index < 0 || index >= parameters.size())
        return nullptr;
    return dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
}

// Reads the processor's saved normalised value for this index and converts it to plain units. An
// index without a parameter gives 0, so a gain of 0.5 on a 0 to 10 range reads as 5.
float GravelmoorAudioProcessorEditor::plainValue (int index) const
{
    auto* parameter = parameterAt (index);
    return parameter != nullptr ? parameter->convertFrom0to1 (processor.settings.savedValue (index)) : 0.0f;
}

float GravelmoorAudioProcessorEditor::plainValue (const juce::RangedAudioParameter* parameter) const
{
    return plainValue (parameter->getParameterIndex());
}

// Writes nothing when the value is unchanged. For int parameters the comparison is on rounded
// values: a current 4.0 and a new 4.3 both round to 4, so no write happens.
void GravelmoorAudioProcessorEditor::writeParameter (juce::RangedAudioParameter& parameter, float plain, bool asGesture)
{
    const float current = plainValue (&parameter);
    if (isInt (&parameter) ? juce::roundToInt (current) == juce::roundToInt (plain) : current == plain)
        return;
    // With asGesture set, the single write is wrapped in its own begin/end pair; during a slider
    // drag it is false, because sliderDragStarted has already opened the gesture.
    if (asGesture)
        parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
    if (asGesture)
        parameter.endChangeGesture();
}

// Tries the value as an item ID first; the check below is needed because setSelectedId with an ID
// that has no item leaves the selection at 0.
void GravelmoorAudioProcessorEditor::showComboValue (juce::ComboBox& box, int value, juce::NotificationType notification)
{
    box.setSelectedId (value, notification);
    if (box.getSelectedId() == value)
        return;
    // No entry for this value: a cabinet value naming no cabinet shows the
    // box's "none"; a style or beat count without an entry shows its number.
    if (box.getName() == "cab")
        box.setSelectedId (0, juce::dontSendNotification);
    else
        box.setText (juce::String (value), juce::dontSendNotification);
}

// Every combo box is shown again from the stored values, which are read anew for each box.
void GravelmoorAudioProcessorEditor::refreshComboBoxes()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& params = processor.params;
    for (auto* control : parameterControls)
    {
        auto* box = dynamic_cast<juce::ComboBox*> (control);
        if (box == nullptr)
            continue;
        const auto name = box->getName();
        // The parameter is chosen by a substring of the box name: "cab" for the cabinet, "Style"
        // for playerStyle, and any other name falls back to recordBeats.
        juce::RangedAudioParameter* parameter = name.contains ("cab")     ? static_cast<juce::RangedAudioParameter*> (params.cab)
                                              : name.contains ("Style") ? static_cast<juce::RangedAudioParameter*> (params.playerStyle)
                                                                        : static_cast<juce::RangedAudioParameter*> (params.recordBeats);
        showComboValue (*box, juce::roundToInt (plainValue (parameter)), juce::dontSendNotification);
    }
}

// The processor was prepared, on whatever thread: the broadcaster delivers
// that here, on the message thread, and never to a closed window.
void GravelmoorAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only the combo boxes are refreshed here; the other controls are brought up to date by the
    // timer's flags.
    refreshComboBoxes();
}

//==============================================================================
juce::Rectangle<int> GravelmoorAudioProcessorEditor::controlBounds (const juce::String& id)
{
    // The named layout entries are checked first, then the equaliser bands; an unknown ID gives an
    // empty rectangle, so a control with that ID takes no space.
    for (const auto& entry : controlLayout)
        if (id == entry.id)
            return { entry.x, entry.y, entry.w, entry.h };
    for (int band = 1; band <= Nineband::bandCount; ++band)
    {
        // Band 3 sits at 505 + 40 * 2 = 585, on row y 437 for the clean equaliser or 557 for the
        // drive one.
        const int x = eqX + eqPitch * (band - 1);
        if (id == "cleanEQ" + juce::String (band))
            return { x, cleanEqY, eqWidth, eqHeight };
        if (id == "driveEQ" + juce::String (band))
            return { x, driveEqY, eqWidth, eqHeight };
    }
    return {};
}

int GravelmoorAudioProcessorEditor::pedalViewWidth (int knobCount)
{
    // One or two knobs give width 120, three or four give 150, and five or more give 180.
    return knobCount <= 2 ? 120 : knobCount <= 4 ? 150 : 180;
}

juce::Rectangle<int> GravelmoorAudioProcessorEditor::pedalKnobBounds (int knobCount, int knob)
{
    // Every knob is 60 by 80; only its position depends on how many knobs the pedal has.
    constexpr int w = 60, h = 80;
    switch (knobCount)
    {
        case 1: return { 30, 50, w, h };
        // Two knobs are stacked vertically: y 50 for the first and 120 for the second.
        case 2: return { 30, 50 + 70 * knob, w, h };
        case 3:
        {
            const juce::Point<int> at[] = { { 10, 50 }, { 80, 50 }, { 45, 120 } };
            return { at[knob].x, at[knob].y, w, h };
        }
        // Four knobs form a two-by-two grid: even indices on the left at x 10, the first two on
        // the upper row.
        case 4: return { knob % 2 == 0 ? 10 : 80, knob < 2 ? 50 : 120, w, h };
        default:
        {
            // Rows of two, one, two, one ... knobs, close enough that the
            // third row's captions end above the pedal's name band (216).
            const int group = knob / 3, inGroup = knob % 3;
            // Knob 2 (group 0, third in the group) is on row 1 at x 60, y 85, and knob 3 starts
            // row 2 at x 10, y 130, ending at 210, just above 216.
            const int row = 2 * group + (inGroup == 2 ? 1 : 0);
            const int x = inGroup == 0 ? 10 : inGroup == 1 ? 110 : 60;
            return { x, 40 + 45 * row, w, h };
        }
    }
}

int GravelmoorAudioProcessorEditor::orderValue (int position) const
{
    // A chain position's order parameter rounded to a slot number; it is not range-checked here,
    // so callers check it.
    return juce::roundToInt (plainValue (processor.params.order[position]));
}

bool GravelmoorAudioProcessorEditor::slotIsBefore (int slot) const
{
    // True when the slot's placement parameter is on, meaning the pedal sits before the amplifier
    // on the board strip.
    return isOn (processor.getPedal (slot).isBefore);
}

// Everything the pedal layout depends on: the first pedalCount entries are the order values and
// the rest are placements as 0 or 1. showChanges lays the pedals out again whenever this differs
// from laidOutPedals.
std::array<int, 2 * GravelmoorAudioProcessorEditor::pedalCount> GravelmoorAudioProcessorEditor::pedalLayoutInputs() const
{
    std::array<int, 2 * pedalCount> inputs {};
    for (int i = 0; i < pedalCount; ++i)
    {
        inputs[(size_t) i] = orderValue (i);
        inputs[(size_t) (pedalCount + i)] = slotIsBefore (i) ? 1 : 0;
    }
    return inputs;
}

void GravelmoorAudioProcessorEditor::resized()
{
    // One scale for the whole picture: every child keeps its design bounds
    // and is drawn through the same transform as the background.
    userScale = juce::jlimit (minScale, maxScale, (float) getWidth() / (float) windowWidth);
    // The resizable corner is left untransformed, so it stays at the real window corner while
    // everything else scales.
    const auto transform = juce::AffineTransform::scale (userScale);
    for (auto* child : getChildren())
        if (child != resizableCorner.get())
            child->setTransform (transform);
    // A size other than the one kept is written once the drag is over
    // (timerCallback).
    scaleChanged = std::abs (userScale - savedScale) > 1.0e-4f;
    // At a width 1.5 times the design width the label reads "150 %".
    sizeButton.setButtonText (juce::String (juce::roundToInt (userScale * 100.0f)) + " %");
    sizeButton.setBounds (38, 692, 56, 18);

    // Pedals: the chain positions in order, each in the strip of its side.
    // Every position must show a different slot; a value already shown (or
    // naming no slot) is replaced by the largest free slot number and the
    // repair is written back, so the processor runs what the window shows.
    int nextX[2] = { firstPedalX, firstPedalX }; // loop, board
    bool shown[pedalCount] = {};
    for (int position = 0; position < pedalCount; ++position)
    {
        auto* orderParameter = processor.params.order[position];
        const int stored = orderValue (position);
        int v = stored;
        // The repair is needed both for a value outside the slot range and for a slot already
        // placed at an earlier position.
        if (v < 0 || v >= pedalCount || shown[v])
        {
            v = 0;
            // Free slots are searched from the top down, and slot 0 is taken only when every slot
            // from 1 upward is in use. With slots 0 to 3 and order 2, 2, 0, 1, position 1 becomes
            // 3.
            for (int candidate = pedalCount - 1; candidate >= 1; --candidate)
                if (! shown[candidate])
                {
                    v = candidate;
                    break;
                }
            // The repaired value is written to the host without a gesture; a stored value that was
            // already right is never rewritten.
            if (v != stored)
                orderParameter->setValueNotifyingHost (orderParameter->convertTo0to1 ((float) v));
        }
        shown[v] = true;

        Pedal& pedal = processor.getPedal (v);
        const int n = pedal.knobCount;
        const int w = pedalViewWidth (n);
        const bool before = slotIsBefore (v);
        auto& strip = before ? static_cast<juce::Component&> (pedalBoard) : static_cast<juce::Component&> (pedalLoop);
        auto& view = pedalViews[v];
        // A view is re-parented only if its placement changed, so views that stay put are not
        // removed and added again.
        if (view.getParentComponent() != &strip)
            strip.addAndMakeVisible (view);
        int& x = nextX[before ? 1 : 0];
        view.setBounds (x, pedalY, w, pedalHeight);
        // A three-knob pedal at x 25 is 150 wide, so the next one on that side starts at 25 + 150
        // + 20 = 195.
        x += w + pedalGap;

        for (int k = 0; k < pedalKnobs[v].size(); ++k)
            pedalKnobs[v][k]->setBounds (pedalKnobBounds (n, k));
        for (auto* button : pedalSwitches[v])
            button->setBounds (w / 2 - 25, 255, 50, 50);
        for (auto* button : previousButtons[v])
            button->setBounds (10, 10, 30, 30);
        for (auto* button : nextButtons[v])
            button->setBounds (w - 40, 10, 30, 30);
    }
    // Recorded after any repair has been written, so the next tick compares against the layout
    // actually shown.
    laidOutPedals = pedalLayoutInputs();

    // All non-pedal controls keep the same design bounds at every scale, since resized only
    // applies the scale through the transform.
    for (auto* slider : sliders)
        slider->setBounds (controlBounds (slider->getName()));
    for (auto* box : comboBoxes)
        box->setBounds (controlBounds (box->getName()));
    for (auto* button : toggleButtons)
        button->setBounds (controlBounds (button->getName()));
}

//==============================================================================
void GravelmoorAudioProcessorEditor::paint (juce::Graphics& g)
{
    // paintCount only counts paint calls.
    ++paintCount;
    g.fillAll (windowColour);
    // After this transform, every drawing call below is in design pixels.
    g.addTransform (juce::AffineTransform::scale (userScale));

    jackImage = jackImage.rescaled (46, 48, juce::Graphics::highResamplingQuality);
    backgroundImage = backgroundImage.rescaled (windowWidth, windowHeight, juce::Graphics::highResamplingQuality);

    // The gradient is radial (the last argument), centred at the top-left and spreading to the
    // window's far corner.
    g.setGradientFill (juce::ColourGradient (topBarCentre, 0.0f, 0.0f, topBarEdge,
                                             (float) windowWidth, (float) windowHeight, true));
    g.fillRect (0, 0, windowWidth, topBarHeight);

    // A physical pixel smaller than a design pixel (a larger window, a
    // HiDPI screen, a host's scale): the full-resolution picture, resampled
    // once to the screen's pixels, instead of the design-size one enlarged.
    const bool finerThanDesign = g.getInternalContext().getPhysicalPixelScaleFactor() > 1.001f;
    if (finerThanDesign)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // From the framework's image cache each time: the window keeps only
        // its design-size copies, so the cache frees the originals as before.
        g.drawImage (EditorResources::loadImage (EditorResources::resource_UI_fond3_png),
                     juce::Rectangle<float> (0.0f, 0.0f, (float) windowWidth, (float) windowHeight));
        g.drawImage (EditorResources::loadImage (EditorResources::resource_jack_png),
                     juce::Rectangle<float> (80.0f, 540.0f, 46.0f, 48.0f));
    }
    else
    {
        // At one physical pixel per design pixel, the design-size copies are drawn unscaled at
        // integer positions.
        g.drawImageAt (backgroundImage, 0, 0);
        g.drawImageAt (jackImage, 80, 540);
    }

    logoImage = logoImage.rescaled (100, 45, juce::Graphics::highResamplingQuality);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    if (finerThanDesign)
        g.drawImage (EditorResources::loadImage (EditorResources::resource_UI_logo_black_png),
                     juce::Rectangle<float> (1180.0f, 10.0f, 100.0f, 45.0f));
    else
        g.drawImageAt (logoImage, 1180, 10);

    g.setColour (whiteSmoke);
    // The version macro is joined to the "V" by string-literal concatenation at compile time.
    g.drawFittedText ("V" JucePlugin_VersionString, 860, 360, 130, 20, juce::Justification::topLeft, 1);

    // Safe to call while painting: configureLinks only touches a link when something actually
    // differs.
    configureLinks();
}

//==============================================================================
void GravelmoorAudioProcessorEditor::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    // Any thread: the timer brings the control up to date.
    if (index >= 0 && index < (int) controlKinds.size())
    {
        // The relaxed store is enough because the release store below publishes it to the acquire
        // exchange in showChanges.
        changedParameters[(size_t) index].store (true, std::memory_order_relaxed);
        anyParameterChanged.store (true, std::memory_order_release);
        // A change made here (the window's own controls, a host's edit on
        // the message thread) is shown at full rate at once.
        if (juce::MessageManager::existsAndIsCurrentThread())
            wakeTimer();
    }
}

// Resets the count of quiet ticks and switches back to the full rate, unless the timer already
// runs at it.
void GravelmoorAudioProcessorEditor::wakeTimer()
{
    quietTicks = 0;
    if (getTimerInterval() != timerPeriodMs)
        startTimer (timerPeriodMs);
}

void GravelmoorAudioProcessorEditor::timerCallback()
{
    // A tick that shows something keeps the full rate; after quietTicksBeforeResting quiet ticks
    // in a row, the timer drops to the resting period.
    if (showChanges())
        wakeTimer();
    else if (++quietTicks >= quietTicksBeforeResting && getTimerInterval() != restingTimerPeriodMs)
        startTimer (restingTimerPeriodMs);
}

bool GravelmoorAudioProcessorEditor::showChanges()
{
    // Values the audio thread set itself (meters, `play`, MIDI) are taken now
    // rather than at the process's next delivery, which may be resting.
    processor.writeBack.deliver();

    bool changed = false;
    // Only what can have changed since the last tick: the tuner while it is
    // on, the tempo the player follows, and the parameters flagged since.
    if (tunerMeter.isVisible())
    {
        const auto reading = processor.getTunerReading();
        // The note is compared as a string, so only a change of note renames and repaints the
        // meter.
        const juce::String note (reading.note);
        if (note != shownNote)
        {
            shownNote = note;
            tunerMeter.setName (note);
            tunerMeter.repaint();
            changed = true;
        }
        if (reading.deviation != shownDeviation)
        {
            shownDeviation = reading.deviation;
            tunerMeter.setValue (reading.deviation, juce::dontSendNotification);
            changed = true;
        }
    }

    // The recording state and the followed tempo decide whether the tempo knob and the beats box
    // are enabled, so a change in either flags both controls even though their parameters stayed
    // the same.
    const bool recording = isOn (processor.params.record);
    const float followed = processor.getFollowedTempo();
    if (followed != shownTempo || (recording ? 1 : 0) != shownRecording)
    {
        shownTempo = followed;
        shownRecording = recording ? 1 : 0;
        changedParameters[(size_t) tempoIndex].store (true, std::memory_order_relaxed);
        changedParameters[(size_t) recordBeatsIndex].store (true, std::memory_order_relaxed);
        // This runs on the message thread, which is where the exchange below happens, so a relaxed
        // store is enough.
        anyParameterChanged.store (true, std::memory_order_relaxed);
    }

    // The acquire exchange pairs with the release store in audioProcessorParameterChanged, so
    // every per-index flag set before it is seen by the loop.
    if (anyParameterChanged.exchange (false, std::memory_order_acquire))
    {
        changed = true;
        for (int i = 0; i < (int) controlKinds.size(); ++i)
            if (changedParameters[(size_t) i].exchange (false, std::memory_order_acq_rel))
                updateControl (i, recording);
    }

    // Chain positions or placements changed elsewhere (host automation, a
    // restored state): place the pedals again.
    if (pedalLayoutInputs() != laidOutPedals)
    {
        changed = true;
        // resized() both moves the views and writes back any repair of the order values.
        resized();
    }

    // Only a new looper state repaints the record button.
    if (const auto status = processor.getLooperStatus(); status != shownLooperStatus)
    {
        changed = true;
        shownLooperStatus = status;
        // recordIndex is the record parameter's index, so this entry is the record button.
        showLooperStatus (*parameterControls.getUnchecked (recordIndex), status);
    }

    // A size the user dragged to is kept once the mouse is let go.
    if (scaleChanged)
    {
        changed = true;
        // While any mouse button is down the user may still be dragging the window corner, so
        // saving waits for a later tick.
        if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            saveUserScale();
    }
    return changed;
}

void GravelmoorAudioProcessorEditor::updateControl (int i, bool recording)
{
    // controlUpdateCount only counts updates.
    ++controlUpdateCount;
    auto* control = parameterControls.getUnchecked (i);
    switch (controlKinds[(size_t) i])
    {
        case ControlKind::slider:
        {
            auto* slider = static_cast<juce::Slider*> (control);
            if (i == tempoIndex)
            {
                // While the player follows the host, the knob shows the
                // host's tempo and cannot be turned.
                const float followed = processor.getFollowedTempo();
                // The slider being dragged is not overwritten, so a drag is not fought by the
                // values it is itself writing.
                if (slider != draggedSlider)
                    slider->setValue (followed > 0.0f ? (double) followed : (double) plainValue (i), juce::dontSendNotification);
                // A followed tempo of 0 or less means the player is not following the host; the
                // knob can then be turned, unless recording is in progress.
                slider->setEnabled (! recording && followed <= 0.0f);
            }
            else if (slider != draggedSlider)
                slider->setValue (plainValue (i), juce::dontSendNotification);
            break;
        }
        case ControlKind::toggle:
        {
            // Toggle parameters are read as on from a plain value of 0.5 up.
            const bool on = plainValue (i) >= 0.5f;
            static_cast<juce::ToggleButton*> (control)->setToggleState (on, juce::dontSendNotification);
            // The pedalboard and tuner switches also show or hide their views, just as
            // buttonClicked does for the user's own clicks.
            if (i == pedalboardIndex)
            {
                pedalBoardViewport.setVisible (on);
                pedalLoopViewport.setVisible (on);
            }
            else if (i == tunerIndex)
                tunerMeter.setVisible (on);
            break;
        }
        case ControlKind::comboBox:
            // The other combo boxes are not touched here; they are brought up to date by
            // showComboValue via refreshComboBoxes.
            if (i == recordBeatsIndex)
                control->setEnabled (! recording);
            break;
        case ControlKind::none:
            break;
    }
}

//==============================================================================
juce::File GravelmoorAudioProcessorEditor::windowSettingsFile()
{
    return userSettingsFolder().getChildFile ("window.xml");
}

float GravelmoorAudioProcessorEditor::savedUserScale()
{
    // A missing or unreadable file gives null, so the window opens at scale 1.
    const auto xml = juce::parseXML (windowSettingsFile());
    if (xml == nullptr || ! xml->hasTagName ("WINDOW"))
        return 1.0f;
    const double scale = xml->getDoubleAttribute ("scale", 1.0);
    // A value that is not finite, such as NaN, gives 1; anything else is clamped to the allowed
    // scale range.
    return std::isfinite (scale) ? juce::jlimit (minScale, maxScale, (float) scale) : 1.0f;
}

void GravelmoorAudioProcessorEditor::saveUserScale()
{
    // The flag is cleared before writing, so a failed write is not retried on every tick.
    scaleChanged = false;
    savedScale = userScale;
    juce::XmlElement xml ("WINDOW");
    xml.setAttribute ("scale", (double) userScale);
    const auto file = windowSettingsFile();
    // If the folder cannot be created, nothing is written and the scale stays as it was on disk.
    if (file.getParentDirectory().createDirectory())
    {
        // The file is written to a temporary file first and then moved over the target, so a
        // failed write leaves the previous file intact.
        const juce::TemporaryFile temporary (file);
        if (xml.writeTo (temporary.getFile()))
            temporary.overwriteTargetFileWithTemporary();
    }
}

void GravelmoorAudioProcessorEditor::setUserScale (float scale, bool remember)
{
    scale = juce::jlimit (minScale, maxScale, scale);
    // Setting savedScale first makes the resized() that setSize triggers see no change, so
    // scaleChanged stays false.
    if (! remember)
        savedScale = scale; // taken as kept: nothing is written for it
    // setSize leads to resized(), which derives userScale from the new width.
    setSize (juce::roundToInt (windowWidth * scale), juce::roundToInt (windowHeight * scale));
    if (remember)
        saveUserScale();
}

void GravelmoorAudioProcessorEditor::showSizeMenu()
{
    juce::PopupMenu menu;
    // The entry matching the current percentage is ticked; a dragged size that matches no entry
    // ticks none.
    const int current = juce::roundToInt (userScale * 100.0f);
    for (int percent : sizeChoices)
        menu.addItem (percent, juce::String (percent) + " %", true, percent == current);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&sizeButton),
                        [safe = juce::Component::SafePointer<GravelmoorAudioProcessorEditor> (this)] (int percent)
                        {
                            // Dismissing the menu gives 0, which is ignored; every choice is a
                            // percentage, so 125 gives scale 1.25.
                            if (safe != nullptr && percent > 0)
                                safe->setUserScale ((float) percent / 100.0f);
                        });
}

//==============================================================================
void GravelmoorAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // Only float parameters are written here, so a slider that maps to another kind changes
    // nothing.
    auto* parameter = parameterAt (parameterIndexOf (slider));
    if (parameter == nullptr || ! isFloat (parameter))
        return;
    // During a drag, the values join the gesture opened in sliderDragStarted; any other change,
    // such as a click or the wheel, is sent as a gesture of its own.
    writeParameter (*parameter, (float) slider->getValue(), slider != draggedSlider);
}

void GravelmoorAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    auto* parameter = parameterAt (parameterIndexOf (slider));
    // Only one drag is tracked at a time; a second drag start while one is open opens no gesture,
    // and its values are sent one gesture each.
    if (parameter == nullptr || ! isFloat (parameter) || draggedSlider != nullptr)
        return;
    draggedSlider = slider;
    parameter->beginChangeGesture();
}

void GravelmoorAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    // Only the tracked slider closes the gesture, which keeps begin and end paired.
    if (slider != draggedSlider)
        return;
    draggedSlider = nullptr;
    if (auto* parameter = parameterAt (parameterIndexOf (slider)))
        parameter->endChangeGesture();
}

void GravelmoorAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    auto* parameter = parameterAt (parameterIndexOf (box));
    if (parameter == nullptr || ! isInt (parameter))
        return;

    // ID 0 means no list entry is selected, which is the case after text has been typed.
    int id = box->getSelectedId();
    if (id == 0)
    {
        // Only the beats box takes typed text; in the others nothing was
        // chosen, and a value without an entry must stay as it is.
        if (! box->getName().contains ("recordBeats"))
            return;
        int n = parseTypedNumber (box->getText());
        // Typed text "12" gives 12; "0", "60" or "abc" give 4, and the text is replaced so the box
        // shows what was written.
        if (n < 1 || n > maxTypedBeats)
            n = beatsWhenUnreadable;
        box->setText (juce::String (n), juce::dontSendNotification);
        id = n;
    }
    writeParameter (*parameter, (float) id, true);
}

void GravelmoorAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // Parameter toggles are handled first; the arrow buttons have no parameter, so they fall
    // through to the name checks below.
    if (auto* parameter = parameterAt (parameterIndexOf (button)))
    {
        if (! isBool (parameter))
            return;
        const bool on = button->getToggleState();
        writeParameter (*parameter, on ? 1.0f : 0.0f, true);
        // The strips and the tuner are shown at once, without waiting for the timer to see the
        // change.
        if (button->getName() == "pedalboard")
        {
            pedalBoardViewport.setVisible (on);
            pedalLoopViewport.setVisible (on);
        }
        else if (button->getName() == "tuner")
            tunerMeter.setVisible (on);
        return;
    }

    const auto name = button->getName();
    const bool forward = name.contains ("NEXT");
    if (! forward && ! name.contains ("PREV"))
        return;
    // Only the last character of the name is read, so this decodes slot numbers 1 to 9.
    const int slot = (int) name.getLastCharacter() - '0' - 1;
    if (slot < 0 || slot >= pedalCount)
        return;
    movePedal (slot, forward);
}

void GravelmoorAudioProcessorEditor::movePedal (int slot, bool forward)
{
    // Moves a pedal within its own strip by swapping its chain position with that of the next
    // pedal on the same side, in the direction of travel.
    const bool side = slotIsBefore (slot);
    // Positions holding an invalid slot, or a pedal on the other side, are stepped over.
    auto takesPart = [&] (int position)
    {
        const int shown = orderValue (position);
        return shown >= 0 && shown < pedalCount && slotIsBefore (shown) == side;
    };

    int current = -1, target = -1;
    for (int k = 0; k < pedalCount; ++k)
    {
        // Forward scans positions upward and backward scans them downward; the pedal's own
        // position is found first, then the next position on its side.
        const int position = forward ? k : pedalCount - 1 - k;
        if (current < 0)
        {
            if (orderValue (position) == slot)
                current = position;
        }
        else if (takesPart (position))
        {
            target = position;
            break;
        }
    }

    if (current >= 0 && target >= 0)
    {
        auto* a = processor.params.order[current];
        auto* b = processor.params.order[target];
        const int va = orderValue (current), vb = orderValue (target);
        // Both order values are swapped, so every slot still appears exactly once in the chain.
        writeParameter (*a, (float) vb, true);
        writeParameter (*b, (float) va, true);
    }
    else if (current >= 0 && forward == side)
    {
        // The last pedal before the amplifier goes into the effects loop, the
        // first of the loop comes back before the amplifier.
        writeParameter (*processor.getPedal (slot).isBefore, side ? 0.0f : 1.0f, true);
        auto& from = side ? static_cast<juce::Component&> (pedalBoard) : static_cast<juce::Component&> (pedalLoop);
        auto& to = side ? static_cast<juce::Component&> (pedalLoop) : static_cast<juce::Component&> (pedalBoard);
        // The view is moved right away; resized() below then gives it its position in the new
        // strip.
        from.removeChildComponent (&pedalViews[slot]);
        to.addAndMakeVisible (pedalViews[slot]);
    }
    // Laying out here also updates laidOutPedals, so the next tick does not lay out the same
    // change again.
    resized();
}

//==============================================================================
// The one place the processor meets its window: defined here, so the
// processor's code does not include the window's.
juce::AudioProcessorEditor* GravelmoorAudioProcessor::createEditor()
{
    // JUCE's editor contract hands ownership of the returned window to the caller.
    return new GravelmoorAudioProcessorEditor (*this);
}
