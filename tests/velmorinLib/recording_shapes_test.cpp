// The shapes of the recordings users bring (tests/support/recordingShapes.h)
// through every engine id of the API, read from their files as an
// application reads them: the source (F0 and aperiodicity) always, the
// spectrogram and the synthesis where the output's length tells. Every
// computation succeeds, no voiced frame lies outside the engine's floor and
// ceiling, the wave is as long as the input within a frame, and the line
// on outliers set aside comes once where there are clicks and never
// elsewhere. One test a shape and engine id, so that they run side by side.
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "api_test_util.h"
#include "tests/support/recordingShapes.h"

using namespace apitest;

namespace {

using qvtest::Recording;
using qvtest::Shape;

struct EngineId {
    const char *name;
    unsigned long id;
};

const EngineId engineIds[] = {{"Exp4Test", VZ_ENGINE_EXP4TEST}, {"Lx2b", VZ_ENGINE_LX2_B},
                              {"Lx1r", VZ_ENGINE_LX1_R},        {"Gen8x", VZ_ENGINE_GEN8X},
                              {"Gen9x", VZ_ENGINE_GEN9X},       {"Exp2Test", VZ_ENGINE_EXP2TEST}};

// The engine id's configuration with the tool's settings where the API's
// defaults differ, so that both roads judge one analysis: the F0 floor and
// ceiling of -lf0 and -uf0, 32 and 650 Hz (the API's own are 40 and 800 Hz
// for the first generation, 32 and 300 Hz for Gen8x), and the FFT length
// of -fftl, 1024; both frame shifts the shape's.
VelmorinConfig toolSettings(unsigned long engineId, double frameMs)
{
    VelmorinConfig config;
    EXPECT_TRUE(_velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, engineId));
    config.frameShift = config.f0FrameShift = frameMs;
    config.f0Floor = 32.0;
    config.f0Ceil = 650.0;
    config.FFTLength = 1024;
    return config;
}

using ShapeAndEngine = std::tuple<size_t, size_t>;

class ApiRecordingShapes : public testing::TestWithParam<ShapeAndEngine> {};

TEST_P(ApiRecordingShapes, KeepTheirShape)
{
    const Shape &shape = qvtest::recordingShapes()[std::get<0>(GetParam())];
    const unsigned long engineId = engineIds[std::get<1>(GetParam())].id;
    const ScratchDir dir;
    const std::string wav = dir / "in.wav";
    std::vector<double> twin;
    for (const Recording &r : shape.recordings()) {
        SCOPED_TRACE(r.name);
        qvtest::writeRecording(wav, r);
        const PrintedText printed;
        VelmorinConfig config = toolSettings(engineId, shape.frameMs);
        Engine engine(_velmorinInitialize(&config));
        ASSERT_NE(engine, nullptr);
        ASSERT_TRUE(velmorinReadAudioFile(engine.get(), wav.c_str(), nullptr)) << printed.get();
        Source source = sourceFor(engine.get(), engineId);
        const bool analysed = velmorinSourceCompute(engine.get(), source.get(), nullptr, 0);
        EXPECT_TRUE(analysed) << printed.get();
        const std::vector<double> f0 = analysed ? f0Of(engine.get(), source.get()) : std::vector<double>{};
        if (twin.empty()) twin = f0;
        qvtest::expectVoicing(r, f0, shape.frameMs, config.f0Floor, config.f0Ceil, twin);
        if (shape.waveRoad && analysed) {
            Specgram specgram = specgramFor(engine.get(), engineId);
            Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
            qvSRand(21);
            const bool made =
                velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0) &&
                velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0);
            EXPECT_TRUE(made) << printed.get();
            if (made) qvtest::expectLength(synth->wave->length, r.samples.size(), shape.frameMs);
        }
        qvtest::expectOutlierLine(r, printed.get());
    }
}

std::string nameOf(const testing::TestParamInfo<ShapeAndEngine> &info)
{
    return std::string(qvtest::recordingShapes()[std::get<0>(info.param)].name) + "_" +
           engineIds[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryEngineId, ApiRecordingShapes,
                         testing::Combine(testing::Range<size_t>(0, qvtest::recordingShapes().size()),
                                          testing::Range<size_t>(0, std::size(engineIds))),
                         nameOf);

} // namespace
