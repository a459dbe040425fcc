// The F0 extraction entry points: defaults, the serial and batched drivers on
// signals of known F0, progress and cancel, automatic tracking and the
// refinement of the voicing decision.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "f0_test_util.h"
#include "tests/support/spoiledSignals.h"

using namespace f0test;

namespace {

constexpr double fs = 16000.0;

long samples(double seconds) { return static_cast<long>(seconds * fs); }

} // namespace

TEST(KolvexF0Defaults, TablesOfBothGenerations)
{
    const Defaults gen9(9), gen8(8), exp4(1004);
    EXPECT_EQ(std::make_tuple(gen9.f0floor, gen9.f0ceil, gen9.nominal, gen9.channelsPerOctave),
              std::make_tuple(32.0, 650.0, 6000.0, 3L));
    EXPECT_EQ(std::make_tuple(gen9.harmonicsForExtraction, gen9.harmonicsForRefinement, gen9.candidates),
              std::make_tuple(4L, 3L, 5L));
    EXPECT_EQ(std::make_tuple(gen9.vuvThreshold, gen9.tuning, gen9.shaping, gen9.compensation, gen9.exponent, gen9.cfb,
                              gen9.bias, gen9.calibration),
              std::make_tuple(0.0, 0.0, 2.5, 0.0, 1.0, 4.0, 0.07, 1));
    EXPECT_EQ(std::make_tuple(gen8.f0floor, gen8.f0ceil, gen8.nominal, gen8.channelsPerOctave, gen8.candidates),
              std::make_tuple(32.0, 300.0, 4000.0, 2L, 1L));
    EXPECT_EQ(std::make_tuple(gen8.vuvThreshold, gen8.shaping, gen8.cfb, gen8.bias, gen8.calibration),
              std::make_tuple(0.9, 1.0, 2.0, 0.0, 0));
    EXPECT_EQ(exp4.f0ceil, 650.0);

    double floor = 0, ceil = 0, nominal = 0, vuv = 0, shaping = 0, compensation = -1, cfb = 0;
    long perOctave = 0, extraction = 0, refinement = 0;
    tfGetKolvexDefaultParams(&floor, &ceil, &nominal, &perOctave, &extraction, &refinement, &vuv, &shaping,
                             &compensation, &cfb);
    EXPECT_EQ(std::make_tuple(floor, ceil, nominal, perOctave, extraction, refinement, vuv, shaping, compensation, cfb),
              std::make_tuple(32.0, 300.0, 4000.0, 2L, 4L, 3L, 0.9, 1.0, 0.0, 2.0));
    tfGetKolvexDefaultParamsGen9(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 9);
}

TEST(KolvexF0Defaults, SkipLimit)
{
    for (long version : {8L, 9L, 1004L}) EXPECT_NEAR(tfCalcF0SkipLimit(5.0, 0.0, version), 0.2599, 1e-4);
    EXPECT_NEAR(tfCalcF0SkipLimit(1.0, 0.0, 8), 0.0520, 1e-4);
    EXPECT_NEAR(tfCalcF0SkipLimit(1.0, 0.0, 9), 0.1162, 1e-4);
    EXPECT_EQ(tfCalcF0SkipLimit(1.0, 0.3, 9), 0.3);
}

TEST(KolvexF0Entry, RatesAndFrameGrid)
{
    // 16000 Hz is analysed at 8000 Hz and 44100 Hz at 6300 Hz: 0.25 s gives
    // 50 frames of 5 ms either way.
    const Defaults d(9);
    Vector x16 = vectorOf(pulseTrain(200.0, 16000.0, 4000));
    Set info16 = extract(d, x16.get(), 16000.0, Driver::batched);
    ASSERT_NE(info16, nullptr);
    EXPECT_EQ(info16->vector[0]->length, 50);
    Vector x44 = vectorOf(pulseTrain(200.0, 44100.0, 11025));
    Set info44 = extract(d, x44.get(), 44100.0, Driver::serial);
    ASSERT_NE(info44, nullptr);
    EXPECT_EQ(info44->vector[0]->length, 50);
    EXPECT_NEAR(info44->vector[2]->data[25] / 200.0, 1.0, 0.005);

    // Below the nominal rate there is nothing to decimate to.
    Printed printed;
    Vector x5 = vectorOf(pulseTrain(200.0, 5000.0, 1250));
    EXPECT_EQ(extract(d, x5.get(), 5000.0, Driver::serial), nullptr);
    EXPECT_EQ(extract(d, x5.get(), 5000.0, Driver::batched), nullptr);
    EXPECT_TRUE(printed.contains("below the nominal"));
}

