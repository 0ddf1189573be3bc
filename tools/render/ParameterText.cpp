/*
 * Turns the processor's parameter set into text for the renderer and reads command-line text back
 * into plain parameter values. parametersOf, find and the kind, range and default helpers serve
 * both directions. entriesOf supplies named values for the cabinet, groove style and
 * chain-position parameters, and both listing and plainValueFor build on it, so a name added there
 * is listed and accepted alike. Errors leave as a Failure carrying the whole message for the
 * caller to print, and closestIds supplies suggestions for an unknown ID.
 */
#include "ParameterText.h"

#include "Grooves.h"
#include "Numbers.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace ParameterText
{
namespace
{
// Marked noreturn so plainValueFor can end in a call to fail without a return statement after it.
[[noreturn]] void fail (const juce::String& message) { throw Failure { message }; }

// The four cabinet rows, named by speaker layout and by what their response
// does to a bass (tools/design_cabinets.py holds the curves): row 0 rolls off
// smoothly from 500 Hz (dark, round), row 1 keeps its top end to 4 kHz (the
// brightest), row 2 peaks near 2 kHz (a growling upper mid), row 3 lifts the
// lows and scoops the mids. The editor's short list names two rows "1x15";
// here every entry is unique, so a name can be given to --set.
struct CabinetName
{
    const char* name;
    const char* note;
};
// Element i is cabinet value i + 1, so "none" is 1 and "8x10 deep" is 5; the order here must
// follow the parameter's values.
const CabinetName cabinetNames[] = {
    { "none", "no cabinet: the level drops to 0.3 (-10.5 dB), every frequency alike" },
    { "1x15 warm", "one 15\" speaker: flat lows, mids falling from 500 Hz (-10 dB at 1 kHz), dark top" },
    { "4x10 bright", "four 10\" speakers: flat lows, a mid dip from 500 Hz to 1.5 kHz, treble held up to 4 kHz" },
    { "1x15 growl", "one 15\" speaker: flat lows, a strong upper-mid peak near 2 kHz, little above 4 kHz" },
    { "8x10 deep", "eight 10\" speakers: lows lifted, mids scooped from 500 Hz to 2 kHz, an edge near 3 kHz" },
};
// One past the last named value: five entries give values 1 to 5, so unnamedValues describes 6 up
// to the end of the range.
constexpr int firstUnnamedCabinet = 6;

// Styles the editor's list leaves out still play a groove; they are named
// here after the loops they play, like the other four-bar grooves.
juce::String styleName (int style)
{
    // Styles are numbered from 1 while the tables start at 0, so style 1 reads element 0. A null
    // or empty display name falls through to the loop comparisons and then to a numbered name such
    // as "Style 7".
    const char* shown = grooveDisplayNames[style - 1];
    if (shown != nullptr && *shown != '\0')
        return shown;
    if (grooveEvents[style - 1] == funkLoop1)
        return "Funk groove 1";
    if (grooveEvents[style - 1] == jazzLoop1)
        return "Jazz groove 1";
    return "Style " + juce::String (style);
}

juce::String barsOf (int style)
{
    // A length of 8 gives "4 bars" and 2 gives "1 bar"; integer division drops the half of an odd
    // length.
    const int bars = grooveLengths[style - 1] / 2; // lengths are in half notes
    return bars == 1 ? juce::String ("1 bar") : juce::String (bars) + " bars";
}

// True when p is one of the entries of params.order, compared by pointer.
bool isChainPosition (GravelmoorAudioProcessor& processor, const juce::RangedAudioParameter* p)
{
    for (auto* order : processor.params.order)
        if (order == p)
            return true;
    return false;
}

// Levenshtein distance with letter case ignored, kept in two rows of m + 1 cells instead of a full
// table; "gian" against "gain" scores 2, two substitutions.
int editDistance (const juce::String& a, const juce::String& b)
{
    const auto x = a.toLowerCase(), y = b.toLowerCase();
    const int n = x.length(), m = y.length();
    std::vector<int> previous ((size_t) m + 1), current ((size_t) m + 1);
    for (int j = 0; j <= m; ++j)
        previous[(size_t) j] = j;
    for (int i = 1; i <= n; ++i)
    {
        current[0] = i;
        for (int j = 1; j <= m; ++j)
            current[(size_t) j] = std::min ({ previous[(size_t) j] + 1, current[(size_t) j - 1] + 1,
                                              previous[(size_t) j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1) });
        // After the swap, previous holds row i, which is why the result is read from previous;
        // with an empty a the loop never runs and the result is m.
        std::swap (previous, current);
    }
    return previous[(size_t) m];
}

juce::String quotedNames (const std::vector<Entry>& entries)
{
    juce::StringArray names;
    for (const auto& e : entries)
        names.add ("\"" + e.name + "\"");
    return names.joinIntoString (", ");
}
} // namespace

// Keeps the processor's order and drops any parameter that is not a RangedAudioParameter, so such
// a parameter can be neither listed nor set.
juce::Array<juce::RangedAudioParameter*> parametersOf (juce::AudioProcessor& processor)
{
    juce::Array<juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            result.add (ranged);
    return result;
}

// A linear, case-sensitive match on paramID; nullptr when nothing matches, which callers turn into
// an error with closestIds suggestions.
juce::RangedAudioParameter* find (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : parametersOf (processor))
        if (p->paramID == id)
            return p;
    return nullptr;
}

