// The first-generation F0 extraction as a whole: vowels and a glide of
// known F0, digital silence, the amplitude scale, refused input, the
// running percentage and cancellation at every stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "razara_f0_test_util.h"

using namespace razaratest;
using f0test::Set;
using f0test::Vector;
using f0test::vectorOf;

namespace {

struct Case {
    const char *name;
    std::function<double(double)> f0;
    double highest;
};

const Case cases[] = {
    {"vowel100", [](double) { return 100.0; }, 100.0},
    {"vowel150", [](double) { return 150.0; }, 150.0},
    {"vowel250", [](double) { return 250.0; }, 250.0},
    {"glide100to200", [](double t) { return 100.0 * std::pow(2.0, t / voicedSeconds); }, 200.0},
};

class HalvoKnownF0 : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(HalvoKnownF0, VoicedFramesFollowTheF0AndSilenceIsUnvoiced)
{
    const Case &c = GetParam();
    Vector x = vectorOf(vowel(c.f0, c.highest));
    Set info(velmorin::halvo::extractF0(x.get(), settings(), nullptr, nullptr));
    ASSERT_NE(info, nullptr);
    const qvDVector f0 = info->vector[0];
    // Frames from the start of the signal, 1 ms apart; 30 ms around each
    // edge of the voicing belong to neither side.
    const double margin = 0.03;
    std::vector<double> errors;
    long silentChecked = 0;
    for (long k = 0; k < f0->length; k++) {
        const double t = static_cast<double>(k) / 1000.0;
        if (t < silence - margin || t > silence + voicedSeconds + margin) {
            EXPECT_EQ(f0->data[k], 0.0) << c.name << " frame " << k;
            silentChecked++;
        } else if (t > silence + margin && t < silence + voicedSeconds - margin) {
            const double truth = c.f0(t - silence);
            const double error = f0->data[k] / truth - 1.0;
            EXPECT_LT(std::abs(error), 0.01) << c.name << " frame " << k << ": " << f0->data[k] << " for " << truth;
            errors.push_back(error);
        }
    }
    EXPECT_GT(silentChecked, 300);
    ASSERT_GT(errors.size(), 900u);
    std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
    EXPECT_LT(std::abs(errors[errors.size() / 2]), 0.003) << c.name;
    // Reliability: 1 where unvoiced, above 0 where voiced.
    EXPECT_EQ(info->vector[1]->data[0], 1.0);
    EXPECT_GT(info->vector[1]->data[static_cast<long>((silence + 0.5) * 1000.0)], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Vowels, HalvoKnownF0, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });
