#ifndef QV_TESTS_RECORDING_SHAPES_H
#define QV_TESTS_RECORDING_SHAPES_H

// The shapes of the recordings users bring, the same for every run, each
// with what every engine's analysis of it must show: speech between
// seconds of digital zeros, noise and dither, a short word before a short
// silence, a sine sweep, pulse trains with jitter over zeros, dither and
// faint noise, a quiet 16-bit recording and a float one with clicks and
// impulses, and claps, knocks and tone bursts in a quiet room. The tool's
// tests and the API's take them through every engine.
//
// Every analysis of every recording ends well, finds no voiced frame
// outside the F0 floor and ceiling and, where the synthesis runs, gives an
// output as long as the input within a frame. Beyond that a recording
// says what its voicing must be and whether the level's line on outliers
// set aside is expected: once for clicks and impulses, never for anything
// else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "matrix/maudio.h"
#include "tests/support/kolvex_test_util.h"
#include "tests/support/sineSweep.h"
#include "tests/support/spoiledSignals.h"
#include "tests/support/vlf_test_util.h"

namespace qvtest {

enum class Voicing {
    any,      // periodic but not speech: the floor and ceiling alone hold
    none,     // noise, dither, silence, claps: at most a hundredth of the frames voiced
    inSpeech, // speech between zeros: no voiced frame away from the speech
    likeTwin, // speech with clicks: the voicing of the shape's first, clean recording
};

struct Recording {
    std::string name;
    std::vector<double> samples; // at speechRate, full scale 1
    bool float32 = false;        // a 32-bit float file; else a 16-bit one, whose steps the samples are
    Voicing voicing = Voicing::any;
    double speechFrom = 0.0, speechTo = 0.0; // s (inSpeech)
    bool outliers = false;                   // the line on outliers set aside, once
};

struct Shape {
    const char *name; // a test name: letters and digits
    // The frame shift (ms) of the analyses: the tool's 1 ms where the shape
    // stands for what users analyse at the defaults (speech between zeros,
    // noise, a short word, a sweep; the first generation smooths its
    // spectrogram in time only on frames of 1.5 ms or less), 5 ms where
    // what it shows is the level's (the line on outliers and what setting
    // them aside does to the voicing), to keep the runs short.
    double frameMs;
    bool trackRoad; // the tool's F0 alone (-src), for the voicing; the API's source always holds it
    bool waveRoad;  // analysis and synthesis, for the status and the output's length
    std::vector<Recording> (*recordings)();
};

// ---- Signals ----------------------------------------------------------------

// x on the steps of a 16-bit file, within its range.
inline std::vector<double> on16Bits(std::vector<double> x)
{
    for (double &v : x) v = std::clamp(std::round(v * 32768.0), -32768.0, 32767.0) / 32768.0;
    return x;
}

// x as a 32-bit float file holds it.
inline std::vector<double> onFloats(std::vector<double> x)
{
    for (double &v : x) v = static_cast<float>(v);
    return x;
}

// A number as a name shows it: 0.1, 3.5, 40.
inline std::string shown(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

inline std::vector<double> zeros(double seconds)
{
    return std::vector<double>(static_cast<size_t>(std::lround(seconds * speechRate)), 0.0);
}

inline std::vector<double> joined(std::vector<double> x, const std::vector<double> &more)
{
    x.insert(x.end(), more.begin(), more.end());
    return x;
}

// Speech of `seconds` at a peak of 0.5 between digital zeros.
inline Recording speechBetweenZeros(double before, double seconds, double after)
{
    const std::vector<double> x = joined(joined(zeros(before), speechAtHalf(seconds)), zeros(after));
    return {"speech between " + shown(before) + " s and " + shown(after) + " s of zeros",
            on16Bits(x),
            false,
            Voicing::inSpeech,
            before,
            before + seconds};
}

// A knock: a resonance of 180 Hz that dies away within 40 ms.
inline std::vector<double> withKnock(std::vector<double> x, long at, double peak)
{
    for (long i = 0; i < static_cast<long>(0.04 * speechRate); i++) {
        const double t = static_cast<double>(i) / speechRate;
        x[static_cast<size_t>(at + i)] += peak * std::exp(-t / 0.008) * std::sin(2.0 * M_PI * 180.0 * t);
    }
    return x;
}

// A tone burst of ms milliseconds at f Hz, faded in and out over 5 ms.
inline std::vector<double> withToneBurst(std::vector<double> x, long at, double ms, double f, double peak)
{
    const auto length = static_cast<long>(ms / 1000.0 * speechRate), fade = static_cast<long>(0.005 * speechRate);
    for (long i = 0; i < length; i++) {
        const double edge = static_cast<double>(std::min({i, length - 1 - i, fade})) / static_cast<double>(fade);
        const double gain = 0.5 - 0.5 * std::cos(M_PI * edge);
        x[static_cast<size_t>(at + i)] += peak * gain * std::sin(2.0 * M_PI * f * static_cast<double>(i) / speechRate);
    }
    return x;
}

// ---- The shapes -------------------------------------------------------------

// Speech between digital zeros: a tenth of a second each side, and 3.5 s
// after it, past the 3.25 s of trailing zeros from which the first
// generation's spectrogram is at risk (leading zeros are not: 8 s of them
// analyse as 0.1 s do).
inline std::vector<Recording> speechAndZeros()
{
    return {speechBetweenZeros(0.1, 0.5, 0.1)};
}

inline std::vector<Recording> speechBeforeLongZeros()
{
    return {speechBetweenZeros(0.1, 0.3, 3.5)};
}

// Dither and noise of 2 s, long enough for an analysis to find a voice in
// them, of seeds in which engines found one.
inline std::vector<Recording> noiseAndDither()
{
    return {
        {"2 s of dither of a step", dither(2.0, speechRate, 7), false, Voicing::none},
        {"2 s of noise at -20 dBFS", on16Bits(steadyNoise(2.0, 0.1, speechRate, 4)), false, Voicing::none},
    };
}

// The speech-like program's 0.3 s and 50 ms of zeros after it.
inline std::vector<Recording> shortWord()
{
    return {{"a word of 0.3 s before 50 ms of zeros", on16Bits(joined(speechAtHalf(0.3), zeros(0.05))), false,
             Voicing::inSpeech, 0.0, 0.3}};
}

inline std::vector<Recording> sweep()
{
    return {{"a sine sweep from 50 Hz to 4 kHz over 3 s at 0.3",
             on16Bits(sineSweep(Sweep::linear, 50.0, 4000.0, 3.0, speechRate, 0.3))}};
}

// Trains of 0.3 s of pulses of 0.5 at 100 Hz, each period drawn within
// ±jitter of its length, of one sign or alternating, over zeros, a 16-bit
// file's dither and noise 60 dB down: pulses, not clicks.
inline std::vector<Recording> pulseTrains()
{
    const std::vector<double> over[] = {zeros(0.3), dither(0.3), steadyNoise(0.3, 0.5e-3, speechRate, 9)};
    const char *const floorNames[] = {"zeros", "dither", "noise 60 dB down"};
    const struct {
        int floor;
        double jitter;
        bool alternating;
    } trains[] = {{1, 0.0, false}, {1, 0.0, true}, {1, 0.4, false}, {1, 0.2, true},
                  {0, 0.4, true},  {2, 0.0, true}, {2, 0.4, false}};
    std::vector<Recording> recordings;
    for (const auto &t : trains) {
        recordings.push_back(
            {std::string(t.alternating ? "alternating" : "one-sign") + " pulses jittered by " +
                 shown(100.0 * t.jitter) + " % over " + floorNames[t.floor],
             on16Bits(withPulseTrain(
                 over[t.floor], {.jitter = t.jitter, .alternating = t.alternating, .lowF0 = 100.0, .highF0 = 100.0}))});
    }
    return recordings;
}

// Speech peaking at -46 dBFS in a 16-bit file, clean and with clicks at
// full scale, of alternating signs.
inline std::vector<Recording> quietRecordingWithClicks()
{
    std::vector<double> quiet = speechAtHalf(0.5);
    for (double &v : quiet) v *= 0.01;
    quiet = on16Bits(quiet);
    const long n = static_cast<long>(quiet.size());
    std::vector<Recording> recordings = {{"a quiet 16-bit recording", quiet}};
    for (const long clicks : {1L, 3L, 100L}) {
        recordings.push_back({"a quiet 16-bit recording with " + std::to_string(clicks) + " full-scale clicks",
                              on16Bits(withImpulses(quiet, evenly(clicks, n), 1.0)), false, Voicing::likeTwin, 0.0, 0.0,
                              true});
    }
    return recordings;
}

inline std::vector<Recording> floatRecordingWithImpulses()
{
    const std::vector<double> clean = onFloats(speechAtHalf(0.5));
    const long n = static_cast<long>(clean.size());
    const auto spoiled = [&](const std::string &what, const std::vector<long> &at, double height) {
        return Recording{
            "a float recording with " + what, withImpulses(clean, at, height), true, Voicing::likeTwin, 0.0, 0.0, true};
    };
    return {{"a float recording", clean, true},
            spoiled("5 clicks", evenly(5, n), 1e6),
            spoiled("0.1 % impulses", drawn(0.001, n), 1e3),
            spoiled("1 % impulses", drawn(0.01, n), 1e3)};
}

// Sounds of 0.39 in a room some 72 dB below them, two of each kind.
inline std::vector<Recording> soundsInAQuietRoom()
{
    const std::vector<double> room = steadyNoise(0.6, 1e-4, speechRate, 11);
    return {
        {"claps in a quiet room", on16Bits(withSound(withSound(room, 1600, 10.0, 0.39), 5600, 30.0, 0.39)), false,
         Voicing::none},
        {"knocks in a quiet room", on16Bits(withKnock(withKnock(room, 1600, 0.39), 5600, 0.39))},
        {"tone bursts in a quiet room",
         on16Bits(withToneBurst(withToneBurst(room, 1600, 30.0, 1000.0, 0.39), 5600, 60.0, 440.0, 0.39))},
    };
}

inline const std::vector<Shape> &recordingShapes()
{
    static const std::vector<Shape> shapes = {
        {"SpeechBetweenZeros", 1.0, true, true, speechAndZeros},
        {"SpeechBeforeLongZeros", 1.0, false, true, speechBeforeLongZeros},
        {"NoiseAndDither", 1.0, true, false, noiseAndDither},
        {"ShortWord", 1.0, true, true, shortWord},
        {"SineSweep", 1.0, true, true, sweep},
        {"PulseTrains", 5.0, true, false, pulseTrains},
        {"QuietRecordingWithClicks", 5.0, true, false, quietRecordingWithClicks},
        {"FloatRecordingWithImpulses", 5.0, true, false, floatRecordingWithImpulses},
        {"SoundsInAQuietRoom", 5.0, true, false, soundsInAQuietRoom},
    };
    return shapes;
}

// ---- Judging an analysis ----------------------------------------------------

// The recording as a WAV file at speechRate; the file read back holds its
// samples exactly. Floats are written as they are, beyond full scale too.
inline void writeRecording(const std::string &path, const Recording &r)
{
    if (r.float32) {
        writeBytes(path, waveBytes(static_cast<uint32_t>(speechRate), 3, 32, r.samples));
    } else {
        kolvextest::Vector x = kolvextest::vectorOf(r.samples);
        ASSERT_EQ(dvwriteaudio(x.get(), path.c_str(), "output_wav", speechRate, 16, 1, 1.0), x->length);
    }
    double rate = 0.0;
    long bits = 0, channels = 0;
    kolvextest::Vector back(xdvreadaudio(path.c_str(), "input_wav", &rate, &bits, &channels, 1.0));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(kolvextest::valuesOf(back.get()), r.samples) << r.name;
}

// How many times part is in text.
inline long timesIn(const std::string &text, const std::string &part)
{
    long times = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) times++;
    return times;
}

// The F0 track (a frame every frameMs, 0 unvoiced) of a recording, judged
// by the recording's voicing: within [floor, ceiling] everywhere, and as
// the recording says; twin is the track of the shape's clean recording.
inline void expectVoicing(const Recording &r, const std::vector<double> &f0, double frameMs, double floor,
                          double ceiling, const std::vector<double> &twin)
{
    long outside = 0;
    std::string first;
    for (size_t k = 0; k < f0.size(); k++) {
        if (f0[k] > 0.0 && (f0[k] < floor || f0[k] > ceiling)) {
            if (outside++ == 0) first = shown(f0[k]) + " Hz at " + shown(static_cast<double>(k) * frameMs) + " ms";
        }
    }
    EXPECT_EQ(outside, 0) << "voiced frames outside " << floor << " to " << ceiling << " Hz, the first " << first;
    const long voiced = kolvextest::voicedFrames(f0);
    switch (r.voicing) {
    case Voicing::any: break;
    case Voicing::none:
        EXPECT_LE(voiced, static_cast<long>(f0.size()) / 100) << "voiced frames of " << f0.size();
        break;
    case Voicing::inSpeech: {
        // The analysis windows reach some 40 ms past the speech.
        const double margin = 40.0;
        long away = 0;
        for (size_t k = 0; k < f0.size(); k++) {
            const double ms = static_cast<double>(k) * frameMs;
            if (f0[k] > 0.0 && (ms < r.speechFrom * 1000.0 - margin || ms > r.speechTo * 1000.0 + margin)) away++;
        }
        EXPECT_GT(voiced, 0);
        EXPECT_EQ(away, 0) << "voiced frames away from the speech, of " << voiced;
        break;
    }
    case Voicing::likeTwin: {
        const long clean = kolvextest::voicedFrames(twin);
        EXPECT_NEAR(voiced, clean, clean / 25) << "voiced frames beside the clean recording's";
        const double median = kolvextest::medianVoicedF0(twin);
        EXPECT_NEAR(kolvextest::medianVoicedF0(f0), median, 0.01 * median);
        break;
    }
    }
}

// What an analysis printed: the line on outliers set aside once where the
// recording has them, else no line on samples far above its level.
inline void expectOutlierLine(const Recording &r, const std::string &printed)
{
    const long lines = timesIn(printed, " above the signal's level, ");
    EXPECT_EQ(lines, r.outliers ? 1 : 0) << printed;
    if (r.outliers && lines == 1) {
        EXPECT_EQ(timesIn(printed, " set aside, bridged from "), 1) << printed;
    }
}

// An output of `samples` beside an input of `input`: as long within a frame.
inline void expectLength(long samples, size_t input, double frameMs)
{
    EXPECT_NEAR(static_cast<double>(samples), static_cast<double>(input), frameMs / 1000.0 * speechRate);
}

} // namespace qvtest

#endif
