/*
 * Feeds small texts to the column, line and name-value readers, checks what the writers escape and
 * quote, and counts the lines of a file. Input is a plain string, a TextStream where a FILE is
 * needed, or a TempFile where the function opens a path itself. In the stream tests each call
 * continues where the one before stopped, so adding or removing a call shifts the later
 * expectations. Column readers resolve quotes and escapes, logical-line readers keep them but drop
 * comments, and raw readers act only on line ends and continuations.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/qvFile.h"
#include "base/textLine.h"

namespace {

// A read-only stream over a text held in memory.
class TextStream {
public:
    // The text is taken by value and moved into the object, because the stream reads from that
    // buffer for as long as it is open.
    explicit TextStream(std::string text) : text_(std::move(text))
    {
        // fmemopen keeps the pointer and makes no copy, so text_ must not change afterwards. The
        // size leaves out the terminator, which makes the stream end after the last character.
        stream_ = fmemopen(text_.data(), text_.size(), "r");
    }
    // The destructor body runs before the members are destroyed, so the stream is closed while its
    // buffer still exists.
    ~TextStream() { fclose(stream_); }
    // A copy would close the same FILE twice and read from the other object's buffer.
    TextStream(const TextStream &) = delete;
    TextStream &operator=(const TextStream &) = delete;
    FILE *get() const { return stream_; }

private:
    std::string text_;
    FILE *stream_;
};

// A file in the test's temporary folder, removed afterwards.
class TempFile {
public:
    // The process id keeps test programs running at once apart, and the counter does so for files
    // within one program.
    explicit TempFile(const std::string &text)
        : path_(testing::TempDir() + "textfile_" + std::to_string(getpid()) + "_" +
                std::to_string(counter++) + ".txt")
    {
        // Binary mode writes the line ends just as the test spells them.
        FILE *fp = fopen(path_.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), fp);
        // Closing flushes the text, so the function under test finds it when it opens the path.
        fclose(fp);
    }
    ~TempFile() { unlink(path_.c_str()); }
    // With two owners of one path, the first to be destroyed would remove the file under the
    // other.
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const char *path() const { return path_.c_str(); }

private:
    static inline int counter = 0;
    std::string path_;
};

struct ColumnCase {
    const char *text;
    const char *separators;
    // Counted from 0.
    int column;
    // The number of columns on the whole logical line, whichever one was asked for, or -1 if that
    // column does not exist.
    int result;
    const char *expected;
};

TEST(TextColumn, QuotesEscapesCommentsAndContinuations)
{
    // Separators of null mean blanks. In the row with two backslashes and two blanks inside
    // quotes, the backslashes become one and only the last blank is trimmed: the blank right
    // behind a backslash stays. Empty lines are passed over whether they end in \n, \r\n or \r,
    // and a line end or # inside quotes is plain text.
    const ColumnCase cases[] = {
        // Blank separators: runs count as one, quotes hold blanks.
        {"a  b 'x y' e", nullptr, 1, 4, "b"},
        {"a  b 'x y' e", nullptr, 2, 4, "x y"},
        {"a  b 'x y' e", nullptr, 4, -1, ""},
        {"ab'x y'e", nullptr, 0, 1, "abx ye"},
        {"\"it's\" x", nullptr, 0, 2, "it's"},
        {"'say \\'hi\\'' x", nullptr, 0, 2, "say 'hi'"},
        // Commas: empty fields are no columns, quoted empty ones are.
        {"x,,y", ",", 1, 2, "y"},
        {"x,'',y", ",", 1, 3, ""},
        {"a ,b", ",", 0, 2, "a "},
        // A quoted last column loses trailing blanks only at the line end.
        {"'abc  '", nullptr, 0, 1, "abc"},
        {"'abc  ' z", nullptr, 0, 2, "abc  "},
        {"'a\\\\  '", nullptr, 0, 1, "a\\ "},
        // Escapes and continuation.
        {"ab\\\ncd e", nullptr, 0, 2, "abcd"},
        {"ab\\\r\ncd", nullptr, 0, 1, "abcd"},
        {"a\\#b", nullptr, 0, 1, "a#b"},
        {"a\\\\b", nullptr, 0, 1, "a\\b"},
        {"a\\ b c", nullptr, 0, 2, "a b"},
        // Comments and line ends.
        {"# note\n1 2", nullptr, 1, 2, "2"},
        {"\n\n  \r\n\ra b\r\nc", nullptr, 1, 2, "b"},
        {"a b # note\nc", nullptr, 1, 2, "b"},
        {"abc#note\ndef", nullptr, 0, 1, "abc"},
        {"'a\nb # c' d", nullptr, 0, 2, "a\nb # c"},
        {"", nullptr, 0, -1, ""},
        {"   # only a comment", nullptr, 0, -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The old content shows that a missing column empties the buffer instead of leaving it
        // alone.
        char buf[64] = "junk";
        EXPECT_EQ(_qvGetNColumn(buf, sizeof buf, c.column, nullptr, c.separators, c.text, nullptr),
                  c.result);
        EXPECT_STREQ(buf, c.expected);
    }
}

TEST(TextColumn, LongColumnIsCutAtTheBufferButCounted)
{
    // Room for three characters. The rest of "abcdef" is still consumed as part of column 0, so
    // "ghi" remains column 1 and the count remains 2.
    char buf[4];
    EXPECT_EQ(qvSGetNColumn(buf, sizeof buf, 0, "abcdef ghi"), 2);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(qvSGetNColumn(buf, sizeof buf, 1, "abcdef ghi"), 2);
    EXPECT_STREQ(buf, "ghi");
}

TEST(TextColumn, StreamGivesOneLogicalLinePerCall)
{
    // Holds four logical lines: "1 2 3", "4 5" joined across the continuation and ended by a lone
    // \r, "6" without its comment, and the quoted "7 8". The header and the empty line are passed
    // over and answer no call.
    TextStream in("# header\r\n1 2 3\r\n\r\n4 \\\n5\r6 # tail\n'7 8'\n");
    char buf[16];
    EXPECT_EQ(qvFGetColumn(buf, 2, in.get()), 3);
    EXPECT_STREQ(buf, "3");
    EXPECT_EQ(qvFGetNColumn(buf, sizeof buf, 1, in.get()), 2);
    EXPECT_STREQ(buf, "5");
    EXPECT_EQ(qvFGetColumn(buf, 0, in.get()), 1);
    EXPECT_STREQ(buf, "6");
    EXPECT_EQ(qvFGetCSVNColumn(buf, sizeof buf, 0, in.get()), 1);
    EXPECT_STREQ(buf, "7 8");
    EXPECT_EQ(qvFGetColumn(buf, 0, in.get()), -1);
    // With neither a stream nor a string to read from, the result is -1 as at the end of input.
    EXPECT_EQ(_qvGetNColumn(buf, sizeof buf, 0, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST(TextColumn, WalkingThroughALine)
{
    char buf[16];
    std::vector<std::string> seen;
    // Each call returns where the next column starts. After the last column the pointer is still
    // not null, so that column is recorded; the following call finds nothing and ends the loop.
    for (const char *rest = "ab,cd,'e,f'"; (rest = qvSGetNextCSVNColumn(buf, sizeof buf, rest));) {
        seen.emplace_back(buf);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ab", "cd", "e,f"}));

    seen.clear();
    for (const char *rest = "x  y z"; (rest = qvSGetNextNColumn(buf, sizeof buf, rest));) {
        seen.emplace_back(buf);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "y", "z"}));
    // Null is accepted as input, so the result that ended a walk can be passed in again.
    EXPECT_EQ(qvSGetNextNColumn(buf, sizeof buf, nullptr), nullptr);
}

TEST(TextLine, LogicalLinesKeepQuotesAndEscapes)
{
    // The blanks of the second, otherwise empty line end up in front of "name", and the blank
    // before a comment stays too. In the "dir" line the second backslash is escaped by the first,
    // so it does not continue the line and "next" stands alone.
    TextStream in("\n  \nname value # note\n"
                  "key 'a # b'\n"
                  "one \\\ntwo\n"
                  "esc \\# x\n"
                  "dir C:\\\\\nnext\r"
                  "glued#note\nafter\r\n"
                  "'multi\nline'\n");
    char buf[64];
    const char *expected[] = {"  name value ", "key 'a # b'", "one two", "esc \\# x",
                              "dir C:\\\\", "next", "glued", "after", "'multi\nline'"};
    for (const char *line : expected) {
        // The result is the length of the line, without the line end.
        EXPECT_EQ(qvFGetNLine(buf, sizeof buf, in.get()), static_cast<int>(strlen(line)));
        EXPECT_STREQ(buf, line);
    }
    EXPECT_EQ(qvFGetNLine(buf, sizeof buf, in.get()), -1);
    EXPECT_STREQ(buf, "");
}

TEST(TextLine, OverlongLineIsCutAndTheRestReadNext)
{
    TextStream in("abcdef\n");
    char buf[4];
    EXPECT_EQ(qvFGetNLine(buf, sizeof buf, in.get()), 3);
    EXPECT_STREQ(buf, "abc");
    // The d that did not fit was already consumed, so the next read starts at e.
    EXPECT_EQ(qvFGetNLine(buf, sizeof buf, in.get()), 2);
    EXPECT_STREQ(buf, "ef");
}

// The whole-line form keeps a line's words and the blanks between them:
// blanks before the first word, or those of the empty lines passed over,
// are none of it, and blanks past the limit make no line longer than the
// limit, while words past it cut the line there, each line named by the
// physical line its first word is on.
TEST(TextLine, WholeLinesAreNoLongerForTheirBlanks)
{
    // Far more blanks than the limit of 16, so a reader that counted them towards the line would
    // cut it.
    const std::string blanks(1030, ' ');
    const struct {
        std::string text;
        std::vector<std::string> lines;
        std::vector<long> firsts;
    } cases[] = {
        {"1 2\n" + blanks + "\n3\n", {"1 2", "3"}, {1, 3}},
        {"1\n" + blanks + "\t" + blanks + "\n" + blanks + "# note\n3", {"1", "3"}, {1, 4}},
        {blanks + "12 \n3\n", {"12 ", "3"}, {1, 2}},
        // Trailing blanks fill the limit: the line ends without them.
        {"12" + blanks + "\n3\n", {"12", "3"}, {1, 2}},
        {"12" + std::string(14, ' ') + "# note\n3", {"12", "3"}, {1, 2}},
        {"12" + blanks, {"12"}, {1}},
        // Within the limit a line keeps its trailing blanks.
        {"12" + std::string(13, ' ') + "\n", {"12" + std::string(13, ' ')}, {1}},
        // Words past the limit cut the line, the character past it lost;
        // the rest is read next.
        {"1" + blanks + "23\n", {"1" + std::string(15, ' '), "3"}, {1, 1}},
        {"abcdefghijklmnopqr\n", {"abcdefghijklmnop", "r"}, {1, 1}},
        {blanks + "\n\n" + blanks, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TextStream in(c.text);
        std::string line;
        qv::LinePosition position;
        std::vector<std::string> lines;
        std::vector<long> firsts;
        // The same string and position are reused for each line, so both are copied out before the
        // next call. Input of nothing but blanks never enters the loop.
        while (qv::readLogicalLine(in.get(), line, 16, position)) {
            lines.push_back(line);
            firsts.push_back(position.first);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(firsts, c.firsts);
    }
}

TEST(TextLine, RawLinesInterpretOnlyContinuation)
{
    // Quotes and # are ordinary characters here, and the empty line is returned as an empty string
    // instead of being passed over.
    TextStream in("a # 'b'\\\nc\r\n\nlong line\n");
    char buf[16];
    EXPECT_EQ(qvFGetNString(buf, sizeof buf, in.get()), buf);
    EXPECT_STREQ(buf, "a # 'b'c");
    EXPECT_EQ(qvFGetNString(buf, sizeof buf, in.get()), buf);
    EXPECT_STREQ(buf, "");
    // At the size limit the character that does not fit is consumed and lost.
    EXPECT_EQ(qvFGetNString(buf, 5, in.get()), buf);
    EXPECT_STREQ(buf, "long");
    EXPECT_EQ(qvFGetNString(buf, sizeof buf, in.get()), buf);
    EXPECT_STREQ(buf, "line");
    // The end of input gives null, which tells it apart from an empty line.
    EXPECT_EQ(qvFGetNString(buf, sizeof buf, in.get()), nullptr);
    EXPECT_EQ(qvFGetNString(buf, sizeof buf, nullptr), nullptr);

    const char *text = "one\\\ntwo\r\nthree";
    const char *rest = qvSGetNString(buf, sizeof buf, text);
    EXPECT_STREQ(buf, "onetwo");
    EXPECT_STREQ(rest, "three");
    // Unlike the stream form, the string form loses nothing at the limit: the returned pointer is
    // at the first character that did not fit.
    rest = qvSGetNString(buf, 4, rest);
    EXPECT_STREQ(buf, "thr");
    EXPECT_STREQ(rest, "ee");
    EXPECT_EQ(qvSGetNString(buf, sizeof buf, ""), nullptr);
}

// One text with its two written forms: line only escapes quotes, # and backslashes, while string
// also puts double quotes around text that is empty or holds a blank or tab.
struct PutCase {
    const char *text;
    const char *line;
    const char *string;
};

TEST(TextWrite, EscapesAndQuotes)
{
    const PutCase cases[] = {
        {"two words", "two words", "\"two words\""},
        {"it's", "it\\'s", "it\\'s"},
        {"", "", "\"\""},
        {"a#b\"c\\", "a\\#b\\\"c\\\\", "a\\#b\\\"c\\\\"},
        {"'a b'", "\\'a b\\'", "\"\\'a b\\'\""},
        {"tab\there", "tab\there", "\"tab\there\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        char buf[64];
        EXPECT_EQ(qvSPutLine(c.text, buf, sizeof buf), static_cast<int>(strlen(c.line)));
        EXPECT_STREQ(buf, c.line);
        EXPECT_EQ(qvSPutString(c.text, buf, sizeof buf), static_cast<int>(strlen(c.string)));
        EXPECT_STREQ(buf, c.string);

        char *written = nullptr;
        size_t size = 0;
        // The pointer and size are valid only after a flush or close, so they are read after
        // fclose. The buffer then belongs to the caller and is released with free.
        FILE *out = open_memstream(&written, &size);
        EXPECT_EQ(qvFPutString(c.text, out), static_cast<int>(strlen(c.string)));
        EXPECT_EQ(qvFPutLine(c.text, out), static_cast<int>(strlen(c.line)));
        fclose(out);
        // The two results follow each other directly, which shows that neither writer adds a line
        // end.
        EXPECT_EQ(std::string(written, size), std::string(c.string) + c.line);
        free(written);

        // What the string writer gives reads back as one column.
        char back[64];
        EXPECT_EQ(qvSGetColumn(back, 0, c.string), 1);
        EXPECT_STREQ(back, c.text);
    }
    EXPECT_EQ(qvFPutLine(nullptr, stdout), -1);
    EXPECT_EQ(qvFPutString("x", nullptr), -1);
}

TEST(TextWrite, BufferFormsNeverSplitAnEscapeOrDropTheClosingQuote)
{
    char buf[8];
    // Three characters fit. After "ab" one place is left, but an escaped # needs two, so writing
    // stops there.
    EXPECT_EQ(qvSPutLine("ab#cd", buf, 4), 2);
    EXPECT_STREQ(buf, "ab");
    // Six characters fit. The opening quote and "a b" take four; the escaped # and the closing
    // quote would need three more, so the text ends early and is closed at a length of 5.
    EXPECT_EQ(qvSPutString("a b#cd", buf, 7), 5);
    EXPECT_STREQ(buf, "\"a b\"");
    // One character can't hold a pair of quotes, so nothing is written. "ab" needs no quotes and
    // keeps its first letter.
    EXPECT_EQ(qvSPutString("a b", buf, 2), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(qvSPutString("ab", buf, 2), 1);
    EXPECT_STREQ(buf, "a");
    EXPECT_EQ(qvSPutLine("x", nullptr, 8), -1);
}

TEST(TextNameValue, SplitsTheFirstWordFromTheRest)
{
    // The result is 2 for a name and a value, 1 for a name alone and -1 for neither. Runs of
    // blanks inside the value shrink to one and those at its end go, but an escaped blank is kept,
    // even as the whole value. An escaped tab comes out as a blank.
    struct {
        const char *line;
        int result;
        const char *name;
        const char *value;
    } cases[] = {
        {"  label   some   value  ", 2, "label", "some value"},
        {"label", 1, "label", ""},
        {"label   ", 1, "label", ""},
        {"", -1, "", ""},
        {"   \t ", -1, "", ""},
        {"key a\\#b\\\\c\\'d", 2, "key", "a#b\\c'd"},
        {"key a\\\tb", 2, "key", "a b"},
        {"key value # note", 2, "key", "value"},
        {"key \\ ", 2, "key", " "},
        {"na\\ me v", 2, "na me", "v"},
        {"key one\\\ntwo", 2, "key", "onetwo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // qvSGetNameValue is given no sizes, so the buffers must be ample for each row; the form
        // ending in N takes them.
        char name[128];
        char value[8192];
        EXPECT_EQ(qvSGetNameValue(c.line, name, value), c.result);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(value, c.value);
    }
    char name[4];
    char value[4];
    // Both parts are cut to three characters, yet the value still starts at the second word and
    // the result stays 2.
    EXPECT_EQ(qvSGetNameValueN("longname longvalue", name, sizeof name, value, sizeof value), 2);
    EXPECT_STREQ(name, "lon");
    EXPECT_STREQ(value, "lon");
}

TEST(TextCount, ColumnsLinesAndDataLines)
{
    // The last row is far longer than the 192-byte buffers of the readers.
    std::string longRow;
    // Ten numbers of 4 characters and ninety of 5, counting the blank, make a row of 490
    // characters.
    for (int i = 0; i < 100; ++i) longRow += std::to_string(i) + ".5 ";
    // The column count comes from "1 2", the first line with content. Four lines have content
    // besides comments; "x y" is not numeric, which leaves three data lines. The long row must
    // count once, not once for each buffer it fills.
    TempFile file("# comment line\n1 2\n\n3 4 # trailing\nx y\n" + longRow + "\n");
    EXPECT_EQ(qvGetNumColumn(file.path()), 2);
    EXPECT_EQ(qvGetNumLine(file.path()), 4);
    EXPECT_EQ(qvGetNumDataLine(file.path()), 3);

    // The folder does not exist, so opening fails. The data-line count then gives 0, the same as
    // for a file without data, while the other two give -1.
    const std::string missing = testing::TempDir() + "no_such_dir/none.txt";
    EXPECT_EQ(qvGetNumColumn(missing.c_str()), -1);
    EXPECT_EQ(qvGetNumLine(missing.c_str()), -1);
    EXPECT_EQ(qvGetNumDataLine(missing.c_str()), 0);
}

} // namespace
