// The whole-track kernels: calibration, voiced statistics and segments, the
// skeleton and tuned F0, score curves, the V/UV decision and the F0-adaptive
// score and power.
#include <gtest/gtest.h>

#include "f0_test_util.h"

using namespace f0test;

namespace {

// A candidate set of the given candidate F0s, scores and (when not empty)
// band powers.
qvDVectors makeSet(const std::vector<double> &f0s, const std::vector<double> &scores,
                   const std::vector<double> &powers = {})
{
    qvDVectors set = xdvsalloc(powers.empty() ? 2 : 3);
    set->vector[0] = vectorOf(f0s).release();
    set->vector[1] = vectorOf(scores).release();
    if (!powers.empty()) set->vector[2] = vectorOf(powers).release();
    return set;
}

// One set per frame from the frames' top scores (F0 100 Hz, band power
// 10^(dB / 10)).
Sequence topScores(const std::vector<double> &scores, const std::vector<double> &powerDb = {})
{
    const long n = static_cast<long>(scores.size());
    auto *sets = static_cast<qvDVectors *>(xqvMallocArray(static_cast<size_t>(n), sizeof(qvDVectors)));
    for (long i = 0; i < n; i++) {
        const double db = powerDb.empty() ? 0.0 : powerDb[i];
        sets[i] = makeSet({100.0}, {scores[i]}, {std::pow(10.0, db / 10.0)});
    }
    return Sequence(sets, n);
}

std::vector<long> valuesOf(qvLVector v) { return std::vector<long>(v->data, v->data + v->length); }

} // namespace

TEST(KolvexF0Calibration, PulseTrainScoresNearOneAfterwards)
{
    // The calibration is the score of a pulse train: any driver gives the
    // same, and dividing by it brings a periodic frame's score to about 1.
    const double fsd = 6000.0;
    ChannelRecords records(1004, fsd);
    const Defaults &d = records.d;
    const auto calibrate = [&](KolvexF0Rec *rec, qvDVector frequencyList, qvBool threads) {
        return tfGetCalibration(rec, frequencyList, d.f0floor, d.f0ceil, fsd, d.channelsPerOctave,
                                d.harmonicsForExtraction, d.tuning, d.shaping, d.compensation, d.exponent, d.cfb,
                                d.bias, 1, 1, 0, threads);
    };
    const double constant = calibrate(records.serial.get(), nullptr, 0);
    EXPECT_GT(constant, 0.0);
    EXPECT_NEAR(calibrate(records.batched.get(), records.list.get(), 0), constant, 1e-6 * constant);

    Vector x = vectorOf(pulseTrain(120.0, fsd, 3000));
    Set set(xdvsalloc(3));
    tfKolvexF0GB(records.serial.get(), x.get(), 0.25, d.f0floor, d.f0ceil, fsd, d.channelsPerOctave,
                 d.harmonicsForExtraction, 1, d.tuning, d.shaping, d.compensation, d.exponent, d.cfb, d.bias, constant,
                 0, 1, 1, 0, set.get());
    EXPECT_NEAR(set->vector[1]->data[0], 1.0, 0.1);
}

TEST(KolvexF0Voicing, VoicedInfoMediansAndDeviations)
{
    Sequence seq = topScores({0.9, 0.2, 0.7, 0.8}, {10.0, 0.0, 20.0, 30.0});
    double level = -1, sd = -1, power = -1, powerSd = -1;
    tfCalcVoicedInfo(seq.get(), 4, 0.65, &level, &sd, &power, &powerSd);
    EXPECT_DOUBLE_EQ(level, 0.8);
    EXPECT_NEAR(sd, 0.1, 1e-12);
    EXPECT_NEAR(power, 20.0, 1e-9);
    EXPECT_NEAR(powerSd, 10.0, 1e-9);
    tfCalcVoicedInfo(seq.get(), 4, 0.95, &level, &sd, &power, &powerSd);
    EXPECT_EQ(level, 0.0);
    EXPECT_EQ(sd, 0.0);
    EXPECT_EQ(power, 0.0);
    EXPECT_EQ(powerSd, 0.0);
    tfCalcVoicedInfo(seq.get(), 4, 0.65, nullptr, nullptr, nullptr, nullptr);

    // A set without band powers counts -100 dB.
    auto *sets = static_cast<qvDVectors *>(xqvMallocArray(1, sizeof(qvDVectors)));
    sets[0] = makeSet({100.0}, {0.9});
    Sequence pairs(sets, 1);
    tfCalcVoicedInfo(pairs.get(), 1, 0.5, nullptr, nullptr, &power, nullptr);
    EXPECT_EQ(power, -100.0);
}

