// A signal's level is read from what its loudest 50 ms reach: a sample
// more than 40 dB above it is an outlier, taken as silence in what the
// engines analyse, which take their gain from the peak of the other
// samples, while a signal without outliers is analysed as it is, read in
// place. A part of the signal 40 dB or more below its level, with a signal
// of its own, is named in a warning.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "tests/support/speechLike.h"
#include "tests/support/vector_plugin_fixture.h"
#include "velmorin/core/velmorinLevelWarning.h"
#include "velmorin/core/velmorinSignalLevel.h"
#include "velmorin/core/velmorinWorkingLevel.h"

using namespace kolvextest;

namespace {

constexpr double fs = qvtest::speechRate;

double peakOf(const std::vector<double> &x)
{
    double peak = 0.0;
    for (double v : x) peak = std::max(peak, std::abs(v));
    return peak;
}

// Half a second of the speech-like signal with its peak at 0.5.
std::vector<double> speech(double seconds = 0.5)
{
    std::vector<double> x = qvtest::speechLike(seconds).samples;
    const double peak = peakOf(x);
    for (double &v : x) v *= 0.5 / peak;
    return x;
}

// Impulses of height 3 at 60 Hz: some blocks of 10 ms hold none.
std::vector<double> impulses()
{
    std::vector<double> x(8000, 0.0);
    for (size_t i = 0; i < x.size(); i += 266) x[i] = 3.0;
    return x;
}

} // namespace

// A click or a burst shorter than 40 ms is an outlier however loud; a
// stretch of 60 ms sets the level itself. Impulses at a steady height, a
// lone impulse in digital silence and a signal too short to have a level
// keep every sample.
TEST(SignalLevel, OutliersAreTakenAsSilence)
{
    const std::vector<double> clean = speech();
    const long peakAt =
        std::max_element(clean.begin(), clean.end(), [](double a, double b) { return std::abs(a) < std::abs(b); }) -
        clean.begin();
    // A click in place of the speech's peak leaves its level as it was.
    const double level = velmorin::level::readingOf(Vector(vectorOf(clean)).get(), fs).level;
    ASSERT_GT(level, 0.5 * 0.79); // within 2 dB of the peak
    using Spoil = std::function<void(std::vector<double> &)>;
    const auto click = [](double value, long at) -> Spoil {
        return [=](std::vector<double> &x) { x[static_cast<size_t>(at)] = value; };
    };
    const auto louder = [](double factor, long first, long count) -> Spoil {
        return [=](std::vector<double> &x) {
            for (long i = first; i < first + count; i++) x[static_cast<size_t>(i)] *= factor;
        };
    };
    const Spoil none = [](std::vector<double> &) {};
    const struct {
        const char *name;
        std::vector<double> base;
        Spoil spoil;
        long outliers; // -1: some
        long first;
    } cases[] = {
        {"clean", clean, none, 0, 0},
        {"a click of 1e4", clean, click(1e4, 4000), 1, 4000},
        {"a click of -1e30", clean, click(-1e30, 4000), 1, 4000},
        {"a click of 1e300 on the first sample", clean, click(1e300, 0), 1, 0},
        {"a click just over 40 dB", clean, click(level * 100.5, peakAt), 1, peakAt},
        {"a click just under 40 dB", clean, click(level * 99.5, peakAt), 0, 0},
        {"30 ms at 1e6 times", clean, louder(1e6, 3000, 480), -1, 3000},
        {"60 ms at 1e6 times", clean, louder(1e6, 3000, 960), 0, 0},
        {"impulses at 3 full scales", impulses(), none, 0, 0},
        {"an impulse in silence", std::vector<double>(8000, 0.0), click(1e10, 4000), 0, 0},
        {"40 ms", std::vector<double>(clean.begin(), clean.begin() + 640), click(1e10, 300), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> given = c.base;
        c.spoil(given);
        Vector x = vectorOf(given);
        const velmorin::level::Reading r = velmorin::level::readingOf(x.get(), fs);
        const velmorin::level::OutlierFreeSamples outlierFree(x.get(), fs);
        if (c.outliers == 0) {
            EXPECT_EQ(r.outliers, 0);
            EXPECT_EQ(outlierFree.samples(), x.get()); // read in place
            EXPECT_EQ(outlierFree.peak(), peakOf(given));
            continue;
        }
        if (c.outliers > 0) {
            EXPECT_EQ(r.outliers, c.outliers);
        }
        EXPECT_EQ(r.first, c.first);
        // Each outlier is 0; the peak is the others'.
        const double bound = velmorin::level::apartRatio * r.level;
        std::vector<double> others;
        std::copy_if(given.begin(), given.end(), std::back_inserter(others),
                     [&](double v) { return std::abs(v) <= bound; });
        EXPECT_EQ(r.outliers, static_cast<long>(given.size() - others.size()));
        const double peak = peakOf(others);
        EXPECT_EQ(outlierFree.peak(), peak);
        ASSERT_NE(outlierFree.samples(), x.get());
        for (size_t i = 0; i < given.size(); i++) {
            const double v = given[i];
            ASSERT_EQ(outlierFree.samples()->data[i], std::abs(v) <= bound ? v : 0.0) << i;
            ASSERT_EQ(x->data[i], v) << i; // the caller's samples stay
        }
    }
}

// The second generation brings a loud signal with outliers down by the peak
// of the others, and silences its outliers at a normal level too.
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
            const double expected = i == 4000 ? 0.0 : given[i];
            ASSERT_EQ(working.samples()->data[i], expected * working.gain()) << i;
        }
    }
}

