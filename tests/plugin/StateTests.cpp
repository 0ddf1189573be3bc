/*
 * Checks the processor's saved-state format and what a restore does with it. A saved state is a
 * 4-byte magic value, a 4-byte little-endian length, that many bytes of single-line XML, then one
 * zero byte. save captures one, xmlTextOf strips the wrapper, and wrapRaw and wrap build one by
 * hand so a test can feed crafted text. markMeters plants values that only prepare clears, and
 * prepareRan reads them back, so a test can tell whether a restore got as far as preparing the
 * processor. The cases cover exact round trips, refused states that must change nothing,
 * per-attribute rules, older states, range clamping, the cabinet row, the callback lock and
 * stability over repeated cycles.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <atomic>
#include <limits>
#include <ostream>
#include <thread>

namespace
{
juce::MemoryBlock save (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    // Skips the 8 header bytes and drops 9 in all, the last being the trailing zero, so a 45-byte
    // state yields 36 characters; callers must pass at least 9 bytes.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// The wrapper around raw bytes, which need not be valid UTF-8.
juce::MemoryBlock wrapRaw (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // MemoryOutputStream writes integers little-endian, which gives the four header bytes that
    // LayoutAndDefaultStrings checks one by one.
    out.writeInt (0x21324356);
    // The length counts only the text, not the zero byte written after it, so the whole block is 8
    // + length + 1 bytes.
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    // Flushing settles the block's size to the bytes written before it is returned.
    out.flush();
    return block;
}

// Going through toStdString gives UTF-8 text, so this can only build well-formed characters; the
// broken-encoding cases call wrapRaw directly.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    return wrapRaw (xmlText.toStdString());
}

// Prepare resets the meters, which makes a run of prepare visible.
void markMeters (GravelmoorAudioProcessor& p)
{
    // Both values differ from what prepare leaves, so after a restore prepareRan is true only if
    // prepare ran in between.
    p.inputPeak = 0.25f;
    p.samplesSinceMeterUpdate = 77;
}

bool prepareRan (const GravelmoorAudioProcessor& p)
{
    // A restore that skipped prepare leaves 0.25 and 77 here.
    return p.inputPeak == 0.0f && p.samplesSinceMeterUpdate == 0;
}
} // namespace

TEST (SavedState, LayoutAndDefaultStrings)
{
    auto p = makeProcessor();
    const auto block = save (*p);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // At least one byte of text must sit between the header and the zero byte, which also keeps
    // xmlTextOf's size minus 9 positive.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // Bytes 4 to 7 read back as a little-endian count, which must equal the size less the 8 header
    // bytes and the trailing zero.
    const uint32_t length = (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlTextOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <GravelmoorSETTINGS PEDAL_CHORUS101=\"")) << text;
    EXPECT_TRUE (text.endsWith (" noise=\"0.5\" playerSync=\"0.0\" quality=\"0.0\"/>")) << text;
    // The saved text is one line, with no carriage return or line feed anywhere.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    for (auto* expected : { " PEDAL_CHORUS199=\"0.0\"", " PEDAL_CHORUS198=\"1.0\"", " PEDAL_CHORUSORDER1=\"0.0\"", " cab=\"0.5833333" })
        EXPECT_TRUE (text.contains (expected)) << expected;

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // One attribute per parameter; the loop below pairs attribute i with parameter i by paramID.
    EXPECT_EQ (xml->getNumAttributes(), 83);
    // Attributes hold normalised values: a plain 0.5 over a range of 0.001 to 1 saves as about
    // 0.4995.
    EXPECT_NEAR (xml->getDoubleAttribute ("PEDAL_REVERB201"), (0.5 - 0.001) / 0.999, 1e-7);
    EXPECT_NEAR (xml->getDoubleAttribute ("playerTempo"), 50.0 / 290.0, 1e-7);
    // Attributes follow the host index order.
    for (int i = 0; i < 83; ++i)
        EXPECT_EQ (xml->getAttributeName (i), dynamic_cast<juce::AudioProcessorParameterWithID*> (p->getParameters()[i])->paramID);
}

TEST (SavedState, RoundTripRestoresEveryValueAndSavesIdenticalBytes)
{
    auto p = makePrepared (44100.0);
    juce::Random random (7);
    // Each parameter gets a random normalised value from a fixed seed, so the case is repeatable.
    for (auto* parameter : p->getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
    const auto first = save (*p);

    auto q = makePrepared (44100.0);
    q->setStateInformation (first.getData(), (int) first.getSize());
    for (int i = 0; i < 83; ++i)
        EXPECT_EQ (q->getParameters()[i]->getValue(), p->getParameters()[i]->getValue()) << i;
    // Equal bytes show that the text written for each value reads back to exactly the same float.
    EXPECT_EQ (save (*q), first);
}

TEST (SavedState, RestoreFailuresLeaveEverythingUnchanged)
{
    // withMagic and withLength copy this valid state and damage one field only, so each of those
    // cases is refused for that field alone.
    const auto good = wrap ("<GravelmoorSETTINGS volume=\"0.1\"/>");
    struct Case { const char* what; juce::MemoryBlock bytes; };
    auto withMagic = [&] (uint8_t b0) { auto b = good; static_cast<uint8_t*> (b.getData())[0] = b0; return b; };
    // The int32 is copied in host byte order, which matches the saved little-endian layout on
    // little-endian machines.
    auto withLength = [&] (int32_t length) { auto b = good; std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4); return b; };

    std::vector<Case> cases;
    cases.push_back ({ "empty", juce::MemoryBlock() });
    // Header only: no text and no trailing zero.
    cases.push_back ({ "eight bytes", juce::MemoryBlock (good.getData(), 8) });
    cases.push_back ({ "wrong magic", withMagic (0x57) });
    cases.push_back ({ "zero length", withLength (0) });
    cases.push_back ({ "negative length", withLength (-5) });
    cases.push_back ({ "not XML", wrap ("this is not xml <<<") });

    // Hostile states: each must come back at once and change nothing.
    cases.push_back ({ "processing instruction inside", wrap ("<GravelmoorSETTINGS volume=\"0.9\"><?x?>text</GravelmoorSETTINGS>") });
    cases.push_back ({ "text inside", wrap ("<GravelmoorSETTINGS volume=\"0.9\">text</GravelmoorSETTINGS>") });
    // 0xC3 opens a two-byte UTF-8 sequence and the text ends straight after it; wrapRaw keeps the
    // bytes as they are.
    cases.push_back ({ "cut inside a multi-byte character", wrapRaw ("<GravelmoorSETTINGS volume=\"0.9\" a=\"\xc3") });
    // The bytes 0xFF and 0xFE never appear in valid UTF-8.
    cases.push_back ({ "invalid UTF-8", wrapRaw ("<GravelmoorSETTINGS volume=\"0.9\" a=\"\xff\xfe\"/>") });
    cases.push_back ({ "element cut short", wrap ("<GravelmoorSETTINGS volume=\"0.9\"") });
    cases.push_back ({ "child element", wrap ("<GravelmoorSETTINGS volume=\"0.9\"><Future a=\"1\"/></GravelmoorSETTINGS>") });
    cases.push_back ({ "comment", wrap ("<!-- x --><GravelmoorSETTINGS volume=\"0.9\"/>") });
    cases.push_back ({ "doctype", wrap ("<!DOCTYPE x><GravelmoorSETTINGS volume=\"0.9\"/>") });
    cases.push_back ({ "declaration after the element", wrap ("<GravelmoorSETTINGS volume=\"0.9\"/><?xml version=\"1.0\"?>") });
    cases.push_back ({ "two root elements", wrap ("<GravelmoorSETTINGS volume=\"0.9\"/><GravelmoorSETTINGS/>") });
    cases.push_back ({ "unknown entity", wrap ("<GravelmoorSETTINGS volume=\"&bogus;\"/>") });
    {
        std::string deep;
        // 200,000 open tags, never closed, add 600,000 bytes after the root element's start.
        for (int i = 0; i < 200000; ++i)
            deep += "<a>";
        cases.push_back ({ "nested 200,000 deep", wrapRaw ("<GravelmoorSETTINGS volume=\"0.9\">" + deep) });
    }
    {
        std::string huge = "<GravelmoorSETTINGS volume=\"0.9\" pad=\"";
        // 10 << 20 is 10,485,760 bytes of attribute value.
        huge.append ((size_t) 10 << 20, 'x');
        cases.push_back ({ "ten megabytes", wrapRaw (huge + "\"/>") });
    }

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a fresh prepared instance, so one refused state cannot affect the next.
        auto p = makePrepared (48000.0);
        markMeters (*p);
        const auto before = save (*p);
        p->setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        // A refused state may neither set a value, which the saved bytes would show, nor run
        // prepare, which the meter marks would show.
        EXPECT_EQ (save (*p), before);
        EXPECT_FALSE (prepareRan (*p));
    }
}

// Each row restores one hand-written state into a fresh instance whose volume is 0.5, then checks
// the plain volume and whether prepare ran. Read together, the rows show the root tag matched
// without regard to letter case, attribute names matched exactly, and any value that is not a
// complete, finite, in-range number leaving the parameter as it was. Prepare runs in every row,
// even the one whose root tag does not match.
TEST (SavedState, RestoreRules)
{
    struct Case
    {
        const char* what;
        juce::String xml;
        float expectedVolume; // plain value after the restore; the current value is 0.5
        bool prepares;
    };
    const Case cases[] = {
        { "plain restore", "<GravelmoorSETTINGS volume=\"0.25\"/>", 0.25f, true },
        { "tag in other letter case", "<gravelmoorsettings volume=\"0.25\"/>", 0.25f, true },
        { "other root tag", "<OtherSettings volume=\"0.25\"/>", 0.5f, true },
        { "attribute in other letter case", "<GravelmoorSETTINGS Volume=\"0.25\"/>", 0.5f, true },
        { "missing attribute", "<GravelmoorSETTINGS noise=\"0.1\"/>", 0.5f, true },
        { "not a number keeps the value", "<GravelmoorSETTINGS volume=\"abc\"/>", 0.5f, true },
        { "trailing text keeps the value", "<GravelmoorSETTINGS volume=\"0.75xyz\"/>", 0.5f, true },
        { "empty keeps the value", "<GravelmoorSETTINGS volume=\"\"/>", 0.5f, true },
        { "above range keeps the value", "<GravelmoorSETTINGS volume=\"4\"/>", 0.5f, true },
        { "below range keeps the value", "<GravelmoorSETTINGS volume=\"-0.5\"/>", 0.5f, true },
        { "exponent form is read", "<GravelmoorSETTINGS volume=\"2.5e-1\"/>", 0.25f, true },
        { "open and closed element", "<GravelmoorSETTINGS volume=\"0.25\"> </GravelmoorSETTINGS>", 0.25f, true },
        { "declaration first", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GravelmoorSETTINGS volume=\"0.25\"/>", 0.25f, true },
        { "NaN keeps the value", "<GravelmoorSETTINGS volume=\"nan\"/>", 0.5f, true },
        { "infinity keeps the value", "<GravelmoorSETTINGS volume=\"inf\"/>", 0.5f, true },
        { "overflow keeps the value", "<GravelmoorSETTINGS volume=\"1e999\"/>", 0.5f, true },
        { "negative overflow keeps the value", "<GravelmoorSETTINGS volume=\"-1e999\"/>", 0.5f, true },
        { "over-long exponent keeps the value", "<GravelmoorSETTINGS volume=\"1e99999999999\"/>", 0.5f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makePrepared (48000.0);
        markMeters (*p);
        const auto bytes = wrap (c.xml);
        p->setStateInformation (bytes.getData(), (int) bytes.getSize());
        // params.volume->get() gives the plain value, compared with the row's expected plain
        // value.
        EXPECT_FLOAT_EQ (p->params.volume->get(), c.expectedVolume);
        EXPECT_EQ (prepareRan (*p), c.prepares);
        // Only the missing-attribute row names noise, setting it to 0.1; every other row must
        // leave it at 0.5.
        EXPECT_FLOAT_EQ (p->params.noise->get(), juce::String (c.what) == "missing attribute" ? 0.1f : 0.5f);
    }
}

TEST (SavedState, AStateFromBeforeTheFollowSwitchRestoresItOff)
{
    // A project saved before "Follow host" existed names only the first 81
    // parameters: it plays as it did then, whatever the instance had.
    auto p = makePrepared (48000.0);
    // Removing the two newest attributes from a defaults save makes a state shaped like an older
    // project's, with volume changed so the restore is visible.
    const auto defaults = save (*p);
    auto older = juce::parseXML (xmlTextOf (defaults));
    ASSERT_NE (older, nullptr);
    older->removeAttribute ("playerSync");
    older->removeAttribute ("quality");
    older->setAttribute ("volume", 0.25);
    // Serialised on one line without the XML declaration; RestoreRules shows a state restores with
    // or without one.
    const auto bytes = wrap (older->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));

    setPlain (*p, "playerSync", 1.0f);
    setPlain (*p, "quality", 1.0f);
    // Noise moves away from the 0.5 in the older state, so the check below shows the restore set
    // it back.
    setPlain (*p, "noise", 0.1f);
    p->setStateInformation (bytes.getData(), (int) bytes.getSize());
    // A missing attribute otherwise keeps its value, as RestoreRules' missing-attribute row shows,
    // so these two going off after being set on show an older state is handled differently.
    EXPECT_FALSE (p->params.playerSync->get());
    EXPECT_FALSE (p->params.quality->get()) << "Standard, as every earlier state sounded";
    EXPECT_FLOAT_EQ (p->params.volume->get(), 0.25f);
    EXPECT_FLOAT_EQ (p->params.noise->get(), 0.5f);

    // A state that names it restores it.
    setPlain (*p, "playerSync", 1.0f);
    setPlain (*p, "quality", 1.0f);
    // This save names both attributes, so a new instance restores them as on.
    const auto withSync = save (*p);
    auto q = makePrepared (48000.0);
    q->setStateInformation (withSync.getData(), (int) withSync.getSize());
    EXPECT_TRUE (q->params.playerSync->get());
    EXPECT_TRUE (q->params.quality->get());
}

TEST (SavedState, EmptyAndUnknownAttributesKeepEveryValue)
{
    // Every parameter gets an empty attribute, next to two names no parameter has; the saved bytes
    // must not change, including the volume of 0.3 set first.
    auto p = makePrepared (48000.0);
    setPlain (*p, "volume", 0.3f);
    const auto before = save (*p);
    juce::String xml ("<GravelmoorSETTINGS");
    for (auto* parameter : p->getParameters())
        xml << " " << dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID << "=\"\"";
    xml << " futureSetting=\"0.7\" volume2=\"1\"/>";
    const auto bytes = wrap (xml);
    p->setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_EQ (save (*p), before);
}

TEST (SavedState, NonFiniteParameterIsSavedAsItsLastFiniteValue)
{
    // The block at 419 runs with volume at 0.3 and noise at its default 0.5; once both are sent
    // NaN, the save falls back to those finite values and writes no "nan" or "inf".
    auto p = makePrepared (48000.0);
    setPlain (*p, "volume", 0.3f);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);

    // A NaN normalised value reaches the parameter the way a host would send it.
    parameterById (*p, "volume")->setValueNotifyingHost (std::nanf (""));
    parameterById (*p, "noise")->setValueNotifyingHost (std::nanf ("")); // never finite since the last block
    const juce::String text = xmlTextOf (save (*p));
    EXPECT_FALSE (text.containsIgnoreCase ("nan"));
    EXPECT_FALSE (text.containsIgnoreCase ("inf"));
    EXPECT_TRUE (text.contains (" volume=\"0.3")) << text;
    EXPECT_TRUE (text.contains (" noise=\"0.5\"")) << text;
}

// k % 8 walks the eight strings in turn, so parameters 0, 8, 16 and on get "nan", 1, 9, 17 and on
// get "inf", and so forth. After the restore, each normalised value must be finite and within 0 to
// 1, whether its string was refused or clamped.
TEST (SavedState, EveryParameterStaysInRangeWhateverIsRestored)
{
    juce::String xml ("<GravelmoorSETTINGS");
    auto p = makePrepared (48000.0);
    const char* values[] = { "nan", "inf", "-inf", "1e999", "-3", "7.5", "0.4", "-0.0" };
    int k = 0;
    for (auto* parameter : p->getParameters())
        xml << " " << dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID << "=\"" << values[k++ % 8] << "\"";
    xml << "/>";
    const auto bytes = wrap (xml);
    p->setStateInformation (bytes.getData(), (int) bytes.getSize());
    for (auto* parameter : p->getParameters())
    {
        const float v = parameter->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << parameter->getName (64) << " " << v;
    }
}

TEST (SavedState, OverlongLengthFieldIsCutToTheData)
{
    auto bytes = wrap ("<GravelmoorSETTINGS volume=\"0.125\"/>");
    // 1 << 30 is 1,073,741,824, far beyond the 36 bytes of text; the restore must read only the
    // bytes present and still apply volume.
    const int32_t huge = 1 << 30;
    std::memcpy (static_cast<char*> (bytes.getData()) + 4, &huge, 4);
    auto p = makePrepared (48000.0);
    p->setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_FLOAT_EQ (p->params.volume->get(), 0.125f);
}

TEST (SavedState, RestoreReselectsTheCabinet)
{
    auto p = makePrepared (44100.0);
    setPlain (*p, "cab", 2.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    fillTone (buffer, 0, 44100.0);
    p->processBlock (buffer, midi);
    // The block with cab at plain 2 selects row 0 before any restore.
    ASSERT_EQ (p->getSelectedCabinetRow(), 0);

    // The normalised 2/12 restores as plain 3, and the row must move to 1 with no further block
    // processed.
    const auto bytes = wrap ("<GravelmoorSETTINGS cab=\"" + juce::String (2.0 / 12.0) + "\"/>");
    p->setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_EQ (p->params.cab->get(), 3);
    EXPECT_EQ (p->getSelectedCabinetRow(), 1);
}

TEST (SavedState, RestoreWaitsForTheAudioCallbackToFinish)
{
    auto p = makePrepared (48000.0);
    const auto bytes = wrap ("<GravelmoorSETTINGS volume=\"0.25\"/>");
    std::atomic<bool> restored { false };
    std::thread host;
    {
        // Hosts hold the callback lock while a block is processed.
        const juce::ScopedLock audioCallback (p->getCallbackLock());
        // The restore runs on a second thread while this thread holds the callback lock, as a host
        // would during a block.
        host = std::thread ([&] {
            p->setStateInformation (bytes.getData(), (int) bytes.getSize());
            restored = true;
        });
        // After 50 ms the restore must still be waiting; a sleep can show that it blocked but
        // cannot prove it never runs early.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_FALSE (restored.load()) << "restore ran while a block was being processed";
    }
    // The lock was released when the scope above ended, so the restore can finish and the thread
    // be joined.
    host.join();
    EXPECT_TRUE (restored.load());
    EXPECT_FLOAT_EQ (p->params.volume->get(), 0.25f);
}

//==============================================================================
// A project saved and reopened any number of times: what a restore reads back
// saves as the same bytes, and no value moves.

namespace
{
// A value spelled in a way the restore accepts but a save writes differently.
struct StableCase
{
    const char* name;
    const char* xml; // one state element; the rest of the parameters stay at their defaults
};

// Each row holds values a save rewrites: a leading point, a trailing zero, an exponent, more
// digits than a float keeps, stepped and switch parameters between their steps, and the ends of
// ranges down to 1e-30.
const StableCase stableCases[] = {
    { "a leading point", "<GravelmoorSETTINGS PEDAL_drive602=\".5\"/>" },
    { "a trailing zero", "<GravelmoorSETTINGS PEDAL_Compressor503=\"0.50\"/>" },
    { "an exponent", "<GravelmoorSETTINGS volume=\"5e-1\"/>" },
    { "a value between two floats", "<GravelmoorSETTINGS presence=\"0.1234567890123456789\"/>" },
    { "a whole-number parameter off its steps", "<GravelmoorSETTINGS cab=\"0.2\" playerStyle=\"0.51\"/>" },
    { "a switch between its states", "<GravelmoorSETTINGS boost1=\"0.3\" chanelDrive=\"0.7\"/>" },
    { "the ends of the ranges", "<GravelmoorSETTINGS PEDAL_CHORUS101=\"0\" playerTempo=\"1\" noise=\"1e-30\"/>" },
};

void PrintTo (const StableCase& c, std::ostream* os) { *os << c.name; }

class StableState : public ::testing::TestWithParam<StableCase>
{
};
} // namespace

// The first save normalises the given spelling; restoring that into a second instance and saving
// again must reproduce it byte for byte.
TEST_P (StableState, RestoreAndSaveTwiceGivesTheSameBytes)
{
    auto p = makePrepared (48000.0);
    const auto given = wrap (GetParam().xml);
    p->setStateInformation (given.getData(), (int) given.getSize());
    const auto first = save (*p);

    auto other = makePrepared (48000.0);
    other->setStateInformation (first.getData(), (int) first.getSize());
    const auto second = save (*other);
    // The text is compared first for a readable failure message; the byte comparison also covers
    // the header.
    EXPECT_EQ (xmlTextOf (second), xmlTextOf (first));
    EXPECT_TRUE (second == first);
}

// Spaces and hyphens become underscores, since googletest parameter names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P (SavedState, StableState, ::testing::ValuesIn (stableCases),
                          [] (const ::testing::TestParamInfo<StableCase>& caseInfo)
                          { return juce::String (caseInfo.param.name).replace (" ", "_").replace ("-", "_").toStdString(); });

TEST (SavedState, AThousandSaveRestoreCyclesMoveNothing)
{
    auto p = makePrepared (48000.0);
    juce::Random random (2024);
    for (auto* parameter : p->getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
    // start and values capture the state and every normalised value before any cycle.
    const auto start = save (*p);
    std::vector<float> values;
    for (auto* parameter : p->getParameters())
        values.push_back (parameter->getValue());

    // Two instances take turns, as a project reopened in a new session.
    auto other = makePrepared (48000.0);
    auto state = start;
    for (int cycle = 0; cycle < 1000; ++cycle)
    {
        // Even cycles restore into other, odd ones into p; cycle 999 is odd, so p holds the last
        // restore when its values are checked.
        auto& next = cycle % 2 == 0 ? *other : *p;
        next.setStateInformation (state.getData(), (int) state.getSize());
        state = save (next);
    }
    // Exact equality: one float drifting in any of the 1000 cycles fails here.
    for (int i = 0; i < p->getParameters().size(); ++i)
        EXPECT_EQ (p->getParameters()[i]->getValue(), values[(size_t) i])
            << dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[i])->paramID;
    EXPECT_TRUE (state == start) << xmlTextOf (state) << "\nagainst\n" << xmlTextOf (start);
}

// After a host sent NaN to a parameter, a restore still sets it: the value
// restored is the one the block uses and the one saved.
TEST (SavedState, ARestoreClearsEarlierNonFiniteHostValues)
{
    auto p = makePrepared (48000.0);
    auto* volume = parameterById (*p, "volume");
    volume->setValueNotifyingHost (0.5f);
    // The NaN is the last value the host sent before the restore.
    volume->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    const auto state = wrap ("<GravelmoorSETTINGS volume=\"0.25\"/>");
    p->setStateInformation (state.getData(), (int) state.getSize());

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);
    // settings.plain reads the value the block used, which must be the restored 0.25 with nothing
    // left over from the NaN.
    EXPECT_EQ (p->settings.plain (volume), 0.25f);
    EXPECT_TRUE (xmlTextOf (save (*p)).contains ("volume=\"0.25\"")) << xmlTextOf (save (*p));
}
