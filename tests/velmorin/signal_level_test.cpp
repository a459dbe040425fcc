// A signal's level is what the body of its loudest 50 ms reaches. A sample
// more than 40 dB above it that stands alone (clicks, corrupt samples,
// impulses, however many), and is no pulse of a train, is an outlier,
// bridged from its neighbours in what the engines analyse, which take
// their gain from the peak of the other samples; a sound that lasts
// milliseconds keeps its samples, and a signal without outliers is
// analysed as it is, read in place. Impulses too dense for any level leave
// the signal as it is, with a warning.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "tests/support/speechLike.h"
#include "tests/support/spoiledSignals.h"
#include "tests/support/vector_plugin_fixture.h"
#include "tests/velmorin/f0_test_util.h"
#include "velmorin/core/velmorinLevelWarning.h"
#include "velmorin/core/velmorinSignalLevel.h"
#include "velmorin/core/velmorinWorkingLevel.h"

using namespace kolvextest;

using namespace qvtest;

namespace {

constexpr double fs = speechRate;

std::vector<double> speech(double seconds = 0.5)
{
    return speechAtHalf(seconds);
}

// Impulses of height 3 at 60 Hz: some blocks of 10 ms hold none.
std::vector<double> impulses()
{
    std::vector<double> x(8000, 0.0);
    for (size_t i = 0; i < x.size(); i += 266) x[i] = 3.0;
    return x;
}

// The speech at another rate: each sample repeated, or every other one.
std::vector<double> atRate(const std::vector<double> &x, double rate)
{
    std::vector<double> y;
    if (rate > fs) {
        for (double v : x)
            for (int k = 0; k < static_cast<int>(rate / fs); k++) y.push_back(v);
    } else {
        for (size_t i = 0; i < x.size(); i += static_cast<size_t>(fs / rate)) y.push_back(x[i]);
    }
    return y;
}

std::vector<double> clipped(std::vector<double> x, double gain)
{
    for (double &v : x) v = std::clamp(v * gain, -1.0, 1.0);
    return x;
}

} // namespace

