#pragma once

#include <juce_core/juce_core.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

// Strict readers for the numbers on the command line. A number that is not
// written exactly as a number (trailing text, hexadecimal, "inf", a value that
// overflows) is rejected rather than read as far as it goes, so a typo can
// never turn into a different setting.
namespace Numbers
{
// Plain decimal digits, nothing else, at most 18 of them (so the value fits
// without overflow).
inline std::optional<long long> parseWhole (const juce::String& text)
{
    const auto s = text.toStdString();
    if (s.empty() || s.size() > 18)
        return std::nullopt;
    long long value = 0;
    for (char c : s)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// An optional sign, digits with an optional fraction, an optional exponent;
// finite.
inline std::optional<double> parseDecimal (const juce::String& text)
{
    const auto s = text.toStdString();
    const size_t n = s.size();
    if (n == 0 || n > 64)
        return std::nullopt;
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < n && s[i] == '.')
    {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;

    const char* first = s.data() + (s[0] == '+' ? 1 : 0); // from_chars takes no plus sign
    double value = 0.0;
    const auto result = std::from_chars (first, s.data() + n, value);
    if (result.ec != std::errc() || result.ptr != s.data() + n || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// For messages: up to three decimals, no trailing zeros.
inline juce::String format (double v)
{
    return juce::String (v, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}
} // namespace Numbers
