#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "core/PluginProcessor.h"
#include "editor/LookAndFeels.h"
#include "editor/PedalComponents.h"

// The plug-in window: the amplifier face, the pedal board in two scrolling
// strips, the tuner, the level meters and the player and looper controls.
//
// Every setting shown here is a processor parameter. Each control is bound to
// its parameter by index: parameterControls[i] belongs to parameter i of the
// processor. The window holds no setting of its own, so closing and reopening
// it rebuilds the same picture from the parameters.
template <typename Base>
class MidiLearnable;

class GravelmoorAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       public juce::Timer,
                                       public juce::ComboBox::Listener,
                                       public juce::Slider::Listener,
                                       public juce::Button::Listener,
                                       private juce::ChangeListener,
                                       private juce::AudioProcessorListener
{
public:
    static constexpr int windowWidth = 1300;
    static constexpr int windowHeight = 730;
    static constexpr int timerPeriodMs = 33;
    // After a second with nothing to show, the timer rests at 5 Hz, so an
    // idle window barely wakes the process; the first change it sees (or a
    // change made on the message thread) brings it back to full rate.
    static constexpr int restingTimerPeriodMs = 200;
    static constexpr int quietTicksBeforeResting = 30;

    // The window scales as one picture, its aspect ratio kept, from 50 % to
    // 200 % of 1300 x 730; the layout stays in these design coordinates and
    // every child is drawn through the same scale. A host's own scale factor
    // (VST3 content scale, LV2 ui:scaleFactor) applies on top, through the
    // framework's editor transform.
    static constexpr float minScale = 0.5f, maxScale = 2.0f;
    static constexpr int sizeChoices[] = { 75, 100, 125, 150, 200 };
    float getUserScale() const { return userScale; }
    // Resizes the window to `scale` of the design size and, unless told
    // not to, keeps the choice as the user's preference.
    void setUserScale (float scale, bool remember = true);
    // The preference (window.xml in the user's settings folder), 1 when there
    // is none or it cannot be read.
    static juce::File windowSettingsFile();
    static float savedUserScale();
    static constexpr int pedalCount = GravelmoorAudioProcessor::pedalCount;

    static constexpr const char* webAddress = "https://gravelmoor.audio";
    static constexpr const char* webLinkText = "Visit gravelmoor.audio";
    static constexpr const char* supportAddress = "https://gravelmoor.audio/support";
    static constexpr const char* supportLinkText = "Pay me a beer";

    explicit GravelmoorAudioProcessorEditor (GravelmoorAudioProcessor&);
    ~GravelmoorAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    // Controls brought up to date since the window opened (for tests: an
    // idle window does no work per control).
    int controlUpdates() const { return controlUpdateCount; }
    // Times the window's own picture was painted (any repaint of the window
    // or of a control on it repaints the area behind it).
    int paints() const { return paintCount; }
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Shows the current cabinet, style and beat count in the three combo
    // boxes without notifying anyone. Message thread only: the window runs it
    // when the processor says it was prepared (a restored state, a new sample
    // rate), which it learns through the processor's prepare broadcaster.
    void refreshComboBoxes();

    // MIDI learn: a right-click on a control opens its MIDI menu; these are
    // its choices. Applied on the message thread; the map is saved at once.
    enum MidiMenuChoice { midiLearn = 1, midiForget, midiToggle };
    void showMidiMenu (juce::Component& control);
    void applyMidiMenuChoice (int parameterIndex, int choice);

    // The bounds `resized` gives the control named `id` (exact match); empty
    // for a name without a place in the window.
    static juce::Rectangle<int> controlBounds (const juce::String& id);
    // The width of a pedal view with n knobs, and the bounds of its knob k.
    static int pedalViewWidth (int knobCount);
    static juce::Rectangle<int> pedalKnobBounds (int knobCount, int knob);

    //==========================================================================
    // Design-size copies of the pictures, made on the first paint. Where a
    // physical pixel is smaller than a design pixel the pictures as generated
    // (the background at twice the design size) are drawn instead.
    juce::Image backgroundImage;
    juce::Image jackImage;
    juce::Image logoImage;

    juce::OwnedArray<juce::Slider> pedalKnobs[pedalCount];
    juce::OwnedArray<juce::ToggleButton> pedalSwitches[pedalCount];
    juce::OwnedArray<juce::ToggleButton> pedalSideButtons[pedalCount];
    juce::OwnedArray<juce::ToggleButton> nextButtons[pedalCount];
    juce::OwnedArray<juce::ToggleButton> previousButtons[pedalCount];
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<juce::ComboBox> comboBoxes;
    juce::OwnedArray<juce::Label> hiddenLabels;
    juce::OwnedArray<juce::ToggleButton> toggleButtons;
    juce::HyperlinkButton webLink, donationLink;
    juce::TextButton sizeButton; // "100 %": the size menu
    juce::Slider tunerMeter;
    PedalBoardComponent pedalBoard;
    PedalLoopComponent pedalLoop;
    juce::Viewport pedalBoardViewport, pedalLoopViewport;
    // parameterControls[i] is the control of parameter i (not owned).
    juce::Array<juce::Component*> parameterControls;
    PedalComponent pedalViews[pedalCount];
    titleComponent stripTitles[4];

    // Declared after the controls, so they are destroyed first: the
    // destructor detaches every control from them.
    AmpLookAndFeel ampLook;
    CommandLookAndFeel commandLook;
    PedalLookAndFeel pedalLook;
    TunerLookAndFeel tunerLook;
    PreviousLookAndFeel previousLook;
    NextLookAndFeel nextLook;

    GravelmoorAudioProcessor& processor;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    // Brings what changed since the last tick on screen; false when nothing had.
    bool showChanges();
    // Back to the full timer rate (message thread).
    void wakeTimer();
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Brings the control of parameter i up to date (message thread).
    void updateControl (int index, bool recording);
    void showSizeMenu();
    void saveUserScale();

    float userScale = 1.0f, savedScale = 1.0f;
    bool scaleChanged = false;

    // What the timer looks at: a flag per parameter, raised by the
    // processor's listener on whatever thread the value changed, and the few
    // displays that are not parameters.
    std::unique_ptr<std::atomic<bool>[]> changedParameters;
    std::atomic<bool> anyParameterChanged { true };
    enum class ControlKind : unsigned char { none, slider, toggle, comboBox };
    std::vector<ControlKind> controlKinds;
    int tempoIndex = -1, pedalboardIndex = -1, tunerIndex = -1, recordBeatsIndex = -1, recordIndex = -1;
    float shownTempo = -1.0f, shownDeviation = 0.0f;
    int shownRecording = -1;
    GravelmoorAudioProcessor::LooperStatus shownLooperStatus = GravelmoorAudioProcessor::LooperStatus::idle;
    int controlUpdateCount = 0, paintCount = 0;
    int quietTicks = 0;

    // The parameter behind a control, or null for a control that has none
    // (the arrow buttons, the tuner meter).
    int parameterIndexOf (const juce::Component*) const;
    juce::RangedAudioParameter* parameterAt (int index) const;
    // Parameter i's current plain value (its last finite one, should a host
    // have sent something else).
    float plainValue (int index) const;
    float plainValue (const juce::RangedAudioParameter*) const;
    bool isOn (const juce::RangedAudioParameter* p) const { return plainValue (p) >= 0.5f; }

    // Writes a plain value when it differs from the parameter's, announcing
    // it to the host. A discrete user action (a click, a choice) is one whole
    // gesture; a slider being dragged has its gesture opened and closed by
    // the drag.
    void writeParameter (juce::RangedAudioParameter&, float plain, bool asGesture);

    // Shows `value` in a combo box: its entry if it has one, otherwise the
    // number itself (a cabinet value without a cabinet shows "none").
    void showComboValue (juce::ComboBox&, int value, juce::NotificationType);

    template <typename Control>
    Control* learnable (MidiLearnable<Control>* control);
    void addSlider (juce::Slider&, juce::RangedAudioParameter&, juce::Slider::SliderStyle, juce::LookAndFeel*);
    void addToggle (juce::ToggleButton&, juce::RangedAudioParameter&, juce::LookAndFeel*);
    void addComboBox (juce::RangedAudioParameter&);
    void setUpStrip (juce::Viewport&, juce::Component& content, int x, titleComponent& left, titleComponent& right);
    void configureLinks();

    // Moves slot s one place along the chain (forward = towards the output),
    // crossing the amplifier at the end of the left strip.
    void movePedal (int slot, bool forward);
    // Slot s sits before the amplifier (left strip).
    bool slotIsBefore (int slot) const;
    int orderValue (int position) const;

    // What the pedal views were last laid out from: the six chain positions
    // and the six placements. The timer relays them out when these change
    // (host automation, a restored state).
    std::array<int, 2 * pedalCount> pedalLayoutInputs() const;
    std::array<int, 2 * pedalCount> laidOutPedals {};

    // The slider whose drag has a change gesture open.
    juce::Slider* draggedSlider = nullptr;
    juce::String shownNote;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravelmoorAudioProcessorEditor)
};
