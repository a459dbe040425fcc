/*
 * Pins the exact text of the usage lines, the help line and the manual page, and the exit status
 * each of them ends with. The fixture binds an option table to its own fields, sends the library's
 * output to a captured stream and installs an exit function that records the status and returns,
 * so a test goes on after a call that would otherwise end the process. Making an options object
 * also makes it the current one, which the calls without an object argument then print. The manual
 * page goes to standard output instead and is captured separately.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "tests/support/capturedStream.h"

namespace {

// Kept outside the fixture because the exit function is a plain function with no argument that
// could lead it to the test object.
std::vector<int> exits;

int recordExit(int status)
{
    exits.push_back(status);
    return status;
}

// Every usage test ends in qvExit, whose exit callbacks free the current
// options object: the tests make one object each and do not free it.
class UsageTest : public testing::Test {
protected:
    UsageTest()
        : table_{
              {"-f", nullptr, "sampling frequency [Hz]", "samp_freq", QV_TYPE_DOUBLE, &freq_, "16000.0"},
              {"-nf", nullptr, "no fast mode", "no_fast|No fast mode", QV_TYPE_BOOLEAN, &noFast_, "False"},
              {"-q", "-quiet", "quiet mode", nullptr, QV_TYPE_BOOLEAN, &quiet_, "False"},
              {"-o", nullptr, "output file", "<file>", QV_TYPE_STRING, &outputName_, ""},
              {"-i", nullptr, "input list", "[list]", QV_TYPE_STRING, nullptr, nullptr},
              {"-n", nullptr, "number of frames", "frames", QV_TYPE_INT, &frames_, "100"},
              {"-debug", nullptr, "debug level", nullptr, QV_TYPE_INT, &debug_, nullptr},
              {"-hidden", nullptr, nullptr, "hidden", QV_TYPE_INT, &hidden_, "1"},
              {"-help", "-h", "display this message", nullptr, QV_TYPE_BOOLEAN, &help_, "False"},
          }
    {
    }

    void SetUp() override
    {
        exits.clear();
        qvSetExitFunc(recordExit);
        // Only the output stream is replaced; input and error output stay those of the process.
        qvSetStdFiles(stdin, output_.get(), stderr);
    }

    void TearDown() override
    {
        qvSetExitFunc(nullptr);
        qvSetStdFiles(stdin, stdout, stderr);
        // The label width is a setting of the library, not of an options object. Without this
        // reset the 10 set by one test would shift the colons in the tests after it, which expect
        // 32.
        qvSetUsageLabelWidth(32);
        // Static, so that its address stays valid after the fixture is gone, unlike that of help_,
        // which a test passes to the same function.
        static int noHelp = 0;
        qvSetHelpMessage(&noHelp, "%s", "");
    }

    qvOptions make(const char *program, qvOptionRec *table, int count, int numFile, const char *const *labels)
    {
        // The command line holds the program name alone, so the options start with the defaults of
        // the table.
        const char *argv[] = {program};
        return _qvGetOptions(1, argv, count, table, numFile, labels);
    }

    qvOptions makeSample()
    {
        // The directories are there to be dropped: the expected texts say "velsample".
        return make("/opt/bin/velsample", table_, static_cast<int>(std::size(table_)), 2, labels_);
    }

    std::string printed() const { return output_.text(); }

    // Each label starts after four spaces and is padded to 32 characters before the colon: "-f
    // samp_freq[16000.0]" has 21, so 11 spaces follow. A boolean with a label shows its value in
    // parentheses, one without a label shows no value.
    static constexpr const char *sampleLines =
        "    -f samp_freq[16000.0]           : sampling frequency [Hz]\n"
        "    -nf  (no_fast[False])           : no fast mode\n"
        "    -q -quiet                       : quiet mode\n"
        "    -o <file>                       : output file\n"
        "    -i [list]                       : input list\n"
        "    -n frames[100]                  : number of frames\n"
        "    -debug ???                      : debug level\n"
        "    -help -h                        : display this message\n";

    // Each field must have the C type that its table row names, double for QV_TYPE_DOUBLE and int
    // for QV_TYPE_INT and QV_TYPE_BOOLEAN, because the row passes on an address without its type.
    double freq_ = 0;
    int noFast_ = 0;
    int quiet_ = 0;
    char *outputName_ = nullptr;
    int frames_ = 0;
    int debug_ = 0;
    int hidden_ = 0;
    int help_ = 0;
    CapturedStream output_;
    // The size must follow the number of rows in the constructor; makeSample takes its count from
    // here, so an unfilled row would be handed to the library as an option.
    qvOptionRec table_[9];
    const char *labels_[2] = {"input", "[output]"};
};

TEST_F(UsageTest, UsageTextByteForByte)
{
    makeSample();
    qvUsage();
    EXPECT_EQ(printed(), std::string("usage: velsample [options...] input [output]\noptions:\n") + sampleLines +
                             "\n");
    EXPECT_EQ(exits, std::vector<int>{1});
}

TEST_F(UsageTest, LinesShowCurrentValues)
{
    qvOptions options = makeSample();
    const char *argv[] = {"velsample", "-nf", "-f", "8000", "-o", "out.wav", "-n", "7"};
    qvGetOptionsValue(static_cast<int>(std::size(argv)), argv, options);
    // Takes no object: it prints the one made by makeSample, with the values just read in place of
    // the defaults. The 8000 given as text comes out as 8000.0 because the option is a double.
    qvPrintOptionsAndExit();
    EXPECT_EQ(printed(), "    -f samp_freq[8000.0]            : sampling frequency [Hz]\n"
                         "    -nf  (no_fast[True])            : no fast mode\n"
                         "    -q -quiet                       : quiet mode\n"
                         "    -o <file>[out.wav]              : output file\n"
                         "    -i [list]                       : input list\n"
                         "    -n frames[7]                    : number of frames\n"
                         "    -debug ???                      : debug level\n"
                         "    -help -h                        : display this message\n"
                         "\n");
    EXPECT_EQ(exits, std::vector<int>{1});
}

TEST_F(UsageTest, NarrowLabelWidthPushesTheColon)
{
    qvOptions options = makeSample();
    qvSetUsageLabelWidth(10);
    EXPECT_EQ(qvPrintOptionsUsage(options), 1);
    EXPECT_EQ(qvPrintOptionsUsage(nullptr), 0);
    qvPrintOptionUsage(&table_[2]);
    qvPrintOptionUsage(&table_[7]);  // no description: not shown
    // The width passed here counts instead of the 10 set above: the 14 characters of "-n
    // frames[100]" are padded to 16.
    printOptionUsage(&table_[5], 16);
    EXPECT_EQ(printed(), "    -f samp_freq[16000.0]: sampling frequency [Hz]\n"
                         "    -nf  (no_fast[False]): no fast mode\n"
                         "    -q -quiet : quiet mode\n"
                         "    -o <file> : output file\n"
                         "    -i [list] : input list\n"
                         "    -n frames[100]: number of frames\n"
                         "    -debug ???: debug level\n"
                         "    -help -h  : display this message\n"
                         "    -q -quiet : quiet mode\n"
                         "    -n frames[100]  : number of frames\n");
    // The printing calls above do not exit, so the test has to do it for the options object to be
    // freed.
    qvExit(0);
}

TEST_F(UsageTest, WithoutOptionsTheHeaderHasNoOptionsLine)
{
    // The count of 1 limits the header to the first of the two labels.
    make("bare", nullptr, 0, 1, labels_);
    qvUsage();
    EXPECT_EQ(printed(), "usage: bare input\n\n");
}

TEST_F(UsageTest, WithoutCurrentObjectOnlyTheExitHappens)
{
    qvUsage();
    // Without a current object the help line has no program name in front. It does not exit
    // either: the one status recorded comes from qvUsage.
    qvPrintHelp("%s", "plain help");
    EXPECT_EQ(printed(), "plain help\n");
    EXPECT_EQ(exits, std::vector<int>{1});
}

TEST_F(UsageTest, HelpLineAndUsage)
{
    qvOptions options = makeSample();
    qvSetManualSection(options, 3);
    qvPrintHelp("%s version %d", "sample", 2);
    // Prints the help line again, then the usage text, and exits; qvPrintHelp before it returns
    // without exiting, hence a single status below.
    qvPrintHelpAndUsage("%s", "sample program");
    EXPECT_EQ(printed(), std::string("velsample (3)           - sample version 2\n"
                                     "velsample (3)           - sample program\n"
                                     "usage: velsample [options...] input [output]\noptions:\n") +
                             sampleLines + "\n");
    EXPECT_EQ(exits, std::vector<int>{1});
}

TEST_F(UsageTest, ManualPageByteForByte)
{
    // The message set here becomes the text after the program name in the NAME section.
    qvSetHelpMessage(&help_, "sample program");
    qvOptions options = makeSample();
    testing::internal::CaptureStdout();
    qvPrintManual(options, "Reads input.", "A. Writer");
    // File labels without brackets gain angle brackets, so "input" becomes <input>, while
    // "[output]" keeps its square ones outside the italics. Dashes in option names are escaped for
    // the manual format.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              ".TH VELSAMPLE 1\n"
              ".SH NAME\n"
              "velsample \\- sample program\n"
              ".SH SYNOPSIS\n"
              ".B velsample\n"
              "[\\fIoptions\\fR...] <\\fIinput\\fR> [\\fIoutput\\fR]\n"
              ".SH DESCRIPTION\n"
              "Reads input.\n"
              ".SH OPTIONS\n"
              ".TP\n"
              "\\fB\\-f\\fR \\fIsamp_freq\\fR[16000.0]\n"
              "sampling frequency [Hz]\n"
              ".TP\n"
              "\\fB\\-nf\\fR (\\fIno_fast\\fR[False])\n"
              "no fast mode\n"
              ".TP\n"
              "\\fB\\-q\\fR, \\fB\\-quiet\\fR\n"
              "quiet mode\n"
              ".TP\n"
              "\\fB\\-o\\fR \\fI<file>\\fR\n"
              "output file\n"
              ".TP\n"
              "\\fB\\-i\\fR [\\fIlist\\fR]\n"
              "input list\n"
              ".TP\n"
              "\\fB\\-n\\fR \\fIframes\\fR[100]\n"
              "number of frames\n"
              ".TP\n"
              "\\fB\\-debug\\fR <\\fI???\\fR>\n"
              "debug level\n"
              ".TP\n"
              ".TP\n"
              "\\fB\\-help\\fR, \\fB\\-h\\fR\n"
              "display this message\n"
              ".SH AUTHOR\n"
              "A. Writer\n");
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(UsageTest, ManualPageOfAnExeWithoutHelpText)
{
    int flag = 1;
    qvOptionRec table[] = {
        {"-f-x", nullptr, "odd flag", "on|On", QV_TYPE_BOOLEAN, &flag, "1"},
        {"-v", nullptr, "verbose", "verbose", QV_TYPE_BOOLEAN, nullptr, nullptr},
    };
    const char *labels[] = {"[out]"};
    // The backslash path and the .EXE ending are both dropped, leaving "tool", which the title
    // shows in capitals. With no help message set, the NAME section falls back to "execute TOOL".
    qvOptions options = make("C:\\tools\\tool.EXE", table, 2, 1, labels);
    qvSetManualSection(options, 8);
    testing::internal::CaptureStdout();
    qvPrintManual(options, "", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              ".TH TOOL 8\n"
              ".SH NAME\n"
              "tool \\- execute TOOL\n"
              ".SH SYNOPSIS\n"
              ".B tool\n"
              "[\\fIoptions\\fR...] [\\fIout\\fR]\n"
              ".SH OPTIONS\n"
              ".TP\n"
              "\\fB\\-f\\-x\\fR (\\fIon\\fR[True])\n"
              "odd flag\n"
              ".TP\n"
              "\\fB\\-v\\fR (\\fIverbose\\fR)\n"
              "verbose\n");
    EXPECT_EQ(exits, std::vector<int>{0});

    exits.clear();
    // A null object must still reach the exit, with status 0.
    qvPrintManual(nullptr, "x", "y");
    EXPECT_EQ(exits, std::vector<int>{0});
}

} // namespace
