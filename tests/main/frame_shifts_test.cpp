// The first generation's three frame grids: the spectrogram's (-shift), the
// F0 track's (-f0shift) and the aperiodicity's (-apshift). Whatever their
// shifts, the speech-like signal comes back as long as it went in (within
// a frame) with its F0 in its place, straight through, through a parameter
// file and through the analysis files, by either synthesiser.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "tests/support/speechLike.h"
#include "tests/support/vlf_test_util.h"
#include "velmorin/velmorinHalvo.h"

namespace {

using namespace tooltest;

constexpr double seconds = 0.3;
constexpr double samplesPerMs = qvtest::speechRate / 1000.0;

using Args = std::vector<std::string>;

// The signal at a peak of half full scale, and its F0 every 5 ms.
qvtest::SpeechLike writeInput(const std::string &path)
{
    qvtest::SpeechLike speech = qvtest::speechLike(seconds);
    double peak = 0.0;
    for (double v : speech.samples) peak = std::max(peak, std::abs(v));
    for (double &v : speech.samples) v *= 0.5 / peak;
    writeBytes(path, waveBytes(static_cast<uint32_t>(qvtest::speechRate), 1, 16, speech.samples));
    return speech;
}

// The F0 of a wave on the signal's 5 ms frames.
std::vector<double> f0Every5Ms(const std::vector<double> &wave)
{
    kolvextest::Vector x = kolvextest::vectorOf(wave);
    qv::OwnedDVectors info(velmorin::halvo::extractF0(x.get(),
                                                      {.f0floor = 60.0,
                                                       .f0ceil = 300.0,
                                                       .shiftm = qvtest::speechShiftMs,
                                                       .fs = qvtest::speechRate,
                                                       .channelsPerOctave = 12},
                                                      nullptr, nullptr));
    if (info == nullptr) return {};
    return kolvextest::valuesOf(info->vector[0]);
}

struct F0Match {
    double medianF0 = 0.0;
    // The median relative distance from the signal's F0 over the frames
    // voiced in both, and how many there are.
    double medianError = 1.0;
    size_t frames = 0;
};

F0Match matchF0(const std::vector<double> &measured, const std::vector<double> &truth)
{
    std::vector<double> errors;
    for (size_t k = 0; k < measured.size(); k++) {
        if (measured[k] > 0.0 && k < truth.size() && truth[k] > 0.0) {
            errors.push_back(std::abs(measured[k] / truth[k] - 1.0));
        }
    }
    return {medianVoicedF0(measured), errors.empty() ? 1.0 : kolvextest::median(errors), errors.size()};
}

struct Road {
    std::string name;
    // Runs of the tool in one seeded process; the last writes out.wav.
    std::vector<Args> runs;
    // How far from the input's length (times the time factor) the output may
    // end, ms: a frame of the coarsest grid in play.
    double toleranceMs;
    double timeFactor = 1.0;
};

Args straight(Args options)
{
    options.insert(options.begin(), "-q");
    options.insert(options.end(), {"in.wav", "out.wav"});
    return options;
}

// A run of the tool on the given grids.
Args onGrids(const Args &grids, Args args)
{
    args.insert(args.begin(), grids.begin(), grids.end());
    args.insert(args.begin(), "-q");
    return args;
}

// The road's runs with the last one's graded excitation (-ls) left out:
// the default synthesis of the same parts. Empty when the road has none.
std::vector<Args> defaultSynthesisTwin(std::vector<Args> runs)
{
    Args &last = runs.back();
    const auto graded = std::find(last.begin(), last.end(), "-ls");
    if (graded == last.end()) return {};
    last.erase(graded);
    return runs;
}

} // namespace