TEST(KolvexF0Voicing, SegmentsNeedLengthAndLoudness)
{
    // Frames at 5 ms: a run of 2 (frames 1-2), a run of 4 (frames 5-8), a
    // quiet run of 4 (11-14), and a run of 4 still voiced at the end
    // (16-19), which ends with the track.
    const std::vector<double> scores{0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1};
    std::vector<double> db(20, 20.0);
    for (long i = 11; i <= 15; i++) db[i] = -40.0;
    Sequence seq = topScores(scores, db);
    LVector onOff(xtfCalcOnOffLocations(seq.get(), 20, 5.0, 0.5, 0.012, 20.0, 30.0));
    ASSERT_NE(onOff, nullptr);
    EXPECT_EQ(valuesOf(onOff.get()), (std::vector<long>{5, 9, 16, 20}));

    // The runs of four last (9 - 1 - 5) x 5 ms = 15 ms: a threshold of
    // exactly that rejects them.
    Printed printed;
    EXPECT_EQ(xtfCalcOnOffLocations(seq.get(), 20, 5.0, 0.5, 0.015, 20.0, 30.0), nullptr);
    EXPECT_TRUE(printed.contains("velmorin kolvex F0: number of segments is 0.\n"));
    // Without the loudness test the quiet run counts too.
    LVector both(xtfCalcOnOffLocations(seq.get(), 20, 5.0, 0.5, 0.012, -100.0, 30.0));
    EXPECT_EQ(valuesOf(both.get()), (std::vector<long>{5, 9, 11, 15, 16, 20}));

    // A single voiced frame never makes a segment.
    Sequence single = topScores({0, 1, 0, 0}, {20, 20, 20, 20});
    EXPECT_EQ(xtfCalcOnOffLocations(single.get(), 4, 5.0, 0.5, -1.0, 20.0, 30.0), nullptr);

    // The refinement's form reads the V/UV track, else the F0.
    Vector vuv = vectorOf(scores);
    Vector f0 = vectorOf(std::vector<double>(20, 0.0));
    LVector fromVuv(xtfCalcOnOffLocationsForRVD(f0.get(), vuv.get(), 5.0, 0.012));
    EXPECT_EQ(valuesOf(fromVuv.get()), (std::vector<long>{5, 9, 11, 15, 16, 20}));
    LVector fromF0(xtfCalcOnOffLocationsForRVD(vuv.get(), nullptr, 5.0, 0.012));
    EXPECT_EQ(valuesOf(fromF0.get()), (std::vector<long>{5, 9, 11, 15, 16, 20}));
}

