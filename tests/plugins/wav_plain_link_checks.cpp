// A program that links "qvplugins" as any other library, without asking for
// the whole archive itself: the WAV plug-ins must still be linked in, listed
// and opened by name, with nothing on the search path to fall back on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/base_test_util.h"
#include "base/qvFile.h"
#include "base/qvPlugin.h"

TEST(WavPlainLink, PluginsAreLinkedInAndOpenByName)
{
    ScratchDir dir;
    qvSetPluginSearchPath(dir.path().c_str());
    EXPECT_NE(qvSearchPluginRec("input_wav", QV_TRUE), nullptr);
    EXPECT_NE(qvSearchPluginRec("output_wav", QV_TRUE), nullptr);

    const std::string path = dir / "linked.wav";
    qvWaveInfo info;
    qvInitWaveInfo(&info);
    info.samp_bit = 16;
    info.num_channel = 1;
    info.samp_rate = 8000;
    int code = 0;
    qvPlugin out = qvOpenFilePlugin("output_wav", path.c_str(), "w", 0, &info, nullptr, nullptr, nullptr, &code);
    ASSERT_NE(out, nullptr) << code;
    const std::vector<double> values{0.5, -0.25, 0.0, -1.0};
    EXPECT_EQ(qvWritePluginDouble(out, values.data(), 4), 4);
    EXPECT_EQ(qvCloseFilePlugin(out), QV_TRUE);

    qvInitWaveInfo(&info);
    qvPlugin in = qvOpenFilePlugin("input_wav", path.c_str(), "r", 0, &info, nullptr, nullptr, nullptr, &code);
    ASSERT_NE(in, nullptr) << code;
    EXPECT_EQ(info.samp_bit, 16);
    EXPECT_EQ(info.samp_rate, 8000);
    EXPECT_EQ(info.length, 4);
    std::vector<double> back(4);
    EXPECT_EQ(qvReadPluginDouble(in, back.data(), 4), 4);
    EXPECT_EQ(back, values);
    EXPECT_EQ(qvCloseFilePlugin(in), QV_TRUE);
    qvSetPluginSearchPath(nullptr);
}
