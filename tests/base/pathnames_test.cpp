/*
 * Checks the path functions on plain strings first, then against a real current directory made by
 * ScratchDir. The string tests cover base names, suffixes and separators, with buffer limits where
 * a function edits in place. The later ones check how relative, dotted and "~" names expand, and
 * how ';' lists are joined and split, their items going through the same expansion. Results that
 * may be null pass through orNull or take, so that a null can be compared as the text "<null>".
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "tests/support/base_test_util.h"

TEST(PathNames, BaseNameIsAfterTheLastSeparatorOfEitherKind)
{
    const struct {
        const char *path;
        const char *base;
    } cases[] = {
        {"C:\\a\\b.txt", "b.txt"}, {"a/b\\x", "x"},  {"a\\b/x", "x"}, {"plain", "plain"},
        {"a\\", nullptr},          {"a/", nullptr}, {"/", nullptr}, {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(orNull(c.path));
        EXPECT_EQ(orNull(qvGetBaseName(c.path)), orNull(c.base));
    }
    // The x form tells two cases apart that qvGetBaseName answers alike with null: "d/" gives an
    // empty string, and only an empty path gives null.
    EXPECT_EQ(take(xqvGetBaseName("d/e.wav")), "e.wav");
    EXPECT_EQ(take(xqvGetBaseName("d/")), "");
    EXPECT_EQ(take(xqvGetBaseName("")), "<null>");
}

// The suffix includes its dot. A dot in a directory name does not count, so "a.b/c" has none.
TEST(PathNames, SuffixIsTheLastDotOfTheBaseName)
{
    const struct {
        const char *path;
        const char *suffix;
    } cases[] = {
        {"C:\\a.b\\c", nullptr}, {"a.b/c", nullptr}, {"x.tar.gz", ".gz"}, {"d/e.WAV", ".WAV"},
        {"noext", nullptr},      {"dir/", nullptr},  {nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(orNull(c.path));
        EXPECT_EQ(orNull(qvGetSuffix(c.path)), orNull(c.suffix));
    }
    // The comparison ignores case, and a name without a suffix does not equal one that has one.
    EXPECT_TRUE(qvEqSuffix("A.WAV", "b.wav"));
    EXPECT_FALSE(qvEqSuffix("a", "b.wav"));
    EXPECT_FALSE(qvEqSuffix("a.wav", "b.aif"));
}

// A leading '*' is dropped, so a file pattern such as "*.wav" can be passed as it is. A null or
// empty suffix removes the old one, and a path without a suffix gains the new one. A '*' at the
// end leaves the path alone but still returns true.
TEST(PathNames, ChangeSuffix)
{
    const struct {
        const char *path;
        const char *suffix;
        const char *result;
    } cases[] = {
        {"a.txt", ".wav", "a.wav"},       {"a.txt", "*.wav", "a.wav"}, {"a.txt", ".wav*", "a.txt"},
        {"a.txt", "", "a"},               {"a.txt", nullptr, "a"},     {"a", ".wav", "a.wav"},
        {"d.x/a", ".wav", "d.x/a.wav"},   {"x.tar.gz", ".bz2", "x.tar.bz2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + orNull(c.suffix));
        // The function edits in place and is given no size, so the buffer has room for the 255
        // characters it may write and the terminator.
        char path[256];
        qvStrCopy(path, sizeof path, c.path);
        EXPECT_TRUE(qvChangeSuffix(path, c.suffix));
        EXPECT_STREQ(path, c.result);
    }
    char empty[8] = "";
    EXPECT_FALSE(qvChangeSuffix(empty, ".wav"));
    EXPECT_FALSE(qvChangeSuffix(nullptr, ".wav"));
}

TEST(PathNames, ChangeSuffixRefusesToCutThePath)
{
    // "abc.txt" fills the eight bytes with its terminator. ".wave" would need nine and is refused
    // before anything is written, while ".wav" fits exactly.
    char small[8] = "abc.txt";
    EXPECT_FALSE(qvChangeSuffixN(small, sizeof small, ".wave"));
    EXPECT_STREQ(small, "abc.txt");
    EXPECT_TRUE(qvChangeSuffixN(small, sizeof small, ".wav"));
    EXPECT_STREQ(small, "abc.wav");

    // The fixed-size form holds at most 255 characters.
    std::vector<char> path(512);
    // The name has 252 + 4 = 256 characters, already over the limit, but only the result counts:
    // ".flac" would make 257 and is refused, ".au" makes 255 and passes. The buffer of 512 shows
    // that the limit is not the caller's size.
    const std::string longName = std::string(252, 'n') + ".txt";
    qvStrCopy(path.data(), path.size(), longName.c_str());
    EXPECT_FALSE(qvChangeSuffix(path.data(), ".flac"));
    EXPECT_EQ(path.data(), longName);
    EXPECT_TRUE(qvChangeSuffix(path.data(), ".au"));
    EXPECT_EQ(path.data(), std::string(252, 'n') + ".au");
}

TEST(PathNames, RemoveSuffixHandsBackTheOldOne)
{
    char path[32] = "a/b.c.d";
    char suffix[256] = "junk";
    EXPECT_TRUE(qvRemoveSuffix(path, suffix));
    EXPECT_STREQ(path, "a/b.c");
    EXPECT_STREQ(suffix, ".d");

    // Having no suffix is a success, and the buffer is emptied, so the ".d" of the call before
    // does not linger.
    char plain[] = "a.b/c";
    EXPECT_TRUE(qvRemoveSuffix(plain, suffix));
    EXPECT_STREQ(plain, "a.b/c");
    EXPECT_STREQ(suffix, "");

    // If the old suffix does not fit the buffer, the path stays whole. A null buffer means the
    // caller does not want the suffix, and the removal goes ahead.
    char wide[] = "x.longsuffix";
    char tiny[4];
    EXPECT_FALSE(qvRemoveSuffixN(wide, tiny, sizeof tiny));
    EXPECT_STREQ(wide, "x.longsuffix");
    EXPECT_TRUE(qvRemoveSuffix(wide, nullptr));
    EXPECT_STREQ(wide, "x");
    EXPECT_FALSE(qvRemoveSuffix(nullptr, suffix));
}

// The separator goes too, except for the root: "/x" becomes "/". The result is null exactly when
// nothing was cut, as for "x".
TEST(PathNames, StripFileNameCutsAtTheLastSeparator)
{
    const struct {
        const char *path;
        const char *result;
    } cases[] = {
        {"a\\b/c", "a\\b"}, {"a/b\\c", "a/b"}, {"a/b/", "a/b"}, {"/x", "/"}, {"x", "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        char *result = qvStripFileName(path.data());
        // The cut writes a terminator into the characters but does not change the string's size,
        // so the text is compared through c_str.
        EXPECT_STREQ(path.c_str(), c.result);
        EXPECT_EQ(result == nullptr, std::string(c.path) == c.result);
    }
}

TEST(PathNames, FullPathsBeginWithASeparator)
{
    EXPECT_TRUE(qvIsFullPath("/x"));
    EXPECT_TRUE(qvIsFullPath("\\x"));
    EXPECT_FALSE(qvIsFullPath("x/y"));
    EXPECT_FALSE(qvIsFullPath(""));
    EXPECT_FALSE(qvIsFullPath(nullptr));
}

TEST(PathNames, DirSeparatorIsAddedOnlyWhenItFits)
{
    // Three bytes just hold "a/" and its terminator. The second call finds the separator there and
    // succeeds without adding another.
    char path[3] = "a";
    EXPECT_TRUE(qvAddDirSeparator(path, sizeof path));
    EXPECT_STREQ(path, "a/");
    EXPECT_TRUE(qvAddDirSeparator(path, sizeof path));
    EXPECT_STREQ(path, "a/");

    char full[3] = "ab";
    EXPECT_FALSE(qvAddDirSeparator(full, sizeof full));
    EXPECT_STREQ(full, "ab");
    // A backslash at the end counts as a separator, both for adding and for removing.
    char backslashed[4] = "a\\";
    EXPECT_TRUE(qvAddDirSeparator(backslashed, sizeof backslashed));
    EXPECT_STREQ(backslashed, "a\\");
    EXPECT_FALSE(qvAddDirSeparator(nullptr, 8));

    EXPECT_TRUE(qvRemoveDirSeparator(path));
    EXPECT_STREQ(path, "a");
    EXPECT_TRUE(qvRemoveDirSeparator(backslashed));
    EXPECT_STREQ(backslashed, "a");
    // The root keeps its only separator, and the call still returns true.
    char root[] = "/";
    EXPECT_TRUE(qvRemoveDirSeparator(root));
    EXPECT_STREQ(root, "/");
    EXPECT_FALSE(qvRemoveDirSeparator(nullptr));
}

// Only one leading "." or ".." is resolved, so "../../x" keeps its second "..". "~/" stands for
// the home directory, but "~a/b" loses its first part and lands in the current directory.
// Backslashes further inside the name are kept.
TEST(PathNames, ExactNameExpandsAgainstTheCurrentDirectory)
{
    ScratchDir scratch;
    scratch.enter("w/d");
    const std::string d = scratch / "w/d";
    const std::string w = scratch / "w";
    const std::string home = qvGetHomeDir();
    const std::string longName(300, 'x');
    const struct {
        const char *path;
        std::string exact;
    } cases[] = {
        {nullptr, d},
        {"", d},
        {".", d},
        {"..", w},
        {"../x", w + "/x"},
        {"..\\x", w + "/x"},
        {"./x", d + "/x"},
        {".\\x", d + "/x"},
        {"x", d + "/x"},
        {"a/b\\c", d + "/a/b\\c"},
        {"../../x", w + "/../x"},
        {"/x", "/x"},
        {"\\x", "\\x"},
        {"~/x", home + "/x"},
        {"~x", d + "/x"},
        {"~a/b", d + "/b"},
        {"~", d + "/"},
        {longName.c_str(), d + "/" + longName},
    };
    // The expected results below are built from d, so they hold only if the current directory
    // reads back as d.
    EXPECT_EQ(qvGetCurrentDir(), d);
    for (const auto &c : cases) {
        SCOPED_TRACE(orNull(c.path));
        EXPECT_EQ(take(xqvGetExactName(c.path)), c.exact);
    }
    // The name is expanded first and its last part cut afterwards, so a bare file name gives the
    // current directory.
    EXPECT_EQ(take(xqvGetDirName("sub/f.wav")), d + "/sub");
    EXPECT_EQ(take(xqvGetDirName("f.wav")), d);
    EXPECT_EQ(take(xqvGetDirName("/top")), "/");
}

// At the root the joined name must not begin with two separators, and ".." has nowhere to go, so
// "../x" is "/x".
TEST(PathNames, ExactNameAtTheRoot)
{
    ScratchDir scratch;
    scratch.enter();
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_STREQ(qvGetCurrentDir(), "/");
    EXPECT_EQ(take(xqvGetExactName("..")), "/");
    EXPECT_EQ(take(xqvGetExactName(".")), "/");
    EXPECT_EQ(take(xqvGetExactName("x")), "/x");
    EXPECT_EQ(take(xqvGetExactName("../x")), "/x");
}

// Joining adds one ';' unless the new item brings its own. A null or empty side adds nothing.
TEST(PathNames, PathLists)
{
    EXPECT_EQ(take(xqvAppendPathList("a;b", "z")), "a;b;z");
    EXPECT_EQ(take(xqvAppendPathList("a", ";z")), "a;z");
    EXPECT_EQ(take(xqvAppendPathList("a", "")), "a");
    EXPECT_EQ(take(xqvAppendPathList("a", nullptr)), "a");
    EXPECT_EQ(take(xqvAppendPathList("", "z")), "z");
    EXPECT_EQ(take(xqvPrependPathList("a", "p")), "p;a");
    EXPECT_EQ(take(xqvPrependPathList("a", "p;")), "p;a");
    EXPECT_EQ(take(xqvPrependPathList("a", nullptr)), "a");
    EXPECT_EQ(take(xqvPrependPathList(nullptr, "p")), "p");

    ScratchDir scratch;
    scratch.enter();
    const std::string d = scratch.path();
    // Items are expanded like exact names, so the empty one between two ';' is the current
    // directory. An empty list has no items at all and gives null at once.
    EXPECT_EQ(take(xqvGetPathListItem("x;;y", 0)), d + "/x");
    EXPECT_EQ(take(xqvGetPathListItem("x;;y", 1)), d);
    EXPECT_EQ(take(xqvGetPathListItem("x;;y", 2)), d + "/y");
    EXPECT_EQ(take(xqvGetPathListItem("x;;y", 3)), "<null>");
    EXPECT_EQ(take(xqvGetPathListItem("/p;~/q", 1)), std::string(qvGetHomeDir()) + "/q");
    EXPECT_EQ(take(xqvGetPathListItem("", 0)), "<null>");
    EXPECT_EQ(take(xqvGetPathListItem(nullptr, 0)), "<null>");
    EXPECT_EQ(take(xqvGetPathListItem("a", -1)), "<null>");
}
