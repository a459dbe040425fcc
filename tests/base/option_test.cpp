/*
 * Tests the option library from table defaults and command line parsing through file arguments and
 * setup files to what the exit path frees and writes. The fixture owns a table whose records point
 * into its own Variables, so a test calls make() with arguments and then reads the variables. The
 * library keeps process-wide state (exit function, standard streams, setup-file name, help flag),
 * which the fixture redirects or resets around a test. Exits are recorded instead of ending the
 * process, and the fixture tracks which options objects are already gone so that TearDown does not
 * free them again. Tests address table entries by index, so the table's order matters.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The leak checks further down call LeakSanitizer directly, so they are compiled in only where the
// compiler defines __SANITIZE_ADDRESS__; other builds still run the rest of those tests.
#define QV_LEAK_CHECK 1
#else
#define QV_LEAK_CHECK 0
#endif

#include "base/qvBase.h"
#include "base/qvFile.h"
#include "tests/support/base_test_util.h"
#include "tests/support/capturedStream.h"
#include "tests/support/switchWords.h"

namespace {

// Binary mode keeps line ends as they are, which the byte-for-byte comparison needs. A file that
// cannot be opened reads as an empty text.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string &path, const std::string &text)
{
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // test hands the path to the reader. An earlier file of the same name is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// The program's variables, one of every kind.
struct Variables {
    int flag = 0;
    char *text = nullptr;
    int integer = 0;
    short shortValue = 0;
    long longValue = 0;
    float floatValue = 0;
    double doubleValue = 0;
    char character = 0;
    // The record for this option passes just the array's address and no size. The setup reader is
    // expected to refuse more than 191 characters, which is this size less the terminator, so the
    // two have to change together.
    char buffer[192] = "";
    long long2 = 0;
    int toolkitFlag = 0;
    int help = 0;
};

class OptionTest : public testing::Test {
protected:
    // Lies above the low byte that holds the kind of an option, so the type stays a boolean with
    // an extra mark. The mark is enough to take the plus form away from the option.
    static constexpr int kToolkitFlag = 0x100;

    // Entries are used by index in the tests: 0 flag, 1 text, 2 int, 3 short, 4 long, 5 float, 6
    // double, 7 char, 8 buffer, 9 long2, 10 toolkit, 11 help. The first part of a label is the
    // setup-file key, and the help entry has none, so it gets no line in a setup file. In a
    // default such as "a|@b|z" the @ marks the alternative to take.
    OptionTest()
        : table_{
              {"-nf", nullptr, "no fast mode", "no_fast", QV_TYPE_BOOLEAN, &v.flag, "1"},
              {"-s", "-string", "a text", "text|Text", QV_TYPE_STRING, &v.text, "a|@b|z"},
              {"-i", nullptr, "an int", "int", QV_TYPE_INT, &v.integer, "7"},
              {"-h16", nullptr, "a short", "short", QV_TYPE_SHORT, &v.shortValue, "-3"},
              {"-l", nullptr, "a long", "long", QV_TYPE_LONG, &v.longValue, "4000000000"},
              {"-fl", nullptr, "a float", "float", QV_TYPE_FLOAT, &v.floatValue, "0.25"},
              {"-d", nullptr, "a double", "double", QV_TYPE_DOUBLE, &v.doubleValue, "16000.0"},
              {"-c", nullptr, "a char", "char", QV_TYPE_CHAR, &v.character, "x"},
              {"-b", nullptr, "a buffer", "buffer", QV_TYPE_STRING_A, v.buffer, "buf"},
              {"-l2", nullptr, "another long", "long2", QV_TYPE_LONG2, &v.long2, "-5"},
              {"-tk", nullptr, "a toolkit boolean", "toolkit", QV_TYPE_BOOLEAN | kToolkitFlag,
               &v.toolkitFlag, "False"},
              {"-help", nullptr, "show help", nullptr, QV_TYPE_BOOLEAN, &v.help, "False"},
          }
    {
    }

    // Runs before any object is made, because processing arguments can already reach the exit
    // function and write to the output streams.
    void SetUp() override
    {
        active = this;
        qvSetExitFunc(recordExit);
        qvSetStdFiles(stdin, out.get(), err.get());
    }

    // Frees what the test left and puts the process-wide settings back, so that the next test
    // starts without pointers into this fixture.
    void TearDown() override
    {
        for (size_t i = 0; i < made_.size(); ++i) {
            // The callback holds a bare pointer to the object; left registered, it would read
            // freed memory at a later test's exit.
            qvRemoveExitCallback(releaseFileNames, made_[i]);
            if (freed_[i]) continue;
            // The names have to go first, since they are reached through the object's own array.
            releaseFileNames(made_[i]);
            qvFreeOptionsAndValues(made_[i]);
        }
        qvSetExitFunc(nullptr);
        qvSetStdFiles(stdin, stdout, stderr);
        qvSetSetup(nullptr);
        // The library keeps the address of the help flag. A static one remains valid after the
        // fixture and its v.help are destroyed.
        static int noHelp = 0;
        qvSetHelpMessage(&noHelp, "%s", "");
        active = nullptr;
    }

    // Makes an options object over the table for the arguments after the
    // program name and, unless told otherwise, processes them.
    qvOptions make(std::vector<const char *> args, bool process = true, int numFile = 0)
    {
        // Defaults never release an earlier string (it is the program's
        // static text), so a text left by an earlier object is released here.
        xqvFree(v.text);
        // Messages and the usage text name the program by the last part of this path, hence the
        // "tool: " prefix the tests expect.
        args.insert(args.begin(), "/usr/local/bin/tool");
        // The member keeps the pointer array alive for later argc() and argv() calls. The strings
        // themselves are not copied, so they must outlive the processing.
        argv_ = args;
        qvOptions options = _qvGetOptions(argc(), argv(), static_cast<int>(std::size(table_)), table_,
                                          numFile, fileLabels_);
        // made_ and freed_ grow together, and an index into one is valid for the other.
        made_.push_back(options);
        freed_.push_back(false);
        // Registered after the object's own exit callback, so it runs first
        // and the names are released while the object still holds them.
        qvAddExitCallback(releaseFileNames, options);
        // Only the first object made while none is current takes this place; later ones leave it
        // alone until that one is freed. It has to be set before processing, because recordExit
        // uses it to mark the object as freed.
        if (current_ < 0) current_ = static_cast<int>(made_.size()) - 1;
        // If this ends in recordExit, the object may already be freed, and the returned pointer is
        // then good for nothing. Tests that expect such an exit look at exits, the streams and the
        // variables instead.
        if (process) qvGetOptionsValue(argc(), argv(), options);
        return options;
    }

    // The collected file names belong to the caller, as they would to the
    // program, whether qvGetFile handed them out or not: released here, once,
    // before the object goes.
    static void releaseFileNames(void *data)
    {
        // Has the signature of an exit callback, so the same function serves the exit path and
        // TearDown. Clearing each slot after the free keeps a second run from freeing the name
        // again.
        auto options = static_cast<qvOptions>(data);
        for (int i = 0; i < options->num_given_file; ++i) {
            _xqvFree(options->files[i]);
            options->files[i] = nullptr;
        }
    }

    // The object was freed by the test itself.
    void freed(qvOptions options)
    {
        // Has to be called after a test frees an object itself. The pointer is only compared here,
        // not followed, so it does not matter that its target is gone.
        qvRemoveExitCallback(releaseFileNames, options);
        for (size_t i = 0; i < made_.size(); ++i) {
            // An address may appear more than once in made_ when the allocator reuses it. The
            // older entries were freed already, so marking them again changes nothing.
            if (made_[i] == options) freed_[i] = true;
        }
        if (current_ >= 0 && made_[static_cast<size_t>(current_)] == options) current_ = -1;
    }

    // Both accessors describe the most recent make(), so a test that goes on with an earlier
    // object would pass it the wrong arguments.
    int argc() const { return static_cast<int>(argv_.size()); }
    const char *const *argv() const { return argv_.data(); }

    std::string tempPath(const char *name) const
    {
        // The process id keeps test processes running side by side off each other's files. The
        // setup-name tests build the same "option_<pid>_" prefix by hand and depend on this form.
        return testing::TempDir() + "option_" + std::to_string(getpid()) + "_" + name;
    }

    // Returns instead of ending the process, so the library call that asked for the exit comes
    // back and the test can inspect what was left. Statuses pile up in order, which is why tests
    // clear exits between cases.
    static int recordExit(int status)
    {
        // qvExit has run the exit callbacks, which freed the current object.
        if (active->current_ >= 0) {
            active->freed_[static_cast<size_t>(active->current_)] = true;
            active->current_ = -1;
        }
        active->exits.push_back(status);
        return status;
    }

    // recordExit is a plain function pointer without a context argument and finds the fixture
    // through this. It is valid between SetUp and TearDown.
    static inline OptionTest *active = nullptr;
    Variables v;
    qvOptionRec table_[12];
    // One label for each declared file; the tests declare up to four.
    const char *fileLabels_[4] = {"input", "output", "more", "most"};
    std::vector<const char *> argv_;
    std::vector<qvOptions> made_;
    std::vector<bool> freed_;
    int current_ = -1;
    std::vector<int> exits;
    CapturedStream out;
    CapturedStream err;
};

// With no arguments beyond the program name, the values come from the table's default texts alone.
// The long default, 4000000000, does not fit 32 bits and so shows that the value is not narrowed
// on the way.
TEST_F(OptionTest, DefaultsFillEveryKind)
{
    make({});
    EXPECT_EQ(v.flag, 1);
    // The default "a|@b|z" yields its marked alternative, without the @.
    EXPECT_STREQ(v.text, "b");
    EXPECT_EQ(v.integer, 7);
    EXPECT_EQ(v.shortValue, -3);
    EXPECT_EQ(v.longValue, 4000000000L);  // long is 64 bits here
    EXPECT_FLOAT_EQ(v.floatValue, 0.25f);
    EXPECT_DOUBLE_EQ(v.doubleValue, 16000.0);
    EXPECT_EQ(v.character, 'x');
    EXPECT_STREQ(v.buffer, "buf");
    EXPECT_EQ(v.long2, -5);
    EXPECT_EQ(v.toolkitFlag, 0);
    EXPECT_TRUE(exits.empty());
}

// Gives an argument for the ten plain kinds in one go. Values that begin with a minus, such as
// -9000000000, are taken as values and not looked up as options.
TEST_F(OptionTest, CommandLineSetsEveryKind)
{
    qvOptions options = make({"-nf", "-string", "hello", "-i", "42", "-h16", "70000", "-l", "-9000000000",
                              "-fl", "1.5", "-d", "2.25", "-c", "yes", "-b", "path", "-l2", "12"});
    // The default is 1, and the minus form flips it.
    EXPECT_EQ(v.flag, 0);
    EXPECT_STREQ(v.text, "hello");
    EXPECT_EQ(v.integer, 42);
    // 70000 - 65536 = 4464 is what remains. The setup reader is stricter and refuses a short out
    // of range.
    EXPECT_EQ(v.shortValue, static_cast<short>(70000));  // kept in 16 bits
    EXPECT_EQ(v.longValue, -9000000000L);
    EXPECT_FLOAT_EQ(v.floatValue, 1.5f);
    EXPECT_DOUBLE_EQ(v.doubleValue, 2.25);
    // A char option keeps the first character of a longer text.
    EXPECT_EQ(v.character, 'y');
    EXPECT_STREQ(v.buffer, "path");
    EXPECT_EQ(v.long2, 12);
    EXPECT_EQ(options->num_given_file, 0);
    // The index ends one past the last argument, which shows that nothing was left unread.
    EXPECT_EQ(options->arg_index, argc());
    // given_flag runs parallel to the table: 2 is -i, which was given, and 11 is -help, which was
    // not.
    EXPECT_EQ(options->given_flag[2], 1);
    EXPECT_EQ(options->given_flag[11], 0);
}

// The starting value is the default, 1. Two minus forms therefore give 1, 0, 1, while a plus form
// leaves the 1 for a following minus form to flip.
TEST_F(OptionTest, BooleanMinusFlipsAndPlusKeeps)
{
    struct {
        std::vector<const char *> args;
        int expected;
    } cases[] = {
        {{}, 1}, {{"-nf"}, 0}, {{"-nf", "-nf"}, 1}, {{"+nf"}, 1}, {{"+nf", "-nf"}, 0},
    };
    for (const auto &c : cases) {
        make(c.args);
        EXPECT_EQ(v.flag, c.expected) << c.args.size() << " arguments";
    }

    // From a value other than 0 or 1 the plus form gives 0, the minus form 1.
    qvOptions options = made_.back();
    // qvSetOptionsFromArgs takes arguments without a program name in front, unlike the processing
    // done by make().
    const char *plus[] = {"+nf"};
    const char *minus[] = {"-nf"};
    v.flag = 5;
    qvSetOptionsFromArgs(1, plus, options);
    EXPECT_EQ(v.flag, 0);
    v.flag = 5;
    qvSetOptionsFromArgs(1, minus, options);
    EXPECT_EQ(v.flag, 1);
}

// The toolkit mark on -tk and the int kind of -i both rule out the plus form. "+tk" and "+i" then
// match no option and are collected as file names, made absolute like other relative names; "-tk"
// still flips its False default to 1.
TEST_F(OptionTest, PlusFormNamesOnlyPlainBooleans)
{
    qvOptions options = make({"+tk", "-tk", "+i"});
    EXPECT_EQ(v.toolkitFlag, 1);
    ASSERT_EQ(options->num_given_file, 2);
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_STREQ(qvGetFile(options), (cwd + "/+tk").c_str());
    EXPECT_STREQ(qvGetFile(options), (cwd + "/+i").c_str());
    // The result tells how many further arguments a match needs: 0 for a boolean, 1 for an option
    // with a value, and -1 for no match. Names are compared with their case.
    EXPECT_EQ(flagEq(options, "+nf"), 0);
    EXPECT_EQ(flagEq(options, "-string"), 1);
    EXPECT_EQ(flagEq(options, "-STRING"), -1);
    EXPECT_EQ(flagEq(nullptr, "-nf"), -1);
}

using qvtest::offWords;
using qvtest::onWords;
using qvtest::unclearWords;

// An option's switch and the rule itself, which the GUI toolkit judges by.
TEST_F(OptionTest, BooleanTexts)
{
    make({});
    for (const auto &[words, expected] : {std::pair{onWords, 1}, std::pair{offWords, 0}}) {
        for (const std::string &word : words) {
            // 7 is neither on nor off, so a word that leaves the switch untouched cannot pass for
            // one that sets it.
            v.flag = 7;
            // A boolean converts with 0 and a refused word gives -1, so 0 here means success.
            EXPECT_EQ(qvConvertOptionValue(&table_[0], word.c_str()), 0) << word;
            EXPECT_EQ(v.flag, expected) << word;
            int on = 7;
            EXPECT_EQ(qvParseSwitchWord(word.c_str(), &on), 1) << word;
            EXPECT_EQ(on, expected) << word;
        }
    }
    for (const std::string &word : unclearWords) {
        v.flag = 7;
        EXPECT_EQ(qvConvertOptionValue(&table_[0], word.c_str()), -1) << word;
        EXPECT_EQ(v.flag, 7) << word;
        int on = 7;
        EXPECT_EQ(qvParseSwitchWord(word.c_str(), &on), 0) << word;
        EXPECT_EQ(on, 7) << word;
    }
    // A null text or a null destination is answered with 0, the same as an unclear word.
    int on = 7;
    EXPECT_EQ(qvParseSwitchWord(nullptr, &on), 0);
    EXPECT_EQ(qvParseSwitchWord("on", nullptr), 0);
    EXPECT_EQ(on, 7);
}

// A setup file's switch takes the plain words in any case; any other text
// is refused with the words it takes, and the switch keeps its value.
TEST_F(OptionTest, SetupFileSwitchWords)
{
    const std::string path = tempPath("switch.setup");
    qvOptions options = make({});
    // One object reads the file again for each word. That works because a value from a setup file
    // does not count as given on the command line, which would shield it from the next read.
    for (const auto &[words, expected] : {std::pair{onWords, 1}, std::pair{offWords, 0}}) {
        for (const std::string &word : words) {
            writeFile(path, "no_fast " + word + "\n");
            v.flag = 7;
            EXPECT_EQ(qvReadSetup(path.c_str(), options), 1) << word;
            EXPECT_EQ(v.flag, expected) << word;
        }
    }
    EXPECT_EQ(err.text(), "");
    for (const std::string &word : unclearWords) {
        writeFile(path, "# switch\nno_fast " + word + "\n");
        v.flag = 7;
        // The captured stream keeps growing, so the text so far is noted and cut off before
        // comparing.
        const std::string before = err.text();
        EXPECT_EQ(qvReadSetup(path.c_str(), options), -1) << word;
        EXPECT_EQ(v.flag, 7) << word;
        EXPECT_EQ(err.text().substr(before.size()),
                  "tool: " + path + ":2: wrong value for no_fast: " + word +
                      " (true, t, yes, on, 1, false, f, no, off or 0, in any case)\n");
    }
    unlink(path.c_str());
}

TEST_F(OptionTest, DefaultAlternatives)
{
    make({});
    // A copy of the record is enough, as it still points at v.text.
    qvOptionRec option = table_[1];
    struct {
        const char *def;
        const char *expected;
    } cases[] = {{"a|@b|z", "b"}, {"a|b|z", "a"}, {"@a|b", "a"}, {"single", "single"}};
    // The marked alternative wins wherever it stands; without a mark the first one is taken:
    // "a|b|z" gives "a".
    for (const auto &c : cases) {
        EXPECT_EQ(convertOptionValue(&option, c.def, 0), 1);
        EXPECT_STREQ(v.text, c.expected);
    }
    // An empty text leaves a string variable null and a buffer empty.
    EXPECT_EQ(convertOptionValue(&option, "", 0), -1);
    EXPECT_EQ(v.text, nullptr);
    EXPECT_EQ(qvConvertOptionValue(&table_[8], nullptr), -1);
    EXPECT_STREQ(v.buffer, "");
    // Without a variable the option is only recognised.
    const qvOptionRec bare = {"-x", nullptr, nullptr, nullptr, QV_TYPE_INT, nullptr, nullptr};
    const qvOptionRec bareFlag = {"-y", nullptr, nullptr, nullptr, QV_TYPE_BOOLEAN, nullptr, nullptr};
    // Even without a variable the result keeps its meaning, 1 for an option that takes a value and
    // 0 for a boolean, so the parser can step over the right number of arguments.
    EXPECT_EQ(convertOptionValue(const_cast<qvOptionRec *>(&bare), "3", 0), 1);
    EXPECT_EQ(convertOptionValue(const_cast<qvOptionRec *>(&bareFlag), "True", 0), 0);
    EXPECT_EQ(convertOptionValue(nullptr, "3", 0), -1);
}

// Options are applied from left to right, each storing straight into its variable, so the last one
// stands.
TEST_F(OptionTest, RepeatedOptionsKeepTheLastValue)
{
    make({"-i", "1", "-i", "2", "-s", "first", "-s", "second"});
    EXPECT_EQ(v.integer, 2);
    EXPECT_STREQ(v.text, "second");
}

TEST_F(OptionTest, ValueOptionTakesTheNextArgumentWhateverItIs)
{
    // "-nf" is used up as the value of -d. It is no number and reads as 0.0, and since it is not
    // treated as an option the flag keeps its default 1. A setup file would refuse such a number.
    make({"-d", "-nf"});
    EXPECT_DOUBLE_EQ(v.doubleValue, 0.0);
    EXPECT_EQ(v.flag, 1);
}

TEST_F(OptionTest, MissingValuePrintsUsageAndEndsWithStatus1)
{
    // -i is complete and stored before the parser reaches -d at the end of the line, so its 3
    // survives the exit.
    make({"-i", "3", "-d"});
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_EQ(v.integer, 3);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // output begins with the usage text.
    EXPECT_EQ(out.text().rfind("usage: tool [options...]\noptions:\n", 0), 0u) << out.text();

    exits.clear();
    // A refused value ends the run just as a missing one does, and the -i after it is not reached.
    make({"-s", "", "-i", "9"});
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_EQ(v.integer, 7);  // processing stopped at the bad value
}

TEST_F(OptionTest, MissingValueExitsTheProcess)
{
    // The statement runs in a child process, so putting the real exit back there ends the child
    // and leaves this process with recordExit in place.
    EXPECT_EXIT(
        {
            qvSetExitFunc(nullptr);
            make({"-d"});
        },
        testing::ExitedWithCode(1), "");
}

TEST_F(OptionTest, FileArgumentsAreCollectedAsAbsolutePaths)
{
    // "-" is kept as it is, a relative name gets the current directory in front, and an absolute
    // one is unchanged. The 4 belongs to -i and is not counted as a file.
    qvOptions options = make({"-", "rel.wav", "-i", "4", "/abs/x.wav"}, true, 3);
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(options->num_given_file, 3);
    EXPECT_STREQ(qvGetFile(options), "-");
    EXPECT_STREQ(qvGetFile(options), (cwd + "/rel.wav").c_str());
    EXPECT_STREQ(qvGetFile(options), "/abs/x.wav");
    // After the last name the result is null, which is also the answer for a null object.
    EXPECT_EQ(qvGetFile(options), nullptr);
    EXPECT_EQ(qvGetFile(nullptr), nullptr);
    // Three names were declared and three given, so the check returns without an exit.
    qvCheckNumFile(options);
    EXPECT_TRUE(exits.empty());
}

// Every collected name is the caller's, handed out or not: it stays
// readable after the object is gone, and a caller that takes the names from
// the object's array and frees them (before or after the object goes) frees
// each once, however the names were collected and the object freed.
TEST_F(OptionTest, CollectedFileNamesOutliveTheObjectAndAreTheCallers)
{
    const std::string cwd = std::filesystem::current_path().string();
    const std::vector<const char *> args = {"in.wav", "-i", "4", "out.wav", "never-taken.wav"};
    // Pairs each way of freeing with a name for the trace. The lambda captures nothing and so
    // converts to the plain function pointer the field wants.
    const struct {
        const char *freeing;
        void (*free)(qvOptions);
    } freeings[] = {{"qvFreeOptions", qvFreeOptions},
                    {"qvFreeOptionsEx 0", [](qvOptions options) { qvFreeOptionsEx(options, 0); }},
                    {"qvFreeOptionsEx 1", qvFreeOptionsAndValues}};
    // Covers 2 * 2 * 3 = 12 combinations of how the names are collected, when they are freed and
    // how the object is freed.
    for (const bool oneAtATime : {false, true}) {
        for (const bool namesFreedFirst : {true, false}) {
            for (const auto &f : freeings) {
                SCOPED_TRACE(std::string(f.freeing) + (oneAtATime ? ", one argument at a time" : ", all at once") +
                             (namesFreedFirst ? ", names freed first" : ", names freed after"));
                qvOptions options = make(args, !oneAtATime, 3);
                // The empty body is intended: a call processes one argument and a null result ends
                // the line.
                while (oneAtATime && qvGetOptionValue(argc(), argv(), options) != nullptr) {
                }
                ASSERT_EQ(options->num_given_file, 3);
                // Two handed out, one left in the array.
                const char *input = qvGetFile(options);
                EXPECT_STREQ(qvGetFile(options), (cwd + "/out.wav").c_str());
                // The pointers are copied out while the array still exists, as the array goes with
                // the object.
                std::vector<char *> names(options->files, options->files + options->num_given_file);
                const auto freeNames = [&] {
                    for (char *name : names) _xqvFree(name);
                };
                if (namesFreedFirst) freeNames();
                f.free(options);
                // Withdraws the fixture's own name release as well, which would otherwise follow
                // the freed object or free the names a second time.
                freed(options);
                if (!namesFreedFirst) {
                    // Reads the names after the object is gone, so a name freed along with it
                    // would show here.
                    EXPECT_STREQ(input, (cwd + "/in.wav").c_str());
                    EXPECT_STREQ(names[2], (cwd + "/never-taken.wav").c_str());
                    freeNames();
                }
            }
        }
    }
    EXPECT_TRUE(exits.empty());
#if QV_LEAK_CHECK
    // Returns 0 when nothing has leaked, and lets the test go on either way. It runs after the
    // loop, so it covers the combinations together.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// A program that ends before it takes its files frees the names left: the
// names handed out stay the caller's, and qvGetFile hands out no more.
TEST_F(OptionTest, NamesNeverTakenAreFreedByTheirCaller)
{
    const std::string cwd = std::filesystem::current_path().string();
    // Two files are declared but three given; the third is collected all the same, and only
    // qvCheckNumFile would object.
    qvOptions options = make({"in.wav", "out.wav", "third.wav"}, true, 2);
    char *input = const_cast<char *>(qvGetFile(options));
    // Frees the names from the next one to hand out onwards, here entries 1 and 2, and clears
    // their slots. Entry 0 was handed out and stays with the test.
    qvFreeUntakenFiles(options);
    EXPECT_EQ(qvGetFile(options), nullptr);
    EXPECT_EQ(options->files[1], nullptr);
    EXPECT_EQ(options->files[2], nullptr);
    // A second call finds no names left to free, and a null object is accepted.
    qvFreeUntakenFiles(options);
    qvFreeUntakenFiles(nullptr);
    // The object is freed here rather than in TearDown, which would also release entry 0, and the
    // test frees that one itself below.
    qvFreeOptionsAndValues(options);
    freed(options);
    EXPECT_STREQ(input, (cwd + "/in.wav").c_str());
    _xqvFree(input);
#if QV_LEAK_CHECK
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(OptionTest, WrongNumberOfFiles)
{
    struct {
        int declared;
        const char *message;
    } cases[] = {{4, "tool: Not enough files.\n"}, {2, "tool: Too many files.\n"}};
    // Three files are given to both cases, so a declared 4 is too few and a declared 2 too many.
    for (const auto &c : cases) {
        // A stream of its own for each case lets the whole text be compared, without the message
        // of the case before.
        CapturedStream errors;
        qvSetStdFiles(stdin, out.get(), errors.get());
        qvOptions options = make({"a", "b", "c"}, true, c.declared);
        // The count is not checked while the arguments are processed; the program has to ask for
        // it.
        qvCheckNumFile(options);
        EXPECT_EQ(errors.text(), c.message);
        EXPECT_EQ(exits, std::vector<int>{1});
        exits.clear();
    }
}

TEST_F(OptionTest, UnknownOptionIsAnErrorUnlessIgnored)
{
    make({"-zz", "-i", "5"});
    EXPECT_EQ(err.text(), "tool: Unknown option -zz\n");
    EXPECT_EQ(exits, std::vector<int>{1});
    // The unknown option stops the processing, so -i 5 is not reached and the default 7 remains.
    EXPECT_EQ(v.integer, 7);
    EXPECT_NE(out.text().find("usage: tool"), std::string::npos);

    exits.clear();
    // Processing is put off so that unknown options can be allowed first; make() would otherwise
    // have processed the arguments already.
    qvOptions options = make({"-zz", "-i", "5"}, false);
    qvIgnoreUnknownOption(options, 1);
    qvGetOptionsValue(argc(), argv(), options);
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(v.integer, 5);
    // An ignored option is dropped, not collected as a file name.
    EXPECT_EQ(options->num_given_file, 0);
}

TEST_F(OptionTest, OneArgumentAtATime)
{
    qvOptions options = make({"-i", "5", "file", "-nf"}, false);
    // The loop gets the option's own name for "-i 5", with the value consumed silently, and a file
    // argument as it was written, not as an absolute path.
    std::vector<std::string> seen;
    while (const char *arg = qvGetOptionValue(argc(), argv(), options)) seen.emplace_back(arg);
    EXPECT_EQ(seen, (std::vector<std::string>{"-i", "file", "-nf"}));
    EXPECT_EQ(v.integer, 5);
    EXPECT_EQ(v.flag, 0);
    EXPECT_EQ(qvGetOptionValue(0, argv(), options), nullptr);
}

// Unlike the processing of a real command line, this path neither exits nor collects files: "file"
// and "-zz" are passed over, and the trailing -d without a value leaves 16000.0 alone.
TEST_F(OptionTest, OptionsFromArgsSkipWhatTheyDoNotKnow)
{
    qvOptions options = make({});
    const char *args[] = {"-i", "5", "file", "-zz", "-nf", "-s", "", "-d"};
    qvSetOptionsFromArgs(static_cast<int>(std::size(args)), args, options);
    EXPECT_EQ(v.integer, 5);
    // The minus form flips the default 1, which shows that the scan carried on past the unknown
    // arguments.
    EXPECT_EQ(v.flag, 0);
    EXPECT_EQ(v.text, nullptr);
    EXPECT_DOUBLE_EQ(v.doubleValue, 16000.0);
    EXPECT_EQ(options->num_given_file, 0);
    EXPECT_TRUE(exits.empty());
}

TEST_F(OptionTest, LongValuesAreKeptWhole)
{
    // 6 + 300 + 4 = 310 characters, well over the 191 the buffer variable can hold.
    const std::string longPath = "/data/" + std::string(300, 'p') + ".wav";
    make({"-s", longPath.c_str()});
    EXPECT_EQ(v.text, longPath);

    // A buffer variable cannot hold it: refused rather than cut.
    make({"-b", longPath.c_str()});
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_STREQ(v.buffer, "buf");
}

// The help flag is an ordinary boolean of the table whose address is also registered with the
// message, which is how the parser learns that help was asked for.
TEST_F(OptionTest, HelpFlagPrintsHelpLineAndUsage)
{
    qvSetHelpMessage(&v.help, "tool %s", "1.0");
    EXPECT_STREQ(qvGetHelpMessage(), "tool 1.0");
    make({"-help", "-i", "3"});
    EXPECT_EQ(exits, std::vector<int>{1});
    // -help ends the processing where it stands, so the -i after it is not applied.
    EXPECT_EQ(v.integer, 7);
    EXPECT_EQ(out.text().rfind("tool (1)                - tool 1.0\nusage: tool [options...]", 0), 0u);
}

TEST_F(OptionTest, ValueStrings)
{
    make({});
    char buf[32];
    // The expected texts are those of the defaults, except that index 1 gives the chosen
    // alternative "b" and index 0 the word True for 1.
    struct {
        int index;
        const char *expected;
    } cases[] = {{0, "True"}, {1, "b"}, {2, "7"}, {3, "-3"}, {4, "4000000000"}, {5, "0.25"},
                 {6, "16000.0"}, {7, "x"}, {8, "buf"}, {9, "-5"}};
    for (const auto &c : cases) {
        EXPECT_EQ(qvGetOptionValueString(&table_[c.index], buf, sizeof buf), 1);
        EXPECT_STREQ(buf, c.expected);
    }
    v.floatValue = 0.5f;
    v.doubleValue = 2.0;
    // Any nonzero flag is shown as True here, while the setup-file writer puts False for a 5.
    v.flag = 5;
    xqvFree(v.text);
    EXPECT_EQ(qvGetOptionValueString(&table_[5], buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "0.5");
    EXPECT_EQ(qvGetOptionValueString(&table_[6], buf, sizeof buf), 1);
    // A whole double keeps a ".0", so the text still reads as a floating-point number.
    EXPECT_STREQ(buf, "2.0");
    EXPECT_EQ(qvGetOptionValueString(&table_[0], buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "True");
    EXPECT_EQ(qvGetOptionValueString(&table_[1], buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
    // A size of 4 is just enough for three characters and the terminator.
    EXPECT_EQ(qvGetOptionValueString(&table_[6], buf, 4), 1);
    EXPECT_STREQ(buf, "2.0");

    const qvOptionRec bare = {"-x", nullptr, nullptr, nullptr, QV_TYPE_INT, nullptr, nullptr};
    EXPECT_EQ(qvGetOptionValueString(&bare, buf, sizeof buf), 0);
    int dummy = 0;
    // A variable is present, so it is the unhandled type 11 that makes the call fail and write a
    // message, where the missing variable above failed silently.
    const qvOptionRec strange = {"-y", nullptr, nullptr, nullptr, 11, &dummy, nullptr};
    EXPECT_EQ(qvGetOptionValueString(&strange, buf, sizeof buf), 0);
    EXPECT_EQ(err.text(), "Unknown option data type.\n");
}

TEST_F(OptionTest, AlternativesAndLabelItems)
{
    struct {
        const char *text;
        int index;
        // Index -1 asks for the default: the marked alternative, or the first when none is marked.
        // The mark is left out of the result, and an index past the end gives null.
        const char *expected;
    } cuts[] = {{"a|@b|z", 1, "b"}, {"a|@b|z", 5, nullptr}, {"a|@b|z", -1, "b"}, {"a|b", -1, "a"},
                {"a|b", 0, "a"},    {"", 0, nullptr},       {nullptr, -1, nullptr}};
    for (const auto &c : cuts) {
        char *value = xqvCutOptionValue(c.text, c.index);
        if (c.expected == nullptr) {
            EXPECT_EQ(value, nullptr);
        } else {
            EXPECT_STREQ(value, c.expected);
        }
        // The cut text is a new string that the caller frees.
        _xqvFree(value);
    }

    qvOptionRec option = {"-x", nullptr, nullptr, "key|Caption|extra", QV_TYPE_INT, nullptr, nullptr};
    qvOptionRec single = {"-y", nullptr, nullptr, "key", QV_TYPE_INT, nullptr, nullptr};
    struct {
        const qvOptionRec *option;
        int index;
        // Index 1 falls back to the key when the label has a single part, so there is a caption in
        // either case. Higher indices have no such fallback, and -1 gives null here, unlike in the
        // cuts above.
        const char *expected;
    } labels[] = {{&option, 0, "key"}, {&option, 1, "Caption"}, {&option, 2, "extra"},
                  {&option, 3, nullptr}, {&option, -1, nullptr}, {&single, 1, "key"},
                  {&single, 2, nullptr}, {nullptr, 0, nullptr}};
    for (const auto &c : labels) {
        char *label = xqvGetOptionLabel(c.option, c.index);
        if (c.expected == nullptr) {
            EXPECT_EQ(label, nullptr);
        } else {
            EXPECT_STREQ(label, c.expected);
        }
        _xqvFree(label);
    }
}

// A kind is compared as a whole and toolkit flags as bits, so INT | 0x200 matches both INT and
// 0x200. QV_TYPE_LONG2 answers to QV_TYPE_LONG and not to itself, so callers have to ask for LONG
// to catch both.
TEST(OptionType, KindsAndToolkitFlags)
{
    struct {
        int type;
        int mask;
        int expected;
    } cases[] = {{QV_TYPE_INT, QV_TYPE_INT, 1},          {QV_TYPE_INT | 0x200, QV_TYPE_INT, 1},
                 {QV_TYPE_INT, QV_TYPE_LONG, 0},         {QV_TYPE_LONG2, QV_TYPE_LONG, 1},
                 {QV_TYPE_LONG2, QV_TYPE_LONG2, 0},      {QV_TYPE_INT | 0x200, 0x200, 1},
                 {QV_TYPE_INT | 0x200, 0x400, 0},        {QV_TYPE_INT, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(qvEqOptionType(c.type, c.mask), c.expected) << c.type << " " << c.mask;
    }
}

TEST_F(OptionTest, PrivateCopiesAndAccessors)
{
    // Made without the fixture, so the test has to free it itself. Creating it already applies the
    // defaults, hence the 7 below.
    qvOptions copy = xqvInitOptions(static_cast<int>(std::size(table_)), table_);
    EXPECT_EQ(v.integer, 7);
    EXPECT_EQ(qvGetNumOptions(copy), 12);
    EXPECT_NE(qvGetOptionTable(copy), table_);
    // The records are copied but still point at the same variables, so the copy and the fixture's
    // table share their values.
    EXPECT_EQ(qvGetOptionTable(copy)[2].value, &v.integer);
    qvSetManualSection(copy, 8);
    EXPECT_EQ(copy->section, 8);
    qvFreeOptionsAndValues(copy);
    // Freeing the values also clears the string variable, leaving no dangling pointer in v.text.
    EXPECT_EQ(v.text, nullptr);

    // This call uses the given table directly, without a copy, and fills in no program name.
    qvOptions plain = xqvAllocOptions(2, table_);
    EXPECT_EQ(qvGetOptionTable(plain), table_);
    EXPECT_EQ(plain->progname, nullptr);
    qvFreeOptions(plain);
    EXPECT_EQ(qvGetNumOptions(nullptr), -1);
    EXPECT_EQ(qvGetOptionTable(nullptr), nullptr);
}

TEST_F(OptionTest, FreeingTheCurrentObjectWithdrawsItsExitCallback)
{
    qvOptions options = make({"-s", "kept"});
    qvFreeOptionsAndValues(options);
    freed(options);
    // The status is still recorded, so the exit itself went through.
    qvExit(1);  // would free the object a second time if the callback stayed
    EXPECT_EQ(exits, std::vector<int>{1});
}

// Labels of the setup-file lines are the keys; values as the writer forms them.
TEST_F(OptionTest, SetupFileIsWrittenByteForByte)
{
    const std::string path = tempPath("written.setup");
    // The blanks, quote, hash and backslashes are there to test the escaping; 1e-7 is too small
    // for the six decimals the writer uses.
    qvOptions options = make({"-s", "a  #1 'q' C:\\dir\\", "-c", "#", "-fl", "1e-7"});
    EXPECT_EQ(qvWriteSetup(path.c_str(), options), 1);
    // Hash, single quote and backslash each get a backslash in front, while double blanks are
    // written as they are. The help entry has no key and is missing from the text.
    EXPECT_EQ(readFile(path), "no_fast True\n"
                              "text a  \\#1 \\'q\\' C:\\\\dir\\\\\n"
                              "int 7\n"
                              "short -3\n"
                              "long 4000000000\n"
                              "float 0.000000\n"
                              "double 16000.000000\n"
                              "char \\#\n"
                              "buffer buf\n"
                              "long2 -5\n"
                              "toolkit False\n");
    unlink(path.c_str());

    // A boolean that is not exactly 1 is written False; empty texts as two blanks.
    v.flag = 5;
    xqvFree(v.text);
    EXPECT_EQ(qvWriteSetup(path.c_str(), options), 1);
    const std::string text = readFile(path);
    EXPECT_NE(text.find("no_fast False\n"), std::string::npos);
    // The key, the separating blank and the two blanks for the empty text add up to three blanks.
    EXPECT_NE(text.find("text   \n"), std::string::npos);
    unlink(path.c_str());

    EXPECT_EQ(qvWriteSetup(nullptr, options), 0);
    EXPECT_EQ(qvWriteSetup(path.c_str(), nullptr), 0);
    // The directory does not exist, so opening fails; unlike the null arguments above, this is
    // reported as well as answered with 0.
    const std::string unwritable = testing::TempDir() + "no_such_dir/x.setup";
    EXPECT_EQ(qvWriteSetup(unwritable.c_str(), options), 0);
    EXPECT_NE(err.text().find("Can't open setup file: " + unwritable + "\n"), std::string::npos);
}

TEST_F(OptionTest, SetupFileReadBackLeavesCommandLineValues)
{
    const std::string path = tempPath("roundtrip.setup");
    const std::string longText = std::string(250, 'L') + " end";
    qvOptions writer = make({"-nf", "-s", "a  b #1 'q' C:\\dir\\", "-i", "42", "-h16", "9", "-l", "-8",
                             "-fl", "1.5", "-d", "0.125", "-c", "\\", "-b", "in buffer", "-l2", "3"});
    ASSERT_EQ(qvWriteSetup(path.c_str(), writer), 1);
    {
        // The inner block closes the stream, so the added lines are in the file before it is read.
        std::ofstream append(path, std::ios::app);
        append << "# a comment line\nunknown_key 5\nbuffer \ndouble_unused 1\n";
    }

    // Making the reader puts the defaults back into the shared variables, so what is found after
    // the read came from the file or from this command line.
    qvOptions reader = make({"-i", "99"});
    EXPECT_EQ(v.integer, 99);
    // Unknown keys are reported but do not spoil the result; it takes a wrong value to turn it
    // into -1.
    EXPECT_EQ(qvReadSetup(path.c_str(), reader), 1);
    EXPECT_NE(err.text().find("unknown key unknown_key; the line is ignored\n"), std::string::npos) << err.text();
    EXPECT_NE(err.text().find("unknown key double_unused; the line is ignored\n"), std::string::npos);
    EXPECT_EQ(v.flag, 0);
    EXPECT_STREQ(v.text, "a b #1 'q' C:\\dir\\");  // runs of blanks become one
    EXPECT_EQ(v.integer, 99);                    // named on the command line
    EXPECT_EQ(v.shortValue, 9);
    EXPECT_EQ(v.longValue, -8);
    EXPECT_FLOAT_EQ(v.floatValue, 1.5f);
    EXPECT_DOUBLE_EQ(v.doubleValue, 0.125);
    EXPECT_EQ(v.character, '\\');
    EXPECT_STREQ(v.buffer, "in buffer"); // the empty "buffer" line changes nothing
    EXPECT_EQ(v.long2, 3);

    // Values longer than any fixed buffer survive the round trip.
    make({"-s", longText.c_str()});
    // 254 characters go out and come back whole; the string kind has no limit like the buffer's
    // 191.
    ASSERT_EQ(qvWriteSetup(path.c_str(), made_.back()), 1);
    qvOptions longReader = make({});
    EXPECT_EQ(qvReadSetup(path.c_str(), longReader), 1);
    EXPECT_EQ(v.text, longText);
    unlink(path.c_str());

    const std::string before = err.text();
    EXPECT_EQ(qvReadSetup(path.c_str(), longReader), 0);
    EXPECT_EQ(qvReadSetup("", longReader), 0);
    EXPECT_EQ(qvReadSetup(path.c_str(), nullptr), 0);
    EXPECT_EQ(err.text(), before);  // a missing setup file is no warning
}

// Every line a reader cannot take is reported with the file as named, the
// line it starts on (comments, blank lines and continued lines counted) and
// the text as written; a wrong value leaves its option as it was. Keys
// without a value among them are no mistake.
TEST_F(OptionTest, SetupFileMistakesNameTheFileTheLineAndTheText)
{
    const std::string path = tempPath("mistakes.setup");
    writeFile(path, "# settings\n"
                    "\n"
                    "int 11\n"
                    "frame_shift 5\n"
                    "double abc\n"
                    "short 99999 # too large\n"
                    "no_fast maybe\n"
                    "text a \\\n"
                    "  continued\r\n"
                    "long 12x\n"
                    "float 1e99\n"
                    "lone\n"
                    "buffer " + std::string(200, 'b') + "\n"
                    "long2 8\n"
                    "int\n"
                    "no_fast  \n"
                    "double \t# none\n"
                    "text\n");
    qvOptions options = make({});
    EXPECT_EQ(qvReadSetup(path.c_str(), options), -1);
    const std::string where = "tool: " + path + ":";
    const char *const expected[] = {
        "4: unknown key frame_shift; the line is ignored",
        "5: wrong value for double: abc (a number)",
        "6: wrong value for short: 99999 (a whole number from -32768 to 32767)",
        "7: wrong value for no_fast: maybe (true, t, yes, on, 1, false, f, no, off or 0, in any case)",
        "10: wrong value for long: 12x (a whole number)",
        "11: wrong value for float: 1e99 (a number)",
        "12: unknown key lone; the line is ignored",
    };
    std::string lines;
    for (const char *line : expected) lines += where + line + "\n";
    // 200 characters exceed the 191 that fit beside the terminator.
    lines += where + "13: wrong value for buffer: " + std::string(200, 'b') + " (at most 191 characters)\n";
    EXPECT_EQ(err.text(), lines);
    // The good lines were taken, the wrong ones left the defaults.
    EXPECT_EQ(v.integer, 11);
    EXPECT_STREQ(v.text, "a continued");
    EXPECT_EQ(v.long2, 8);
    EXPECT_DOUBLE_EQ(v.doubleValue, 16000.0);
    EXPECT_EQ(v.shortValue, -3);
    EXPECT_EQ(v.flag, 1);
    EXPECT_EQ(v.longValue, 4000000000L);
    EXPECT_FLOAT_EQ(v.floatValue, 0.25f);
    EXPECT_STREQ(v.buffer, "buf");
    unlink(path.c_str());
}

// A byte-order mark before the first line, as some editors write one, is
// no part of its key.
TEST_F(OptionTest, SetupFileTakesAByteOrderMarkBeforeItsFirstLine)
{
    const std::string path = tempPath("marked.setup");
    // The mark is tried directly before a key, before a comment and before a blank line, as each
    // is handled differently at the start of a file.
    for (const std::string first : {"int 11\r\n", "# settings\r\nint 11\r\n", "\r\nint 11\r\n"}) {
        SCOPED_TRACE(first);
        writeFile(path, "\xEF\xBB\xBF" + first + "long2 8\r\n");
        qvOptions options = make({});
        EXPECT_EQ(qvReadSetup(path.c_str(), options), 1);
        EXPECT_EQ(err.text(), "");
        EXPECT_EQ(v.integer, 11);
        EXPECT_EQ(v.long2, 8);
    }
    unlink(path.c_str());
}

// Whole numbers up to 10; values of other kinds as their kinds store them.
int upToTen(const qvOptionRec *option, const char *text, char *accepted, int size)
{
    // The toolkit flags sit above the low byte and are masked off before the kind is compared.
    const int kind = option->type & 0xff;
    const bool whole = kind == QV_TYPE_INT || kind == QV_TYPE_SHORT || kind == QV_TYPE_LONG || kind == QV_TYPE_LONG2;
    double value = 0.0;
    if (!whole) return 1;
    // A text that is no number fails here too, so "abc" is refused in the judge's words and not in
    // those of its kind.
    if (qvParseOptionNumber(option, text, &value) && value <= 10) return 1;
    snprintf(accepted, static_cast<size_t>(size), "up to 10");
    return 0;
}

// A program's judge refuses values the kind would store, in its own words,
// and the reader keeps where each value it took came from.
TEST_F(OptionTest, SetupFileJudgeAndOrigins)
{
    const std::string first = tempPath("judged.setup");
    const std::string second = tempPath("second.setup");
    writeFile(first, "int 12\ndouble 2.5\nint 7\nlong abc\ntext any\nshort 4\nlong\nshort\n");
    writeFile(second, "double 3.5\n\nint 1\n");
    qvOptions options = make({"-h16", "5"});
    qvSetOptionJudge(options, upToTen);
    EXPECT_EQ(qvReadSetup(first.c_str(), options), -1);
    const std::string where = "tool: " + first + ":";
    // Keys without a value are not the judge's to refuse.
    EXPECT_EQ(err.text(), where + "1: wrong value for int: 12 (up to 10)\n" + where +
                              "4: wrong value for long: abc (up to 10)\n");
    EXPECT_EQ(v.integer, 7);
    EXPECT_EQ(v.shortValue, 5);
    EXPECT_EQ(qvReadSetup(second.c_str(), options), 1);

    // Indices of the table: 1 text, 2 int, 3 short, 4 long, 6 double.
    const struct {
        int index;
        long line;
        const std::string *file;
    } origins[] = {{2, 3, &second}, {6, 1, &second}, {1, 5, &first},
                   // The command line's value, a refused one, a default and no option at all.
                   {3, 0, nullptr}, {4, 0, nullptr}, {0, 0, nullptr}, {-1, 0, nullptr}, {12, 0, nullptr}};
    for (const auto &o : origins) {
        // Starts as a recognisable text, to show that the call sets the pointer to null when the
        // value did not come from a setup file.
        const char *file = "unset";
        EXPECT_EQ(qvGetOptionSetupLine(options, o.index, &file), o.line) << o.index;
        EXPECT_EQ(file == nullptr ? std::string("none") : std::string(file), o.file ? *o.file : "none") << o.index;
    }
    EXPECT_EQ(qvGetOptionSetupLine(options, 2, nullptr), 3);
    EXPECT_EQ(qvGetOptionSetupLine(nullptr, 2, nullptr), 0);
    unlink(first.c_str());
    unlink(second.c_str());
}

// A key alone on its line, of any kind of option and however the line ends
// (blanks, a comment, a backslash joining an empty line), gives no value:
// the option keeps its value, with or without a judge, nothing is said and
// the file counts as read.
TEST_F(OptionTest, SetupFileKeysWithoutAValueChangeNothing)
{
    const std::string path = tempPath("alone.setup");
    // Joins the texts of the whole table, so a change to any option shows in a single comparison.
    const auto values = [&] {
        std::string all;
        char text[256];
        for (const qvOptionRec &option : table_) {
            if (qvGetOptionValueString(&option, text, sizeof text)) all += std::string(text) + "|";
        }
        return all;
    };
    for (const bool judged : {false, true}) {
        qvOptions options = make({});
        if (judged) qvSetOptionJudge(options, upToTen);
        // Values other than the defaults, as an earlier file or the program left them.
        v.flag = 0;
        v.integer = 3;
        v.doubleValue = 2.5;
        v.character = 'q';
        snprintf(v.buffer, sizeof v.buffer, "%s", "kept");
        const std::string before = values();
        for (const qvOptionRec &option : table_) {
            char *key = xqvGetOptionLabel(&option, 0);
            // The help entry has no key and cannot stand in a setup file.
            if (key == nullptr) continue;
            for (const std::string ending : {"\n", "   \n", " \t# default\n", " \\\n\n"}) {
                SCOPED_TRACE(std::string(key) + ending + (judged ? " (judged)" : ""));
                writeFile(path, "# alone\n" + std::string(key) + ending);
                EXPECT_EQ(qvReadSetup(path.c_str(), options), 1);
                EXPECT_EQ(values(), before);
                // A key without a value must not be recorded as an origin either. The record's
                // distance from the start of the table is its index.
                EXPECT_EQ(qvGetOptionSetupLine(options, static_cast<int>(&option - table_), nullptr), 0);
            }
            _xqvFree(key);
        }
    }
    EXPECT_EQ(err.text(), "");
    unlink(path.c_str());
}

TEST_F(OptionTest, NumberTextsAsTheKindsStoreThem)
{
    make({});
    // The whole text has to be a decimal number within the range of its kind: blanks at either
    // end, "0x10" and a fraction for an int are refused. "inf" is taken for a double, while 1e999
    // is refused for overflowing.
    const struct {
        int index;
        const char *text;
        int parsed;
        double value;
    } cases[] = {
        {2, "-2147483648", 1, -2147483648.0}, {2, "2147483648", 0, 0}, {2, "0x10", 0, 0}, {2, "1.5", 0, 0},
        {3, "-32768", 1, -32768}, {3, "32768", 0, 0}, {4, "4000000000", 1, 4e9}, {9, "-5", 1, -5},
        {5, "0.25", 1, 0.25}, {5, "1e99", 0, 0}, {6, "1e-3", 1, 1e-3}, {6, "1e999", 0, 0}, {6, "inf", 1, HUGE_VAL},
        {6, " 5", 0, 0}, {6, "5 ", 0, 0}, {6, "", 0, 0},
        // Kinds that are no numbers.
        {0, "1", 0, 0}, {1, "1", 0, 0}, {7, "1", 0, 0}, {8, "1", 0, 0},
    };
    for (const auto &c : cases) {
        // A value that none of the cases has, so a refused text can be seen to leave the
        // destination alone.
        double value = -99.0;
        EXPECT_EQ(qvParseOptionNumber(&table_[c.index], c.text, &value), c.parsed) << c.index << " " << c.text;
        EXPECT_EQ(value, c.parsed ? c.value : -99.0) << c.index << " " << c.text;
    }
    double value = 0.0;
    EXPECT_EQ(qvParseOptionNumber(nullptr, "1", &value), 0);
    EXPECT_EQ(qvParseOptionNumber(&table_[2], nullptr, &value), 0);
    EXPECT_EQ(qvParseOptionNumber(&table_[2], "1", nullptr), 0);
}

TEST_F(OptionTest, SetupFileNamedBeforeOptionsIsReadByThem)
{
    const std::string path = tempPath("named.setup");
    writeFile(path, "int 11\nshort 12\ntext from\\ setup\n");
    // Has to come before make(), because the named file is read as part of processing the options.
    qvSetSetup(path.c_str());
    EXPECT_EQ(qvEqSetupFileName(path.c_str()), 1);
    // Only the last part of the path is compared: this one lacks the prefix from tempPath, while
    // the next has it and matches despite the other directory.
    EXPECT_EQ(qvEqSetupFileName("/elsewhere/named.setup"), 0);
    EXPECT_EQ(qvEqSetupFileName(("/elsewhere/option_" + std::to_string(getpid()) + "_named.setup").c_str()), 1);

    make({"-h16", "13"});
    EXPECT_EQ(v.integer, 11);
    // The command line's 13 beats the 12 from the file.
    EXPECT_EQ(v.shortValue, 13);
    EXPECT_STREQ(v.text, "from setup");
    // A file arriving under the setup file's base name reads the setup file.
    writeFile(path, "int 21\n");
    EXPECT_EQ(qvReadSetup("named.setup", made_.back()), 0);
    // The directory /x is not looked at; the name matches, so the registered setup file is read.
    EXPECT_EQ(qvReadSetup(("/x/option_" + std::to_string(getpid()) + "_named.setup").c_str(), made_.back()), 1);
    EXPECT_EQ(v.integer, 21);
    unlink(path.c_str());
}

TEST_F(OptionTest, SetupFileWrittenOnlyOnStatus0)
{
    const std::string path = tempPath("exit.setup");
    // A file left by an earlier process with the same id would spoil the check that none is
    // written.
    unlink(path.c_str());
    qvSetSetup(path.c_str());
    make({"-i", "5"});
    qvExit(1);
    EXPECT_FALSE(std::filesystem::exists(path));

    // The name has to be set again, since the exit above made the library forget it.
    qvSetSetup(path.c_str());
    make({"-i", "6"});
    qvExit(0);
    EXPECT_EQ(exits, (std::vector<int>{1, 0}));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_NE(readFile(path).find("int 6\n"), std::string::npos);
    unlink(path.c_str());

    // The setup-file name is forgotten once the exit path has run.
    make({"-i", "7"});
    // Status 0 would write the file, but no name is set any more.
    qvExit(0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(qvWriteCurrentSetup(), 0);
}

TEST_F(OptionTest, BareSetupFileNameLivesInTheApplicationDirectory)
{
    // The application directory is made under the configuration folder,
    // once for the process by the set-up call: this test makes its own in
    // a scratch folder rather than take the one an earlier test made (and
    // may have deleted since).
    ScratchDir scratch;
    // Must be in place before the next call, which reads it to choose where the application
    // directory goes.
    ScopedEnv config("XDG_CONFIG_HOME", scratch / "config");
    const char *applicationDir = qvPrepareApplicationDir(nullptr, nullptr);
    ASSERT_NE(applicationDir, nullptr);
    qvSetSetup("some/where/tool.setup");
    const std::string expected = std::string(applicationDir) + "/tool.setup";
    // The directories "some/where" were dropped and the last part was placed in the application
    // directory.
    EXPECT_EQ(qvEqSetupFileName(expected.c_str()), 1);
    make({});
    EXPECT_EQ(qvWriteCurrentSetup(), 1);
    EXPECT_TRUE(std::filesystem::exists(expected));
    qvSetSetup("");
    EXPECT_EQ(qvEqSetupFileName(expected.c_str()), 0);
}

TEST(OptionInstance, ApplicationInstanceIsKept)
{
    int instance = 0;
    // Relies on nothing in this process having set an instance before; the reset at the end keeps
    // that true when the tests are repeated.
    EXPECT_EQ(qvGetApplicationInstance(), nullptr);
    qvSetApplicationInstance(&instance);
    EXPECT_EQ(qvGetApplicationInstance(), &instance);
    qvSetApplicationInstance(nullptr);
}

} // namespace
