#pragma once

// Cascade of up to 25 second-order sections (transposed direct form II) whose
// coefficients live in static tables. Each table row holds b0 b1 b2 a0 a1 a2;
// the gain table holds one scale value per section, then the output gain.
struct Sos
{
    static constexpr int maxSections = 25;

    float state[maxSections][2] = {};
    const float* coefficients = nullptr;
    const float* gains = nullptr;
    int sectionCount = 0;

    // Points the filter at a table row and zeroes the state of its sections.
    void configure (const float* coefficientRow, const float* gainRow, int sections);
    void reset();
    // True when no state holds an infinity or a NaN.
    bool isFinite() const;

    // Filters `count` samples in place, section after section over the whole block.
    void SosApply (float* samples, int count);
};
