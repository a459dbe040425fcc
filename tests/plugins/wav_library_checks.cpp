// The WAV plug-ins as libraries of their own: this program does not link
// them, so the host must find input_wav.so and output_wav.so on the search
// path, load them and pass the version test.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/base_test_util.h"
#include "base/qvFile.h"
#include "base/qvPlugin.h"

TEST(WavLibraries, AreFoundLoadedAndWork)
{
    ScratchDir dir;
    qvSetPluginSearchPath(QV_WAV_PLUGIN_DIR);
    EXPECT_EQ(qvIsPluginFile(QV_WAV_PLUGIN_DIR "/input_wav.so"), QV_TRUE);
    EXPECT_EQ(take(xqvFindRelatedPluginFile("output_wav")), QV_WAV_PLUGIN_DIR "/input_wav.so");

    const std::string path = dir / "library.wav";
    qvWaveInfo info;
    qvInitWaveInfo(&info);
    info.samp_bit = 24;
    info.num_channel = 2;
    int code = 0;
    qvPlugin out = qvOpenFilePlugin(nullptr, path.c_str(), "w", 0, &info, nullptr, nullptr, nullptr, &code);
    ASSERT_NE(out, nullptr) << code;
    EXPECT_EQ(qvGetPluginRecName(0, QV_TRUE), nullptr); // no linked-in record
    EXPECT_STREQ(qvGetPluginFileName(out), QV_WAV_PLUGIN_DIR "/output_wav.so");
    const std::vector<double> values{0.5, -0.25, 1.0 / 8388608, -1.0};
    EXPECT_EQ(qvWritePluginDouble(out, values.data(), 4), 4);
    EXPECT_EQ(qvCloseFilePlugin(out), QV_TRUE);

    qvPlugin in = qvOpenFilePlugin(nullptr, path.c_str(), "r", 0, &info, nullptr, nullptr, nullptr, &code);
    ASSERT_NE(in, nullptr) << code;
    EXPECT_STREQ(qvGetPluginFileName(in), QV_WAV_PLUGIN_DIR "/input_wav.so");
    EXPECT_EQ(info.samp_bit, 24);
    EXPECT_EQ(info.length, 2);
    std::vector<double> back(4);
    EXPECT_EQ(qvReadPluginDouble(in, back.data(), 4), 4);
    EXPECT_EQ(back, values);
    EXPECT_EQ(qvCloseFilePlugin(in), QV_TRUE);
    qvFreeAllPluginRecList();
}
