/*
 * Checks song and wave information records, the expansion of player command templates, and
 * playback through outside programs. Record tests build small records and compare them byte for
 * byte, field by field or by their printed text. Playback tests place a shell script in a scratch
 * directory, let the library start it, and read back the arguments it wrote to a file. The
 * installed player outlives a single call, so the steps of the large playback test depend on their
 * order, and the system player is tried in child processes.
 */
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/playCommand.h"
#include "base/qvFile.h"
#include "tests/support/base_test_util.h"

namespace {

// Prints into a growing memory buffer, so the whole text can be compared with one string.
std::string shown(const qvSongInfo &info, const char *prefix)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    EXPECT_EQ(qvShowSongInfoV2(&info, prefix, stream), QV_TRUE);
    // The close flushes the stream and settles text and size; read before it, they could miss
    // buffered output.
    fclose(stream);
    std::string result(text, size);
    // open_memstream allocates the buffer with malloc and leaves it to the caller, so it is freed
    // once the string has its copy.
    free(text);
    return result;
}

// Every field but the mask keeps its initial value, so a test sets only what it is about.
qvSongInfo song(int mask)
{
    qvSongInfo info;
    qvInitSongInfo(&info);
    info.info_mask = mask;
    return info;
}

} // namespace

TEST(SongInfo, RecordHasItsFixedLayout)
{
    // Plug-ins built apart exchange the record whole.
    EXPECT_EQ(sizeof(qvSongInfo), 1416u);
    // The offsets pin the field sizes as well: from 136 to 264 leaves 128 bytes for artist, and
    // comment at 1288 has 128 bytes up to the end at 1416.
    EXPECT_EQ(offsetof(qvSongInfo, artist), 136u);
    EXPECT_EQ(offsetof(qvSongInfo, album), 264u);
    EXPECT_EQ(offsetof(qvSongInfo, disc), 636u);
    EXPECT_EQ(offsetof(qvSongInfo, disc_total), 640u);
    EXPECT_EQ(offsetof(qvSongInfo, engineer), 776u);
    EXPECT_EQ(offsetof(qvSongInfo, comment), 1288u);

    qvSongInfo info;
    // The pattern makes any byte the initialisation skips show up, padding included.
    memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(qvInitSongInfoV2(&info), QV_TRUE);
    const auto *bytes = reinterpret_cast<const unsigned char *>(&info);
    // ASSERT stops at the first wrong byte, where EXPECT could report up to 1416 of them.
    for (size_t i = 0; i < sizeof info; i++) ASSERT_EQ(bytes[i], 0) << i;
    qvSongInfo other = song(QV_SONG_TITLE);
    strcpy(other.title, "x");
    EXPECT_EQ(qvCopySongInfo(&info, &other), QV_TRUE);
    // Comparing raw memory demands a copy of the whole record, not just of the marked field.
    EXPECT_EQ(memcmp(&info, &other, sizeof info), 0);
    EXPECT_EQ(qvInitSongInfo(nullptr), QV_FALSE);
    EXPECT_EQ(qvCopySongInfoV2(&info, nullptr), QV_FALSE);
}

