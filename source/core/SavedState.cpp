/*
 * Reads and writes the plug-in's saved state. parseBytes checks the eight-byte header and passes
 * the text to parseText. parseText cuts the text at the first zero byte, rejects bad UTF-8 and
 * runs Reader, a single-pass cursor over bounded text that accepts only an optional declaration
 * and one element with attributes only. readValue turns each attribute value into a host value
 * from 0 to 1. write produces the wrapped bytes through the framework, in the form parseBytes
 * reads.
 */
#include "SavedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace SavedState
{
namespace
{
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut at the end).
bool isValidUtf8 (const unsigned char* s, size_t n)
{
    // Each step checks one sequence: an ASCII byte alone, or a lead byte whose top bits give the
    // number of continuation bytes, the payload bits in code, and the smallest code point that
    // length may carry.
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned int code = 0, minimum = 0;
        if ((c & 0xe0) == 0xc0) { extra = 1; code = c & 0x1fu; minimum = 0x80; }
        else if ((c & 0xf0) == 0xe0) { extra = 2; code = c & 0x0fu; minimum = 0x800; }
        else if ((c & 0xf8) == 0xf0) { extra = 3; code = c & 0x07u; minimum = 0x10000; }
        else
            return false;
        // Rejects a lead byte with too few bytes after it. For example, with n - i == 2 and a
        // three-byte lead (extra 2), the sequence would run past the end.
        if (n - i <= (size_t) extra)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            if ((s[i + (size_t) k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (s[i + (size_t) k] & 0x3fu);
        }
        // Overlong forms fail the minimum test. C0 80 builds code 0, which is below 0x80, the
        // least a two-byte form may carry.
        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += (size_t) extra + 1;
    }
    return true;
}

class Reader
{
public:
    // Holds a moving cursor and a fixed end. Each helper compares p with end before it
    // dereferences, so no step reads past the given size.
    Reader (const char* text, size_t size) : p (text), end (text + size) {}

    // Any byte left before end, other than trailing white space, fails the whole document.
    std::optional<Document> document()
    {
        Document doc;
        skipSpace();
        if (startsWith ("<?xml"))
        {
            if (! declaration())
                return std::nullopt;
            skipSpace();
        }
        if (! element (doc))
            return std::nullopt;
        skipSpace();
        if (p != end)
            return std::nullopt;
        return doc;
    }

private:
    const char* p;
    const char* const end;

    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isNameStart (char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
    }
    static bool isNameChar (char c)
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    void skipSpace()
    {
        while (p != end && isSpace (*p))
            ++p;
    }

    bool startsWith (const char* s) const
    {
        const size_t n = std::strlen (s);
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    bool expect (char c)
    {
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    }

    // Names are ASCII only: a letter, underscore or colon first, then also digits, hyphens and
    // dots. A byte of 0x80 or above ends or rejects a name.
    bool name (std::string& out)
    {
        if (p == end || ! isNameStart (*p))
            return false;
        const char* start = p;
        while (p != end && isNameChar (*p))
            ++p;
        out.assign (start, p);
        return true;
    }

    // `<?xml` then attributes (version, encoding, standalone), then `?>`.
    bool declaration()
    {
        // Skips the `<?xml` that startsWith has already matched.
        p += 5;
        for (;;)
        {
            const char* before = p;
            skipSpace();
            if (startsWith ("?>"))
            {
                p += 2;
                return true;
            }
            // An attribute not preceded by white space fails here. The declaration's attributes
            // are read and then dropped, whatever their names.
            if (p == before)
                return false;
            std::string attributeName, value;
            if (! attribute (attributeName, value))
                return false;
        }
    }

    // name = "value" (or 'value'), the value's entities decoded.
    bool attribute (std::string& attributeName, std::string& value)
    {
        if (! name (attributeName))
            return false;
        skipSpace();
        if (! expect ('='))
            return false;
        skipSpace();
        if (p == end || (*p != '"' && *p != '\''))
            return false;
        // Either quote may open the value, and only the same one closes it, so the other kind may
        // appear raw inside.
        const char quote = *p++;
        value.clear();
        while (p != end && *p != quote)
        {
            // A raw `<` fails. A raw `>`, tab or line break is kept as written, with no
            // white-space folding.
            if (*p == '<')
                return false;
            if (*p == '&')
            {
                if (! entity (value))
                    return false;
            }
            else
                value.push_back (*p++);
        }
        return expect (quote);
    }

    bool entity (std::string& out)
    {
        // Only these five named entities are known; any other `&name;` fails the attribute.
        static const struct { const char* text; char c; } named[] = {
            { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
        };
        for (const auto& e : named)
            if (startsWith (e.text))
            {
                out.push_back (e.c);
                p += std::strlen (e.text);
                return true;
            }
        if (! startsWith ("&#"))
            return false;
        p += 2;
        const bool hex = p != end && *p == 'x';
        if (hex)
            ++p;
        unsigned long code = 0;
        int digits = 0;
        while (p != end && *p != ';')
        {
            const char c = *p++;
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            // Allowing at most eight digits keeps code within 32 bits in either base (0xFFFFFFFF
            // or 99999999), so it cannot wrap before the range check.
            if (++digits > 8)
                return false;
            code = code * (hex ? 16u : 10u) + (unsigned long) d;
        }
        // Rejects an empty number, a missing `;`, code 0, anything above U+10FFFF and surrogates.
        if (digits == 0 || ! expect (';') || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        // Encode the character as UTF-8.
        if (code < 0x80)
            out.push_back ((char) code);
        else if (code < 0x800)
        {
            // For example, code 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back ((char) (0xc0 | (code >> 6)));
            out.push_back ((char) (0x80 | (code & 0x3f)));
        }
        else if (code < 0x10000)
        {
            out.push_back ((char) (0xe0 | (code >> 12)));
            out.push_back ((char) (0x80 | ((code >> 6) & 0x3f)));
            out.push_back ((char) (0x80 | (code & 0x3f)));
        }
        else
        {
            out.push_back ((char) (0xf0 | (code >> 18)));
            out.push_back ((char) (0x80 | ((code >> 12) & 0x3f)));
            out.push_back ((char) (0x80 | ((code >> 6) & 0x3f)));
            out.push_back ((char) (0x80 | (code & 0x3f)));
        }
        return true;
    }

    // <tag attributes/> or <tag attributes></tag> with only white space inside.
    bool element (Document& doc)
    {
        if (! expect ('<') || ! name (doc.tag))
            return false;
        for (;;)
        {
            const char* before = p;
            skipSpace();
            if (startsWith ("/>"))
            {
                p += 2;
                return true;
            }
            if (expect ('>'))
            {
                skipSpace();
                std::string closing;
                // After `>`, only white space may come before `</`, the same name, optional white
                // space and `>`. So `<a x="1"> </a >` passes, while `<a>x</a>` or a child element
                // fails.
                return startsWith ("</") && (p += 2, name (closing)) && closing == doc.tag
                    && (skipSpace(), expect ('>'));
            }
            if (p == before)
                return false; // attributes must be separated by white space
            std::pair<std::string, std::string> a;
            if (! attribute (a.first, a.second))
                return false;
            doc.attributes.push_back (std::move (a));
        }
    }
};
} // namespace

std::optional<Document> parseText (const char* text, size_t size)
{
    // Empty text and text longer than maximumSize are refused before any scan.
    if (text == nullptr || size == 0 || size > maximumSize)
        return std::nullopt;
    // The wrapper ends the text with a zero byte; a zero inside ends it too.
    const void* zero = std::memchr (text, 0, size);
    // Everything from the first zero byte on is ignored, so the wrapper's terminator never reaches
    // the reader.
    if (zero != nullptr)
        size = (size_t) (static_cast<const char*> (zero) - text);
    if (! isValidUtf8 (reinterpret_cast<const unsigned char*> (text), size))
        return std::nullopt;
    return Reader (text, size).document();
}

std::optional<Document> parseBytes (const void* data, size_t size)
{
    // The data must hold the eight-byte header plus at least one byte. The upper bound allows the
    // header, maximumSize of text and one terminating zero.
    if (data == nullptr || size <= 8 || size > maximumSize + 9)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*> (data);
    auto readInt = [bytes] (size_t at)
    {
        // Reads a little-endian 32-bit field: the magic is at offset 0 and the text length at
        // offset 4.
        return (unsigned int) bytes[at] | ((unsigned int) bytes[at + 1] << 8)
             | ((unsigned int) bytes[at + 2] << 16) | ((unsigned int) bytes[at + 3] << 24);
    };
    if (readInt (0) != magic)
        return std::nullopt;
    const int length = (int) readInt (4);
    if (length <= 0)
        return std::nullopt;
    // The length field is used only up to the bytes present: with size 100 and a field of 500, 92
    // bytes are parsed.
    const size_t textSize = std::min ((size_t) length, size - 8);
    return parseText (reinterpret_cast<const char*> (bytes + 8), textSize);
}

std::optional<double> readValue (const std::string& text)
{
    // Digits, an optional fraction, an optional exponent; nothing else, and
    // short enough that no real number needs more.
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    size_t i = 0;
    const size_t n = text.size();
    // Accepted form: an optional sign, then digits with an optional fraction (".5" and "5." count,
    // "." alone does not), then an optional exponent that must have digits.
    if (text[i] == '+' || text[i] == '-')
        ++i;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < n && text[i] == '.')
    {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Anything after the number, such as white space or a unit, fails.
    if (i != n)
        return std::nullopt;

    const char* first = text.data();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    double value = 0.0;
    const auto result = std::from_chars (first, text.data() + n, value);
    if (result.ec != std::errc() || result.ptr != text.data() + n)
        return std::nullopt; // out of double's range
    // A well-formed number outside 0 to 1 still fails: "1.5" and "1e1" parse but return nothing,
    // while "1e0" gives 1.
    if (! std::isfinite (value) || value < 0.0 || value > 1.0)
        return std::nullopt;
    return value;
}

juce::MemoryBlock write (const std::vector<std::pair<juce::String, double>>& values)
{
    // Each pair becomes one attribute of the tag element, in the order given. copyXmlToBinary then
    // adds the framework's binary wrapper.
    juce::XmlElement xml (tag);
    for (const auto& [id, value] : values)
        xml.setAttribute (id, value);
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (xml, bytes);
    return bytes;
}
} // namespace SavedState
