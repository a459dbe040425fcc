/*
 * Checks how the library finds, names and creates its directories: the program's own, the per-user
 * application and temporary ones, and special folders such as music and pictures. Tests that
 * create directories work inside a scratch directory and point environment variables at it, so the
 * results do not depend on the real user's folders. The application identity is process-wide state
 * that carries over from call to call, so a test that needs a certain identity sets it first.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "tests/support/base_test_util.h"

namespace fs = std::filesystem;

TEST(Directories, DefaultDirIsWhereTheProgramIs)
{
    const std::string dir = qvGetDefaultDir();
    // This needs the test executable to be called test_base.
    EXPECT_TRUE(qvIsFile((dir + "/test_base").c_str())) << dir;
    EXPECT_EQ(std::string(qvGetApplicationLibDir()), dir);
    EXPECT_TRUE(qvIsDir(qvGetHomeDir()));
    EXPECT_TRUE(qvIsDir(qvGetTempDir()));
}

TEST(Directories, ApplicationIdSplitsAtTheFirstTwoSlashes)
{
    // The rows run in order and build on each other. "App2/2.0" has one slash and keeps the
    // company "Co", and "Solo" keeps the version as well. With three parts, later slashes stay in
    // the version, as in "C/D". An empty application part yields 0 though the parts are stored,
    // while an empty or null id changes nothing.
    const struct {
        const char *id;
        qvBool result;
        const char *company;
        const char *application;
        const char *version;
    } steps[] = {
        {"Co/App/1.0", 1, "Co", "App", "1.0"},
        {"App2/2.0", 1, "Co", "App2", "2.0"},
        {"Solo", 1, "Co", "Solo", "2.0"},
        {"A/B/C/D", 1, "A", "B", "C/D"},
        {"Co//1.0", 0, "Co", "", "1.0"},
        {"/App/", 1, "", "App", ""},
        {"", 0, "", "App", ""},
        {nullptr, 0, "", "App", ""},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.id != nullptr ? step.id : "<null>");
        EXPECT_EQ(qvSetApplicationId(step.id), step.result);
        EXPECT_STREQ(qvGetCompanyName(), step.company);
        EXPECT_STREQ(qvGetApplicationName(), step.application);
        EXPECT_STREQ(qvGetVersionName(), step.version);
    }
    // An identity too long for the name buffers is refused whole.
    const std::string tooLong = "Co/App/" + std::string(200, 'v');
    EXPECT_FALSE(qvSetApplicationId(tooLong.c_str()));
    EXPECT_STREQ(qvGetApplicationName(), "App");
}

class ApplicationDir : public testing::Test {
protected:
    // Members are initialised in declaration order, and config uses the scratch path, so scratch
    // has to come first.
    ScratchDir scratch;
    ScopedEnv config{"XDG_CONFIG_HOME", scratch / "config"};
};

TEST_F(ApplicationDir, IsMadeUnderTheUsersConfigFolder)
{
    char buf[4096];
    int flag = -1;
    // With the last argument false the path is only composed: the flag is already 1, yet no
    // directory exists.
    ASSERT_TRUE(qvCreateApplicationDir(buf, sizeof buf, &flag, "App", "Co", QV_FALSE));
    EXPECT_EQ(buf, scratch / "config/Co/App");
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(fs::exists(buf));

    ASSERT_TRUE(qvCreateApplicationDir(buf, sizeof buf, &flag, "App", "Co", QV_TRUE));
    EXPECT_EQ(buf, scratch / "config/Co/App");
    EXPECT_TRUE(qvIsDir(buf));

    // A null flag pointer is accepted, and a null company leaves out that path level.
    ASSERT_TRUE(qvCreateApplicationDir(buf, sizeof buf, nullptr, "Other", nullptr, QV_TRUE));
    EXPECT_EQ(buf, scratch / "config/Other");

    // Without an application name the program's own name is used.
    ASSERT_TRUE(qvCreateApplicationDir(buf, sizeof buf, &flag, nullptr, nullptr, QV_FALSE));
    EXPECT_EQ(buf, scratch / "config/test_base");
}

TEST_F(ApplicationDir, FailsWhenTheCompanyDirCannotBeMade)
{
    fs::create_directories(scratch / "config");
    // A regular file with the company's name keeps a directory from being created there. The call
    // then fails and leaves both the buffer and the flag as they were.
    std::ofstream(scratch / "config/Bad") << "a file in the way";
    char buf[4096] = "untouched";
    int flag = -1;
    EXPECT_FALSE(qvCreateApplicationDir(buf, sizeof buf, &flag, "App", "Bad", QV_TRUE));
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(flag, -1);

    // An application dir that cannot be made falls back to the program's
    // directory, with the flag 0.
    std::ofstream(scratch / "config/Blocked") << "a file in the way";
    ASSERT_TRUE(qvCreateApplicationDir(buf, sizeof buf, &flag, "Blocked", nullptr, QV_TRUE));
    EXPECT_STREQ(buf, qvGetDefaultDir());
    EXPECT_EQ(flag, 0);
}

TEST_F(ApplicationDir, RefusesABufferTooSmall)
{
    char buf[8] = "same";
    EXPECT_FALSE(qvCreateApplicationDir(buf, sizeof buf, nullptr, "App", "Co", QV_FALSE));
    EXPECT_STREQ(buf, "same");
}

TEST_F(ApplicationDir, VersionAndTempDirs)
{
    ASSERT_TRUE(qvSetApplicationId("Co/App/1.0"));
    int flag = -1;
    int version = 1;
    // The returned path has no version part, although the versioned directory beneath it is
    // created as well.
    const char *dir = qvPrepareApplicationDir(&flag, &version);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir, scratch / "config/Co/App");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(version, 1);
    EXPECT_TRUE(qvIsDir((scratch / "config/Co/App/1.0").c_str()));

    int want = 1;
    // The argument selects the form: 1 asks for the path with the version, 0 for the one without
    // it.
    EXPECT_EQ(qvGetApplicationDir(&want), scratch / "config/Co/App/1.0");
    EXPECT_EQ(want, 1);
    want = 0;
    EXPECT_EQ(take(xqvGetApplicationDir(&want)), scratch / "config/Co/App");
    EXPECT_EQ(qvGetApplicationTempDir(), scratch / "config/Co/App/1.0/tmp");
    EXPECT_TRUE(qvIsDir(qvGetApplicationTempDir()));

    // A directory that does not exist is refused. An accepted path loses its trailing slash, as
    // the comparison two lines below shows.
    EXPECT_FALSE(qvSetApplicationTempDir((scratch / "missing").c_str()));
    EXPECT_TRUE(qvSetApplicationTempDir((scratch.path() + "/").c_str()));
    EXPECT_EQ(take(xqvGetApplicationTempDir()), scratch.path());
}

TEST(Directories, TempAndSubDirNames)
{
    ScratchDir scratch;
    char buf[4096];
    // The first flag appends "tmp" to the given path and the second creates the directory; with
    // both false the path comes back unchanged.
    EXPECT_TRUE(qvMakeTempDirName(buf, sizeof buf, scratch.path().c_str(), QV_TRUE, QV_FALSE));
    EXPECT_EQ(buf, scratch / "tmp");
    EXPECT_FALSE(qvIsExist(buf));
    EXPECT_TRUE(qvMakeTempDirName(buf, sizeof buf, scratch.path().c_str(), QV_TRUE, QV_TRUE));
    EXPECT_TRUE(qvIsDir(buf));
    EXPECT_TRUE(qvMakeTempDirName(buf, sizeof buf, scratch.path().c_str(), QV_FALSE, QV_FALSE));
    EXPECT_EQ(buf, scratch.path());

    EXPECT_TRUE(qvMakeSubDir(buf, sizeof buf, scratch.path().c_str(), "sub", QV_TRUE));
    EXPECT_EQ(buf, scratch / "sub");
    EXPECT_TRUE(qvIsDir(buf));
    EXPECT_FALSE(qvMakeSubDir(buf, sizeof buf, scratch.path().c_str(), "", QV_FALSE));
    char small[4] = "abc";
    EXPECT_FALSE(qvMakeSubDir(small, sizeof small, scratch.path().c_str(), "sub", QV_FALSE));
    EXPECT_STREQ(small, "abc");

    const char *names[] = {"none", "sub", "tmp", nullptr};
    // The buffer is both input and output: it begins with the directory to search and receives the
    // match. Growing it to 4096 leaves room for the longer path, and the comparisons use c_str()
    // to stop at the terminator.
    std::string dir = scratch.path();
    dir.resize(4096);
    // Both "sub" and "tmp" exist by now, so the earlier name in the list wins. A search without a
    // match leaves the buffer alone.
    EXPECT_TRUE(qvFindSubDir(names, dir.data(), dir.size()));
    EXPECT_STREQ(dir.c_str(), (scratch / "sub").c_str());
    const char *missing[] = {"none", nullptr};
    EXPECT_FALSE(qvFindSubDir(missing, dir.data(), dir.size()));
    EXPECT_STREQ(dir.c_str(), (scratch / "sub").c_str());
}

TEST(Directories, SpecialDirsAreFoundInTheDocumentsFolder)
{
    ScratchDir scratch;
    // Neither variable leads to the real user's settings. The config directory does not exist
    // during the loop, so the documents folder is the default one under HOME.
    ScopedEnv home("HOME", scratch / "home");
    ScopedEnv config("XDG_CONFIG_HOME", scratch / "config");
    const std::string documents = scratch / "home/Documents";
    fs::create_directories(documents + "/src");
    fs::create_directories(documents + "/Music");
    fs::create_directories(documents + "/Pictures");
    // Only src, Music and Pictures exist below the documents folder. Types 20 and 21 share Music,
    // and the types without a folder of their own here, such as 99, give the documents folder
    // itself.
    const struct {
        int type;
        std::string dir;
    } cases[] = {
        {0, documents},
        {1, documents + "/src"},
        {2, documents},
        {11, documents + "/Pictures"},
        {20, documents + "/Music"},
        {21, documents + "/Music"},
        {40, documents},
        {99, documents},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(take(xqvGetSpecialDir(c.type)), c.dir);
    }

    // The user's own documents folder, as the desktop records it.
    fs::create_directories(scratch / "config");
    // The file is written after the earlier lookups, so the next call has to read the setting
    // afresh. It also expands $HOME and returns Papers although that folder was never created.
    std::ofstream(scratch / "config/user-dirs.dirs") << "# written by a test\n"
                                                        "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    EXPECT_EQ(take(xqvGetSpecialDir(0)), scratch / "home/Papers");
}