TEST(SongInfo, BaseAndExtendedComparison)
{
    qvSongInfo a = song(QV_SONG_TITLE | QV_SONG_TRACK);
    qvSongInfo b = a;
    strcpy(a.title, "Song");
    strcpy(b.title, "Song");
    a.track = b.track = 3;
    // Unmarked fields do not count.
    strcpy(b.artist, "someone");
    EXPECT_TRUE(qvEqSongInfo(&a, &b));
    // Track is marked in both records, so unlike artist its value decides the result.
    b.track = 4;
    EXPECT_FALSE(qvEqSongInfo(&a, &b));
    b.track = 3;

    // Masks that differ only in the extended set.
    b.info_mask |= QV_SONG_ALBUM_ARTIST;
    // The base comparison overlooks the added bit, while the extended one needs it in both records
    // and fails before any album artist text could differ.
    EXPECT_TRUE(qvEqSongInfo(&a, &b));
    EXPECT_FALSE(qvEqSongInfoV2(&a, &b));

    // The disc bits take no part in the mask agreement: a field only the
    // second record marks is not compared, one the first marks is.
    qvSongInfo c = song(0);
    qvSongInfo d = song(QV_SONG_DISC);
    d.disc = 2;
    EXPECT_TRUE(qvEqSongInfoV2(&c, &d));
    EXPECT_FALSE(qvEqSongInfoV2(&d, &c));

    // A mask with only 0x100 still needs the other to have it.
    const qvSongInfo only100 = song(0x100);
    EXPECT_FALSE(qvEqSongInfo(&only100, &c));
    EXPECT_TRUE(qvEqSongInfo(&only100, &only100));

    // The older ISRC field belongs to the base comparison, the newer one to
    // the extended.
    qvSongInfo e = song(QV_SONG_ISRC);
    qvSongInfo f = e;
    // Only isrc_v1 differs here, "X" against empty, and that alone fails the base comparison. With
    // it made equal and isrc changed to "Y", the verdicts part: equal for the base, different for
    // the extended.
    strcpy(f.isrc_v1, "X");
    EXPECT_FALSE(qvEqSongInfo(&e, &f));
    strcpy(e.isrc_v1, "X");
    strcpy(f.isrc, "Y");
    EXPECT_TRUE(qvEqSongInfo(&e, &f));
    EXPECT_FALSE(qvEqSongInfoV2(&e, &f));

    EXPECT_FALSE(qvEqSongInfo(nullptr, &a));
    EXPECT_FALSE(qvEqSongInfoV2(&a, nullptr));
}

TEST(SongInfo, PrintsMarkedFieldsInOrder)
{
    // The mask lists its bits in another order than the expected text, which shows that the
    // printer follows a sequence of its own. QV_SONG_TRACK_TOTAL is marked, giving "3 / 12"; no
    // bit asks for the disc total, so the 9 stays out and the line reads "Disc: 2".
    qvSongInfo info = song(QV_SONG_COMMENT | QV_SONG_TITLE | QV_SONG_TRACK | QV_SONG_TRACK_TOTAL | QV_SONG_DISC |
                           QV_SONG_BPM | QV_SONG_ISRC | QV_SONG_ALBUM_ARTIST);
    strcpy(info.title, "A Title");
    strcpy(info.album_artist, "Band");
    strcpy(info.comment, "fine");
    strcpy(info.isrc, "JP-ABC");
    strcpy(info.artist, "not marked");
    info.track = 3;
    info.track_total = 12;
    info.disc = 2;
    info.disc_total = 9;
    info.bpm = 120;
    EXPECT_EQ(shown(info, nullptr), "Title: A Title\nAlbum Artist: Band\nTrack: 3 / 12\nDisc: 2\nTempo: 120\n"
                                    "ISRC: JP-ABC\nComment: fine\n");
    // A marked field prints even when its value is zero, and the prefix leads the line.
    EXPECT_EQ(shown(song(QV_SONG_TRACK), "# "), "# Track: 0\n");
    EXPECT_EQ(shown(song(0x100), "# "), "");

    // A text that fills its field to the end prints without running past it.
    qvSongInfo full = song(QV_SONG_GENRE);
    // All 32 bytes are letters with no terminating zero, so the printer has to stop at the size of
    // the field.
    memset(full.genre, 'g', sizeof full.genre);
    EXPECT_EQ(shown(full, nullptr), "Genre: " + std::string(32, 'g') + "\n");
    EXPECT_EQ(qvShowSongInfo(nullptr, nullptr, nullptr), QV_FALSE);
}