struct Known {
    long version;
    bool glottal;
    double f0;
};

class KolvexF0Known : public testing::TestWithParam<Known> {};

// Every frame judged voiced lies within 0.5 % of the true F0, and nearly
// all frames are voiced. Frames whose analysis reaches past either end of
// the signal (a half-segment of two periods a quarter period off the frame)
// are left out. Above the version's ceiling, no frame's F0 nor any
// candidate lies outside the floor and ceiling (a subharmonic within them
// may be found).
TEST_P(KolvexF0Known, VoicedFramesWithinHalfAPercent)
{
    const Known k = GetParam();
    const Defaults d(k.version);
    const long n = samples(k.f0 < 60.0 ? 0.5 : 0.3);
    Vector x = vectorOf(k.glottal ? glottalSource(k.f0, fs, n) : pulseTrain(k.f0, fs, n));
    Sequence seq;
    Set info = extract(d, x.get(), fs, k.version < 1000 ? Driver::serial : Driver::batched, &seq);
    ASSERT_NE(info, nullptr);
    qvDVector f0 = info->vector[0];
    const auto margin = static_cast<long>(std::ceil(2.25 / k.f0 / 0.005));
    const bool within = k.f0 <= d.f0ceil;
    long voiced = 0;
    for (long i = margin; i < f0->length - margin; i++) {
        if (f0->data[i] <= 0.0) continue;
        voiced++;
        if (within) {
            EXPECT_NEAR(f0->data[i] / k.f0, 1.0, 0.005) << "frame " << i;
        }
    }
    if (within) {
        EXPECT_GE(voiced, (f0->length - 2 * margin) * 9 / 10);
    }
    for (long i = 0; i < f0->length; i++) {
        if (f0->data[i] > 0.0) {
            EXPECT_TRUE(f0->data[i] >= d.f0floor && f0->data[i] <= d.f0ceil) << f0->data[i];
        }
        for (double candidate : valuesOf(seq[i]->vector[0])) {
            if (candidate == 0.0) continue;
            EXPECT_TRUE(candidate >= d.f0floor && candidate <= d.f0ceil) << candidate;
        }
    }
}

