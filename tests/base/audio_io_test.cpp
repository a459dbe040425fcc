/*
 * Drives the audio plug-in host with fake plug-ins that are linked in and steered by static
 * settings. A test fills the settings, registers the records, opens or looks up a plug-in, and
 * then checks the answer together with what the fake noted down in those same settings. The tests
 * go from choosing a plug-in through opening it, its options and file types, to reading and
 * writing samples. Since settings and registrations are shared by the whole process, the fixture
 * clears them around each test.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "base/qvPlugin.h"
#include "tests/base/loadedLibrary.h"
#include "tests/support/base_test_util.h"
#include "tests/support/fakeAudioPlugin.h"

namespace {

using A = fake_audio::Plugin<0>;
using B = fake_audio::Plugin<1>;
using C = fake_audio::Plugin<2>;

// One call of the open callback, kept for later checks. Of the handle only its presence is stored,
// since a failed open leaves nothing to use.
struct Report {
    bool withHandle;
    int reason;
    intptr_t value;
};

// The data pointer must be a vector of Report. Returning 1 lets the open go on; a 0 in answer to
// the options would cancel it.
int recordReport(qvPlugin plugin, int reason, intptr_t value, void *data)
{
    static_cast<std::vector<Report> *>(data)->push_back({plugin != nullptr, reason, value});
    return 1;
}

// The host searches no directory but an empty one; the plug-ins are the
// linked-in records each test registers.
class AudioIo : public testing::Test {
  protected:
    // Settings are static and keep their values between tests, so all three are built anew,
    // whichever of them the test uses.
    void SetUp() override
    {
        reset();
        qvSetPluginSearchPath(dir_.path().c_str());
        A::settings = FakeAudioSettings{};
        A::settings.name = "fakeA";
        B::settings = FakeAudioSettings{};
        B::settings.name = "fakeB";
        C::settings = FakeAudioSettings{};
        C::settings.name = "fakeC";
    }
    // Takes back what the test registered and the search path, which names a directory that
    // belongs to this fixture object alone.
    void TearDown() override
    {
        reset();
        qvSetPluginSearchPath(nullptr);
    }
    // Shared by SetUp and TearDown, so a test starts from an empty host whatever ran before it.
    static void reset()
    {
        qvFreeAllPluginRecList();
        freePluginFileTypeList(nullptr);
    }

    // Opens fakeA (or the automatic choice for a null name) and keeps the code.
    qvPlugin open(const char *name, const char *file, const char *mode, qvWaveInfo *info = nullptr,
                  qvSongInfo *song = nullptr, int device = QV_IO_DEVICE_FILE)
    {
        // Every open goes through recordReport, so reports gathers the callbacks of all opens in a
        // test until it is cleared.
        return openFilePlugin(name, file, mode, device, info, song, recordReport, &reports, 0, nullptr, &code);
    }

    ScratchDir dir_;
    std::vector<Report> reports;
    // None of the expected result codes is 99, so a call that leaves the code alone can be told
    // apart.
    int code = 99;
};

} // namespace

TEST_F(AudioIo, ChoosesByPriorityThenSearchOrder)
{
    A::settings.priority = 1;
    B::settings.priority = 0;
    C::settings.priority = 0;
    C::settings.type = QV_RW_PLUGIN_TYPE;
    A::registerRecord();
    B::registerRecord();
    C::registerRecord();

    // The search begins at the given priority and leaves one more than the level that answered.
    // From 0 it finds fakeB and leaves 1, from 1 it finds fakeA and leaves 2, and from 2 it finds
    // nothing and ends at 5. A start beyond the levels, such as 7, comes back unchanged. fakeC
    // also sits at level 0 but is passed over as an rw plug-in.
    int priority = 0;
    EXPECT_EQ(take(xqvFindSuitablePlugin(0, "x.fk", "r", &priority)), "fakeB");
    EXPECT_EQ(priority, 1);
    // The next level on.
    EXPECT_EQ(take(xqvFindSuitablePlugin(0, "x.fk", "r", &priority)), "fakeA");
    EXPECT_EQ(priority, 2);
    EXPECT_EQ(take(xqvFindSuitablePlugin(0, "x.fk", "r", &priority)), "<null>");
    EXPECT_EQ(priority, 5);
    priority = 7;
    EXPECT_EQ(take(xqvFindSuitablePlugin(0, "x.fk", "r", &priority)), "<null>");
    EXPECT_EQ(priority, 7);

    // rw plug-ins write but are never taken for reading; inputs never write.
    EXPECT_EQ(take(xqvFindSuitablePluginFile(0, "x.fk", "w")), "fakeC");
    // Suffix, device type and direction must all fit.
    EXPECT_EQ(take(xqvFindSuitablePluginFile(0, "x.wav", "r")), "<null>");
    EXPECT_EQ(take(xqvFindSuitablePluginFile(1, "x.fk", "r")), "<null>");
    EXPECT_EQ(take(xqvFindSuitablePluginFile(0, "x.fk", "a")), "<null>");
    EXPECT_EQ(take(xqvFindSuitablePluginFile(0, nullptr, "r")), "<null>");
    EXPECT_EQ(take(xqvFindSuitablePluginFile(0, "x.fk", "")), "<null>");
}

TEST_F(AudioIo, EqualPrioritiesGoToTheEarlierPlugin)
{
    A::registerRecord();
    B::registerRecord();
    // A start below zero works like zero: fakeA answers at level 0 and the value becomes 1. Both
    // fakes share that level, so registration order decides.
    int priority = -3;
    EXPECT_EQ(take(xqvFindSuitablePlugin(0, "x.fk", "r", &priority)), "fakeA");
    EXPECT_EQ(priority, 1);
}

TEST_F(AudioIo, RelatedPluginOfTheOtherDirection)
{
    // Records of one name "wav": an input, an audio-driver output, an output.
    A::settings.name = B::settings.name = C::settings.name = "wav";
    // Plug-ins are looked up by their registered names but paired by the name inside their
    // records, which is "wav" for all three. The driver shares that name and must still not be
    // paired with the file plug-ins, in either direction.
    B::settings.type = C::settings.type = QV_OUTPUT_PLUGIN_TYPE;
    B::settings.deviceType = QV_IO_DEVICE_AUDIO_DRIVER;
    A::registerRecord("wav_in");
    B::registerRecord("wav_device");
    C::registerRecord("wav_out");
    EXPECT_EQ(take(xqvFindRelatedPluginFile("wav_in")), "wav_out");
    EXPECT_EQ(take(xqvFindRelatedPluginFile("wav_out")), "wav_in");
    EXPECT_EQ(take(xqvFindRelatedPluginFile("wav_device")), "<null>");
    EXPECT_EQ(take(xqvFindRelatedPluginFile("missing")), "<null>");
    EXPECT_EQ(take(xqvFindRelatedPluginFile("")), "<null>");
}

// Plug-in libraries are opened only when their kind is needed: a file that
// a linked-in plug-in claims, and a partner among the linked-in plug-ins,
// leave the plug-in files of the search folders unopened, even when a
// linked-in plug-in of a later priority answers.
TEST_F(AudioIo, PluginFilesAreOpenedOnlyForFilesNoLinkedInPluginClaims)
{
    // The library is copied into the folder the host searches, so it could be found, and its own
    // path is what isLibraryLoaded() asks about.
    const std::string library = dir_ / "lazy.so";
    std::filesystem::copy_file(std::string(QV_TEST_PLUGIN_DIR) + "/good.so", library);
    // A late priority puts empty levels before fakeA; the host must go through those without
    // turning to the plug-in files.
    A::settings.priority = 3;
    // The same inner name makes this output the partner of fakeA, while its registered name keeps
    // the two apart.
    B::settings.name = "fakeA";
    B::settings.type = QV_OUTPUT_PLUGIN_TYPE;
    A::registerRecord();
    B::registerRecord("fakeA_out");
    EXPECT_EQ(take(xqvFindSuitablePluginFile(0, "x.fk", "r")), "fakeA");
    EXPECT_EQ(take(xqvFindSuitablePluginFile(0, "x.fk", "w")), "fakeA_out");
    EXPECT_EQ(take(xqvFindRelatedPluginFile("fakeA")), "fakeA_out");
    qvPlugin opened = open(nullptr, "x.fk", "r");
    EXPECT_NE(opened, nullptr);
    qvCloseFilePlugin(opened);
    // This has to be checked before the next lookup, which does load the library.
    EXPECT_FALSE(isLibraryLoaded(library));
    // Nothing linked in claims this one: the plug-in files are asked.
    EXPECT_EQ(take(xqvFindSuitablePluginFile(0, "x.other", "r")), "<null>");
    EXPECT_TRUE(isLibraryLoaded(library));
}

TEST_F(AudioIo, OpensForReadingAndReadsBackTheWaveInformation)
{
    // These values describe the file before a request arrives. The defaults in info, 16 bits, one
    // channel and 8000 Hz, then overwrite them in the fake, which is why the results below are not
    // 24, 2 and 44100.
    A::settings.sampBit = 24;
    A::settings.numChannel = 2;
    A::settings.sampRate = 44100.0;
    A::settings.length = 1234;
    A::settings.song = {};
    A::settings.song.info_mask = QV_SONG_TITLE;
    strcpy(A::settings.song.title, "tune");
    A::registerRecord();

    qvWaveInfo info;
    qvInitWaveInfo(&info);
    qvSongInfo song;
    // The filler shows later whether the open wrote the song record or left it alone.
    memset(&song, 0x55, sizeof song);
    qvPlugin plugin = open(nullptr, "x.fk", "r", &info, &song);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(code, QV_AUDIO_OPENED);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(A::settings.openedName, "x.fk");
    EXPECT_EQ(A::settings.openedMode, "r");
    EXPECT_STREQ(info.file_type, "raw");
    EXPECT_STREQ(info.file_desc, "Raw data");
    EXPECT_STREQ(info.file_filter, "*.raw");
    EXPECT_EQ(info.samp_bit, 16); // the request was taken
    EXPECT_EQ(info.num_channel, 1);
    EXPECT_EQ(info.samp_rate, 8000.0);
    EXPECT_EQ(info.length, 1234);
    EXPECT_STREQ(song.title, "tune");
    EXPECT_EQ(qvCloseFilePlugin(plugin), QV_TRUE);
    EXPECT_EQ(A::settings.closes, 1);

    // A refused request does not stop a read: the answer replaces it.
    A::settings.refuseRate = A::settings.refuseBits = A::settings.refuseChannels = true;
    // A negative length from the plug-in is reported as 0.
    A::settings.length = -5;
    qvInitWaveInfo(&info);
    info.samp_rate = 16000.0;
    plugin = open("fakeA", "y.any", "r", &info);
    ASSERT_NE(plugin, nullptr);
    // The first open set the fake to 8000 Hz. With the 16000 refused, that rate remains and is
    // what the caller gets back.
    EXPECT_EQ(info.samp_rate, 8000.0);
    EXPECT_EQ(info.length, 0);
    qvCloseFilePlugin(plugin);

    // Without wave information the song information is left alone.
    memset(&song, 0x55, sizeof song);
    plugin = open("fakeA", "y.any", "r", nullptr, &song);
    // The filler pattern is intact, so the song title was not fetched at all.
    EXPECT_EQ(song.info_mask, 0x55555555);
    qvCloseFilePlugin(plugin);
}

TEST_F(AudioIo, OpensForWritingWithTheRequest)
{
    A::settings.type = QV_OUTPUT_PLUGIN_TYPE;
    A::registerRecord();
    qvWaveInfo info;
    qvInitWaveInfo(&info);
    // The upper-case name finds the type, and after the open info holds the plug-in's own spelling
    // "wav".
    strcpy(info.file_type, "WAV"); // case does not matter
    info.samp_bit = 24;
    info.num_channel = 2;
    info.samp_rate = 48000.0;
    // The length goes out to the plug-in as 777, but the same field is filled again after the open
    // and then holds 0.
    info.length = 777;
    qvSongInfo song;
    qvInitSongInfo(&song);
    song.info_mask = QV_SONG_ARTIST;
    strcpy(song.artist, "me");
    qvPlugin plugin = open(nullptr, "out.fk", "w", &info, &song);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(A::settings.sampBit, 24);
    EXPECT_EQ(A::settings.numChannel, 2);
    EXPECT_EQ(A::settings.sampRate, 48000.0);
    EXPECT_EQ(A::settings.lengthSent, 777);
    EXPECT_STREQ(A::settings.songSent.artist, "me");
    EXPECT_STREQ(info.file_type, "wav");
    EXPECT_EQ(info.length, 0); // an output plug-in has no length to report
    qvCloseFilePlugin(plugin);

    // A description is tried before the type name.
    qvInitWaveInfo(&info);
    strcpy(info.file_type, "raw");
    // The two fields point to different types: "raw" is index 0 and the description matches index
    // 1, so the index shows which one was followed.
    strcpy(info.file_desc, "wave FILE");
    plugin = open(nullptr, "out.fk", "w", &info);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(qvGetPluginFileTypeIndex(plugin), 1);
    qvCloseFilePlugin(plugin);
}

TEST_F(AudioIo, EveryOpenResultCode)
{
    struct Case {
        const char *what;
        // Runs after the fixture's defaults are restored and before the record is registered, so
        // each row changes only what it needs.
        void (*setUp)();
        const char *plugin;
        const char *mode;
        const char *fileType;
        int device;
        int code;
        bool report;
        // Tells how far the open got: failures before an instance exists report a null handle,
        // later ones a real handle.
        bool withHandle;
    };
    // The codes follow the stage that failed. Finding no plug-in gives -6, which is reported for a
    // write but not for a read. When several parts of a request are refused, the last one checked
    // gives the code: channels alone -14, with bits -13, with the rate as well -12.
    const Case cases[] = {
        {"opened", [] {}, nullptr, "r", "", 0, 1, false, false},
        {"nothing claims a read", [] {}, nullptr, "r", "", 1, -6, false, false},
        {"nothing claims a write", [] {}, nullptr, "w", "", 0, -6, true, false},
        {"name not loadable", [] {}, "nonexistent", "r", "", 0, -5, true, false},
        {"no instance allowed",
         [] { A::settings.capability = 0; },
         "fakeA", "r", "", 0, -7, true, false},
        {"instance fails", [] { A::settings.instances = false; }, "fakeA", "r", "", 0, -8, true, false},
        {"file type unknown", [] { A::settings.type = QV_OUTPUT_PLUGIN_TYPE; }, "fakeA", "w", "mp9", 0, -11, true, true},
        {"driver takes any type", [] { A::settings.type = QV_OUTPUT_PLUGIN_TYPE; }, "fakeA", "w", "mp9", 1, 1, false,
         false},
        {"read ignores the type", [] {}, "fakeA", "r", "mp9", 0, 1, false, false},
        {"channels refused",
         [] {
             A::settings.type = QV_OUTPUT_PLUGIN_TYPE;
             A::settings.refuseChannels = true;
         },
         "fakeA", "w", "", 0, -14, true, true},
        {"bits refused",
         [] {
             A::settings.type = QV_OUTPUT_PLUGIN_TYPE;
             A::settings.refuseChannels = A::settings.refuseBits = true;
         },
         "fakeA", "w", "", 0, -13, true, true},
        {"rate refused last wins",
         [] {
             A::settings.type = QV_OUTPUT_PLUGIN_TYPE;
             A::settings.refuseChannels = A::settings.refuseBits = A::settings.refuseRate = true;
         },
         "fakeA", "w", "", 0, -12, true, true},
        {"no open slot", [] { A::settings.openSlot = false; }, "fakeA", "r", "", 0, -1, true, true},
        {"not audio", [] { A::settings.type = "vector 1.2"; }, "fakeA", "r", "", 0, -1, true, true},
        {"plug-in's own answer", [] { A::settings.openAnswer = -20; }, "fakeA", "r", "", 0, -20, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's own calls cover only the whole test, so each row repeats them to start
        // from fresh settings and an empty host.
        TearDown();
        SetUp();
        reports.clear();
        c.setUp();
        A::registerRecord();
        qvPlugin holder = nullptr;
        if (A::settings.capability == 0) {
            // Without the multi-instance capability a plug-in allows one instance. Holding one
            // here makes the open below ask for a second and fail with -7.
            holder = qvInstantiatePlugin("fakeA");
            ASSERT_NE(holder, nullptr);
        }
        qvWaveInfo info;
        qvInitWaveInfo(&info);
        strcpy(info.file_type, c.fileType);
        qvPlugin plugin = open(c.plugin, "x.fk", c.mode, &info, nullptr, c.device);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(plugin != nullptr, c.code == 1);
        // ASSERT rather than EXPECT, because the lines below read reports[0].
        ASSERT_EQ(reports.size(), c.report ? 1u : 0u);
        if (c.report) {
            EXPECT_EQ(reports[0].reason, QV_AUDIO_OPEN_FAILED);
            EXPECT_EQ(reports[0].value, c.code);
            EXPECT_EQ(reports[0].withHandle, c.withHandle);
        }
        qvCloseFilePlugin(plugin);
        qvFreePlugin(holder);
    }
}

TEST_F(AudioIo, EmptyModeAndWrappers)
{
    A::registerRecord();
    code = 99;
    // An empty or null mode is turned down before a code is stored, so 99 survives. The public
    // wrapper behaves differently: it returns null as well but sets the error to 1.
    EXPECT_EQ(open("fakeA", "x.fk", ""), nullptr);
    EXPECT_EQ(open("fakeA", "x.fk", nullptr), nullptr);
    EXPECT_EQ(code, 99);
    int error = 99;
    EXPECT_EQ(qvOpenFilePlugin("fakeA", "x.fk", "", 0, nullptr, nullptr, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, 1);

    // The automatic choice first, then the named plug-in.
    qvPlugin plugin = qvOpenFilePluginArgAuto("fakeA", "x.other", "r", 0, nullptr, nullptr, 0, nullptr, &error);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(error, 1);
    qvCloseFilePlugin(plugin);
    plugin = qvOpenFilePluginAuto(nullptr, "x.other", "r", 0, nullptr, nullptr, nullptr, nullptr, &error);
    EXPECT_EQ(plugin, nullptr);
    EXPECT_EQ(error, -6);
    // An empty name means the automatic choice, which finds fakeA by the suffix.
    plugin = qvOpenFilePluginArg("", "x.fk", "r", 0, nullptr, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(qvClosePlugin(plugin), 1);
    // Closing the file through the plug-in beforehand does not make this call fail.
    EXPECT_EQ(qvCloseFilePlugin(plugin), QV_TRUE);
    EXPECT_EQ(qvCloseFilePlugin(nullptr), QV_FALSE);
}

TEST_F(AudioIo, OptionsReachThePluginAndTheCallback)
{
    A::settings.withOptions = true;
    A::registerRecord();
    // The option takes "7" as its value, and the leftover word does not stop the open.
    const char *argv[] = {"-level", "7", "stray"};
    int error = 0;
    qvPlugin plugin = qvOpenFilePluginArg("fakeA", "x.fk", "r", 0, nullptr, nullptr, 3, argv, &error);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(A::settings.optionValue, 7);
    // Counts how often the options were given back to the plug-in; one open makes one return.
    EXPECT_EQ(A::settings.optionsReturned, 1);
    qvCloseFilePlugin(plugin);

    // The callback sees the options first and may cancel: null, code 1, no
    // failure report, nothing opened.
    A::settings.openedName.clear();
    auto cancel = [](qvPlugin, int reason, intptr_t value, void *data) {
        // The true stands in place of the handle, which this test does not look at.
        static_cast<std::vector<Report> *>(data)->push_back({true, reason, value});
        return reason == QV_AUDIO_OPEN_OPTIONS ? 0 : 1;
    };
    plugin = openFilePlugin("fakeA", "x.fk", "r", 0, nullptr, nullptr, cancel, &reports, 0, nullptr, &code);
    EXPECT_EQ(plugin, nullptr);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reason, QV_AUDIO_OPEN_OPTIONS);
    EXPECT_NE(reports[0].value, 0);
    EXPECT_EQ(A::settings.openedName, "");
    // The count rises from 1 to 2: a cancelled open returns the options too.
    EXPECT_EQ(A::settings.optionsReturned, 2);
}

namespace {

// Lists the types of fakeA on the error stream, so the death test sees them.
void askForHelp()
{
    // A death test matches only what the child writes to its error stream, so the library's
    // standard output is sent there as well.
    qvSetStdFiles(stdin, stderr, stderr);
    A::registerRecord();
    qvWaveInfo info;
    qvInitWaveInfo(&info);
    strcpy(info.file_type, "help");
    int error = 0;
    qvOpenFilePlugin("fakeA", "x.fk", "w", 0, &info, nullptr, nullptr, nullptr, &error);
}

} // namespace

TEST_F(AudioIo, HelpListsTheFileTypesAndExits)
{
    // The pattern is a regular expression, so the parentheses are escaped. The open does not
    // return here but ends the process with status 1, which is why it needs a child.
    EXPECT_EXIT(askForHelp(), testing::ExitedWithCode(1),
                "Supported file types:\n  raw \\(Raw data\\)\n  wav \\(Wave file\\)\n");
}

TEST_F(AudioIo, FileTypesOfAPlugin)
{
    A::registerRecord();
    qvPlugin plugin = qvLoadPlugin("fakeA");
    ASSERT_NE(plugin, nullptr);
    // Names and descriptions are both searched without regard to case. An empty text gives the
    // first type, index 0, and an unknown one -1.
    EXPECT_EQ(qvFindPluginFileTypeIndex(plugin, "WAV"), 1);
    EXPECT_EQ(qvFindPluginFileTypeIndex(plugin, "raw data"), 0);
    EXPECT_EQ(qvFindPluginFileTypeIndex(plugin, ""), 0);
    EXPECT_EQ(qvFindPluginFileTypeIndex(plugin, "mp9"), -1);
    EXPECT_EQ(qvFindPluginFileTypeIndex(nullptr, "wav"), -1);
    EXPECT_STREQ(qvGetPluginNthFileType(plugin, 1), "wav");
    EXPECT_STREQ(qvGetPluginNthFileDescription(plugin, 0), "Raw data");
    EXPECT_STREQ(qvGetPluginNthFileFilter(plugin, 1), "*.wav");
    EXPECT_EQ(qvGetPluginNthFileType(plugin, 2), nullptr);
    EXPECT_EQ(qvSetPluginFileType(plugin, "Wave File"), 1);
    // Index -1 stands for the type currently set, here "wav" from the call above.
    EXPECT_STREQ(qvGetPluginNthFileType(plugin, -1), "wav");
    // The second argument selects the text: 0 for the type name, 1 for its description.
    EXPECT_EQ(take(xqvGetPluginFileType(plugin, 0)), "wav");
    EXPECT_EQ(take(xqvGetPluginFileType(plugin, 1)), "Wave file");
    EXPECT_EQ(take(xqvGetPluginFileDescription(plugin, 1)), "Wave file (*.wav)");
    EXPECT_EQ(take(xqvGetPluginFileFilter(plugin)), "*.wav");
    EXPECT_EQ(qvSetPluginFileType(plugin, "mp9"), 0); // index -1 refused by the plug-in
    EXPECT_EQ(qvSetPluginFileTypeIndex(plugin, 0), 1);
    EXPECT_EQ(qvGetPluginFileTypeIndex(plugin), 0);
    qvFreePlugin(plugin);

    EXPECT_EQ(qvGetPluginFileTypeIndex(nullptr), -1);
    EXPECT_EQ(qvSetPluginFileTypeIndex(nullptr, 0), 0);
    EXPECT_EQ(xqvGetPluginFileType(nullptr, 0), nullptr);
}

TEST_F(AudioIo, FileTypeListCountsEveryPluginAndType)
{
    // Audio drivers, so no plug-in file the host finds takes part.
    A::settings.deviceType = B::settings.deviceType = QV_IO_DEVICE_AUDIO_DRIVER;
    A::registerRecord();
    B::settings.fileTypes = false;
    B::settings.type = QV_OUTPUT_PLUGIN_TYPE;
    B::registerRecord();
    // The search functions are given no sizes, so these arrays must be large enough for whatever
    // is written into them.
    char name[256], type[32], desc[128], filter[32];
    // fakeA gives three entries (two types and one without), fakeB one.
    EXPECT_TRUE(qvSearchIoPlugin(0, "input", 1, name));
    EXPECT_STREQ(name, "fakeA");
    // fakeA takes the indexes 0 to 2, so 2 is its last entry and 3 finds nothing. A version in the
    // wanted type counts too: 1.3 matches and 1.2 does not.
    EXPECT_TRUE(qvSearchIoPlugin(2, "input 1.3", 1, name));
    EXPECT_STREQ(name, "fakeA");
    EXPECT_FALSE(qvSearchIoPlugin(3, "input", 1, name));
    EXPECT_FALSE(qvSearchIoPlugin(0, "input 1.2", 1, name));
    EXPECT_FALSE(qvSearchIoPlugin(0, "input", 2, name));
    EXPECT_TRUE(qvSearchIoPluginFileType(1, "input", 1, name, type, desc, filter));
    EXPECT_STREQ(type, "wav");
    EXPECT_STREQ(desc, "Wave file");
    EXPECT_STREQ(filter, "*.wav");
    // This search skips the entry without a type, so fakeA has only the indexes 0 and 1 here. For
    // the same reason fakeB, which has no types, is found by the plain search but not by this one.
    EXPECT_FALSE(qvSearchIoPluginFileType(2, "input", 1, name, type, desc, filter));
    EXPECT_TRUE(qvSearchIoPlugin(0, "output", 1, name));
    EXPECT_STREQ(name, "fakeB");
    EXPECT_FALSE(qvSearchIoPluginFileType(0, "output", 1, name, type, desc, filter));
    // The cast gives the largest unsigned index, which must end as not found and not wrap round to
    // an entry.
    EXPECT_FALSE(qvSearchPluginFileType(qvGetPluginHostData(), static_cast<unsigned>(-1), "input", 1, name, type,
                                        desc, filter, 0));
}

TEST_F(AudioIo, AccessorsAnswerTheirDefaults)
{
    // The defaults for a null plug-in are not uniform: some calls answer -1, others 0, so a caller
    // cannot test them all alike.
    EXPECT_EQ(qvOpenPlugin(nullptr, "x", "r"), -1);
    EXPECT_EQ(qvPluginAuxQuery2(nullptr), -1);
    EXPECT_EQ(qvPluginAuxQuery1(nullptr), 0);
    EXPECT_EQ(qvGetPluginDeviceType(nullptr), -1);
    EXPECT_FALSE(qvIsIoPlugin(nullptr));
    A::registerRecord();
    qvPlugin plugin = qvLoadPlugin("fakeA");
    EXPECT_TRUE(qvIsIoPlugin(plugin));
    EXPECT_TRUE(qvIsInputPlugin(plugin));
    EXPECT_FALSE(qvIsOutputPlugin(plugin));
    EXPECT_FALSE(qvIsAudioDriverPlugin(plugin));
    // Slots the record lacks, and both pointers null.
    EXPECT_EQ(qvPluginAuxCall1(plugin), 0);
    EXPECT_EQ(qvPluginAuxQuery3(plugin), -1);
    int value = 0;
    EXPECT_EQ(qvPluginAuxGetPair(plugin, nullptr, nullptr), QV_FALSE);
    EXPECT_EQ(qvPluginAuxGetPair(plugin, &value, nullptr), QV_FALSE);
    EXPECT_EQ(qvGetPluginBufferLength(plugin, &value), 0);
    EXPECT_EQ(qvSetPluginLength(plugin, 10), 0); // input kind
    int mask = 0;
    EXPECT_EQ(qvGetPluginSongInfoMask(plugin, &mask), QV_TRUE);
    EXPECT_EQ(mask, QV_SONG_TITLE);
    EXPECT_EQ(qvGetPluginSongInfoMask(plugin, nullptr), QV_FALSE);
    EXPECT_EQ(qvIsSupportedByPlugin(plugin, "a.fk"), 1);
    // The suffix is taken from the last part of the path, so the dot in the folder name "d.x" does
    // not disturb it.
    EXPECT_EQ(qvIsSuffixSupportedByPlugin(plugin, "/d.x/a.fk"), 1);
    EXPECT_EQ(qvIsSuffixSupportedByPlugin(plugin, "a"), 0);
    qvFreePlugin(plugin);
}

namespace {

// Copies the samples in the machine's own byte order, the form in which the fake hands them out.
std::vector<unsigned char> shortsAsBytes(const std::vector<int16_t> &samples)
{
    std::vector<unsigned char> bytes(samples.size() * 2);
    memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

} // namespace

TEST_F(AudioIo, ReadsNormalisedDoubles)
{
    // 16-bit samples are divided by 32768 and then multiplied by the weight: with weight 2, 16384
    // becomes 0.5 and then 1.0, and -32768 becomes -2. The top value 32767 stays just below 2.
    A::settings.file = shortsAsBytes({32767, -32768, 16384, 3});
    A::registerRecord();
    qvPlugin plugin = open("fakeA", "x.fk", "r");
    ASSERT_NE(plugin, nullptr);
    double values[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(qvReadPluginDoubleWeighted(plugin, values, 3, 2.0), 3);
    EXPECT_EQ(values[0], 2.0 * 32767 / 32768);
    EXPECT_EQ(values[1], -2.0);
    EXPECT_EQ(values[2], 1.0);
    EXPECT_EQ(values[3], 9); // beyond what was asked: untouched
    // Only one of the four samples is left, so a request for six returns 1, and the next returns 0
    // for the end of the data.
    EXPECT_EQ(qvReadPluginDouble(plugin, values, 6), 1);
    EXPECT_EQ(values[0], 3.0 / 32768);
    EXPECT_EQ(qvReadPluginDouble(plugin, values, 6), 0);
    qvCloseFilePlugin(plugin);

    // 24-bit files deliver 32-bit integers; 64-bit files doubles as they are.
    A::settings.sampBit = 24;
    // Full scale for 24 bits is 8388608, so these two values read as -1.0 and 0.5 although each is
    // stored in four bytes.
    const int32_t wide[] = {-8388608, 4194304};
    A::settings.file.assign(reinterpret_cast<const unsigned char *>(wide),
                            reinterpret_cast<const unsigned char *>(wide) + sizeof wide);
    // The position lives in the static settings and not in the open plug-in, so it has to be set
    // back by hand for new data.
    A::settings.readPosition = 0;
    qvWaveInfo info;
    qvInitWaveInfo(&info);
    // Zero asks for no particular width, so the file's 24 bits stay. The default of 16 would be
    // taken as a request and change them.
    info.samp_bit = 0;
    plugin = open("fakeA", "x.fk", "r", &info);
    EXPECT_EQ(qvReadPluginDouble(plugin, values, 2), 2);
    EXPECT_EQ(values[0], -1.0);
    EXPECT_EQ(values[1], 0.5);
    qvCloseFilePlugin(plugin);

    A::settings.sampBit = 64;
    const double doubles[] = {3.5, -7.0};
    A::settings.file.assign(reinterpret_cast<const unsigned char *>(doubles),
                            reinterpret_cast<const unsigned char *>(doubles) + sizeof doubles);
    A::settings.readPosition = 0;
    // The previous open stored 24 here, which would now count as a request.
    info.samp_bit = 0;
    plugin = open("fakeA", "x.fk", "r", &info);
    // The weight of 10 has no effect, since 64-bit data is passed through as it is.
    EXPECT_EQ(qvReadPluginDoubleWeighted(plugin, values, 2, 10.0), 2);
    EXPECT_EQ(values[0], 3.5);
    EXPECT_EQ(values[1], -7.0);
    qvCloseFilePlugin(plugin);
}

TEST_F(AudioIo, SlidingReadsKeepTheOverlap)
{
    std::vector<int16_t> samples(2000);
    // Samples count from 1, so a real sample is never mistaken for a filled-in zero, and each
    // value tells its position in the file.
    for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<int16_t>(i + 1);
    A::settings.file = shortsAsBytes(samples);
    A::registerRecord();
    qvPlugin plugin = open("fakeA", "x.fk", "r");
    ASSERT_NE(plugin, nullptr);

    std::vector<double> frame(512, 9.0);
    // A frame that starts 100 samples before the data.
    EXPECT_EQ(qvReadPluginShiftDoubleWeighted(plugin, -100, 0, frame.data(), 512, 32768.0), 100 + 412);
    EXPECT_EQ(frame[99], 0.0);
    EXPECT_EQ(frame[100], 1.0);
    EXPECT_EQ(frame[511], 412.0);
    // Shift by 128: 384 elements move from element 128 to the front.
    EXPECT_EQ(qvReadPluginShiftDoubleWeighted(plugin, 512, 128, frame.data(), 512, 32768.0), 384 + 128);
    EXPECT_EQ(frame[0], 29.0);
    EXPECT_EQ(frame[383], 412.0);
    EXPECT_EQ(frame[384], 413.0);
    EXPECT_EQ(frame[511], 540.0);
    // An overlap longer than the buffer, a negative shift, no buffer.
    EXPECT_EQ(qvReadPluginShiftDouble(plugin, 100, 0, frame.data(), 50), -1);
    EXPECT_EQ(qvReadPluginShiftDouble(plugin, 10, -1, frame.data(), 50), -1);
    EXPECT_EQ(qvReadPluginShiftDouble(plugin, 10, 0, nullptr, 50), -1);
    // A head of zeros longer than the frame fills the frame, nothing more.
    std::vector<double> small(8, 9.0);
    // A guard element just behind the eight the call may fill.
    small.push_back(7.0);
    EXPECT_EQ(qvReadPluginShiftDouble(plugin, -20, 0, small.data(), 8), 8);
    EXPECT_EQ(small[7], 0.0);
    EXPECT_EQ(small[8], 7.0);
    // Raw samples, and the end of the file: the overlap plus what was left.
    std::vector<int16_t> raw(1000);
    // With nothing to keep, all 1000 come from the file: samples 541 to 1540.
    EXPECT_EQ(qvReadPluginShift(plugin, 0, 0, raw.data(), 1000), 1000);
    EXPECT_EQ(raw[0], 541);
    // Half the buffer is kept, so its front becomes sample 1041. The file has only 460 left, 1541
    // to 2000, and the result is 960 instead of 1000.
    EXPECT_EQ(qvReadPluginShift(plugin, 1000, 500, raw.data(), 1000), 500 + 460);
    EXPECT_EQ(raw[0], 1041);
    EXPECT_EQ(raw[959], 2000);
    // The file is used up, so the result is the overlap alone, 1000 less 400.
    EXPECT_EQ(qvReadPluginShift(plugin, 1000, 400, raw.data(), 1000), 600);
    qvCloseFilePlugin(plugin);
}

TEST_F(AudioIo, RawTransfersInSamplesAndBytes)
{
    // An rw plug-in is not chosen for reading by itself, so it is opened by name below.
    A::settings.type = QV_RW_PLUGIN_TYPE;
    A::settings.file = shortsAsBytes({1, 2, 3});
    A::registerRecord();
    qvPlugin plugin = open("fakeA", "x.fk", "r");
    ASSERT_NE(plugin, nullptr);
    int16_t buffer[4] = {};
    // Five bytes hold two samples of two bytes; the odd byte is dropped and the result is 4 bytes.
    EXPECT_EQ(qvReadPluginInByte(plugin, buffer, 5), 4); // two whole samples
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(qvReadPlugin(plugin, buffer, 4), 1);
    // A write of nothing does not reach the plug-in, as the empty list of write counts shows.
    EXPECT_EQ(qvWritePlugin(plugin, buffer, 0), 0);
    EXPECT_TRUE(A::settings.writeCounts.empty());
    EXPECT_EQ(qvWritePluginInByte(plugin, buffer, 4), 4);
    // The plug-in is given samples, not bytes: the 4 bytes arrive as a count of 2.
    EXPECT_EQ(A::settings.writeCounts, std::vector<int>{2});
    int bits = 0;
    EXPECT_EQ(qvGetPluginDataSampleBit(plugin, &bits), QV_TRUE);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(qvGetPluginDataSampleBit(nullptr, &bits), QV_FALSE);
    EXPECT_EQ(bits, 16);
    qvCloseFilePlugin(plugin);
    EXPECT_EQ(qvReadPlugin(nullptr, buffer, 1), -1);
    EXPECT_EQ(qvWritePlugin(nullptr, buffer, 1), -1);
}

TEST_F(AudioIo, WritesInChunksOfTheWorkBuffer)
{
    A::settings.type = QV_OUTPUT_PLUGIN_TYPE;
    A::registerRecord();
    qvPlugin plugin = open("fakeA", "x.fk", "w");
    ASSERT_NE(plugin, nullptr);
    std::vector<double> values(10000, 0.5);
    values[0] = 2.0; // clipped
    EXPECT_EQ(qvWritePluginDoubleWeighted(plugin, values.data(), 10000, 1.0), 10000);
    // Conversion goes through a buffer of 4096 samples, so 10000 values need two full rounds and
    // one of 1808.
    EXPECT_EQ(A::settings.writeCounts, (std::vector<int>{4096, 4096, 1808}));
    int16_t first[2];
    memcpy(first, A::settings.file.data(), sizeof first);
    // 2.0 is limited to the largest 16-bit value, and 0.5 times 32768 gives 16384.
    EXPECT_EQ(first[0], 32767);
    EXPECT_EQ(first[1], 16384);
    EXPECT_EQ(qvWritePluginDouble(plugin, values.data(), 0), 0);
    qvCloseFilePlugin(plugin);
}

TEST_F(AudioIo, ShortWritesSendTheRestAndFailuresAreReported)
{
    A::settings.type = QV_OUTPUT_PLUGIN_TYPE;
    A::settings.maxPerWrite = 1500;
    A::registerRecord();
    qvPlugin plugin = open("fakeA", "x.fk", "w");
    std::vector<double> values(5000);
    // Each value converts back to exactly its index, so a lost or repeated sample would shift the
    // last one.
    for (size_t i = 0; i < values.size(); i++) values[i] = static_cast<double>(i) / 32768.0;
    EXPECT_EQ(qvWritePluginDouble(plugin, values.data(), 5000), 5000);
    // The fake accepts at most 1500 a time. Of the first 4096, 2596 remain to be offered, then
    // 1096, which fits. The second chunk holds the last 904.
    EXPECT_EQ(A::settings.writeCounts, (std::vector<int>{4096, 2596, 1096, 904}));
    ASSERT_EQ(A::settings.file.size(), 10000u);
    int16_t last;
    memcpy(&last, A::settings.file.data() + 9998, 2);
    EXPECT_EQ(last, 4999);

    // A write that fails: what was written before, or the failure itself.
    A::settings.writeCounts.clear();
    // The first write gets 1500 through and the second fails, so the caller learns of the 1500.
    // With 0 as the limit even the first fails, nothing has been written, and -1 comes back.
    A::settings.failWritesAfter = 1;
    EXPECT_EQ(qvWritePluginDouble(plugin, values.data(), 5000), 1500);
    A::settings.failWritesAfter = 0;
    A::settings.writeCounts.clear();
    EXPECT_EQ(qvWritePluginDouble(plugin, values.data(), 5000), -1);
    qvCloseFilePlugin(plugin);

    // An input plug-in cannot write.
    B::registerRecord();
    qvPlugin input = open("fakeB", "x.fk", "r");
    EXPECT_EQ(qvWritePluginDouble(input, values.data(), 10), -1);
    qvCloseFilePlugin(input);
    EXPECT_EQ(qvWritePluginDouble(nullptr, values.data(), 10), -1);
}

TEST_F(AudioIo, FloatSamplesOnlyToPluginsThatTakeThem)
{
    // The same data goes once to a plug-in without the float capability and once to one with it,
    // each time on a freshly set up host.
    for (int capability : {QV_PLUGIN_MULTI_INSTANCE, QV_PLUGIN_MULTI_INSTANCE | QV_IO_PLUGIN_FLOAT_SAMPLES}) {
        TearDown();
        SetUp();
        A::settings.type = QV_OUTPUT_PLUGIN_TYPE;
        A::settings.capability = capability;
        A::settings.sampBit = 33;
        A::registerRecord();
        qvPlugin plugin = open("fakeA", "x.fk", "w");
        const double values[] = {0.25, -3.0};
        // The weight of 2 is applied before the limit: 0.25 becomes 0.5, and -3 becomes -6 and is
        // then held at -1.
        EXPECT_EQ(qvWritePluginDoubleWeighted(plugin, values, 2, 2.0), 2);
        if ((capability & QV_IO_PLUGIN_FLOAT_SAMPLES) != 0) {
            // Two samples in 8 bytes are four-byte floats; the plug-in without the capability gets
            // 16 bytes of doubles for the same call.
            ASSERT_EQ(A::settings.file.size(), 8u);
            float written[2];
            memcpy(written, A::settings.file.data(), sizeof written);
            EXPECT_EQ(written[0], 0.5f);
            EXPECT_EQ(written[1], -1.0f);
        } else {
            ASSERT_EQ(A::settings.file.size(), 16u);
            double written[2];
            memcpy(written, A::settings.file.data(), sizeof written);
            EXPECT_EQ(written[0], 0.5);
            EXPECT_EQ(written[1], -1.0);
        }
        qvCloseFilePlugin(plugin);
    }
}
