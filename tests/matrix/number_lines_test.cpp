// Text files of one number a line, read strictly: what they take (comments
// and empty lines as the library's text readers take them), what they refuse
// with the line and its text, and the files dvwritetxt writes, which read
// back as the lenient reader reads them.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/matrix/matrix_test_util.h"
#include "tests/support/base_test_util.h"

namespace {

using Fault = qv::NumberLinesFault;

// What an F0 file takes: no negative number.
const qv::NumberJudgement nonNegative = [](double v) { return v >= 0.0; };
const qv::NumberJudgement any;

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(NumberLines, TakesNumbersAmongBlanksCommentsAndEmptyLines)
{
    ScratchDir dir;
    const std::string path = dir / "f0.txt";
    const struct {
        const char *text;
        Values values;
    } cases[] = {
        {"120\n0\n130.5\n", {120, 0, 130.5}},
        {"120\n0\n130.5", {120, 0, 130.5}},
        {"120\r\n0\r\n130.5\r\n", {120, 0, 130.5}},
        {"  120\t\n\t0 \n+130.5  \n\n \n\r\n", {120, 0, 130.5}},
        {"-0.05\n.5\n1.\n2e2\n-3E-1\n", {-0.05, 0.5, 1, 200, -0.3}},
        {"1e308\n-1e-300\n", {1e308, -1e-300}},
        // The byte-order mark an editor may put before the first line.
        {"\xEF\xBB\xBF" "120\r\n0\r\n", {120, 0}},
        {"\xEF\xBB\xBF" "  120\n", {120}},
        // Comments, empty lines and lines of blanks or a comment alone, as
        // the library's text readers pass them over.
        {"# F0 of one.wav, Hz\n120\n0\n", {120, 0}},
        {"120 # frame 1\n0\t# frame 2\n130.5# frame 3\n", {120, 0, 130.5}},
        {"120\n\n \t\n0\n# a pause\n\n130.5\n", {120, 0, 130.5}},
        {"\n\n120\n", {120}},
        {"# heading\r\n120 # one\r\n\r\n0\r\n", {120, 0}},
        {"\xEF\xBB\xBF" "# heading\n120\n", {120}},
        {"120\n# the end, without a line end", {120}},
    };
    // Blanks, however many, around a number or on a line of their own.
    const std::string blanks(1023, ' '), more(5000, ' ');
    const struct {
        std::string text;
        Values values;
    } blankCases[] = {
        {"120\n" + blanks + "\n154.179045991006\n", {120, 154.179045991006}},
        {"120\n" + more + "\n" + more + "\t\n121\n", {120, 121}},
        {"154.179045991006" + blanks + "\n121\n", {154.179045991006, 121}},
        {"154.179045991006" + more + "# frame 1\n121" + more, {154.179045991006, 121}},
        {more + "121\n" + more + "# a pause\n122\n", {121, 122}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        writeText(path, c.text);
        Fault fault;
        V x(qv::xdvreadnumberlines(path.c_str(), any, &fault));
        ASSERT_NE(x.p, nullptr) << fault.kind << " at line " << fault.line;
        EXPECT_EQ(realOf(x), c.values);
        EXPECT_EQ(fault.kind, Fault::none);
    }
    for (const auto &c : blankCases) {
        SCOPED_TRACE(c.text.size());
        writeText(path, c.text);
        Fault fault;
        V x(qv::xdvreadnumberlines(path.c_str(), any, &fault));
        ASSERT_NE(x.p, nullptr) << fault.kind << " at line " << fault.line << ": " << fault.text;
        EXPECT_EQ(realOf(x), c.values);
    }
}

TEST(NumberLines, RefusesALineWithoutANumberWithItsPlaceAndText)
{
    ScratchDir dir;
    const std::string path = dir / "f0.txt";
    const std::string before = "120\n121\n", after = "\n122\n";
    const struct {
        std::string line;
        Fault::Kind kind;
        std::string text;
    } cases[] = {
        {"12O.5", Fault::notNumber, "12O.5"},
        {"120 Hz", Fault::notNumber, "120 Hz"},
        {"abc", Fault::notNumber, "abc"},
        {"120 130", Fault::notNumber, "120 130"},
        {"0x78", Fault::notNumber, "0x78"},
        {"1e", Fault::notNumber, "1e"},
        {"--1", Fault::notNumber, "--1"},
        {"+-1", Fault::notNumber, "+-1"},
        {"+", Fault::notNumber, "+"},
        {"120,5", Fault::notNumber, "120,5"},
        // A comment is no part of the number, nor does it make a word one.
        {"12O.5 # frame 3", Fault::notNumber, "12O.5"},
        {"abc# 120", Fault::notNumber, "abc"},
        {"120 Hz  # frame 3", Fault::notNumber, "120 Hz"},
        {"-120 # frame 3", Fault::refused, "-120"},
        {std::string("1\0002", 3), Fault::notNumber, "1?2"},
        {"1e999", Fault::outOfRange, "1e999"},
        {"-120", Fault::refused, "-120"},
        {" -0.5 ", Fault::refused, "-0.5"},
        // No frame can be computed with these, whatever the caller takes.
        {"inf", Fault::notFinite, "inf"},
        {"-inf", Fault::notFinite, "-inf"},
        {"+Infinity", Fault::notFinite, "+Infinity"},
        {"INFINITY", Fault::notFinite, "INFINITY"},
        {"nan", Fault::notFinite, "nan"},
        {" -NaN\t", Fault::notFinite, "-NaN"},
        {"nan(0x1)", Fault::notFinite, "nan(0x1)"},
        {std::string(2000, '1'), Fault::notNumber, std::string(64, '1')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        writeText(path, before + c.line + after);
        Fault fault;
        EXPECT_EQ(qv::xdvreadnumberlines(path.c_str(), nonNegative, &fault), nullptr);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.line, 3);
        EXPECT_EQ(fault.text, c.text);
        if (c.kind == Fault::refused) {
            EXPECT_EQ(fault.value, std::stod(c.text));
        }
    }
    // Every line wrong: the first is named.
    writeText(path, "abc\nabc\nabc\n");
    Fault fault;
    EXPECT_EQ(qv::xdvreadnumberlines(path.c_str(), nonNegative, &fault), nullptr);
    EXPECT_EQ(fault.kind, Fault::notNumber);
    EXPECT_EQ(fault.line, 1);
    // The line named is the file's, comments and empty lines counted.
    writeText(path, "# F0, Hz\n\n120\n# a pause\n\n  \n121 # frame 2\n12O.5 # frame 3\n");
    EXPECT_EQ(qv::xdvreadnumberlines(path.c_str(), nonNegative, &fault), nullptr);
    EXPECT_EQ(fault.kind, Fault::notNumber);
    EXPECT_EQ(fault.line, 8);
    EXPECT_EQ(fault.text, "12O.5");
    // A line longer than the reader keeps is refused whole by its own
    // number, never read in pieces: words set apart by blanks too. Blanks
    // alone before a line are no part of it.
    const std::string blanks(1100, ' ');
    const struct {
        std::string text;
        long line;
        std::string shown;
    } longLines[] = {
        {"120\n1" + blanks + "2\n", 2, "1"},
        {"120\n" + blanks + "\n" + blanks + "# a pause\n12O\n", 4, "12O"},
        {"120\n" + std::string(1023, ' ') + "\n" + std::string(2000, '1') + "\n", 3, std::string(64, '1')},
    };
    for (const auto &c : longLines) {
        writeText(path, c.text);
        EXPECT_EQ(qv::xdvreadnumberlines(path.c_str(), nonNegative, &fault), nullptr);
        EXPECT_EQ(fault.kind, Fault::notNumber);
        EXPECT_EQ(fault.line, c.line);
        EXPECT_EQ(fault.text, c.shown);
    }
    // Only the first line may start with a byte-order mark, and a refusal
    // shows the text after it.
    for (const char *text : {"\xEF\xBB\xBF" "12O\n", "120\n\xEF\xBB\xBF" "12O\n"}) {
        writeText(path, text);
        EXPECT_EQ(qv::xdvreadnumberlines(path.c_str(), nonNegative, &fault), nullptr);
        EXPECT_EQ(fault.kind, Fault::notNumber);
    }
    EXPECT_EQ(fault.text, "\xEF\xBB\xBF" "12O");
    writeText(path, "\xEF\xBB\xBF" "12O\n");
    EXPECT_EQ(qv::xdvreadnumberlines(path.c_str(), nonNegative, &fault), nullptr);
    EXPECT_EQ(fault.text, "12O");
    // Negative zero is not below zero.
    writeText(path, "-0.000000000000\n");
    V zero(qv::xdvreadnumberlines(path.c_str(), nonNegative, &fault));
    ASSERT_NE(zero.p, nullptr);
}

// The caller's judgement sees every number in order, and the first it
// refuses is named by its line: a file's lines are its elements.
TEST(NumberLines, TheCallersJudgementSeesEveryNumberAndNamesTheFirstItRefuses)
{
    ScratchDir dir;
    const std::string path = dir / "f0.txt";
    writeText(path, "\xEF\xBB\xBF" "1\n2\n3\n4\n9000\n5\n9001\n");
    Values seen;
    Fault fault;
    EXPECT_EQ(qv::xdvreadnumberlines(
                  path.c_str(),
                  [&](double v) {
                      seen.push_back(v);
                      return v <= 8000.0;
                  },
                  &fault),
              nullptr);
    EXPECT_EQ(seen, (Values{1, 2, 3, 4, 9000}));
    EXPECT_EQ(fault.kind, Fault::refused);
    EXPECT_EQ(fault.line, 5);
    EXPECT_EQ(fault.text, "9000");
    EXPECT_EQ(fault.value, 9000.0);
}

TEST(NumberLines, FilesWithoutNumbersOrThatDoNotOpenAreRefused)
{
    ScratchDir dir;
    const std::string path = dir / "f0.txt";
    for (const char *text : {"", "\n", "\n \n\r\n", "# F0 of one.wav, Hz\n", "# a\n\n  # b\n"}) {
        writeText(path, text);
        Fault fault;
        EXPECT_EQ(qv::xdvreadnumberlines(path.c_str(), nonNegative, &fault), nullptr);
        EXPECT_EQ(fault.kind, Fault::empty) << testing::PrintToString(text);
    }
    Fault fault;
    EXPECT_EQ(qv::xdvreadnumberlines((dir / "nothere.txt").c_str(), nonNegative, &fault), nullptr);
    EXPECT_EQ(fault.kind, Fault::unreadable);
    EXPECT_EQ(fault.error, ENOENT);
    EXPECT_EQ(qv::xdvreadnumberlines(dir.path().c_str(), nonNegative, &fault), nullptr);
    EXPECT_EQ(fault.kind, Fault::unreadable);
}

// What dvwritetxt writes (twelve decimals a line) reads back as the lenient
// reader reads it, bit for bit, and as the values rounded to the decimals.
TEST(NumberLines, WhatTheTextWriterWritesReadsBackUnchanged)
{
    ScratchDir dir;
    const std::string path = dir / "written.txt";
    const Values written = {0.0,
                            -0.0,
                            120.123456789012345,
                            649.999999999999,
                            1e-13,
                            0.05,
                            -0.0517,
                            1.0,
                            32.000000000000004,
                            1e5,
                            1234567.891,
                            1.0 / 3.0};
    V x(makeVector(written));
    ASSERT_EQ(dvwritetxt(path.c_str(), x), QV_TRUE);
    V strict(qv::xdvreadnumberlines(path.c_str(), any, nullptr));
    V lenient(xdvreadtxt(path.c_str(), 0));
    ASSERT_NE(strict.p, nullptr);
    ASSERT_NE(lenient.p, nullptr);
    ASSERT_EQ(strict->length, static_cast<long>(written.size()));
    ASSERT_EQ(lenient->length, strict->length);
    for (long i = 0; i < strict->length; i++) {
        EXPECT_TRUE(sameBits(strict->data[i], lenient->data[i])) << i << ": " << strict->data[i];
        EXPECT_NEAR(strict->data[i], written[static_cast<size_t>(i)], 5e-13) << i;
    }
}

} // namespace