TEST(SongInfo, NullStreamPrintsToTheLibraryErrorStream)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    FILE *saved = qvGetStderr();
    qvSetStdFiles(qvGetStdin(), qvGetStdout(), stream);
    const qvSongInfo info = song(QV_SONG_TRACK);
    qvShowSongInfo(&info, nullptr, nullptr);
    // The old stream goes back before the close, so the library is not left holding a closed one.
    qvSetStdFiles(qvGetStdin(), qvGetStdout(), saved);
    fclose(stream);
    EXPECT_EQ(std::string(text, size), "Track: 0\n");
    free(text);
}

TEST(WaveInfo, InitialRequestAndCopy)
{
    qvWaveInfo info;
    // Garbage first, so the defaults below can only come from the initialisation.
    memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(qvInitWaveInfo(&info), QV_TRUE);
    EXPECT_EQ(info.samp_bit, 16);
    EXPECT_EQ(info.num_channel, 1);
    EXPECT_EQ(info.samp_rate, 8000.0);
    EXPECT_EQ(info.length, 0);
    EXPECT_EQ(info.buffer_length, 0);
    EXPECT_STREQ(info.file_type, "");
    EXPECT_STREQ(info.file_desc, "");
    EXPECT_STREQ(info.file_filter, "");
    qvWaveInfo copy;
    strcpy(info.file_type, "wav");
    EXPECT_EQ(qvCopyWaveInfo(&copy, &info), QV_TRUE);
    EXPECT_EQ(memcmp(&copy, &info, sizeof info), 0);
    EXPECT_EQ(qvInitWaveInfo(nullptr), QV_FALSE);
    EXPECT_EQ(qvCopyWaveInfo(nullptr, &info), QV_FALSE);
}