std::vector<Known> knownCases()
{
    std::vector<Known> cases;
    for (long version : {8L, 9L, 1002L, 1004L}) {
        for (bool glottal : {false, true}) {
            std::vector<double> f0s{80.0, 150.0, 250.0, 400.0, 40.0};
            f0s.push_back(version < 9 ? 280.0 : 600.0); // near each version's ceiling
            f0s.push_back(version < 9 ? 500.0 : 700.0); // above it (and 400 Hz for version 8)
            for (double f0 : f0s) cases.push_back({version, glottal, f0});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sources, KolvexF0Known, testing::ValuesIn(knownCases()), [](const auto &info) {
    const Known &k = info.param;
    return "v" + std::to_string(k.version) + (k.glottal ? "Glottal" : "Pulses") +
           std::to_string(static_cast<long>(k.f0));
});

TEST(KolvexF0Entry, CandidateAndInformationShapes)
{
    Vector x = vectorOf(pulseTrain(170.0, fs, samples(0.2)));
    for (long version : {8L, 1004L}) {
        const Defaults d(version);
        Sequence seq;
        long channels = 0;
        Set info = extract(d, x.get(), fs, Driver::batched, &seq, 5.0, nullptr, nullptr, &channels);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->num_vector, 3);
        const long frames = info->vector[0]->length;
        EXPECT_EQ(info->vector[1]->length, frames);
        EXPECT_EQ(info->vector[2]->length, frames);
        EXPECT_EQ(channels, tfGetKolvexF0MaxChannel(d.f0floor, d.f0ceil, d.channelsPerOctave, nullptr) + 1);
        ASSERT_NE(seq.get(), nullptr);
        for (long i = 0; i < frames; i++) {
            qvDVectors set = seq[i];
            ASSERT_EQ(set->num_vector, version >= 9 ? 3 : 2);
            EXPECT_EQ(set->vector[0]->length, d.candidates);
            // A frame keeps the candidates within the floor and ceiling,
            // perhaps none.
            const long kept = set->vector[1]->length;
            EXPECT_LE(kept, d.candidates);
            if (version >= 9) {
                EXPECT_EQ(set->vector[2]->length, kept);
            }
            // The level is the top score (0 without one), the unvoiced F0
            // its refinement.
            EXPECT_EQ(info->vector[1]->data[i], kept > 0 ? set->vector[1]->data[0] : 0.0);
        }
        EXPECT_NEAR(seq[20]->vector[0]->data[0] / 170.0, 1.0, 0.05);
    }
}

TEST(KolvexF0Entry, SerialAndBatchedDriversAgree)
{
    Vector x = vectorOf(glottalSource(123.0, fs, samples(0.25)));
    for (long version : {8L, 1004L}) {
        const Defaults d(version);
        Set serial = extract(d, x.get(), fs, Driver::serial);
        Set batched = extract(d, x.get(), fs, Driver::batched);
        ASSERT_NE(serial, nullptr);
        ASSERT_NE(batched, nullptr);
        for (long m = 0; m < 3; m++) {
            ASSERT_EQ(serial->vector[m]->length, batched->vector[m]->length);
            for (long i = 0; i < serial->vector[m]->length; i++) {
                EXPECT_NEAR(serial->vector[m]->data[i], batched->vector[m]->data[i],
                            1e-6 * (1.0 + std::abs(serial->vector[m]->data[i])))
                    << "member " << m << " frame " << i;
            }
        }
    }
}

TEST(KolvexF0Entry, OneChannelWhenFloorAndCeilingMeet)
{
    Defaults d(9);
    d.f0floor = d.f0ceil = 140.0;
    Vector x = vectorOf(pulseTrain(142.0, fs, samples(0.2)));
    long channels = 0;
    Set info = extract(d, x.get(), fs, Driver::batched, nullptr, 5.0, nullptr, nullptr, &channels);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(channels, 1);
    EXPECT_NEAR(info->vector[2]->data[20] / 142.0, 1.0, 0.005);
}

namespace {

struct Progress {
    std::vector<long> percents;
    long refuseAt = -1;
};

qvBool recordProgress(int type, void *arg, void *userData)
{
    auto *progress = static_cast<Progress *>(userData);
    const auto percent = static_cast<long>(reinterpret_cast<intptr_t>(arg));
    EXPECT_EQ(type, 1);
    progress->percents.push_back(percent);
    return percent == progress->refuseAt ? QV_FALSE : QV_TRUE;
}

} // namespace

TEST(KolvexF0Entry, ProgressAndCancel)
{
    const Defaults d(1004);
    Vector x = vectorOf(pulseTrain(150.0, fs, samples(0.1)));
    Progress all;
    Set info = extract(d, x.get(), fs, Driver::batched, nullptr, 5.0, recordProgress, &all);
    ASSERT_NE(info, nullptr);
    const long frames = info->vector[0]->length;
    ASSERT_EQ(static_cast<long>(all.percents.size()), frames + 1);
    EXPECT_EQ(all.percents.front(), 0);
    EXPECT_EQ(all.percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(all.percents.begin(), all.percents.end()));

    // Refused at the start: nothing, and no candidates handed over.
    Progress early{{}, 0};
    qvDVectors *sets = nullptr;
    EXPECT_EQ(xvelmorinKolvexF0Gen9(nullptr, nullptr, x.get(), d.f0floor, d.f0ceil, 5.0, fs, d.nominal, 1024,
                                    d.channelsPerOctave, d.harmonicsForExtraction, d.harmonicsForRefinement,
                                    d.candidates, d.vuvThreshold, d.tuning, d.shaping, d.compensation, d.exponent,
                                    d.cfb, d.bias, 1, 1, 0, d.calibration, d.versionId, recordProgress, &early, nullptr,
                                    &sets),
              nullptr);
    EXPECT_EQ(sets, nullptr);
    EXPECT_EQ(early.percents.size(), 1u);

    // Refused at 100 %: no information, but the candidates are the caller's.
    Progress late{{}, 100};
    EXPECT_EQ(xvelmorinKolvexF0BatchedGen9(nullptr, nullptr, x.get(), d.f0floor, d.f0ceil, 5.0, fs, d.nominal, 1024,
                                           d.channelsPerOctave, d.harmonicsForExtraction, d.harmonicsForRefinement,
                                           d.candidates, d.vuvThreshold, d.tuning, d.shaping, d.compensation,
                                           d.exponent, d.cfb, d.bias, 1, 1, 0, d.calibration, 0, d.versionId,
                                           recordProgress, &late, nullptr, &sets),
              nullptr);
    ASSERT_NE(sets, nullptr);
    Sequence handedOver(sets, frames);
    EXPECT_EQ(handedOver[frames - 1]->num_vector, 3);
}

TEST(KolvexF0Entry, DefaultWrappers)
{
    Vector x = vectorOf(pulseTrain(190.0, fs, samples(0.2)));
    using Wrapper = qvDVectors (*)(qvDVector, double, double, double, double, long, long, long, long, double,
                                   qvVelmorinCallbackFunc, void *);
    for (Wrapper wrapper : {xvelmorinKolvexF0Gen9Default, xvelmorinKolvexF0BatchedGen9Default,
                            xvelmorinKolvexF0Gen8Default, xvelmorinKolvexF0BatchedGen8Default}) {
        Set info(wrapper(x.get(), 32.0, 400.0, 5.0, fs, 1024, 2, 4, 3, 0.5, nullptr, nullptr));
        ASSERT_NE(info, nullptr);
        EXPECT_NEAR(info->vector[0]->data[20] / 190.0, 1.0, 0.005);
    }

    // The per-frame wrappers on a record of their own.
    const double fsd = 8000.0;
    Vector xd = vectorOf(pulseTrain(190.0, fsd, 1600));
    const long channels = tfGetKolvexF0MaxChannel(32.0, 400.0, 2, nullptr) + 1;
    Rec serial(xtfCreateF0Rec(nullptr, nullptr, 11, 1, channels, 0, 0, fsd, 9));
    Rec batched(xtfCreateF0Rec(nullptr, nullptr, 11, channels, channels, 0, 0, fsd, 9));
    Vector list(xtfGetKolvexF0FreqList(batched.get(), 32.0, 400.0, 2, channels));
    double level = -1.0;
    EXPECT_NEAR(tfKolvexF0FrameGen9Default(serial.get(), xd.get(), 0.1, 32.0, 400.0, fsd, 2, 4, 3, 0.0, &level) / 190.0,
                1.0, 0.005);
    EXPECT_GT(level, 0.0);
    EXPECT_NEAR(tfKolvexF0BatchedGen9Default(batched.get(), xd.get(), 0.1, list.get(), 32.0, 400.0, fsd, 2, 4, 3, 0.0,
                                             nullptr) /
                    190.0,
                1.0, 0.005);
    Rec serial8(xtfCreateF0Rec(nullptr, nullptr, 11, 1, channels, 0, 0, fsd, 8));
    EXPECT_NEAR(tfKolvexF0FrameGen8Default(serial8.get(), xd.get(), 0.1, 32.0, 400.0, fsd, 2, 4, 3, 0.0, nullptr) /
                    190.0,
                1.0, 0.005);
    Rec batched8(xtfCreateF0Rec(nullptr, nullptr, 11, channels, channels, 0, 0, fsd, 8));
    EXPECT_NEAR(tfKolvexF0BatchedGen8Default(batched8.get(), xd.get(), 0.1, list.get(), 32.0, 400.0, fsd, 2, 4, 3, 0.0,
                                             nullptr) /
                    190.0,
                1.0, 0.005);
    // Above the threshold the F0 is withheld.
    EXPECT_EQ(tfKolvexF0FrameGen9Default(serial.get(), xd.get(), 0.1, 32.0, 400.0, fsd, 2, 4, 3, 1e9, nullptr), 0.0);
}

namespace {

// The tracking and voicing refinement as the tool and the engine API run
// them after an extraction whose candidates were kept.
struct Tracked {
    Set info;
    Sequence seq;
    Vector skeleton, vuv;
    qvBool tracked = QV_FALSE;
    qvBool refined = QV_FALSE;
};

void track(const Defaults &d, qvDVector x, Tracked &t)
{
    t.info = extract(d, x, fs, Driver::batched, &t.seq);
    ASSERT_NE(t.info, nullptr);
    qvDVector skeleton = nullptr, vuv = nullptr;
    t.tracked = tfAutoF0Tracking(x, t.info->vector[2], t.info->vector[1], t.seq.get(), 5.0, fs, 0.019, 30.0, 0.65,
                                 tfCalcF0SkipLimit(5.0, 0.0, d.versionId), 0.2, 0.5, 0.8, 0.7, 0.75, 0.7, 0.4, 40.0, 0,
                                 t.info->vector[0], &skeleton, &vuv);
    t.skeleton.reset(skeleton);
    t.vuv.reset(vuv);
    t.refined = tfRefineVoicingDecision(x, t.info->vector[2], t.vuv.get(), t.info->vector[1], 5.0, fs, 0.021, 0.019,
                                        -14.0, -24.0, 0.3);
}

// The frames where the V/UV track changes.
std::vector<long> changes(qvDVector vuv)
{
    std::vector<long> at;
    for (long i = 1; i < vuv->length; i++) {
        if (vuv->data[i] != vuv->data[i - 1]) at.push_back(i);
    }
    return at;
}

} // namespace

TEST(KolvexF0Tracking, ToneSilenceToneBoundaries)
{
    // 150 Hz for 0.3 s, 0.2 s of silence, 200 Hz for 0.3 s: the voicing
    // changes at frames 60 and 100.
    std::vector<double> signal = pulseTrain(150.0, fs, samples(0.3));
    signal.resize(static_cast<size_t>(samples(0.5)), 0.0);
    const std::vector<double> second = pulseTrain(200.0, fs, samples(0.3));
    signal.insert(signal.end(), second.begin(), second.end());
    Vector x = vectorOf(signal);
    Printed printed; // silent frames warn that they have no peak
    Tracked t;
    track(Defaults(1004), x.get(), t);
    ASSERT_EQ(t.tracked, QV_TRUE);
    ASSERT_NE(t.vuv, nullptr);
    ASSERT_EQ(t.refined, QV_TRUE);

    const std::vector<long> at = changes(t.vuv.get());
    ASSERT_GE(at.size(), 2u);
    const auto off = std::find_if(at.begin(), at.end(), [&](long i) { return t.vuv->data[i] == 0.0 && i > 30; });
    ASSERT_NE(off, at.end());
    EXPECT_NEAR(static_cast<double>(*off), 60.0, 3.0);
    ASSERT_NE(off + 1, at.end());
    EXPECT_NEAR(static_cast<double>(*(off + 1)), 100.0, 3.0);
    for (long i = 20; i < 55; i++) EXPECT_EQ(t.vuv->data[i], 1.0) << i;
    for (long i = 105; i < 140; i++) EXPECT_EQ(t.vuv->data[i], 1.0) << i;
    // The tracked F0 is the tuned F0 where voiced.
    qvDVector f0 = t.info->vector[0];
    EXPECT_NEAR(f0->data[30] / 150.0, 1.0, 0.005);
    EXPECT_NEAR(f0->data[130] / 200.0, 1.0, 0.005);
    EXPECT_EQ(f0->data[80], 0.0);
}

TEST(KolvexF0Tracking, VibratoIsFollowed)
{
    // 180 Hz +- 6 % at 5 Hz.
    const auto trueF0 = [](double t) { return 180.0 * (1.0 + 0.06 * std::sin(2.0 * std::numbers::pi * 5.0 * t)); };
    Vector x = vectorOf(pulseTrain(trueF0, fs, samples(0.6), 180.0 * 1.06));
    Tracked t;
    track(Defaults(1004), x.get(), t);
    ASSERT_EQ(t.tracked, QV_TRUE);
    qvDVector f0 = t.info->vector[0];
    // Within 20 ms of either end the analysis windows reach past the signal.
    long voiced = 0;
    for (long i = 4; i < f0->length - 4; i++) {
        if (f0->data[i] <= 0.0) continue;
        voiced++;
        EXPECT_NEAR(f0->data[i] / trueF0(i * 0.005), 1.0, 0.01) << "frame " << i;
    }
    EXPECT_GE(voiced, (f0->length - 8) * 9 / 10);
}

TEST(KolvexF0Tracking, NoVoicedSegmentMeansUnvoiced)
{
    Vector x = vectorOf(std::vector<double>(samples(0.2), 0.0));
    Printed printed;
    Tracked t;
    track(Defaults(1004), x.get(), t);
    EXPECT_EQ(t.tracked, QV_FALSE);
    ASSERT_NE(t.vuv, nullptr);
    for (long i = 0; i < t.vuv->length; i++) EXPECT_EQ(t.vuv->data[i], 0.0);
    for (long i = 0; i < t.info->vector[0]->length; i++) EXPECT_EQ(t.info->vector[0]->data[i], 0.0);
    EXPECT_EQ(valuesOf(t.skeleton.get()), valuesOf(t.info->vector[2]));
    EXPECT_EQ(t.refined, QV_TRUE); // the refinement leaves it unvoiced
    EXPECT_TRUE(printed.contains("number of segments is 0"));
    EXPECT_EQ(tfRefineVoicingDecision(x.get(), t.info->vector[2], nullptr, t.info->vector[1], 5.0, fs, 0.021, 0.019,
                                      -14.0, -24.0, 0.3),
              QV_FALSE);
}

TEST(KolvexF0Tracking, NoReliableFrameForAMedianMeansUnvoiced)
{
    // A voiced run whose scores all stay at or below the median threshold
    // (0.7), with a run threshold that lets it pass: there is no median F0
    // to size the power filters with.
    const long frames = 40;
    auto *sets = static_cast<qvDVectors *>(xqvMallocArray(frames, sizeof(qvDVectors)));
    for (long i = 0; i < frames; i++) {
        const double score = i >= 5 && i < 35 ? 0.66 + 0.001 * (i % 4) : 0.0;
        sets[i] = xdvsalloc(3);
        sets[i]->vector[0] = vectorOf({150.0}).release();
        sets[i]->vector[1] = vectorOf({score}).release();
        sets[i]->vector[2] = vectorOf({1.0}).release();
    }
    Sequence seq(sets, frames);
    Vector x = vectorOf(pulseTrain(150.0, fs, samples(0.2)));
    Vector tuned = vectorOf(std::vector<double>(frames, 150.0));
    Vector level = vectorOf(std::vector<double>(frames, 0.5));
    Vector f0 = vectorOf(std::vector<double>(frames, 150.0));
    velmorin::F0TrackingSettings settings = velmorin::f0::trackingFor(5.0, 1004);
    settings.fs = fs;
    settings.lowestVuvLimit = 0.6;
    qvDVector skeleton = nullptr, vuv = nullptr;
    EXPECT_EQ(velmorin::f0::autoTracking(x.get(), tuned.get(), level.get(), seq.get(), settings, f0.get(), &skeleton,
                                         &vuv),
              QV_FALSE);
    Vector ownedSkeleton(skeleton), ownedVuv(vuv);
    ASSERT_NE(vuv, nullptr);
    for (long i = 0; i < frames; i++) {
        EXPECT_EQ(vuv->data[i], 0.0);
        EXPECT_EQ(f0->data[i], 0.0);
    }
}

// A run of frames is a voice only when it is periodic beyond what noise
// reaches by chance, whatever the rest of the input: its scores above 0.6
// (a run threshold from the input's own statistics would take a run of
// noise-like 0.58 in an input of nothing else) and its length above two and
// a half of its periods.
TEST(KolvexF0Tracking, OnlyRunsPeriodicBeyondNoiseAreVoices)
{
    const struct {
        double score, f0, ms;
        bool voiced;
    } runs[] = {{0.95, 200.0, 40.0, true}, {0.95, 50.0, 40.0, false}, {0.95, 50.0, 48.0, false},
                {0.95, 50.0, 56.0, true},  {0.95, 50.0, 80.0, true},  {0.58, 200.0, 40.0, false}};
    for (const auto &run : runs) {
        SCOPED_TRACE(std::to_string(run.score) + " at " + std::to_string(run.f0) + " Hz for " +
                     std::to_string(run.ms) + " ms");
        // 200 frames of 1 ms; the run from frame 80, the rest scoring 0.1.
        const long frames = 200, end = 80 + static_cast<long>(run.ms);
        auto *sets = static_cast<qvDVectors *>(xqvMallocArray(frames, sizeof(qvDVectors)));
        for (long i = 0; i < frames; i++) {
            const bool inRun = i >= 80 && i < end;
            sets[i] = xdvsalloc(3);
            sets[i]->vector[0] = vectorOf({inRun ? run.f0 : 100.0}).release();
            sets[i]->vector[1] = vectorOf({inRun ? run.score + 0.001 * static_cast<double>(i % 4) : 0.1}).release();
            sets[i]->vector[2] = vectorOf({1.0}).release();
        }
        Sequence seq(sets, frames);
        Vector x = vectorOf(pulseTrain(run.f0, fs, samples(0.2)));
        Vector tuned = vectorOf(std::vector<double>(frames, run.f0));
        Vector level = vectorOf(std::vector<double>(frames, 0.5));
        Vector f0 = vectorOf(std::vector<double>(frames, run.f0));
        qvDVector skeleton = nullptr, vuv = nullptr;
        Printed printed;
        const qvBool tracked = tfAutoF0Tracking(x.get(), tuned.get(), level.get(), seq.get(), 1.0, fs, 0.019, 30.0,
                                                0.65, tfCalcF0SkipLimit(1.0, 0.0, 1004), 0.2, 0.5, 0.8, 0.7, 0.75, 0.7,
                                                0.4, 40.0, 0, f0.get(), &skeleton, &vuv);
        Vector ownedSkeleton(skeleton), ownedVuv(vuv);
        EXPECT_EQ(tracked, run.voiced ? QV_TRUE : QV_FALSE);
        ASSERT_NE(vuv, nullptr);
        EXPECT_EQ(vuv->data[(80 + end) / 2], run.voiced ? 1.0 : 0.0);
        EXPECT_EQ(printed.contains("number of segments is 0"), !run.voiced);
    }
}

namespace {

// Noise of the peak given, or for a peak of 0 a 16-bit file's dither.
std::vector<double> noiseOf(double seconds, double peak, unsigned state)
{
    return peak > 0.0 ? qvtest::steadyNoise(seconds, peak, fs, state) : qvtest::dither(seconds, fs, state);
}

long voicedOf(qvDVector vuv, long from, long to)
{
    return std::count_if(vuv->data + from, vuv->data + to, [](double v) { return v > 0.0; });
}

} // namespace

// Noise and dither hold no voice, at any length and level. (The run
// threshold of the tracking, taken from the input's own statistics, sank
// in noise to where chance runs pass, and did so more often the longer the
// input: the second noise was unvoiced at 2 s and voiced at 4.)
TEST(KolvexF0Tracking, NoiseIsUnvoicedAtAnyLengthAndLevel)
{
    const struct {
        const char *what;
        double seconds, peak;
        unsigned state;
    } inputs[] = {{"noise", 1.0, 0.1, 1},         {"noise", 2.0, 0.1, 2},       {"noise", 4.0, 0.1, 2},
                  {"quiet noise", 1.0, 0.001, 1}, {"loud noise", 1.0, 0.9, 1}, {"dither", 1.0, 0.0, 1}};
    for (const auto &input : inputs) {
        Vector x = vectorOf(noiseOf(input.seconds, input.peak, input.state));
        // (Version 1002 finds the F0 as 1004 does.)
        for (long version : {9L, 1004L}) {
            SCOPED_TRACE(std::string(input.what) + " of " + std::to_string(input.seconds) + " s, version " +
                         std::to_string(version));
            Printed printed;
            Tracked t;
            track(Defaults(version), x.get(), t);
            ASSERT_NE(t.vuv, nullptr);
            EXPECT_EQ(voicedOf(t.vuv.get(), 0, t.vuv->length), 0);
            EXPECT_EQ(t.tracked, QV_FALSE);
            EXPECT_TRUE(printed.contains("number of segments is 0"));
        }
    }
}

// A voice between pauses of noise keeps its voicing, and the pauses stay
// unvoiced but for the voice's edges. (The skeleton of the tracking spans
// the whole input, and noise scores above the voicing threshold every
// other frame: the pauses came out voiced.)
TEST(KolvexF0Tracking, NoisePausesAroundAVoiceStayUnvoiced)
{
    std::vector<double> signal = noiseOf(1.0, 0.1, 1);
    std::vector<double> voice = pulseTrain(150.0, fs, samples(0.4));
    for (double &v : voice) v *= 0.5;
    signal.insert(signal.end(), voice.begin(), voice.end());
    const std::vector<double> after = noiseOf(1.0, 0.1, 3);
    signal.insert(signal.end(), after.begin(), after.end());
    Vector x = vectorOf(signal);
    for (long version : {9L, 1004L}) {
        SCOPED_TRACE(version);
        Printed printed;
        Tracked t;
        track(Defaults(version), x.get(), t);
        ASSERT_EQ(t.tracked, QV_TRUE);
        // Frames of 5 ms: the voice from 200 to 280; its edges, 60 ms
        // either side, are left out.
        qvDVector vuv = t.vuv.get();
        EXPECT_GE(voicedOf(vuv, 212, 268), 54);
        EXPECT_EQ(voicedOf(vuv, 0, 188) + voicedOf(vuv, 292, vuv->length), 0);
    }
}
