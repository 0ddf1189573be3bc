/*
 * Keeps the controller-to-parameter table as one packed 32-bit atomic per controller number: the
 * parameter index shifted left one bit with the low bit set for toggle, or -1 for no binding.
 * binding() unpacks an entry, and bind, forget and setMode rewrite entries and raise the flag that
 * takeChanged clears. load and save translate between indices and parameter IDs, so the file stays
 * valid if parameter indices move. load falls back to setDefaults, and sharedMidiMap hands the
 * same static table to every caller.
 */
#include "MidiMap.h"

#include "core/UserSettings.h"

namespace
{
// Pairs of a controller number (as text) and a parameter ID; setDefaults skips any ID the
// processor lacks, leaving that controller unbound.
const char* const defaultBindings[][2] = {
    { "80", "PEDAL_CHORUS199" }, { "81", "PEDAL_REVERB299" }, { "82", "PEDAL_TREMOLO399" },
    { "83", "PEDAL_Delay499" },  { "84", "PEDAL_Compressor599" }, { "85", "PEDAL_drive699" },
    { "86", "tuner" },           { "87", "chanelDrive" },     { "88", "play" },
    { "89", "record" },          { "7", "volume" },
};

// Linear search; -1 when no parameter carries this ID.
int indexOfId (const juce::Array<juce::AudioProcessorParameter*>& parameters, const juce::String& id)
{
    for (auto* parameter : parameters)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->paramID == id)
                return parameter->getParameterIndex();
    return -1;
}

constexpr const char* rootTag = "MIDIMAP";
constexpr const char* entryTag = "CC";
} // namespace

MidiMap::MidiMap()
{
    for (auto& entry : entries)
        entry.store (none, std::memory_order_relaxed);
}

MidiMap::Binding MidiMap::binding (int controller) const
{
    if (controller < 0 || controller >= controllerCount)
        return {};
    const std::int32_t packed = entries[controller].load (std::memory_order_acquire);
    if (packed < 0)
        return {};
    // Example: parameter 5 in toggle packs to 11, and 11 >> 1 gives 5 while 11 & 1 gives toggle;
    // only none (-1) is negative.
    return { packed >> 1, (packed & 1) != 0 ? Mode::toggle : Mode::follow };
}

int MidiMap::controllerFor (int parameter) const
{
    // Ascending scan, so the lowest bound controller wins.
    for (int c = 0; c < controllerCount; ++c)
        if (binding (c).parameter == parameter)
            return c;
    return -1;
}

void MidiMap::bind (int controller, int parameter, Mode mode)
{
    if (controller < 0 || controller >= controllerCount || parameter < 0)
        return;
    // Other controllers on this parameter are cleared first, so the parameter is left on this
    // controller alone; this controller's old binding is simply overwritten below.
    for (int c = 0; c < controllerCount; ++c)
        if (c != controller && binding (c).parameter == parameter)
            entries[c].store (none, std::memory_order_release);
    entries[controller].store (pack (parameter, mode), std::memory_order_release);
    // Raised after the entry's release store, so the thread that takes the flag and saves sees the
    // new entry.
    changed.store (true, std::memory_order_release);
}

void MidiMap::forget (int parameter)
{
    for (int c = 0; c < controllerCount; ++c)
        if (binding (c).parameter == parameter)
        {
            entries[c].store (none, std::memory_order_release);
            // Only raised when something was actually bound to the parameter.
            changed.store (true, std::memory_order_release);
        }
}

void MidiMap::setMode (int parameter, Mode mode)
{
    for (int c = 0; c < controllerCount; ++c)
        if (binding (c).parameter == parameter)
        {
            entries[c].store (pack (parameter, mode), std::memory_order_release);
            changed.store (true, std::memory_order_release);
        }
}

void MidiMap::setDefaults (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto& entry : entries)
        entry.store (none, std::memory_order_release);
    for (const auto& [controller, id] : defaultBindings)
        if (const int index = indexOfId (parameters, id); index >= 0)
            entries[juce::String (controller).getIntValue()].store (pack (index, Mode::follow), std::memory_order_release);
}

bool MidiMap::load (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    if (! file.existsAsFile())
    {
        setDefaults (parameters);
        return true;
    }
    const auto xml = juce::parseXML (file);
    // An unparsable file or a foreign root tag gives the defaults but is not rewritten here.
    if (xml == nullptr || ! xml->hasTagName (rootTag))
    {
        setDefaults (parameters);
        return false;
    }
    // Filled locally, so the shared entries change only after the whole file is read; controllers
    // the file omits end unbound, and a repeated number keeps its last entry.
    std::int32_t read[controllerCount];
    std::fill (std::begin (read), std::end (read), none);
    for (auto* entry : xml->getChildWithTagNameIterator (entryTag))
    {
        const auto number = entry->getStringAttribute ("number");
        const int controller = number.getIntValue();
        // Digits only: "-1" or "12a" are skipped, and "200" passes the digit check but fails the
        // range.
        if (! number.containsOnly ("0123456789") || number.isEmpty() || controller >= controllerCount)
            continue;
        const int index = indexOfId (parameters, entry->getStringAttribute ("parameter"));
        if (index < 0)
            continue;
        // Any mode text other than exactly "toggle" reads as follow.
        read[controller] = pack (index, entry->getStringAttribute ("mode") == "toggle" ? Mode::toggle : Mode::follow);
    }
    for (int c = 0; c < controllerCount; ++c)
        entries[c].store (read[c], std::memory_order_release);
    return true;
}

bool MidiMap::save (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters) const
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("version", 1);
    for (int c = 0; c < controllerCount; ++c)
    {
        const auto b = binding (c);
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[b.parameter]);
        // Unbound controllers and parameters without an ID are left out of the file.
        if (b.parameter < 0 || withId == nullptr)
            continue;
        auto* entry = root.createNewChildElement (entryTag);
        entry->setAttribute ("number", c);
        entry->setAttribute ("parameter", withId->paramID);
        entry->setAttribute ("mode", b.mode == Mode::toggle ? "toggle" : "follow");
    }
    if (! file.getParentDirectory().createDirectory())
        return false;
    const juce::TemporaryFile temporary (file);
    // The && means the target is replaced only after the temporary was fully written.
    return root.writeTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}

juce::File MidiMap::defaultFile()
{
    return userSettingsFolder().getChildFile ("midi-map.xml");
}

MidiMap& sharedMidiMap()
{
    // A function-local static: the language constructs it once, on the first call, even with
    // concurrent callers.
    static MidiMap map;
    return map;
}