TEST(FirstGenerationShifts, OutputKeepsTheInputsLengthAndF0)
{
    ScratchDir dir;
    const qvtest::SpeechLike speech = writeInput(dir / "in.wav");
    const F0Match input = matchF0(f0Every5Ms(speech.samples), speech.f0);
    ASSERT_GT(input.frames, 40u);

    // Each analysis under each synthesiser, on grids coarser and finer than
    // one another; the F0 on one finer than the columns its analysis finds
    // candidates on (a little over half a millisecond here).
    std::vector<Road> roads;
    const struct {
        Args options;
        double frameMs;
    } straightRows[] = {
        {{"-legacy", "-f0shift", "2"}, 2.0},
        {{"-lx1", "-ls", "-f0shift", "2"}, 2.0},
        {{"-legacy", "-ls", "-shift", "2", "-apshift", "3"}, 3.0},
        {{"-lx1", "-shift", "1.5", "-f0shift", "0.5"}, 1.5},
        // Lx1_r's aperiodicity on a finer shift than the F0 stops at the
        // track's frame count: on the spectrogram's shift, it holds fewer
        // rows than the track brought onto the spectrogram's frames.
        {{"-lx1", "-ls", "-shift", "5", "-f0shift", "6"}, 6.0},
        {{"-lx1", "-ls", "-shift", "2", "-f0shift", "6", "-apshift", "2"}, 6.0},
    };
    for (const auto &row : straightRows) {
        roads.push_back({testing::PrintToString(row.options), {straight(row.options)}, row.frameMs});
    }
    // The time map of a stretch reads the spectrogram on its own shift; it
    // reaches the stretch within 1 %, beside the frame stretched too.
    const double stretch = 1.5;
    roads.push_back({"-legacy -ls -tc 1.5 -shift 2",
                     {straight({"-legacy", "-ls", "-tc", "1.5", "-shift", "2"})},
                     2.0 * stretch + 0.01 * seconds * 1000.0 * stretch,
                     stretch});
    // The parameter file synthesised by the default synthesis, or by the
    // graded excitation (-ls) where the aperiodicity holds fewer rows.
    const struct {
        Args grids;
        double frameMs;
        Args fromParameterFile;
    } fileRows[] = {
        {{"-legacy", "-f0shift", "2", "-shift", "1.5"}, 2.0, {"-q", "in.vlf", "out.wav"}},
        {{"-lx1", "-shift", "5", "-f0shift", "6"}, 6.0, {"-q", "-ls", "in.vlf", "out.wav"}},
        {{"-lx1", "-shift", "2", "-f0shift", "6", "-apshift", "2"}, 6.0, {"-q", "-ls", "in.vlf", "out.wav"}},
    };
    for (const auto &row : fileRows) {
        const Args &grids = row.grids;
        const std::string name = testing::PrintToString(grids);
        roads.push_back(
            {"parameter file " + name, {onGrids(grids, {"in.wav", "in.vlf"}), row.fromParameterFile}, row.frameMs});
        roads.push_back({"analysis files " + name,
                         {onGrids(grids, {"-src", "-f0infofile", "in.lvl", "in.wav", "in.f0"}),
                          onGrids(grids, {"-ana", "-f0file", "in.f0", "-f0infofile", "in.lvl", "-apfile", "in.ap",
                                          "in.wav", "in.sgram"}),
                          onGrids(grids, {"-ls", "-syn", "-f", "16000", "-f0file", "in.f0", "-apfile", "in.ap",
                                          "in.sgram", "out.wav"})},
                         row.frameMs});
    }

    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        const Outcome outcome = runSeeded(dir, road.runs);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        if (outcome.status != 0) continue;
        const std::vector<double> out = readSamples(dir / "out.wav");
        const double expected = static_cast<double>(speech.samples.size()) * road.timeFactor;
        EXPECT_NEAR(static_cast<double>(out.size()), expected, road.toleranceMs * samplesPerMs);
        if (road.timeFactor != 1.0) continue;
        // The graded excitation covers the time the default synthesis does
        // from the same parts (its output ends on a whole sample, the
        // default's within one).
        const std::vector<Args> twin = defaultSynthesisTwin(road.runs);
        if (!twin.empty()) {
            const Outcome twinOutcome = runSeeded(dir, twin);
            ASSERT_EQ(twinOutcome.status, 0) << twinOutcome.err;
            EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(readSamples(dir / "out.wav").size()), 1.0);
        }
        // The signal's F0 at its time: a track read on the wrong frames puts
        // the F0 of one time at another, which the median alone may miss.
        const F0Match output = matchF0(f0Every5Ms(out), speech.f0);
        EXPECT_NEAR(output.medianF0, input.medianF0, 0.02 * input.medianF0);
        EXPECT_GT(output.frames, input.frames * 3 / 4);
        EXPECT_LT(output.medianError, 0.01);
    }
}