TEST(KolvexF0Tracking, SkeletonFollowsNearestCandidatesFromSegmentCentres)
{
    // Frames 0-9; one segment 2..7 (centre 5 after rounding 4.5 up). The top
    // candidate of the centre is 200 Hz; neighbours offer 205 and 410 Hz,
    // frame 8 only a far candidate, frame 1 a near one that scores too low.
    std::vector<std::vector<double>> f0s{{100},      {195, 90}, {204},      {202, 404}, {410, 203},
                                         {200, 100}, {205},     {410, 206}, {500},      {207}};
    std::vector<std::vector<double>> scores{{0.9},      {0.1, 0.9}, {0.9},      {0.9, 0.8}, {0.9, 0.8},
                                            {0.9, 0.5}, {0.9},      {0.9, 0.7}, {0.9},      {0.9}};
    auto *sets = static_cast<qvDVectors *>(xqvMallocArray(10, sizeof(qvDVectors)));
    for (long i = 0; i < 10; i++) {
        std::vector<double> powers(f0s[i].size());
        for (size_t m = 0; m < powers.size(); m++) powers[m] = 10.0 * i + m;
        sets[i] = makeSet(f0s[i], scores[i], powers);
    }
    Sequence seq(sets, 10);
    qvLVector marks = xlvalloc(2);
    marks->data[0] = 2;
    marks->data[1] = 7;
    LVector onOff(marks);
    Vector tuned = vectorOf(std::vector<double>(10, 150.0));
    Vector skeleton = vectorOf(std::vector<double>(10, -1.0));
    Vector score = vectorOf(std::vector<double>(10, -1.0));
    Vector power = vectorOf(std::vector<double>(10, -1.0));
    tfCalcSkeltonF0(tuned.get(), seq.get(), onOff.get(), 0.1, 0.2, skeleton.get(), score.get(), power.get());
    EXPECT_EQ(valuesOf(skeleton.get()), (std::vector<double>{204, 204, 204, 202, 203, 200, 205, 206, 206, 207}));
    EXPECT_EQ(score->data[4], 0.8);  // the nearest candidate's score
    EXPECT_EQ(power->data[4], 41.0); // and band power
    EXPECT_EQ(score->data[1], 0.1);  // near enough but too weak: F0 kept, its score reported
    EXPECT_EQ(skeleton->data[8], 206.0);
    EXPECT_EQ(score->data[8], 0.9); // the far candidate is still the nearest

    // No segment: nothing is touched; optional outputs may be left out.
    Vector untouched = vectorOf(std::vector<double>(10, -1.0));
    tfCalcSkeltonF0(tuned.get(), seq.get(), nullptr, 0.1, 0.2, untouched.get(), nullptr, nullptr);
    EXPECT_EQ(untouched->data[5], -1.0);
    tfCalcSkeltonF0(tuned.get(), seq.get(), onOff.get(), 0.1, 0.2, untouched.get(), nullptr, nullptr);
    EXPECT_EQ(untouched->data[5], 200.0);
}

TEST(KolvexF0Tracking, SkeletonReadsMissingScoresAsZero)
{
    // The nearest candidate (index 1) has no score: fewer peaks than
    // candidates were found.
    auto *sets = static_cast<qvDVectors *>(xqvMallocArray(3, sizeof(qvDVectors)));
    sets[0] = makeSet({100.0, 101.0}, {0.9}, {5.0});
    sets[1] = makeSet({100.0}, {0.9}, {5.0});
    sets[2] = makeSet({100.0}, {0.9}, {5.0});
    Sequence seq(sets, 3);
    qvLVector marks = xlvalloc(2);
    marks->data[0] = 1;
    marks->data[1] = 2;
    LVector onOff(marks);
    Vector tuned = vectorOf({0, 0, 0});
    Vector skeleton = vectorOf({0, 0, 0});
    Vector score = vectorOf({-1, -1, -1});
    Vector power = vectorOf({-1, -1, -1});
    sets[0]->vector[0]->data[0] = 90.0; // make 101 Hz the nearest to 100 Hz
    tfCalcSkeltonF0(tuned.get(), seq.get(), onOff.get(), 0.5, 0.2, skeleton.get(), score.get(), power.get());
    EXPECT_EQ(score->data[0], 0.0);
    EXPECT_EQ(power->data[0], 0.0);
    EXPECT_EQ(skeleton->data[0], 100.0); // a score of 0 does not take the candidate
}

