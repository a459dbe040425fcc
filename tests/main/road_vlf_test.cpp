// The parameter-file route of the road: an analysis saved with writeVLF and
// read back with loadVLF synthesises the same wave as the analysis itself.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "main/velmorinTool.h"
#include "tests/support/base_test_util.h"
#include "tests/support/kolvex_test_util.h"
#include "vector/vmath.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinSynth.h"

namespace {

using namespace kolvextest;

// Analyses a short voiced signal into F0 tracks, voicing, spectrum and aperiodicity, then
// synthesises it twice: straight from those results, and from the copy that went through a
// parameter file. One helper does both syntheses with the same seed and settings, so a difference
// points to the stored values. The tracks and the spectrum are computed once and shared by the
// passes for the two aperiodicity forms.
constexpr double fs = 16000.0;
constexpr double shiftm = 5.0;

struct SetFree {
    void operator()(qvDVectors set) const { xdvsfree(set); }
};
using Set = std::unique_ptr<_qvDVectors, SetFree>;

Vector synthesise(qvDVector f0, qvDVector vuv, qvDMatrix ap, qvDMatrix sgram)
{
    // Restarts the random sequence for each synthesis; without it the second wave would draw other
    // numbers than the first.
    qvSRand(21);
    // The flag after the sampling rate follows the matrix's width, 1 for two columns, so one call
    // serves both forms.
    return Vector(xvelmorinKolvexSynthNx(nullptr, nullptr, f0, vuv, ap, 0.0, sgram, 0.0, 1.0, 1.0, 1.0, 70.0, 0.5,
                                         4000.0, 0.2, shiftm, fs, 500.0, ap->col == 2 ? 1 : 0, 0, 0, 1, 0, 1, 0,
                                         nullptr, nullptr));
}

TEST(RoadParameterFile, SavedAnalysisSynthesisesTheSameWave)
{
    const long length = 6400;
    Vector x = vectorOf(voicedSignal(140.0, fs, length));
    // 5 ms at 16000 Hz is 80 samples, so 6400 samples give 80 + 1 = 81 frames.
    const long frames = length / 80 + 1;
    // F0 track (unvoiced in the first and last frames), level and tuned F0.
    Set f0info(xdvsalloc(3));
    // release() hands each vector to the set, which then owns it.
    f0info->vector[0] = filled(frames, 140.0).release();
    f0info->vector[1] = filled(frames, 0.95).release();
    f0info->vector[2] = filled(frames, 140.0).release();
    for (long i : {0L, frames - 1}) f0info->vector[0]->data[i] = 0.0;
    Vector vuv(xdvalloc(frames));
    // Frames 0 and 80 become unvoiced, the 79 between them voiced; vector[2] keeps 140 throughout,
    // so this vector alone carries the voicing into the synthesis.
    for (long i = 0; i < frames; i++) vuv->data[i] = f0info->vector[0]->data[i] > 0.0 ? 1.0 : 0.0;
    Matrix sgram(xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, x.get(), f0info->vector[0], 40.0, -0.315669, -0.09,
                                           1.0 / 6.0, 2.5, shiftm, fs, 1024, 1, 1, 1, 0, 1004, nullptr, nullptr));
    ASSERT_NE(sgram, nullptr);

    ScratchDir dir;
    for (bool sigmoid : {true, false}) {
        Matrix ap(xvelmorinKolvexAperiodicityRatioSigmoid(x.get(), f0info->vector[2], f0info->vector[1], vuv.get(),
                                                          shiftm, fs, 1024, 2.0, 1, sigmoid, 0, 1004, nullptr,
                                                          nullptr, nullptr, nullptr, nullptr));
        ASSERT_NE(ap, nullptr);
        Vector direct = synthesise(f0info->vector[2], vuv.get(), ap.get(), sgram.get());

        VelmorinCond settings{};
        settings.samp_freq = fs;
        settings.shift = settings.f0shift = settings.apshift = shiftm;
        const std::string path = dir / (sigmoid ? "sigmoid.vlf" : "spectrum.vlf");
        ASSERT_TRUE(writeVLF(path.c_str(), &settings, f0info.get(), nullptr, ap.get(), sgram.get()));

        VelmorinCond loadedSettings{};
        qvDVectors loadedInfo = nullptr;
        qvDVector loadedVuv = nullptr;
        qvDVectors *candidates = nullptr;
        qvDMatrix loadedAp = nullptr, loadedSgram = nullptr;
        ASSERT_TRUE(loadVLF(path.c_str(), &loadedSettings, &loadedInfo, &loadedVuv, &candidates, &loadedAp,
                            &loadedSgram));
        // Owned from here on, so a failed assertion below still frees what was loaded.
        Set info(loadedInfo);
        Vector voicing(loadedVuv);
        Matrix a(loadedAp), s(loadedSgram);
        EXPECT_EQ(candidates, nullptr);
        ASSERT_NE(info->vector[2], nullptr);
        // The stored flag is the inverse of the loop's: 0 for the sigmoid form.
        EXPECT_EQ(loadedSettings.no_sigmoid_ap, sigmoid ? 0 : 1);
        EXPECT_DOUBLE_EQ(loadedSettings.shift, shiftm);
        Vector route = synthesise(info->vector[2], voicing.get(), a.get(), s.get());

        // Must hold before the loop, which indexes both waves by the direct one's length.
        ASSERT_EQ(route->length, direct->length);
        double peak = 0.0, difference = 0.0;
        for (long i = 0; i < direct->length; i++) {
            peak = std::max(peak, std::abs(direct->data[i]));
            difference = std::max(difference, std::abs(route->data[i] - direct->data[i]));
        }
        EXPECT_GT(peak, 0.0);
        // The tolerance scales with the wave: a peak of 0.5 allows a difference below 0.00005.
        EXPECT_LT(difference, 1e-4 * peak) << sigmoid;
    }
}

} // namespace
