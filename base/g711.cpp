/*
 * Converts between linear samples and the 8-bit A-law and u-law codes, and between the two codes
 * directly by table. A code holds a sign bit, a 3-bit segment and a 4-bit step within the segment,
 * with some of its bits inverted by a mask. The encoders find the segment from the magnitude, and
 * the decoders rebuild a value inside the step.
 */
#include <algorithm>
#include <array>
#include <cstdint>

#include "base/qvG711.h"

namespace {

// Each segment ends at twice the reach of the one before, which lets a shift that grows with the
// segment pick its 16 steps.
constexpr std::array<int, 8> segmentEnd = {255, 511, 1023, 2047, 4095, 8191, 16383, 32767};

// The first segment whose end is at least the magnitude, or 8 for none.
int segmentOf(int magnitude)
{
    int segment = 0;
    while (segment < 8 && magnitude > segmentEnd[segment]) segment++;
    return segment;
}

// Indexed by the seven magnitude bits once the inversion is undone. The entries count from 1, so
// qvULawToALaw subtracts 1; those of alawToUlaw are used as they are.
constexpr std::array<unsigned char, 128> ulawToAlaw = {
    1,   1,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   10,  11,  12,  13,  14,
    15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  27,  29,  31,  33,  34,  35,  36,  37,  38,  39,  40,
    41,  42,  43,  44,  46,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  64,  65,
    66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  81,  82,  83,  84,  85,  86,  87,  88,
    89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128};

constexpr std::array<unsigned char, 128> alawToUlaw = {
    1,   3,   5,   7,   9,   11,  13,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,
    30,  31,  32,  32,  33,  33,  34,  34,  35,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
    48,  48,  49,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  64,  65,  66,
    67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  79,  80,  81,  82,  83,  84,  85,  86,  87,
    88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
    110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

unsigned char byte(int value)
{
    return static_cast<unsigned char>(value & 0xFF);
}

} // namespace

unsigned char qvLinearToALaw(int sample)
{
    // Negative samples are offset by 8, the width of the smallest step; -1
    // to -8 all fall into that step rather than below it.
    const int mask = sample >= 0 ? 0xD5 : 0x55;
    const int magnitude = sample >= 0 ? sample : std::max(0, -sample - 8);
    const int segment = segmentOf(magnitude);
    // Magnitudes above 32767 get the largest code of their sign instead of wrapping.
    if (segment >= 8) return byte(0x7F ^ mask);
    // Segments 0 and 1 both have steps of 16, and from there the step doubles. Sample 1000 lies in
    // segment 2, shift 5, step 15, so 0x2F ^ 0xD5 gives 0xFA, which qvALawToLinear turns into
    // 1008.
    const int shift = segment < 2 ? 4 : segment + 3;
    return byte(((segment << 4) | ((magnitude >> shift) & 0x0F)) ^ mask);
}

unsigned char qvLinearToULaw(int sample)
{
    constexpr int bias = 132;
    const int mask = sample >= 0 ? 0xFF : 0x7F;
    // The bias lifts the smallest magnitude to 132, inside segment 0, so one shift formula serves
    // every segment. Sample 1000 becomes 1132, segment 3, step 1, code 0xCE, and decodes to 988.
    // Clipping therefore begins at 32636.
    const int magnitude = sample >= 0 ? sample + bias : bias - sample;
    const int segment = segmentOf(magnitude);
    if (segment >= 8) return byte(0x7F ^ mask);
    return byte(((segment << 4) | ((magnitude >> (segment + 3)) & 0x0F)) ^ mask);
}

int qvALawToLinear(unsigned char code)
{
    const int value = code ^ 0x55;
    int magnitude = (value & 0x0F) << 4;
    const int segment = (value >> 4) & 7;
    if (segment == 0) {
        // The added 8 is half a step of 16, so the result is the middle of the step.
        magnitude += 8;
    } else {
        magnitude += 0x108;
        if (segment > 1) magnitude <<= segment - 1;
    }
    // The 0x55 mask leaves the top bit alone, so the sign can be read from the code itself; a set
    // bit means not negative.
    return (code & 0x80) != 0 ? magnitude : -magnitude;
}

int qvULawToLinear(unsigned char code)
{
    constexpr int bias = 132;
    const int value = ~code & 0xFF;
    const int magnitude = (((value & 0x0F) << 3) + bias) << ((value >> 4) & 7);
    return (code & 0x80) != 0 ? magnitude - bias : bias - magnitude;
}

unsigned char qvALawToULaw(unsigned char code)
{
    if ((code & 0x80) != 0) return byte(0xFF ^ alawToUlaw[(code ^ 0xD5) & 0x7F]);
    return byte(0x7F ^ alawToUlaw[(code ^ 0x55) & 0x7F]);
}

unsigned char qvULawToALaw(unsigned char code)
{
    // The sign picks the masks and is carried over unchanged. 0xFF has index 0 and becomes 0xD5,
    // but 0xD5 goes back to 0xFE, so a round trip may change a code.
    if ((code & 0x80) != 0) return byte(0xD5 ^ (ulawToAlaw[(code ^ 0xFF) & 0x7F] - 1));
    return byte(0x55 ^ (ulawToAlaw[(code ^ 0x7F) & 0x7F] - 1));
}