TEST(KolvexF0Tracking, TunedF0UpdatesByOctaveDistance)
{
    Sequence seq = topScores({0.9, 0.9, 0.9, 0.9});
    // Top candidates are 100 Hz: 140 Hz is within half an octave, 300 Hz and
    // 0 are not.
    Vector tuned = vectorOf({140.0, 300.0, 0.0, 60.0});
    tfUpdateInitialTunedF0(seq.get(), 3, 0.5, tuned.get());
    EXPECT_EQ(valuesOf(tuned.get()), (std::vector<double>{140.0, 100.0, 100.0, 60.0}));

    Vector skeleton = vectorOf({150.0, 150.0, 150.0, 0.0});
    Vector skeletonScore = vectorOf({0.9, 0.8, 0.81, 0.9});
    Vector target = vectorOf({140.0, 140.0, 140.0, 0.0});
    tfUpdateTunedF0(skeleton.get(), skeletonScore.get(), 0.5, 0.8, target.get());
    // A score equal to the reliable threshold is replaced; both F0s 0 are
    // no distance.
    EXPECT_EQ(valuesOf(target.get()), (std::vector<double>{140.0, 150.0, 140.0, 0.0}));

    Vector f0 = vectorOf({100.0, 120.0, 300.0, 110.0});
    Vector s = vectorOf({0.9, 0.6, 0.8, 0.71});
    EXPECT_DOUBLE_EQ(tfCalcMedianF0(f0.get(), s.get(), 0.7), 110.0);
    EXPECT_EQ(tfCalcMedianF0(f0.get(), s.get(), 0.95), 0.0);
}

TEST(KolvexF0Scores, MarginMaximaOnFrameAndSampleGrids)
{
    Vector score = vectorOf({0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0});
    // marginWeight 0.75 at 75 Hz over 5 ms frames: h = round(10 / 5 x 0.5) = 1.
    Vector simple(xtfCalcScoreInterpolatedSimple(score.get(), 5.0, 75.0, 0.75));
    EXPECT_EQ(valuesOf(simple.get()), (std::vector<double>{1, 1, 1, 1, 1, 0, 0}));
    // Near the ends only the frames that exist count.
    Vector edge = vectorOf({0.3, 0.0, 0.0, 0.0});
    Vector edgeSimple(xtfCalcScoreInterpolatedSimple(edge.get(), 5.0, 75.0, 0.75));
    EXPECT_EQ(valuesOf(edgeSimple.get()), (std::vector<double>{0.3, 0.3, 0.3, 0.0}));

    // On the sample grid (1000 Hz): frame 2 sits at 10 ms; delta 10 ms.
    Vector sampled(xtfCalcScoreInterpolated(score.get(), 5.0, 1000.0, 35, 75.0, 0.75));
    ASSERT_EQ(sampled->length, 35);
    EXPECT_DOUBLE_EQ(sampled->data[10], 1.0);
    EXPECT_DOUBLE_EQ(sampled->data[0], 1.0);    // t + delta reaches the peak
    EXPECT_DOUBLE_EQ(sampled->data[20], 1.0);   // t - delta reaches it
    EXPECT_NEAR(sampled->data[22], 0.6, 1e-12); // t - delta at 12 ms: interpolated
    EXPECT_DOUBLE_EQ(sampled->data[30], 0.0);
}

