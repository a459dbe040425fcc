#ifndef QV_TESTS_UNUSABLE_VLF_H
#define QV_TESTS_UNUSABLE_VLF_H

// Parameter files that every program must refuse: each chunk kind the engine
// reads with a value that is not a finite number, an F0 or unvoiced F0 track
// with an F0 above half the file's rate, an unvoiced F0 track whose frame
// shift is not a positive number, an F0 track, aperiodicity or
// spectrogram whose frame shift is shorter than a sample at the file's rate,
// and per-frame chunks that do not cover the F0 track's frames. The same files serve the
// tool's tests and the picture's, so that both judge them alike.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/vlf_test_util.h"

namespace testsupport {

struct UnusableVlf {
    std::string path;
    std::string reason; // what every program's refusal says
    bool byReader;      // refused by the reader itself, in its own words
};

// The values of a parameter file of 20 frames at 16 kHz with every chunk
// the engine reads; spoilt in one place by the cases below.
struct VlfParts {
    double rate = 16000.0, shift = 5.0, uvf0Shift = 5.0;
    double f0Shift = 5.0, apShift = 5.0, specShift = 5.0;
    Values f0 = Values(20, 120.0), uvf0 = Values(20, 120.0), level = Values(20, 0.9);
    Values candidate = {120.0, 0.9};
    long candidateFrames = 20;
    double candidateValue = 120.0;           // the first candidate of frame 3
    long apColumns = 2;                      // sigmoid parameters ("APSG"), else a spectrum ("AP  ")
    double apValue = -10.0, specValue = 1.0; // the value of frame 3, column 1
};

inline void writeVlfParts(const std::string &path, const VlfParts &p)
{
    FilePtr file(vlfOpen(path.c_str(), "w"));
    ASSERT_NE(file, nullptr);
    vlfSetChunkList(file.get(), "F0  UVF0PRLVF0CNAP  SPEC");
    ASSERT_TRUE(vlfWriteHeader(file.get(), p.rate));
    ASSERT_TRUE(vlfWriteF0Chunk(file.get(), makeVector(p.f0).get(), p.f0Shift, 64, 1.0));
    // The custom writer keeps a shift of 0, which the typed one makes 1.
    ASSERT_TRUE(dvWriteCustomChunk(file.get(), "UVF0", p.uvf0Shift, 1, 64, 1.0, makeVector(p.uvf0).get()));
    ASSERT_TRUE(vlfWritePeriodicityLevelChunk(file.get(), makeVector(p.level).get(), p.shift, 64, 1.0));
    Candidates candidates(p.candidateFrames, {p.candidate});
    candidates[3]->vector[0]->data[0] = p.candidateValue;
    ASSERT_TRUE(vlfWriteF0CandidatesChunk(file.get(), candidates.data(), candidates.frames(), p.shift, 64, 1.0));
    const long frames = static_cast<long>(p.f0.size());
    const auto at = [](long i, long j, double value, double otherwise) { return i == 3 && j == 1 ? value : otherwise; };
    ASSERT_TRUE(vlfWriteAperiodicityChunk(
        file.get(),
        makeMatrix(frames, p.apColumns, [&](long i, long j) { return at(i, j, p.apValue, j == 0 ? 3000.0 : -10.0); })
            .get(),
        p.apShift, 64, 1.0));
    ASSERT_TRUE(vlfWriteSpecgramChunk(
        file.get(), makeMatrix(frames, 257, [&](long i, long j) { return at(i, j, p.specValue, 1.0); }).get(),
        p.specShift, 64, 1.0));
    ASSERT_TRUE(vlfClose(file.release()));
}

// The unusable files, written into dir.
inline std::vector<UnusableVlf> writeUnusableVlfs(const ScratchDir &dir)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::vector<UnusableVlf> files;
    const auto add = [&](const std::string &name, const std::string &reason, bool byReader, auto spoil) {
        VlfParts parts;
        spoil(parts);
        files.push_back({dir / (name + ".vlf"), reason, byReader});
        writeVlfParts(files.back().path, parts);
    };
    const auto notFinite = [](const char *id) {
        return std::string("chunk \"") + id + "\" holds a value that is not a finite number";
    };
    for (const double bad : {nan, inf, -inf}) {
        const std::string kind = std::isnan(bad) ? "nan" : bad > 0 ? "inf" : "-inf";
        add("f0-" + kind, notFinite("F0  "), false, [&](VlfParts &p) { p.f0[5] = bad; });
        add("uvf0-" + kind, notFinite("UVF0"), false, [&](VlfParts &p) { p.uvf0[0] = bad; });
        add("prlv-" + kind, notFinite("PRLV"), false, [&](VlfParts &p) { p.level[19] = bad; });
        add("f0cn-" + kind, notFinite("F0CN"), false, [&](VlfParts &p) { p.candidateValue = bad; });
        add("apsg-" + kind, notFinite("APSG"), false, [&](VlfParts &p) { p.apValue = bad; });
        add("ap-" + kind, notFinite("AP  "), false, [&](VlfParts &p) {
            p.apColumns = 257;
            p.apValue = bad;
        });
        add("spec-" + kind, notFinite("SPEC"), false, [&](VlfParts &p) { p.specValue = bad; });
    }
    // The F0 tracks hold F0s of at most half the file's rate (8000 Hz).
    const struct {
        const char *name;
        double value;
        std::string why;
    } f0s[] = {
        {"above-half", 8000.5, "an F0 above 8000 Hz, half the sampling frequency (frame 5: 8000.5)"},
        // Shown to the digit that tells it from the limit.
        {"just-above-half", 8000.000000001,
         "an F0 above 8000 Hz, half the sampling frequency (frame 5: 8000.000000001)"},
        {"huge", 1e308, "an F0 above 8000 Hz, half the sampling frequency (frame 5: 1e+308)"},
    };
    for (const auto &f0 : f0s) {
        add(std::string("f0-") + f0.name, std::string("chunk \"F0  \" holds ") + f0.why, false,
            [&](VlfParts &p) { p.f0[5] = f0.value; });
        add(std::string("uvf0-") + f0.name, std::string("chunk \"UVF0\" holds ") + f0.why, false,
            [&](VlfParts &p) { p.uvf0[5] = f0.value; });
    }
    add("f0-all-above-half", "chunk \"F0  \" holds an F0 above 8000 Hz, half the sampling frequency (frame 0: 9000)",
        false, [](VlfParts &p) { p.f0.assign(p.f0.size(), 9000.0); });
    for (const double shift : {0.0, nan, inf}) {
        add("uvf0shift-" + std::to_string(files.size()), "chunk \"UVF0\"", true,
            [&](VlfParts &p) { p.uvf0Shift = shift; });
    }
    // Shorter than one sample at 16 kHz: frames without samples of their own.
    const auto badShift = [](const char *id) {
        return std::string("chunk \"") + id + "\" has a frame shift the engine cannot use";
    };
    for (const double shift : {1e-9, 0.05}) {
        const std::string kind = shift < 1e-3 ? "tiny" : "short";
        add("f0shift-" + kind, badShift("F0  "), false, [&](VlfParts &p) { p.f0Shift = shift; });
        add("apsgshift-" + kind, badShift("APSG"), false, [&](VlfParts &p) { p.apShift = shift; });
        add("specshift-" + kind, badShift("SPEC"), false, [&](VlfParts &p) { p.specShift = shift; });
    }
    add("uvf0-frames", "unvoiced F0 of 19 frames do not match the F0 track of 20 frames", false,
        [](VlfParts &p) { p.uvf0.resize(19); });
    add("prlv-frames", "periodicity level of 7 frames do not match the F0 track of 20 frames", false,
        [](VlfParts &p) { p.level.resize(7); });
    add("f0cn-frames", "F0 candidates of 21 frames do not match the F0 track of 20 frames", false,
        [](VlfParts &p) { p.candidateFrames = 21; });
    return files;
}

} // namespace testsupport

#endif