TEST(PlayCommand, TemplateExpandsInsideWords)
{
    using Words = std::vector<std::string>;
    struct Case {
        const char *command;
        Words argv;
    };
    // Each row expands for two channels at 16000 Hz. %H gives the rate in hertz, %K in kilohertz
    // with two decimals, %C the channel count, and %s, %F and %W the file name. An unknown letter
    // stands for itself, as x does, and a lone % at the end vanishes. Quotes and backslashes group
    // words as in a shell, and '' yields an empty word. The name keeps its space and semicolon
    // inside one argument throughout.
    const Case cases[] = {
        {"play -s %H -c %C %F", {"play", "-s", "16000", "-c", "2", "my file;rm x.raw"}},
        {"play -r %Kk %W", {"play", "-r", "16.00k", "my file;rm x.raw"}},
        {"play 100%% %s", {"play", "100%", "my file;rm x.raw"}},
        {"play %x  \t%s", {"play", "x", "my file;rm x.raw"}},
        {"play --in=%s", {"play", "--in=my file;rm x.raw"}},
        {"'my player' \"%s\" ''", {"my player", "my file;rm x.raw", ""}},
        {"play a\\ b \\%s", {"play", "a b", "%s"}},
        {"play %", {"play"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const auto command = qv::play::expandTemplate(c.command, "my file;rm x.raw", 2, 16000.0);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->argv, c.argv);
    }
    // The flag records whether the template contains %C; playback later uses that to accept or
    // refuse stereo files.
    EXPECT_TRUE(qv::play::expandTemplate("p %C", "f", 1, 8000)->channelAware);
    EXPECT_FALSE(qv::play::expandTemplate("p %s", "f", 1, 8000)->channelAware);
}

TEST(PlayCommand, LongCommandsAreRefusedNotCut)
{
    // The limit applies to the expanded text: "play -q " adds 8 characters to the name for 1008,
    // which passes, while "play -q -x " adds 11 to 1013 and reaches 1024, which is already too
    // long.
    const std::string name(1000, 'n');
    EXPECT_TRUE(qv::play::expandTemplate("play -q %s", name.c_str(), 1, 8000).has_value());
    // 1024 characters in all.
    EXPECT_FALSE(qv::play::expandTemplate("play -q -x %s", (name + std::string(13, 'n')).c_str(), 1, 8000));
    EXPECT_FALSE(qv::play::expandTemplate("p %s %s", name.c_str(), 1, 8000));
    EXPECT_EQ(qvSetPlayCommand(std::string(1024, 'p').c_str()), QV_FALSE);
    EXPECT_EQ(qvSetPlayCommand(""), QV_FALSE);
    EXPECT_EQ(qvSetPlayCommand(nullptr), QV_FALSE);
}

TEST(PlayCommand, DefaultCommandPicksMonoOrStereo)
{
    using Words = std::vector<std::string>;
    // The fraction of the rate is dropped, and argv[4] is the word after "-o". Zero channels count
    // as mono.
    EXPECT_EQ(qv::play::defaultCommand("a.raw", 2, 16000.4).argv,
              (Words{"ozplay", "-f", "native", "-o", "stereo", "-s", "16000", "a.raw"}));
    EXPECT_EQ(qv::play::defaultCommand("a.raw", 0, 8000).argv[4], "mono");
    EXPECT_EQ(qv::play::defaultCommand("a.raw", 1, 8000).argv[4], "mono");
}

namespace {

// A stand-in for a player: writes its arguments, one per line, to a file and
// exits with a given status.
class FakePlayer {
  public:
    FakePlayer(const std::string &name, int status = 0)
        : path_(dir_ / name), out_(dir_ / (name + ".args"))
    {
        // The script writes to a temporary name and then moves it, and it exits with its status
        // only afterwards, so a failing player leaves its arguments too. With one argument per
        // line, an argument containing a line break would come back as two.
        std::ofstream script(path_);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out_ << ".tmp'\nmv '" << out_ << ".tmp' '" << out_
               << "'\nexit " << status << "\n";
        // The script has to be complete on disk and no longer open for writing before anyone runs
        // it.
        script.close();
        chmod(path_.c_str(), 0755);
    }

    const std::string &path() const { return path_; }
    const std::string &dir() const { return dir_.path(); }

    // The arguments of the last run, waiting for an asynchronous one to
    // write them (the file appears whole, by a rename). A player that never
    // runs is stopped by the test runner's limit.
    std::vector<std::string> arguments() const
    {
        while (!std::ifstream(out_).good()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Removing the file makes the next call wait for a new run and lets ran() answer false
        // until then.
        std::remove(out_.c_str());
        return lines;
    }
    // Does not wait, so it proves something only after a call that would have run the player to
    // its end.
    bool ran() const { return std::ifstream(out_).good(); }

  private:
    // Must stay the first member: members are initialised in order of declaration, and path_ and
    // out_ are built from it.
    ScratchDir dir_;
    std::string path_;
    std::string out_;
};

// The directory goes in front so that a fake wins over an installed program; the rest stays
// because the script itself needs mv.
std::string pathWith(const std::string &dir)
{
    const char *path = getenv("PATH");
    return dir + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

} // namespace

TEST(Playback, ExternalPlayersGetTheFileAsOneArgument)
{
    // The default command first (it must be chosen before any play), then a
    // template, which stays the player for the rest of the process.
    FakePlayer ozplay("ozplay");
    ScopedEnv path("PATH", pathWith(ozplay.dir()));
    qvUseDefaultPlayCommand(1);
    // Were this name handed to a shell, the part after the semicolon would create pwned.raw, which
    // the last check of the test looks for.
    const char *file = "a b;touch pwned.raw";
    EXPECT_EQ(qvPlayFile(file, 2, 16000.0), QV_TRUE);
    EXPECT_EQ(ozplay.arguments(),
              (std::vector<std::string>{"-f", "native", "-o", "stereo", "-s", "16000", file}));
    // Three channels are refused before any player starts. The check relies on arguments() having
    // removed the earlier output.
    EXPECT_EQ(qvPlayFile(file, 3, 16000.0), QV_FALSE);
    EXPECT_FALSE(ozplay.ran());
    EXPECT_EQ(qvPlayFile("", 1, 16000.0), QV_FALSE);

    FakePlayer player("player");
    ASSERT_EQ(qvSetPlayCommand((player.path() + " -c %C -r %K %F").c_str()), QV_TRUE);
    EXPECT_EQ(qvPlayFile(file, 1, 22050.0), QV_TRUE);
    EXPECT_EQ(player.arguments(), (std::vector<std::string>{"-c", "1", "-r", "22.05", file}));
    // The call may return before the script has written anything, so the arguments are awaited.
    EXPECT_EQ(qvPlayFileAsync(file, 2, 8000.0), QV_TRUE);
    EXPECT_EQ(player.arguments(), (std::vector<std::string>{"-c", "2", "-r", "8.00", file}));
    qvUseDefaultPlayCommand(1); // no effect once a player is installed
    EXPECT_EQ(qvPlayFileWithMode(file, 1, 8000.0, 0), QV_TRUE);
    // The default command would begin with "-f", so "-c" shows that the template is still
    // installed.
    EXPECT_EQ(player.arguments()[0], "-c");

    // A template without %C plays only mono files.
    ASSERT_EQ(qvSetPlayCommand((player.path() + " %s").c_str()), QV_TRUE);
    EXPECT_EQ(qvPlayFile(file, 2, 8000.0), QV_FALSE);
    EXPECT_FALSE(player.ran());
    EXPECT_EQ(qvPlayFile(file, 1, 8000.0), QV_TRUE);
    EXPECT_EQ(player.arguments(), (std::vector<std::string>{file}));

    // The player's failure and a missing player are failures.
    FakePlayer failing("failing", 3);
    ASSERT_EQ(qvSetPlayCommand((failing.path() + " %s").c_str()), QV_TRUE);
    EXPECT_EQ(qvPlayFile(file, 1, 8000.0), QV_FALSE);
    // Installing a command does not look for the program; its absence only shows when a file is
    // played.
    ASSERT_EQ(qvSetPlayCommand("/nonexistent/player %s"), QV_TRUE);
    EXPECT_EQ(qvPlayFile(file, 1, 8000.0), QV_FALSE);
    EXPECT_FALSE(std::ifstream("pwned.raw").good());
}

// The system player's scenarios; each runs in a fresh process, since the
// choice of player is made once per process. 0 when all went as expected.
int playWithSystemPlayer()
{
    FakePlayer aplay("aplay");
    ScopedEnv path("PATH", pathWith(aplay.dir()));
    // Five channels are no obstacle for this player, and the "--" before the name keeps its
    // leading dash from being read as an option.
    const bool played = qvPlayFile("-x.wav", 5, 8000.0) == QV_TRUE;
    const bool arguments = aplay.arguments() == std::vector<std::string>{"--", "-x.wav"};
    const bool started = qvPlayFileAsync("b.wav", 1, 8000.0) == QV_TRUE;
    const bool asyncArguments = aplay.arguments() == std::vector<std::string>{"--", "b.wav"};
    return played && arguments && started && asyncArguments ? 0 : 1;
}

int playWithoutSystemPlayer()
{
    ScratchDir empty;
    // PATH names nothing but an empty directory, so no player can be found and both ways of
    // playing must fail.
    ScopedEnv path("PATH", empty.path());
    return qvPlayFile("a.wav", 1, 8000.0) == QV_FALSE && qvPlayFileAsync("a.wav", 1, 8000.0) == QV_FALSE ? 0 : 1;
}

TEST(Playback, SystemPlayerIsTheFirstChoice)
{
    // The scenario's result becomes the exit status of the child. Failed EXPECT checks inside the
    // child would not reach this process, which is why the scenarios return a number.
    EXPECT_EXIT(exit(playWithSystemPlayer()), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit(playWithoutSystemPlayer()), testing::ExitedWithCode(0), "");
}