// Isolated excursions of a sample or a few more than 40 dB above the level
// are outliers however many there are and however they fall among the
// blocks, full-scale clicks in a quiet 16-bit recording among them; sounds
// of 5 ms and more in faint noise (54 dB above it) and in a quieter room
// (74 dB), speech clipped at full scale, band-limited pulse trains of low
// F0, pulse trains of a voice (jittered, alternating, of any height) and
// pulse waves over dither or faint noise, impulses in digital silence and a
// signal too short to have a level keep every sample. Impulses in a tenth
// of the samples leave no level to serve.
TEST(SignalLevel, OutliersStandAloneAndSoundsKeepCompany)
{
    const std::vector<double> clean = speech();
    const long n = static_cast<long>(clean.size());
    const std::vector<double> faint = steadyNoise(0.5, 1e-3), quiet = steadyNoise(0.5, 1e-4);
    // The level, read past a click.
    const double level = velmorin::level::readingOf(Vector(vectorOf(withImpulses(clean, {4000}, 1e6))).get(), fs).level;
    ASSERT_GT(level, 0.5 / 10.0);
    ASSERT_LT(level, 0.5 / 2.0);
    const double justOver = 1.01 * velmorin::level::outlierRatio * level;
    const double justUnder = 0.99 * velmorin::level::outlierRatio * level;
    const std::vector<long> three = {4000, 4001, 4002}, four = {4000, 4002, 4006, 4010};
    // Pulses of one sign at the places given, laid on x.
    const auto withPulses = [](std::vector<double> x, const std::vector<long> &at, double height) {
        for (const long i : at) x[static_cast<size_t>(i)] = height;
        return x;
    };
    // A pulse train of 100 Hz at 0.5 in a 16-bit file's dither (a step
    // either way) or in white noise 70 dB below it.
    std::vector<double> lsbDither = steadyNoise(1.0, 1.0 / 32768.0);
    std::vector<long> periods;
    for (long i = 40; i < static_cast<long>(lsbDither.size()); i += 160) periods.push_back(i);
    for (double &v : lsbDither) v = std::round(v * 32768.0) / 32768.0;
    // Pulse trains of a voice (60 to 100 Hz) and pulse waves of 100 Hz, and
    // what they lie on: dither, noise 60 dB below them, digital silence
    // around the dither.
    const Pulses jittered{.jitter = 0.2}, wide{.jitter = 0.4}, alternating{.alternating = true};
    const Pulses wildest{.jitter = 0.4, .alternating = true, .varying = true};
    const Pulses wave5{.width = 8, .lowF0 = 100.0}, wave12{.width = 20, .lowF0 = 100.0};
    const std::vector<double> noise60 = steadyNoise(1.0, 0.5e-3);
    std::vector<double> padded(16000, 0.0);
    const std::vector<double> trainInDither = withPulseTrain(dither(1.0), wildest);
    padded.insert(padded.end(), trainInDither.begin(), trainInDither.end());
    padded.resize(padded.size() + 16000, 0.0);
    // Speech 46 dB below full scale in a 16-bit file: a click at full
    // scale stands some 57 dB above its level.
    const std::vector<double> quiet16 = quietSpeech(0.5);
    const struct {
        const char *name;
        std::vector<double> x;
        std::vector<long> outliers; // where they lie
        double rate = fs;
        bool levelless = false;
    } cases[] = {
        {"clean", clean, {}},
        {"1 click", withImpulses(clean, {4000}, 1e6), {4000}},
        {"a click just over the bound", withImpulses(clean, {4000}, justOver), {4000}},
        {"a click just under the bound", withImpulses(clean, {4000}, justUnder), {}},
        {"a click of -1e30", withImpulses(clean, {4000}, -1e30), {4000}},
        {"a click of 1e300 on the first sample", withImpulses(clean, {0}, 1e300), {0}},
        {"2 clicks", withImpulses(clean, evenly(2, n), 1e6), evenly(2, n)},
        {"5 clicks", withImpulses(clean, evenly(5, n), 1e6), evenly(5, n)},
        {"10 clicks", withImpulses(clean, evenly(10, n), 1e6), evenly(10, n)},
        {"100 clicks", withImpulses(clean, evenly(100, n), 1e6), evenly(100, n)},
        {"3 samples in a row", withImpulses(clean, three, 1e6), three},
        {"0.1 % impulses", withImpulses(clean, drawn(0.001, n), 1e3), drawn(0.001, n)},
        {"1 % impulses", withImpulses(clean, drawn(0.01, n), 1e3), drawn(0.01, n)},
        {"1 % impulses at 8 kHz", withImpulses(atRate(clean, 8000), drawn(0.01, n / 2), 1e3), drawn(0.01, n / 2), 8000},
        {"1 % impulses at 48 kHz", withImpulses(atRate(clean, 48000), drawn(0.01, 3 * n), 1e3), drawn(0.01, 3 * n),
         48000},
        {"4 impulses within 10 samples in a quiet room", withImpulses(quiet, four, 0.4), four},
        {"10 % impulses", withImpulses(clean, drawn(0.1, n), 1e3), {}, fs, true},
        {"a sound of 5 ms in faint noise", withSound(faint, 4000, 5, 0.39), {}},
        {"a sound of 5 ms in a quiet room", withSound(quiet, 4000, 5, 0.39), {}},
        {"a sound of 10 ms in a quiet room", withSound(quiet, 4000, 10, 0.39), {}},
        {"a sound of 30 ms in a quiet room", withSound(quiet, 4000, 30, 0.39), {}},
        {"a sound of 80 ms in a quiet room", withSound(quiet, 4000, 80, 0.39), {}},
        {"a sound of 5 ms at 48 kHz", withSound(steadyNoise(0.5, 1e-4, 48000), 12000, 5, 0.39, 48000), {}, 48000},
        {"a sound of 5 ms at 8 kHz", withSound(steadyNoise(0.5, 1e-4, 8000), 2000, 5, 0.39, 8000), {}, 8000},
        {"clipped at full scale", clipped(clean, 8.0), {}},
        {"a clipped burst in a quiet room", clipped(withSound(quiet, 4000, 20, 50.0), 1.0), {}},
        {"a pulse train of 40 Hz", f0test::pulseTrain(40.0, fs, 8000), {}},
        {"a pulse train of 40 Hz at 48 kHz", f0test::pulseTrain(40.0, 48000, 24000), {}, 48000},
        {"a pulse train of 100 Hz in dither", withPulses(lsbDither, periods, 0.5), {}},
        {"a pulse train with a jitter of 20 % in dither", withPulseTrain(dither(1.0), jittered), {}},
        {"a pulse train with a jitter of 40 % in dither", withPulseTrain(dither(1.0), wide), {}},
        {"alternating pulses in dither", withPulseTrain(dither(1.0), alternating), {}},
        {"alternating pulses of any height, 40 % jitter, in dither", trainInDither, {}},
        {"alternating pulses of any height, 40 % jitter, 60 dB above noise", withPulseTrain(noise60, wildest), {}},
        {"alternating pulses in dither between seconds of digital silence", padded, {}},
        {"alternating pulses of any height, 40 % jitter, at 48 kHz", withPulseTrain(dither(0.5, 48000), wildest, 48000),
         {}, 48000},
        {"a pulse wave of 5 % duty in dither", withPulseTrain(dither(1.0), wave5), {}},
        {"a pulse wave of 12.5 % duty in dither", withPulseTrain(dither(1.0), wave12), {}},
        {"a full-scale click in quiet 16-bit speech", withImpulses(quiet16, {4000}, 1.0), {4000}},
        {"3 full-scale clicks in quiet 16-bit speech", withImpulses(quiet16, evenly(3, n), 1.0), evenly(3, n)},
        {"100 full-scale clicks in quiet 16-bit speech", withImpulses(quiet16, evenly(100, n), 1.0), evenly(100, n)},
        {"a pulse train of 100 Hz 70 dB above white noise", withPulses(steadyNoise(1.0, 0.5 * 1e-3 / std::sqrt(10.0)), periods, 0.5), {}},
        {"100 clicks of one sign at a steady period in speech", withPulses(clean, evenly(100, n), 1e6), evenly(100, n)},
        {"impulses in digital silence", impulses(), {}},
        {"an impulse in silence", withImpulses(std::vector<double>(8000, 0.0), {4000}, 1e10), {}},
        {"40 ms", withImpulses(std::vector<double>(clean.begin(), clean.begin() + 640), {300}, 1e10), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> &given = c.x;
        Vector x = vectorOf(given);
        const velmorin::level::Reading r = velmorin::level::readingOf(x.get(), c.rate);
        const velmorin::level::OutlierFreeSamples outlierFree(x.get(), c.rate);
        EXPECT_EQ(r.levelless, c.levelless);
        EXPECT_EQ(r.outliers, c.outliers);
        if (c.outliers.empty()) {
            EXPECT_EQ(outlierFree.samples(), x.get()); // read in place
            EXPECT_EQ(outlierFree.peak(), peakOf(given));
            continue;
        }
        // Each outlier lies on the line between its neighbours that are
        // not; the peak is the others'.
        std::vector<double> others = given;
        for (const long i : c.outliers) others[static_cast<size_t>(i)] = 0.0;
        EXPECT_EQ(outlierFree.peak(), peakOf(others));
        ASSERT_NE(outlierFree.samples(), x.get());
        const double *bridged = outlierFree.samples()->data;
        for (size_t i = 0; i < given.size(); i++) {
            ASSERT_EQ(x->data[i], given[i]) << i; // the caller's samples stay
            const bool outlier = std::binary_search(c.outliers.begin(), c.outliers.end(), static_cast<long>(i));
            if (!outlier) {
                ASSERT_EQ(bridged[i], given[i]) << i;
            } else if (i > 0 && i + 1 < given.size() &&
                       !std::binary_search(c.outliers.begin(), c.outliers.end(), static_cast<long>(i - 1)) &&
                       !std::binary_search(c.outliers.begin(), c.outliers.end(), static_cast<long>(i + 1))) {
                ASSERT_EQ(bridged[i], given[i - 1] + (given[i + 1] - given[i - 1]) / 2.0) << i;
            }
        }
    }
    // A run of outliers is the line between the samples around it.
    const Vector run = vectorOf(withImpulses(clean, three, 1e6));
    const velmorin::level::OutlierFreeSamples bridged(run.get(), fs);
    const double left = clean[3999], right = clean[4003];
    for (long k = 0; k < 3; k++) {
        EXPECT_EQ(bridged.samples()->data[4000 + k], left + (right - left) * static_cast<double>(k + 1) / 4.0);
    }
}

// The second generation brings a loud signal with outliers down by the peak
// of the others, and sets its outliers aside at a normal level too.
TEST(SignalLevel, WorkingSamplesTakeTheirGainFromThePeakOfTheOthers)
{
    for (const double scale : {1.0, 4096.0}) {
        SCOPED_TRACE(scale);
        std::vector<double> given = speech();
        for (double &v : given) v *= scale;
        given[4000] = -1e30;
        Vector x = vectorOf(given);
        const velmorin::level::WorkingSamples working(x.get(), fs);
        EXPECT_EQ(working.gain(), scale == 1.0 ? 1.0 : 0x1p-12);
        ASSERT_NE(working.samples(), x.get());
        for (size_t i = 0; i < given.size(); i++) {
            const double expected = i == 4000 ? 0.5 * (given[3999] + given[4001]) : given[i];
            ASSERT_DOUBLE_EQ(working.samples()->data[i], expected * working.gain()) << i;
        }
    }
}

namespace {

// The warnings warnOutliers prints for x.
std::string warningsFor(const std::vector<double> &x, double rate = fs)
{
    const Diagnostics printed(-1);
    Vector v = vectorOf(x);
    velmorin::level::warnOutliers(v.get(), rate);
    return Diagnostics::text();
}

std::vector<double> joined(std::vector<double> a, const std::vector<double> &b, double gainOfB = 1.0)
{
    for (double v : b) a.push_back(v * gainOfB);
    return a;
}

} // namespace

// One line for the outliers, with their count, place and height, or for
// impulses too dense for any level. Pauses, breaths, room noise and
// silence far below the speech print nothing, nor does a part of a file
// far below the rest, nor a sound in a quiet room, nor a pulse train or a
// pulse wave in dither.
TEST(SignalLevel, WarningsNameWhatIsSetApartAndNothingElse)
{
    const std::vector<double> half = speech();
    const long n = static_cast<long>(half.size());
    std::vector<double> clicked = joined(half, half);
    clicked[8000] = 1e6;
    std::vector<double> burst = half;
    for (long i = 4000; i < 4003; i++) burst[static_cast<size_t>(i)] = i % 2 == 0 ? 1e6 : -1e6;
    const std::string aside = "; they are set aside, bridged from their neighbours\n";
    const struct {
        const char *name;
        std::vector<double> x;
        std::string printed;
    } cases[] = {
        {"one click", clicked,
         "velmorin: 1 sample lies 135 dB above the signal's level, at 0.500 s (sample 8000); it is set aside, "
         "bridged from its neighbours\n"},
        {"three samples in a row", burst,
         "velmorin: 3 samples lie up to 137 dB above the signal's level, from 0.250 s to 0.250 s (samples 4000 to "
         "4002)" +
             aside},
        {"5 clicks", withImpulses(half, evenly(5, n), 1e4),
         "velmorin: 5 samples lie up to 97 dB above the signal's level, from 0.005 s to 0.401 s (samples 80 to "
         "6416)" +
             aside},
        {"10 % impulses", withImpulses(half, drawn(0.1, n), 1e3),
         "velmorin: 819 samples (10.2 %) lie up to 75 dB above the signal's level, too densely for any level to "
         "serve it; it is analysed as it is\n"},
        {"clean", half, ""},
        {"room noise 40 dB below in the pauses", withPauses(steadyNoise(0.6, 0.005)), ""},
        {"room noise 60 dB below in the pauses", withPauses(steadyNoise(0.6, 0.0005)), ""},
        {"breaths 45 dB below", withPauses(breathPause(45, 80)), ""},
        {"a noise swell 45 dB below over a floor 70 dB below", withPauses(breathPause(45, 70)), ""},
        {"breaths 60 dB below over room noise 50 dB below", withPauses(breathPause(60, 50)), ""},
        {"digital silence in the pauses", withPauses(std::vector<double>(9600, 0.0)), ""},
        {"a leading silence with room noise", joined(steadyNoise(0.5, 0.003), half), ""},
        {"a second half 50 dB below", joined(half, half, 0.00316), ""},
        {"a first half 60 dB below", joined(half, half, 1e3), ""},
        {"a sound of 5 ms in a quiet room", withSound(steadyNoise(0.5, 1e-4), 4000, 5, 0.39), ""},
        {"3 full-scale clicks in quiet 16-bit speech", withImpulses(quietSpeech(0.5), evenly(3, n), 1.0),
         "velmorin: 3 samples lie up to 57 dB above the signal's level, from 0.005 s to 0.335 s (samples 80 to "
         "5360)" +
             aside},
        {"alternating pulses of any height, 40 % jitter, in dither",
         withPulseTrain(dither(1.0), {.jitter = 0.4, .alternating = true, .varying = true}), ""},
        {"a pulse wave of 12.5 % duty in dither", withPulseTrain(dither(1.0), {.width = 20, .lowF0 = 100.0}), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(warningsFor(c.x), c.printed);
    }
}

namespace {

// Speech with a click, its samples held by a vector plug-in while the host
// array holds zeros until they are pulled.
class HeldSamples : public VectorPluginTest {};

} // namespace

// Samples a vector plug-in holds are read from there: the warning and the
// outlier-free copy see the click, not the host array's stale zeros.
TEST_F(HeldSamples, AreReadWhereThePluginHoldsThem)
{
    std::vector<double> given = speech();
    given[4000] = 1e6;
    const LoadedPlugin plugin("mockvector");
    ASSERT_NE(plugin.plugin, nullptr);
    const auto held = [&] {
        Vector x(qv::VectorStorage<double>::alloc(plugin, static_cast<long>(given.size()), false));
        std::copy(given.begin(), given.end(), x->data);
        qv::VectorTransfer<double>::unlock(x.get());
        std::fill_n(x->data, x->length, 0.0);
        return x;
    };
    const std::string onTheHost = warningsFor(given);
    ASSERT_NE(onTheHost.find("(sample 4000)"), std::string::npos) << onTheHost;
    {
        const Diagnostics printed(-1);
        Vector x = held();
        velmorin::level::warnOutliers(x.get(), fs);
        EXPECT_EQ(Diagnostics::text(), onTheHost);
    }
    Vector x = held();
    const velmorin::level::OutlierFreeSamples outlierFree(x.get(), fs);
    given[4000] = given[3999] + (given[4001] - given[3999]) / 2.0;
    EXPECT_EQ(outlierFree.peak(), peakOf(given));
    ASSERT_NE(outlierFree.samples(), x.get());
    EXPECT_EQ(valuesOf(outlierFree.samples()), given);
}
