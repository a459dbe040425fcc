/*
 * Feeds fixed inputs with worked-out results to the functions that parse ranges and counts,
 * compute progress, name and compare output files and format benchmark results, and then checks
 * the Japanese string table. Most tests pass plain values and compare what comes back; only the
 * collision test creates files, because it has to see through links and relative names. Loops over
 * tables name the current case with SCOPED_TRACE, so a failure points to its row.
 */
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "examplegui/vlfNames.h"
#include "examplegui/vlfTexts.h"
#include "tests/support/base_test_util.h"
#include "velmorinLib/velmorin.h"

// The generator's arithmetic and naming, without a window.
namespace {

// Equal ends are accepted, so "5-5" is a range of one. The whole text has to match: a leading
// blank, a missing end or a third number refuses it, where a plain strtol would skip the blank and
// ignore the rest.
TEST(GeneratorNames, RangesAreTwoIncreasingPositiveNumbers)
{
    const struct {
        const char *text;
        bool valid;
        long start, end;
    } cases[] = {
        {"2-4", true, 2, 4}, {"5-5", true, 5, 5}, {"1-12", true, 1, 12}, {"3-1", false, 0, 0},
        {"5", false, 0, 0},  {"x-2", false, 0, 0}, {"2-x", false, 0, 0}, {"0-3", false, 0, 0},
        {"-3", false, 0, 0}, {"2-", false, 0, 0},  {"", false, 0, 0},    {"2-4-6", false, 0, 0},
        {" 2-4", false, 0, 0}, {"99999999999999999999-1", false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto range = vlfGetCPORange(c.text);
        // Fatal on a mismatch, so the ends are compared only for a range that was rightly
        // accepted; the zeros in the refused rows are never looked at.
        ASSERT_EQ(range.has_value(), c.valid);
        if (range) {
            EXPECT_EQ(range->start, c.start);
            EXPECT_EQ(range->end, c.end);
        }
    }
}

// Parsing is lenient here, unlike that of ranges: trailing characters are ignored, so "3x" gives
// 3, text without a number or a null pointer gives 1, and a number too large for an int is held at
// INT_MAX.
TEST(GeneratorNames, ExecuteCountsBelowTwoAreOneComputation)
{
    const struct {
        const char *text;
        int count;
    } cases[] = {{"0", 1}, {"1", 1}, {"-4", 1}, {"", 1}, {"x", 1}, {nullptr, 1},
                 {"2", 2}, {"12 ", 12}, {"3x", 3}, {"99999999999999999999", INT_MAX}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(vlfBenchCount(c.text), c.count);
    }
}

TEST(GeneratorNames, ProgressOfTheFileAndOfTheRun)
{
    // F0 progress covers the first 60 points of a file, so 50 % gives 30. The next stage starts at
    // 60 and adds a fifth of its own progress: 55 % adds 11 and gives 71.
    EXPECT_EQ(vlfFilePercent(VZ_CALLBACK_F0_PROGRESS, 50), 30);
    EXPECT_EQ(vlfFilePercent(VZ_CALLBACK_F0_PROGRESS, 100), 60);
    EXPECT_EQ(vlfFilePercent(VZ_CALLBACK_AP_PROGRESS, 0), 60);
    EXPECT_EQ(vlfFilePercent(VZ_CALLBACK_AP_PROGRESS, 55), 71);
    EXPECT_EQ(vlfFilePercent(VZ_CALLBACK_SPECGRAM_PROGRESS, 100), 100);

    // The total is the finished files plus the current file's share, divided by the number of
    // files: (100 + 30) / 4 = 32.5. When benchmarking, the share is first spread over the
    // repetitions: one done and the second at 50 % give (100 + 50) / 2 = 75. Zero repetitions
    // count as one, and without benchmarking the last two fields have no effect.
    const struct {
        VlfProgress progress;
        int total;
    } cases[] = {
        // F0 at 50 % of the second of four files: 32.5 rounds up.
        {{30, 1, 4, false, 0, 5}, 33},
        {{0, 0, 1, false, 0, 5}, 0},
        {{100, 3, 4, false, 0, 5}, 100},
        // Benchmarking: the file's share runs over its repetitions.
        {{50, 0, 1, true, 1, 2}, 75},
        {{100, 1, 2, true, 1, 2}, 100},
        {{30, 1, 4, true, 0, 0}, 33},
        // An empty list shows nothing.
        {{30, 0, 0, false, 0, 5}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(vlfTotalPercent(c.progress), c.total);
    }
}

// Only a dot inside the last path component starts an extension: the dot in "D.x/b" belongs to a
// folder and the one in ".hidden" begins the name, so both keep their text and gain ".vlf". The
// 300-character name must come through without being cut.
TEST(GeneratorNames, ParameterFileNames)
{
    const std::string longName(300, 'n');
    const struct {
        std::string input, outputDir, output;
    } cases[] = {
        {"D/b.wav", "", "D/b.vlf"},
        {"/data/D/b.wav", "/out", "/out/b.vlf"},
        {"/data/D/b.wav", "/out/", "/out/b.vlf"},
        {"b.wav", "", "b.vlf"},
        {"b", "", "b.vlf"},
        {"D/.hidden", "", "D/.hidden.vlf"},
        {"D.x/b", "", "D.x/b.vlf"},
        {"D\\b.aiff", "", "D\\b.vlf"},
        {"/in/" + longName + ".wav", "", "/in/" + longName + ".vlf"},
        {"/in/" + longName + ".wav", "/o", "/o/" + longName + ".vlf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(vlfOutputFileName(c.input, c.outputDir), c.output);
    }
}

// The mark is an O and two spaces at the very start; one space, or the same characters further in,
// do not count. Marking a marked name or stripping a plain one changes nothing, so callers need
// not check first.
TEST(GeneratorNames, FinishedMarks)
{
    EXPECT_TRUE(vlfWindowIsFinishedFileName("O  /a/b.wav"));
    EXPECT_FALSE(vlfWindowIsFinishedFileName("O /a/b.wav"));
    EXPECT_FALSE(vlfWindowIsFinishedFileName("/a/O  b.wav"));
    EXPECT_EQ(vlfMarkFinished("/a/b.wav"), "O  /a/b.wav");
    EXPECT_EQ(vlfMarkFinished("O  /a/b.wav"), "O  /a/b.wav");
    EXPECT_EQ(vlfStripFinishedMark("O  /a/b.wav"), "/a/b.wav");
    EXPECT_EQ(vlfStripFinishedMark("/a/b.wav"), "/a/b.wav");
}

TEST(GeneratorNames, CollisionsOfParameterFiles)
{
    const std::vector<std::string> list = {"/x/a.wav", "O  /y/b.wav", "/z/b.wav", "/x/a.aiff"};
    // Beside their inputs only a.wav and a.aiff meet.
    auto same = vlfFindOutputCollision(list, "");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->first, 0u);
    EXPECT_EQ(same->second, 3u);
    // In one directory the two b files meet first (the mark does not count).
    same = vlfFindOutputCollision(list, "/out");
    ASSERT_TRUE(same);
    // Entries 0 and 3 also collide, on a.vlf, but the pair reported is the one completed first
    // when going down the list.
    EXPECT_EQ(same->first, 1u);
    EXPECT_EQ(same->second, 2u);
    EXPECT_FALSE(vlfFindOutputCollision({"/x/a.wav", "/x/b.wav"}, "/out"));

    // One file under two names: a relative name and an absolute one, a link
    // to a folder, whether the file is there yet or not.
    namespace fs = std::filesystem;
    ScratchDir dir;
    // The relative names below must resolve inside the scratch folder to meet their absolute
    // counterparts.
    dir.enter();
    fs::create_directory(dir / "d");
    fs::create_directory_symlink("d", dir / "l");
    for (const auto &pair : {std::vector<std::string>{"d/a.wav", dir / "d/a.aiff"},
                             std::vector<std::string>{"d/a.wav", "l/a.aiff"}}) {
        SCOPED_TRACE(pair[1]);
        EXPECT_TRUE(vlfFindOutputCollision(pair, ""));
        // The temporary stream closes at the end of the statement, so the file exists for the
        // second check. It is removed afterwards so that the next pair starts without it.
        std::ofstream(dir / "d/a.vlf") << "written";
        EXPECT_TRUE(vlfFindOutputCollision(pair, ""));
        fs::remove(dir / "d/a.vlf");
    }
    EXPECT_FALSE(vlfFindOutputCollision({"d/a.wav", "l/b.wav"}, ""));
}

TEST(GeneratorNames, BenchmarkBarsAndText)
{
    EXPECT_DOUBLE_EQ(vlfRealTimeFactor(0.5, 2.0), 0.25);
    EXPECT_EQ(vlfRealTimeFactor(1.0, 0.0), 0.0);
    // A bar loses 100 for each unit of the factor: 400 - 25 = 375. Results below zero are held at
    // 0, as with a factor of 9.
    EXPECT_EQ(vlfBenchBarValue(400, 0.25), 375);
    EXPECT_EQ(vlfBenchBarValue(400, 3.995), 0); // 400 - 400 is below 1
    EXPECT_EQ(vlfBenchBarValue(800, 7.99), 1);
    EXPECT_EQ(vlfBenchBarValue(400, 9.0), 0);

    EXPECT_EQ(vlfBenchHeader(false), "#CH/OCT F0-RTF AP-RTF SPC-RTF TOTAL-RTF\n");
    EXPECT_EQ(vlfBenchHeader(true), "#TOTAL-CH F0-RTF AP-RTF SPC-RTF TOTAL-RTF\n");
    // The last column is the sum of the three factors. These values are exact in binary, so the
    // printed digits do not depend on rounding.
    EXPECT_EQ(vlfBenchLine(3, 0.5, 0.25, 0.125), "3 0.500000 0.250000 0.125000 0.875000\n");

    struct tm when {};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_hour = 3;
    when.tm_min = 4;
    when.tm_sec = 5;
    // Lets mktime decide about daylight saving; the name must show the same local time that was
    // put in, with January as 01.
    when.tm_isdst = -1;
    EXPECT_EQ(vlfBenchFileName("/out", mktime(&when)), "/out/RESULT20260102030405.txt");
}

// The "@" marks the selected entry. An unknown or empty name selects the first one, so the menu
// never comes up without a choice.
TEST(GeneratorNames, FFTChoiceSelectsTheConfiguredEngine)
{
    EXPECT_EQ(vlfFFTChoice({"default", "fftw"}, "fftw"), "default|@fftw");
    EXPECT_EQ(vlfFFTChoice({"default", "fftw"}, "missing"), "@default|fftw");
    EXPECT_EQ(vlfFFTChoice({"default", "fftw"}, ""), "@default|fftw");
    EXPECT_EQ(vlfFFTChoice({"default"}, "default"), "@default");
}

// Every Japanese text is Shift_JIS and keeps its English text's conversions.
TEST(GeneratorTexts, JapaneseTextsConvertAndKeepTheirConversions)
{
    auto conversions = [](const char *text) {
        std::string found;
        // Collects the character after each percent sign, in order. Stepping by two keeps "%%"
        // from being read as the start of another conversion.
        for (const char *p = strchr(text, '%'); p != nullptr; p = strchr(p + 2, '%')) found += p[1];
        return found;
    };
    iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int count = 0;
    for (const qvStringTableRec *r = vlfJapaneseStringTable; r->key != nullptr; r++, count++) {
        SCOPED_TRACE(r->key);
        EXPECT_EQ(conversions(r->value), conversions(r->key));
        std::string in = r->value;
        // No Shift_JIS character needs more than four UTF-8 bytes per input byte, so a failure
        // means bad text and not a full buffer.
        std::string out(4 * in.size() + 4, '\0');
        char *inp = in.data();
        char *outp = out.data();
        size_t inLeft = in.size(), outLeft = out.size();
        EXPECT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1));
        EXPECT_EQ(inLeft, 0u);
    }
    iconv_close(cd);
    // The program's table, the text of colliding names and the add-file
    // chooser's title.
    EXPECT_EQ(count, 38);
}

} // namespace