TEST(KolvexF0Scores, SourceMedianLevelAndVuvDecision)
{
    // A source at 1000 Hz: level 0.1 (-20 dB) for the first 50 ms, then
    // 0.001 (-60 dB); scores every 10 ms.
    std::vector<double> sourceValues(100, 0.1);
    for (long i = 50; i < 100; i++) sourceValues[i] = 0.001;
    Vector source = vectorOf(sourceValues);
    Vector score = vectorOf({0.9, 0.9, 0.9, 0.2, 0.9, 0.9, 0.9, 0.9, 0.1, 0.1});
    EXPECT_NEAR(tfCalcSourceMedianLevel(source.get(), 1000.0, score.get(), 10.0, 0.5), -20.0, 1e-9);
    Vector zeros = vectorOf(std::vector<double>(100, 0.0));
    EXPECT_EQ(tfCalcSourceMedianLevel(zeros.get(), 1000.0, score.get(), 10.0, 0.5), -100.0);

    // V/UV every 10 ms over 14 frames: the score must pass and the source be
    // within 30 dB of the median; frames past the curves' ends read their
    // last values.
    Vector level = vectorOf(std::vector<double>(14, -1.0));
    Vector vuv(xtfCalcVuv(source.get(), 1000.0, score.get(), 10.0, 14, 10.0, -20.0, 0.4, 30.0, level.get()));
    EXPECT_EQ(valuesOf(vuv.get()), (std::vector<double>{1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(level->data[3], 0.2);
    EXPECT_EQ(level->data[13], 0.1);
    Vector loose(xtfCalcVuv(source.get(), 1000.0, score.get(), 10.0, 8, 10.0, -20.0, 0.4, 50.0, nullptr));
    EXPECT_EQ(valuesOf(loose.get()), (std::vector<double>{1, 1, 1, 0, 1, 1, 1, 1}));
}

TEST(KolvexF0Adaptive, SmoothingAveragesOverOnePeriod)
{
    // Frames every 10 ms; at 50 Hz the period spans two frames.
    Vector score = vectorOf({0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0});
    Vector f0 = vectorOf({50.0, 50.0, 50.0, 50.0, 50.0, 50.0, 0.0, 100.0});
    Vector smoothed(xtfF0AdaptiveSmoothing(score.get(), f0.get(), nullptr, 10.0, 1000.0));
    ASSERT_EQ(smoothed->length, 8);
    // Half a period either side of frame k spans frames k and k + 1 of the
    // cumulative score.
    EXPECT_NEAR(smoothed->data[3], 1.0, 1e-12);
    EXPECT_NEAR(smoothed->data[2], 1.0, 1e-12);
    EXPECT_NEAR(smoothed->data[1], 0.5, 1e-12);
    EXPECT_NEAR(smoothed->data[0], 0.0, 1e-12);
    EXPECT_EQ(smoothed->data[6], 0.0); // no F0
    EXPECT_NEAR(smoothed->data[7], 0.0, 1e-12);
    // A constant score stays itself, also at the ends.
    Vector ones = vectorOf(std::vector<double>(8, 0.7));
    Vector all = vectorOf(std::vector<double>(8, 40.0));
    Vector flat(xtfF0AdaptiveSmoothing(ones.get(), all.get(), nullptr, 10.0, 1000.0));
    EXPECT_NEAR(flat->data[4], 0.7, 1e-12);
}

TEST(KolvexF0Adaptive, PowerFollowsTheLevelOfVoicedParts)
{
    const double fsx = 8000.0;
    std::vector<double> signal = pulseTrain(120.0, fsx, 4000);
    for (long i = 2000; i < 4000; i++) signal[i] *= 10.0; // +20 dB in the second half
    Vector x = vectorOf(signal);
    Vector f0 = vectorOf(std::vector<double>(100, 120.0));
    Vector power(xtfF0AdaptivePower(x.get(), f0.get(), nullptr, 5.0, fsx));
    ASSERT_NE(power, nullptr);
    ASSERT_EQ(power->length, 100);
    EXPECT_NEAR(10.0 * std::log10(power->data[75] / power->data[25]), 20.0, 0.5);

    // No voiced frame: there is no mean F0 to size the filters with.
    Vector unvoiced = vectorOf(std::vector<double>(100, 0.0));
    EXPECT_EQ(xtfF0AdaptivePower(x.get(), unvoiced.get(), nullptr, 5.0, fsx), nullptr);
    Vector vuv = vectorOf(std::vector<double>(100, 0.0));
    EXPECT_EQ(xtfF0AdaptivePower(x.get(), f0.get(), vuv.get(), 5.0, fsx), nullptr);
}

TEST(KolvexF0Adaptive, VoicedPowerEnvelope)
{
    const double fsx = 8000.0;
    std::vector<double> signal = pulseTrain(150.0, fsx, 4000);
    for (long i = 0; i < 1000; i++) signal[i] = 0.0;
    for (long i = 3000; i < 4000; i++) signal[i] *= 0.1;
    Vector x = vectorOf(signal);
    Vector envelope(xtfVoicedPowerExtractor(x.get(), fsx, 150.0));
    ASSERT_NE(envelope, nullptr);
    ASSERT_EQ(envelope->length, 4000);
    EXPECT_LT(envelope->data[500], 1e-3 * envelope->data[2000]);
    EXPECT_NEAR(envelope->data[3500] / envelope->data[2000], 0.1, 0.02);
    // A median F0 of 0 sizes nothing.
    EXPECT_EQ(xtfVoicedPowerExtractor(x.get(), fsx, 0.0), nullptr);
}