namespace {

// The warnings warnApartLevels prints for x.
std::string warningsFor(const std::vector<double> &x)
{
    const Diagnostics printed(-1);
    Vector v = vectorOf(x);
    velmorin::level::warnApartLevels(v.get(), fs);
    return Diagnostics::text();
}

std::vector<double> joined(std::vector<double> a, const std::vector<double> &b, double gainOfB)
{
    for (double v : b) a.push_back(v * gainOfB);
    return a;
}

// Noise of a steady level, the peak given.
std::vector<double> steadyNoise(double seconds, double peak)
{
    std::vector<double> x(static_cast<size_t>(seconds * fs));
    unsigned state = 1;
    for (double &v : x) {
        state = state * 1664525u + 1013904223u;
        v = peak * (2.0 * (state >> 8) / double(1u << 24) - 1.0);
    }
    return x;
}

} // namespace

// One line for the outliers, with their count, place and height; one for a
// part of the signal that lies 40 dB or more below the level of the rest,
// with the stretch that sets the level. Speech 35 dB down, or a stretch far
// below shorter than 250 ms, a steady background and digital silence in the
// pauses are no such part.
TEST(SignalLevel, WarningsNameTheOutliersAndThePartsFarBelow)
{
    const std::vector<double> half = speech();
    std::vector<double> clicked = joined(half, half, 1.0);
    clicked[8000] = 1e6;
    std::vector<double> burst = half;
    for (long i = 4000; i < 4100; i++) burst[static_cast<size_t>(i)] = i % 2 == 0 ? 1e6 : -1e6;
    const std::string silence = "; the analysis may take them for silence\n";
    const struct {
        const char *name;
        std::vector<double> x;
        std::string printed;
    } cases[] = {
        {"one click", clicked,
         "velmorin: 1 sample lies 126 dB above the signal's level, at 0.500 s (sample 8000); it is taken as "
         "silence\n"},
        {"a burst", burst,
         "velmorin: 100 samples lie up to 127 dB above the signal's level, from 0.250 s to 0.256 s (samples 4000 to "
         "4099); they are taken as silence\n"},
        {"60 dB below", joined(half, half, 1e-3),
         "velmorin: samples 8000 to 15999 (0.500 s to 1.000 s) lie 60 dB below the level set by samples 0 to 7999 "
         "(0.000 s to 0.500 s)" +
             silence},
        {"louder after a quiet start", joined(half, half, 1e3),
         "velmorin: samples 0 to 7999 (0.000 s to 0.500 s) lie 60 dB below the level set by samples 8000 to 15999 "
         "(0.500 s to 1.000 s)" +
             silence},
        {"35 dB below", joined(half, half, 0.0178), ""},
        {"60 dB below for 200 ms", joined(half, std::vector<double>(half.begin(), half.begin() + 3200), 1e-3), ""},
        {"a steady background", joined(steadyNoise(1.0, 1e-4), half, 1.0), ""},
        {"digital silence", joined(std::vector<double>(16000, 0.0), half, 1.0), ""},
        {"clean", half, ""},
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

// Samples a vector plug-in holds are read from there: the level warning and
// the outlier-free copy see the click, not the host array's stale zeros.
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
        velmorin::level::warnApartLevels(x.get(), fs);
        EXPECT_EQ(Diagnostics::text(), onTheHost);
    }
    Vector x = held();
    const velmorin::level::OutlierFreeSamples outlierFree(x.get(), fs);
    given[4000] = 0.0;
    EXPECT_EQ(outlierFree.peak(), peakOf(given));
    ASSERT_NE(outlierFree.samples(), x.get());
    EXPECT_EQ(valuesOf(outlierFree.samples()), given);
}
