// gravelmoor_state_inputs: writes the inputs of the saved-state fuzzer.
//
//   gravelmoor_state_inputs --write DIR   writes DIR/corpus/, DIR/regressions/ and DIR/state.dict
//   gravelmoor_state_inputs --check DIR   exits 1 unless those files are exactly what --write makes
//   gravelmoor_state_inputs --large DIR   writes the regression inputs too large to commit
//
// DIR is tests/fuzz. The seed corpus holds states the processor really saves
// (its defaults, random settings, the extremes) and the other forms a restore
// has to keep accepting (the plain XML document, a tag in other letter case,
// a partial document). The regressions are the hostile states that once made
// a restore hang, read out of bounds, overflow the stack or the integer
// reader, or set a parameter from an empty attribute: each runs once through
// the fuzz target on every check.
#include "core/PluginProcessor.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace
{
using Bytes = std::string;
using FileSet = std::map<std::string, Bytes>; // relative path -> contents

constexpr uint32_t stateMagic = 0x21324356;

void putLittleEndian (Bytes& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back ((char) ((v >> (8 * k)) & 0xff));
}

// The framework's wrapping of an XML text: magic, text length, text, zero byte.
Bytes wrap (const Bytes& text, bool trailingZero = true)
{
    Bytes out;
    putLittleEndian (out, stateMagic);
    putLittleEndian (out, (uint32_t) text.size());
    out += text;
    if (trailingZero)
        out.push_back ('\0');
    return out;
}

Bytes toBytes (const juce::MemoryBlock& block)
{
    return Bytes (static_cast<const char*> (block.getData()), block.getSize());
}

Bytes save (GravelmoorAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return toBytes (block);
}

// The XML text inside saved bytes: after the 8-byte header, before the zero.
Bytes textOf (const Bytes& state)
{
    return state.substr (8, state.size() - 9);
}

std::vector<juce::String> parameterIds (GravelmoorAudioProcessor& p)
{
    std::vector<juce::String> ids;
    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.push_back (withId->paramID);
    return ids;
}

Bytes rootWithAttributes (const std::vector<juce::String>& ids, const std::function<Bytes (int)>& valueOf)
{
    Bytes text = "<GravelmoorSETTINGS";
    for (size_t i = 0; i < ids.size(); ++i)
        text += " " + ids[i].toStdString() + "=\"" + valueOf ((int) i) + "\"";
    return text + "/>";
}

void setEvery (GravelmoorAudioProcessor& p, const std::function<float (int)>& valueOf)
{
    int i = 0;
    for (auto* parameter : p.getParameters())
        parameter->setValue (valueOf (i++));
}

FileSet corpus()
{
    FileSet files;
    const Bytes declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    auto fresh = std::make_unique<GravelmoorAudioProcessor>();
    const Bytes defaults = save (*fresh);
    files["corpus/defaults.state"] = defaults;
    files["corpus/plain-xml-defaults.xml"] = textOf (defaults);

    // Random settings, as a user leaves them: every parameter anywhere in its
    // range, the pedals in any order and placement.
    for (int seed = 1; seed <= 8; ++seed)
    {
        auto p = std::make_unique<GravelmoorAudioProcessor>();
        juce::Random random (seed);
        setEvery (*p, [&] (int) { return random.nextFloat(); });
        const Bytes state = save (*p);
        files["corpus/random-" + std::to_string (seed) + ".state"] = state;
        if (seed == 1)
            files["corpus/plain-xml-random-1.xml"] = textOf (state);
    }

    for (const auto& [name, value] : { std::pair<const char*, float> { "all-minimum", 0.0f }, { "all-maximum", 1.0f } })
    {
        auto p = std::make_unique<GravelmoorAudioProcessor>();
        setEvery (*p, [v = value] (int) { return v; });
        files[std::string ("corpus/") + name + ".state"] = save (*p);
    }

    // Forms the restore reads besides its own output: the tag in other
    // letter case, a partial document, an unknown attribute, no declaration.
    const auto ids = parameterIds (*fresh);
    const Bytes defaultsText = textOf (defaults);
    Bytes lowerCase = defaultsText;
    lowerCase.replace (lowerCase.find ("GravelmoorSETTINGS"), 18, "gravelmoorsettings");
    files["corpus/tag-in-lower-case.state"] = wrap (lowerCase);
    files["corpus/partial.state"] = wrap (declaration + "<GravelmoorSETTINGS volume=\"0.25\" cab=\"0.25\" noise=\"0.1\"/>");
    files["corpus/unknown-attribute.state"] = wrap (declaration + "<GravelmoorSETTINGS futureKnob=\"0.3\" volume=\"0.75\"/>");
    files["corpus/no-declaration.state"] = wrap (defaultsText.substr (declaration.size()));
    return files;
}

FileSet regressions()
{
    FileSet files;
    auto p = std::make_unique<GravelmoorAudioProcessor>();
    const auto ids = parameterIds (*p);

    // Valid XML with a processing instruction and text inside the root: 72
    // bytes that made the framework's parser spin forever.
    files["regressions/processing-instruction.state"]
        = wrap ("<GravelmoorSETTINGS volume=\"0.9\"><?x?>text</GravelmoorSETTINGS>");
    files["regressions/doctype.state"]
        = wrap ("<!DOCTYPE GravelmoorSETTINGS [<!ENTITY a \"0.9\">]><GravelmoorSETTINGS volume=\"&a;\"/>");
    files["regressions/comment-and-cdata.state"]
        = wrap ("<GravelmoorSETTINGS volume=\"0.9\"><!-- x --><![CDATA[y]]></GravelmoorSETTINGS>");

    // States ending inside a multi-byte UTF-8 character, with no zero byte
    // after them: the text reader must not read past the end (41 bytes).
    files["regressions/utf8-cut-in-text.state"] = wrap ("<GravelmoorSETTINGS>abcdefghijk\xE2\x82", false);
    files["regressions/utf8-cut-in-attribute.state"] = wrap ("<GravelmoorSETTINGS volume=\"0.5\xF0\x9F\x8E", false);
    files["regressions/utf8-cut-in-name.state"] = wrap ("<GravelmoorSETTINGS vol\xC3", false);
    files["regressions/utf8-invalid-bytes.state"] = wrap ("<GravelmoorSETTINGS volume=\"0.5\xFF\xFE\"/>");

    // Numbers the reader must neither overflow on nor hand to a parameter.
    files["regressions/overlong-exponent.state"] = wrap ("<GravelmoorSETTINGS volume=\"1e99999999999\"/>");
    files["regressions/overlong-negative-exponent.state"]
        = wrap ("<GravelmoorSETTINGS volume=\"1e-99999999999999999999\" noise=\"-1e99999999999\"/>");
    files["regressions/overlong-mantissa.state"]
        = wrap ("<GravelmoorSETTINGS volume=\"" + Bytes (400, '9') + "." + Bytes (400, '9') + "\"/>");
    files["regressions/non-finite-text.state"] = wrap (rootWithAttributes (ids, [] (int i) {
        const char* values[] = { "nan", "inf", "-inf", "NaN", "Infinity", "1e30", "-1e30", "1e999" };
        return Bytes (values[i % 8]);
    }));

    // An empty attribute set a parameter to its minimum.
    files["regressions/empty-attribute.state"] = wrap ("<GravelmoorSETTINGS volume=\"\"/>");
    files["regressions/every-attribute-empty.state"] = wrap (rootWithAttributes (ids, [] (int) { return Bytes(); }));

    // Broken wrappers.
    const Bytes good = wrap ("<GravelmoorSETTINGS volume=\"0.1\"/>");
    files["regressions/wrapper-cut-in-header.state"] = good.substr (0, 6);
    files["regressions/wrapper-cut-in-text.state"] = good.substr (0, 20);
    Bytes wrongMagic = good;
    wrongMagic[0] = 0x57;
    files["regressions/wrong-magic.state"] = wrongMagic;
    Bytes hugeLength = good;
    hugeLength.replace (4, 4, Bytes ("\xff\xff\xff\x7f", 4));
    files["regressions/length-beyond-data.state"] = hugeLength;
    Bytes negativeLength = good;
    negativeLength.replace (4, 4, Bytes ("\xfb\xff\xff\xff", 4));
    files["regressions/negative-length.state"] = negativeLength;

    // A document from some later version: a root with children.
    files["regressions/root-with-children.state"]
        = wrap ("<GravelmoorSETTINGS volume=\"0.3\"><PRESET name=\"x\"><PEDAL id=\"1\"/></PRESET></GravelmoorSETTINGS>");
    return files;
}

// Too large to commit; written at check time.
FileSet largeRegressions()
{
    FileSet files;
    constexpr int depth = 200000;
    Bytes open, close;
    open.reserve (3 * depth);
    close.reserve (4 * depth);
    for (int i = 0; i < depth; ++i)
    {
        open += "<a>";
        close += "</a>";
    }
    // 200,000 nested elements overflowed the stack of the recursive parser.
    files["nested-200000.state"] = wrap ("<GravelmoorSETTINGS volume=\"0.2\">" + open + close + "</GravelmoorSETTINGS>");
    files["nested-200000-unclosed.state"] = wrap ("<GravelmoorSETTINGS volume=\"0.2\">" + open);

    // 10 MB: far beyond any real state (a few kilobytes).
    files["ten-megabytes.state"] = wrap ("<GravelmoorSETTINGS volume=\"0.2\" pad=\"" + Bytes (10 << 20, 'x') + "\"/>");
    files["ten-megabytes-of-attributes.state"] = wrap ([] {
        Bytes text = "<GravelmoorSETTINGS";
        for (int i = 0; text.size() < (10u << 20); ++i)
            text += " a" + std::to_string (i) + "=\"0.5\"";
        return text + " volume=\"0.2\"/>";
    }());
    return files;
}

Bytes dictionaryEntry (const Bytes& token)
{
    Bytes out = "\"";
    for (char byte : token)
    {
        const auto c = static_cast<unsigned char> (byte);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f)
        {
            char hex[8];
            std::snprintf (hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        else
            out.push_back ((char) c);
    }
    return out + "\"\n";
}

// Tokens for the fuzzer to splice in: the wrapper's magic, every parameter ID,
// XML constructs and number spellings.
FileSet dictionary()
{
    auto p = std::make_unique<GravelmoorAudioProcessor>();
    Bytes dict = "# Tokens for gravelmoor_state_fuzzer; written by gravelmoor_state_inputs --write.\n";
    for (const Bytes& t : { Bytes ("\x56\x43\x32\x21", 4), Bytes ("GravelmoorSETTINGS"),
                            Bytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), Bytes ("<?"), Bytes ("?>"),
                            Bytes ("<!DOCTYPE"), Bytes ("<!ENTITY"), Bytes ("<![CDATA["), Bytes ("]]>"),
                            Bytes ("<!--"), Bytes ("-->"), Bytes ("</"), Bytes ("/>"), Bytes ("=\""),
                            Bytes ("&amp;"), Bytes ("&#x"), Bytes ("&#"), Bytes ("&quot;"),
                            Bytes ("nan"), Bytes ("inf"), Bytes ("-inf"), Bytes ("1e999"), Bytes ("e-"),
                            Bytes ("0.49949949949949951"), Bytes ("1.0"), Bytes ("0.0"),
                            Bytes ("\xC3\xA9"), Bytes ("\xE2\x82\xAC"), Bytes ("\xF0\x9F\x8E\xB8") })
        dict += dictionaryEntry (t);
    for (const auto& id : parameterIds (*p))
        dict += dictionaryEntry (" " + id.toStdString() + "=\"");
    return { { "state.dict", dict } };
}

FileSet committedFiles()
{
    FileSet all = corpus();
    for (auto& f : regressions())
        all.insert (f);
    for (auto& f : dictionary())
        all.insert (f);
    return all;
}

bool writeFile (const juce::File& file, const Bytes& bytes)
{
    file.getParentDirectory().createDirectory();
    if (file.replaceWithData (bytes.data(), bytes.size()))
        return true;
    std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
    return false;
}

int writeAll (const juce::File& dir, const FileSet& files)
{
    bool ok = true;
    for (const auto& [path, bytes] : files)
        ok = writeFile (dir.getChildFile (path), bytes) && ok;
    std::printf ("wrote %d files under %s\n", (int) files.size(), dir.getFullPathName().toRawUTF8());
    return ok ? 0 : 1;
}

// Every committed input is exactly what --write makes, and nothing else
// sits beside them.
int checkAll (const juce::File& dir, const FileSet& files)
{
    int problems = 0;
    for (const auto& [path, bytes] : files)
    {
        juce::MemoryBlock onDisk;
        const auto file = dir.getChildFile (path);
        if (! file.loadFileAsData (onDisk))
        {
            std::printf ("missing: %s\n", path.c_str());
            ++problems;
        }
        else if (toBytes (onDisk) != bytes)
        {
            std::printf ("differs: %s\n", path.c_str());
            ++problems;
        }
    }
    for (const char* sub : { "corpus", "regressions" })
        for (const auto& entry : juce::RangedDirectoryIterator (dir.getChildFile (sub), false, "*", juce::File::findFiles))
        {
            const auto path = juce::String (sub) + "/" + entry.getFile().getFileName();
            if (files.count (path.toStdString()) == 0)
            {
                std::printf ("not written by this tool: %s\n", path.toRawUTF8());
                ++problems;
            }
        }
    if (problems > 0)
        std::printf ("%d fuzz inputs out of date: run gravelmoor_state_inputs --write %s\n", problems,
                     dir.getFullPathName().toRawUTF8());
    else
        std::printf ("fuzz inputs up to date: %d files\n", (int) files.size());
    return problems > 0 ? 1 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s --write|--check|--large DIR\n", argv[0]);
        return 2;
    }
    const juce::String mode (argv[1]);
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    if (mode == "--write")
        return writeAll (dir, committedFiles());
    if (mode == "--check")
        return checkAll (dir, committedFiles());
    if (mode == "--large")
        return writeAll (dir, largeRegressions());
    std::fprintf (stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