juce::String kindOf (const juce::RangedAudioParameter* p)
{
    // Anything that is neither bool nor int, a choice parameter included, is reported as "float".
    if (dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr)
        return "bool";
    if (dynamic_cast<const juce::AudioParameterInt*> (p) != nullptr)
        return "int";
    return "float";
}

juce::String rangeOf (const juce::RangedAudioParameter* p)
{
    if (kindOf (p) == "bool")
        return "off/on";
    const auto& r = p->getNormalisableRange();
    return Numbers::format (r.start) + " to " + Numbers::format (r.end);
}

juce::String defaultOf (const juce::RangedAudioParameter* p)
{
    // getDefaultValue is on the 0 to 1 scale, so it is mapped back into the parameter's own range
    // before printing; a switch counts as on from 0.5 up.
    const float plain = p->convertFrom0to1 (p->getDefaultValue());
    if (kindOf (p) == "bool")
        return plain >= 0.5f ? "on" : "off";
    return Numbers::format (plain);
}

std::vector<Entry> entriesOf (GravelmoorAudioProcessor& processor, const juce::RangedAudioParameter* p)
{
    std::vector<Entry> entries;
    // Checked by pointer in this order; any other parameter gets an empty list, which
    // plainValueFor reads as numbers only.
    if (p == processor.params.cab)
    {
        for (int i = 0; i < (int) std::size (cabinetNames); ++i)
            entries.push_back ({ i + 1, cabinetNames[i].name, cabinetNames[i].note });
    }
    else if (p == processor.params.playerStyle)
    {
        for (int style = 1; style <= grooveStyleCount; ++style)
            entries.push_back ({ style, styleName (style), barsOf (style) });
    }
    else if (isChainPosition (processor, p))
    {
        for (int slot = 0; slot < GravelmoorAudioProcessor::pedalCount; ++slot)
            entries.push_back ({ slot, processor.getPedal (slot).displayName, {} });
        // The value one past the last slot index marks an empty position, so with pedalCount slots
        // the values run from 0 to pedalCount.
        entries.push_back ({ GravelmoorAudioProcessor::pedalCount, "empty", "no pedal runs at this position" });
    }
    return entries;
}

juce::String unnamedValues (GravelmoorAudioProcessor& processor, const juce::RangedAudioParameter* p)
{
    // Any other parameter gets an empty string, which listing skips.
    if (p != processor.params.cab)
        return {};
    const auto last = (int) p->getNormalisableRange().end;
    return juce::String (firstUnnamedCabinet) + " to " + juce::String (last) + ": no cabinet, as 1 ("
         + defaultOf (p) + " is the default)";
}

