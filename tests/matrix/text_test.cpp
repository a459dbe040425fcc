/*
 * Checks how double vectors and matrices are printed as text and how numbers are read back from
 * text files or standard input. Dumps are compared character by character, while file tests write
 * small inputs into a scratch directory. Two kinds of reader are contrasted: the column reader
 * gives each logical line an element, and the data reader skips lines that do not begin with a
 * number. Both exist in an allocating form and in a form that fills a given vector, and these
 * differ in what they leave where nothing was read.
 */
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "tests/support/base_test_util.h"
#include "tests/matrix/matrix_test_util.h"

namespace {

// A file that cannot be opened reads as an empty string.
std::string fileText(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string &path, const std::string &text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the text is
    // complete before a reader opens the file.
    std::ofstream(path) << text;
}

} // namespace

TEST(TextDump, VectorsOneElementALine)
{
    // The sign is printed apart from the magnitude, and -0.0 counts as not negative, which gives
    // "+ 0.0".
    V z(makeVector({1, 3, -0.5}, {-2, 0, -0.0}));
    EXPECT_EQ(printed([&](FILE *fp) { dvfdump(z, fp); }),
              "1.000000000000 - 2.000000000000i\n3.000000000000 + 0.000000000000i\n"
              "-0.500000000000 + 0.000000000000i\n\n");
    V r(makeVector({0.25}));
    testing::internal::CaptureStdout();
    dvdump(r);
    dvdump(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0.250000000000\n\n");
}

TEST(TextDump, MatricesOneRowALine)
{
    M a(makeMatrix({{1, 2}, {3, 4}}));
    EXPECT_EQ(printed([&](FILE *fp) { dmdump(a, fp); }),
              "1.000000000000  2.000000000000  \n3.000000000000  4.000000000000  \n\n");
    M c(makeMatrix({{1}}, {{-1}}));
    EXPECT_EQ(printed([&](FILE *fp) { dmdump(c, fp); }), "1.000000000000 - 1.000000000000i  \n\n");
}

TEST(TextDump, SetsSideBySide)
{
    // Lines run to the longest member, here 2. Shorter ones continue with zeros, and a complex
    // member prints a zero imaginary part as well.
    qvDVectors set = xdvsalloc(3);
    set->vector[0] = makeVector({1});
    set->vector[1] = makeVector({2, 3}, {4, 5});
    set->vector[2] = makeVector({6}, {7});
    EXPECT_EQ(printed([&](FILE *fp) { dvsdump(set, fp); }),
              "1.000000000000  2.000000000000 + 4.000000000000i  6.000000000000 + 7.000000000000i  \n"
              "0.000000000000  3.000000000000 + 5.000000000000i  0.000000000000 + 0.000000000000i  \n\n");
    xdvsfree(set);
    qvDVectors none = xdvsalloc(0);
    EXPECT_EQ(printed([&](FILE *fp) { dvsdump(none, fp); }), "");
    xdvsfree(none);
}

TEST(TextDump, ColumnsAsLongAsTheShortestVector)
{
    V a(makeVector({1, 2, 3}));
    V b(makeVector({4, 5}));
    // A variable argument list carries no count or types, so bare pointers are passed and a null
    // one ends the list.
    EXPECT_EQ(printed([&](FILE *fp) { dvdumpcolumns(fp, a.p, b.p, nullptr); }),
              "1.000000000000 4.000000000000 \n2.000000000000 5.000000000000 \n");
    EXPECT_EQ(printed([&](FILE *fp) { dvdumpcolumns(fp, nullptr); }), "");
    // Lines of any length are printed whole.
    V big(makeVector({1e300}));
    const std::string line = printed([&](FILE *fp) { dvdumpcolumns(fp, big.p, big.p, big.p, big.p, nullptr); });
    // 1e300 prints 301 digits, then the point with 12 decimals (13) and a space. Four columns and
    // the newline make 1261 characters.
    EXPECT_EQ(line.size(), 4 * (301 + 13 + 1) + 1);
}

TEST(TextFile, WritesOneNumberALineAndReadsItBack)
{
    ScratchDir dir;
    const std::string path = dir / "numbers";
    // These values are exact in 12 decimals, so the round trip can be compared without a
    // tolerance.
    V x(makeVector({0.5, -2.25, 1e6}));
    EXPECT_EQ(dvwritetxt(path.c_str(), x), QV_TRUE);
    EXPECT_EQ(fileText(path), "0.500000000000\n-2.250000000000\n1000000.000000000000\n");
    V back(xdvreaddatatxt(path.c_str()));
    EXPECT_EQ(realOf(back), realOf(x));

    V empty(xdvalloc(0));
    EXPECT_EQ(dvwritetxt(path.c_str(), empty), QV_FALSE);
    // The failed write has still emptied the file, so the three earlier numbers are gone.
    EXPECT_EQ(fileText(path), "");
}

TEST(TextFile, WriteAndCloseErrorsAreFailures)
{
    ScratchDir dir;
    V x(makeVector({1}));
    // Warnings are off for the expected failures and must come back on, since other tests compare
    // the text.
    qvSetWarningFlag(0);
    EXPECT_EQ(dvwritetxt((dir / "no/such/file").c_str(), x), QV_FALSE);
    // This Linux device opens normally but refuses the data, so the error may show only when
    // buffered output is flushed or closed.
    if (qvIsExist("/dev/full")) {
        EXPECT_EQ(dvwritetxt("/dev/full", x), QV_FALSE);
    }
    qvSetWarningFlag(1);
}

TEST(TextFile, ColumnReaderTakesOneElementPerLogicalLine)
{
    ScratchDir dir;
    const std::string path = dir / "columns";
    const std::string lines = "0.0 1.5\n# a comment line\n1.0 abc\n2.0";
    // The three endings must all give three elements: blank and comment lines do not count. Column
    // 1 is "abc" in the second line and absent in the third, and both become 0.
    for (const std::string &text : {lines, lines + "\n", lines + "\n\n# trailing comment\n"}) {
        writeText(path, text);
        V x(xdvreadtxt(path.c_str(), 1));
        ASSERT_NE(x.p, nullptr);
        EXPECT_EQ(realOf(x), (Values{1.5, 0, 0}));
    }
    // Quotes, joined lines and lines longer than a word buffer are single lines.
    writeText(path, "'7.5' x\n3 \\\n 4\n" + std::string(300, 'w') + " 9 # 5\n");
    // The backslash joins "3" and "4" into one line, so column 1 holds 4 there, and the 5 after #
    // is ignored.
    V x(xdvreadtxt(path.c_str(), 1));
    EXPECT_EQ(realOf(x), (Values{0, 4, 9}));
    V first(xdvreadtxt(path.c_str(), 0));
    EXPECT_EQ(realOf(first), (Values{7.5, 3, 0}));

    writeText(path, "# nothing but a comment\n\n");
    EXPECT_EQ(xdvreadtxt(path.c_str(), 0), nullptr);
}

TEST(TextFile, ColumnReaderIntoAVectorKeepsWhatItCannotRead)
{
    ScratchDir dir;
    const std::string path = dir / "columns";
    writeText(path, "1 x\n2\n3 y\n");
    V x(makeVector({9, 9, 9, 9, 9}));
    EXPECT_EQ(dvreadtxt(path.c_str(), 0, x), QV_TRUE);
    EXPECT_EQ(realOf(x), (Values{1, 2, 3, 9, 9}));
    V y(makeVector({9, 9}));
    // Column 1 has no number in these lines, so the old elements stay, yet the call succeeds.
    EXPECT_EQ(dvreadtxt(path.c_str(), 1, y), QV_TRUE);
    EXPECT_EQ(realOf(y), (Values{9, 9}));
}

TEST(TextFile, DataReaderTakesLinesThatBeginWithANumber)
{
    ScratchDir dir;
    const std::string path = dir / "data";
    writeText(path, "time\n1\n2 seconds\n-3e2\n");
    V x(xdvreaddatatxt(path.c_str()));
    EXPECT_EQ(realOf(x), (Values{1, 2, -300}));

    V longer(makeVector({9, 9, 9, 9, 9}));
    // Unlike dvreadtxt, this reader clears the elements that the file does not reach.
    EXPECT_EQ(dvreaddatatxt(path.c_str(), longer), QV_TRUE);
    EXPECT_EQ(realOf(longer), (Values{1, 2, -300, 0, 0}));
    V shorter(makeVector({9, 9}));
    EXPECT_EQ(dvreaddatatxt(path.c_str(), shorter), QV_TRUE);
    EXPECT_EQ(realOf(shorter), (Values{1, 2}));

    writeText(path, "no numbers\nhere\n");
    EXPECT_EQ(xdvreaddatatxt(path.c_str()), nullptr);
}

TEST(TextFile, MissingFilesAreReportedAndFail)
{
    ScratchDir dir;
    const std::string path = dir / "missing";
    const std::string message = "Can't open file: " + path + "\n";
    // A non-null marker that is never dereferenced; the null check then shows that the call
    // assigned a result.
    qvDVector x = reinterpret_cast<qvDVector>(1);
    EXPECT_THAT(stderrOf([&] { x = xdvreadtxt(path.c_str(), 0); }), testing::HasSubstr(message));
    EXPECT_EQ(x, nullptr);
    EXPECT_THAT(stderrOf([&] { x = xdvreaddatatxt(path.c_str()); }), testing::HasSubstr(message));
    EXPECT_EQ(x, nullptr);
    V v(makeVector({9}));
    qvBool ok = QV_TRUE;
    EXPECT_THAT(stderrOf([&] { ok = dvreadtxt(path.c_str(), 0, v); }), testing::HasSubstr(message));
    EXPECT_EQ(ok, QV_FALSE);
    EXPECT_THAT(stderrOf([&] { ok = dvreaddatatxt(path.c_str(), v); }), testing::HasSubstr(message));
    EXPECT_EQ(ok, QV_FALSE);
    EXPECT_EQ(realOf(v), (Values{9}));
}

TEST(TextFile, StandardInputIsReadOnce)
{
    // A pipe cannot be read twice: every number must come from one pass.
    for (bool data : {false, true}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string text = "# header\n1.5\n2.5\n";
        ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
        // The reader sees the end of input only once the write end is closed; otherwise it would
        // wait forever.
        close(fds[1]);
        FILE *in = fdopen(fds[0], "r");
        qvSetStdFiles(in, stdout, stderr);
        V x(data ? xdvreaddatatxt("-") : xdvreadtxt("-", 0));
        // The standard streams go back before fclose, so the library does not keep a closed
        // stream.
        qvSetStdFiles(stdin, stdout, stderr);
        fclose(in);
        ASSERT_NE(x.p, nullptr);
        EXPECT_EQ(realOf(x), (Values{1.5, 2.5}));
    }
}
