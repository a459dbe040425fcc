// A wave with samples the analysis cannot take: the picture program reads
// it through the engine API, which takes them as silence with one warning,
// and draws the rest; the analysis of what is left prints nothing more.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eval/picture/pictureCommand.h"
#include "matrix/matrix.h"
#include "tests/support/base_test_util.h"
#include "tests/support/kolvex_test_util.h"

namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

Outcome run(const std::vector<std::string> &args)
{
    std::vector<const char *> argv;
    for (const std::string &arg : args) argv.push_back(arg.c_str());
    testing::internal::CaptureStderr();
    Outcome o;
    o.status = velmorinpicture::runPicture(static_cast<int>(argv.size()), argv.data());
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// Half a second of a 150 Hz vowel at 16 kHz, peak 0.5, as 64-bit floats,
// with every 50th sample of its first fifth set to `peak`.
void writePeakedVowel(const std::string &path, double peak)
{
    const double rate = 16000.0;
    const std::vector<double> x = kolvextest::voicedSignal(150.0, rate, 8000);
    double largest = 0.0;
    for (double v : x) largest = std::max(largest, std::abs(v));
    qv::OwnedDVector v(xdvalloc(static_cast<long>(x.size())));
    for (long i = 0; i < v->length; i++) {
        v->data[i] = i < v->length / 5 && i % 50 == 0 ? peak : 0.5 * x[static_cast<size_t>(i)] / largest;
    }
    ASSERT_EQ(dvwriteaudio(v.get(), path.c_str(), "output_wav", rate, 64, 1, 1.0), v->length);
}

TEST(PictureExtremeSamples, PeaksBeyondWhatTheAnalysisTakesWarnOnce)
{
    ScratchDir dir;
    for (const double peak : {1e300, -1e200}) {
        SCOPED_TRACE(peak);
        const std::string wav = dir / "peaks.wav", png = dir / "peaks.png";
        writePeakedVowel(wav, peak);
        const Outcome o = run({"-o", png, wav});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err,
                  "velmorin: 32 samples of " + wav + " are beyond 1e+100 times full scale; they are taken as silence\n");
        EXPECT_TRUE(std::filesystem::exists(png));
    }
}

} // namespace