juce::String listing (GravelmoorAudioProcessor& processor)
{
    juce::String text;
    auto line = [&text] (const char* format, auto... values)
    {
        // Longer lines are cut to 511 bytes by snprintf; trimEnd removes the padding of the name
        // column that is left when an entry's note is empty.
        char buffer[512];
        std::snprintf (buffer, sizeof (buffer), format, values...);
        text << juce::String (buffer).trimEnd() << "\n";
    };
    line ("%-24s %-20s %-6s %-14s %s", "ID", "NAME", "KIND", "RANGE", "DEFAULT");
    for (auto* p : parametersOf (processor))
    {
        // getName (64) keeps names to at most 64 characters; longer IDs or values push the later
        // columns right.
        line ("%-24s %-20s %-6s %-14s %s", p->paramID.toRawUTF8(), p->getName (64).toRawUTF8(),
              kindOf (p).toRawUTF8(), rangeOf (p).toRawUTF8(), defaultOf (p).toRawUTF8());
        for (const auto& e : entriesOf (processor, p))
        {
            const auto quoted = "\"" + e.name + "\"";
            line ("    %-3d %-20s %s", e.value, quoted.toRawUTF8(), e.note.toRawUTF8());
        }
        if (const auto rest = unnamedValues (processor, p); rest.isNotEmpty())
            line ("    %s", rest.toRawUTF8());
    }
    return text;
}

juce::String closestIds (juce::AudioProcessor& processor, const juce::String& id)
{
    // Pairs sort by distance and then by ID, so ties come out in string order and the result is
    // the same on every run; fewer than three IDs come back only when the processor has fewer
    // parameters.
    std::vector<std::pair<int, juce::String>> scored;
    for (auto* p : parametersOf (processor))
        scored.emplace_back (editDistance (id, p->paramID), p->paramID);
    std::sort (scored.begin(), scored.end());
    juce::StringArray best;
    for (size_t i = 0; i < scored.size() && i < 3; ++i)
        best.add (scored[i].second);
    return best.joinIntoString (", ");
}

float plainValueFor (GravelmoorAudioProcessor& processor, juce::RangedAudioParameter* p, const juce::String& text)
{
    const auto& id = p->paramID;
    // The fixed words are compared after lower-casing only, while the parameter's own texts are
    // also compared after trimming.
    if (kindOf (p) == "bool")
    {
        const auto t = text.toLowerCase();
        if (t == "on" || t == "1" || t == "true")
            return 1.0f;
        if (t == "off" || t == "0" || t == "false")
            return 0.0f;
        // A switch with words of its own (quality: Standard / High) takes them too.
        for (float value : { 0.0f, 1.0f })
            if (text.trim().equalsIgnoreCase (p->getText (value, 64)))
                return value;
        fail ("parameter " + id + " is a switch: use on/off or 1/0 (or " + p->getText (0.0f, 64) + "/"
              + p->getText (1.0f, 64) + "), got \"" + text + "\"");
    }

    const auto& range = p->getNormalisableRange();
    // A number is tried before any name, so any value inside the range passes even where no entry
    // names it, such as a cab value from 6 up.
    if (const auto value = Numbers::parseDecimal (text))
    {
        if (*value < range.start || *value > range.end)
            fail ("value " + text + " for " + id + " is outside its range " + rangeOf (p));
        // For an int parameter, 2.5 is refused, while 2.0 passes and becomes 2.
        if (kindOf (p) == "int" && *value != std::floor (*value))
            fail ("parameter " + id + " takes whole numbers, got \"" + text + "\"");
        return (float) *value;
    }

    // Only non-numeric text reaches here; a float parameter has no entries and fails at once.
    const auto entries = entriesOf (processor, p);
    if (entries.empty())
        fail ("parameter " + id + " needs a number, got \"" + text + "\"");

    // A name: exact first (any letter case), then a unique beginning.
    const auto wanted = text.trim();
    // Exact matches are tried before beginnings, so a name that begins another entry's name still
    // selects itself.
    for (const auto& e : entries)
        if (e.name.equalsIgnoreCase (wanted))
            return (float) e.value;
    // "4x" leaves one candidate, "4x10 bright", and gives 2; "1x15" matches both "1x15 warm" and
    // "1x15 growl" and fails with both listed.
    std::vector<Entry> candidates;
    for (const auto& e : entries)
        if (e.name.startsWithIgnoreCase (wanted))
            candidates.push_back (e);
    if (candidates.size() == 1)
        return (float) candidates.front().value;
    if (candidates.size() > 1)
        fail ("\"" + text + "\" matches several entries of " + id + ": " + quotedNames (candidates));
    fail (id + " has no entry \"" + text + "\"; its entries are " + quotedNames (entries)
          + " (or a number from " + rangeOf (p) + ")");
}
} // namespace ParameterText
