#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The saved state: one XML element, "GravelmoorSETTINGS", with one attribute
// per parameter ID holding the parameter's host value (0 to 1), in the
// framework's binary wrapping (magic, length, UTF-8 text, a zero byte).
//
// States arrive from project files and shared presets, so they are read by a
// small strict reader of exactly this format rather than a general XML parser:
// an optional XML declaration, then one element with attributes and no child
// content (an element written open and closed with only white space between is
// accepted too), nothing else. Anything outside that (comments, processing
// instructions, doctypes, child elements, text, bad UTF-8, a huge size) is
// rejected whole, so nothing in a state can make the reader spin, read out of
// bounds or recurse.
namespace SavedState
{
constexpr const char* tag = "GravelmoorSETTINGS";
constexpr unsigned int magic = 0x21324356;

// Far above any real state (about 4 kB), far below anything that would strain
// a host thread.
constexpr size_t maximumSize = 1 << 20;

struct Document
{
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes; // names and decoded values, in order
};

// Reads the XML text of a state. Returns nothing unless the text is exactly
// the format above.
std::optional<Document> parseText (const char* text, size_t size);

// Reads the bytes of a state: the wrapper (magic, a positive length field; a
// length larger than the data is cut to the data) around the text.
std::optional<Document> parseBytes (const void* data, size_t size);

// A host value read from an attribute: a plain decimal number (as the
// framework writes doubles) from 0 to 1. Anything else (empty, not a number,
// trailing characters, NaN, infinities, out of range) gives nothing, and the
// parameter then keeps its value.
std::optional<double> readValue (const std::string& text);

// The bytes of a state for the given (ID, host value) pairs, in order. A
// non-finite value is never written: the caller passes finite values only.
juce::MemoryBlock write (const std::vector<std::pair<juce::String, double>>& values);
} // namespace SavedState
