/*
 * Drives the plug-in host through loading, sharing, instances, options, discovery and the
 * permission rules, using small test libraries and records linked into this program. The libraries
 * report their calls to qvTestPluginEvent, which appends them to one shared log that tests compare
 * as a whole. The PluginHost fixture resets that log and the search path before a test and empties
 * the host's record list after it, because records outlive the handles that loaded them. Discovery
 * keeps its file list between calls, so a test that changes files or permissions discards it with
 * index -1 before looking again.
 */
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "base/qvFile.h"
#include "base/qvPlugin.h"
#include "tests/base/loadedLibrary.h"
#include "tests/support/base_test_util.h"

namespace fs = std::filesystem;

namespace {

// Calls made by the test libraries, as "plugin:event" in the order they came, for example
// "good:init".
std::vector<std::string> events;

} // namespace

// Test plug-ins report every slot call here (the test program exports it).
extern "C" void qvTestPluginEvent(const char *plugin, const char *event)
{
    events.push_back(std::string(plugin) + ":" + event);
}

namespace {

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Gives the path the host is expected to report for a test library, so it is compared as text as
// well as opened.
std::string pluginPath(const std::string &name)
{
    return std::string(QV_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

// Copies a test plug-in into a directory under another name.
std::string addPlugin(const ScratchDir &dir, const std::string &plugin, const std::string &as)
{
    // This makes a real copy with its own identity, not a link, so the host can hold it as a
    // separate record. copy_file throws if the target exists already.
    fs::copy_file(pluginPath(plugin), dir / as);
    return dir / as;
}

// Gives tests a known search path and an empty log, and clears the record list afterwards.
class PluginHost : public testing::Test {
protected:
    void SetUp() override
    {
        // Cleared here and not in TearDown, since freeing the records there can log more "free"
        // events.
        events.clear();
        qvSetPluginSearchPath(QV_TEST_PLUGIN_DIR);
    }
    // A record left in the list would shift the positions that later tests ask for, and its init
    // would not run again.
    void TearDown() override { qvFreeAllPluginRecList(); }
};

} // namespace

// The accepted range is a system version of at least 1003 and a supported version of at most 1007.
// The nosystem and nosupported libraries must be refused with the same messages as versions just
// outside the range.
TEST_F(PluginHost, VersionLimitsAndMissingEntryPoints)
{
    struct Case {
        const char *name;
        bool loads;
        const char *message;
    };
    const Case cases[] = {
        {"sys1003", true, ""},
        {"sys1002", false, "checkPluginVersion: old plugin file\n"},
        {"nosystem", false, "checkPluginVersion: old plugin file\n"},
        {"sup1007", true, ""},
        {"sup1008", false, "checkPluginVersion: unsupported plugin file\n"},
        {"nosupported", false, "checkPluginVersion: unsupported plugin file\n"},
        {"norecord", false, "qvGetSymbolAddress: GetProcAddress of qvGetPluginRec failed\n"},
        {"nullrecord", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DebugCapture capture(10);
        qvPlugin plugin = qvLoadPlugin(c.name);
        EXPECT_EQ(plugin != nullptr, c.loads);
        // A refused library must also be closed again, not just reported.
        EXPECT_EQ(isLibraryLoaded(pluginPath(c.name)), c.loads);
        EXPECT_NE(DebugCapture::text().find(c.message), std::string::npos) << DebugCapture::text();
        // The handle is null for the refused rows, which qvFreePlugin accepts.
        qvFreePlugin(plugin);
    }
    // Only the accepted ones were listed.
    EXPECT_STREQ(qvGetPluginRecName(0, QV_FALSE), pluginPath("sys1003").c_str());
    // Records are numbered in load order, and freeing their handles did not take them off the
    // list.
    EXPECT_STREQ(qvGetPluginRecName(1, QV_FALSE), pluginPath("sup1007").c_str());
    EXPECT_EQ(qvGetPluginRecName(2, QV_FALSE), nullptr);
}

TEST_F(PluginHost, RefusedInitLeavesNoTrace)
{
    DebugCapture capture(10);
    EXPECT_EQ(qvLoadPlugin("initfail"), nullptr);
    // The two messages must follow each other directly: the inner step reports first, then the
    // load that called it.
    EXPECT_NE(DebugCapture::text().find("allocPlugin: init failed\nqvLoadPlugin: allocPlugin error\n"),
              std::string::npos);
    EXPECT_EQ(events, std::vector<std::string>{"initfail:init"}); // free was not called
    EXPECT_FALSE(isLibraryLoaded(pluginPath("initfail")));
    EXPECT_EQ(qvGetPluginRecName(0, QV_FALSE), nullptr);
}

// A bare name, a name with suffix and a full path all lead to one record. Each load gives a new
// handle, but the library is opened and init called once.
TEST_F(PluginHost, NamesOfOneLibraryShareOneRecord)
{
    const std::string path = pluginPath("good");
    qvPlugin byName = qvLoadPlugin("good");
    qvPlugin bySuffix = qvLoadPlugin("good.so");
    qvPlugin byPath = qvLoadPlugin(path.c_str());
    ASSERT_NE(byName, nullptr);
    ASSERT_NE(bySuffix, nullptr);
    ASSERT_NE(byPath, nullptr);
    qvPluginRec *rec = byName->rec;
    EXPECT_EQ(bySuffix->rec, rec);
    EXPECT_EQ(byPath->rec, rec);
    EXPECT_EQ(byName->host, rec->host_data);
    EXPECT_NE(byName->library, nullptr); // the first load opened the library
    EXPECT_EQ(bySuffix->library, nullptr);
    EXPECT_EQ(byPath->library, nullptr);
    EXPECT_EQ(qvGetPluginRefCount(rec), 3);
    EXPECT_STREQ(qvGetPluginFileName(byPath), path.c_str());
    EXPECT_EQ(events, std::vector<std::string>{"good:init"});
    EXPECT_TRUE(qvIsPluginInMemory(byName));
    EXPECT_EQ(qvSearchPluginRec("GOOD", QV_FALSE), nullptr); // reduced names compare exactly
    // Only the base name without suffix is compared, so a directory that does not exist makes no
    // difference.
    EXPECT_EQ(qvSearchPluginRec("/elsewhere/good.so", QV_FALSE), rec);
    // QV_TRUE restricts the search to linked-in records, and this one came from a library.
    EXPECT_EQ(qvSearchPluginRec("good", QV_TRUE), nullptr);

    qvFreePlugin(byName);
    qvFreePlugin(bySuffix);
    qvFreePlugin(byPath);
    // The listed record stays, with its library, for later loads.
    EXPECT_EQ(qvGetPluginRefCount(rec), 1);
    EXPECT_TRUE(isLibraryLoaded(path));
    qvPlugin again = qvLoadPlugin("good");
    EXPECT_EQ(again->rec, rec);
    // The idle record already counted 1, so a single new handle makes 2, while the first three
    // handles together made 3.
    EXPECT_EQ(qvGetPluginRefCount(rec), 2);
    qvFreePlugin(again);

    EXPECT_EQ(qvRemovePluginRecList(rec), 1);
    // There is still one init, so the later load reused the record. Only the removal from the list
    // calls free and lets the library go.
    EXPECT_EQ(events, (std::vector<std::string>{"good:init", "good:free"}));
    EXPECT_FALSE(isLibraryLoaded(path));
    qvPluginRec unlisted{};
    EXPECT_EQ(qvRemovePluginRecList(&unlisted), 0); // the list is empty now
}

// The dynamic loader recognises the file behind the link and hands back the library it has open,
// so the second name must end up at the first record.
TEST_F(PluginHost, OneLibraryUnderTwoFileNamesStaysOneRecord)
{
    ScratchDir dir;
    const std::string alias = dir / "alias.so";
    fs::create_symlink(pluginPath("good"), alias);
    qvPlugin original = qvLoadPlugin("good");
    qvPlugin aliased = qvLoadPlugin(alias.c_str());
    ASSERT_NE(aliased, nullptr);
    EXPECT_EQ(aliased->rec, original->rec);
    EXPECT_EQ(aliased->library, nullptr); // the list holds the library
    EXPECT_EQ(qvGetPluginRefCount(original), 2);
    // The record is fetched while the handle still exists, because it is needed after both handles
    // are freed.
    qvPluginRec *rec = original->rec;
    qvFreePlugin(aliased);
    qvFreePlugin(original);
    qvRemovePluginRecList(rec);
    EXPECT_FALSE(isLibraryLoaded(pluginPath("good"))); // no reference was left behind
}

TEST_F(PluginHost, RemovingAnUnlistedRecordChangesNothing)
{
    qvPlugin plugin = qvLoadPlugin("good");
    qvPluginRec unlisted{};
    // The result does not tell whether the record was found: with something still listed it is 1
    // even for a stranger, while null gives 0.
    EXPECT_EQ(qvRemovePluginRecList(&unlisted), 1);
    EXPECT_EQ(qvRemovePluginRecList(nullptr), 0);
    EXPECT_TRUE(qvIsPluginInMemory(plugin));
    qvFreePlugin(plugin);
}

// The planted files lie in the current directory, so a lookup that fell back to it would find
// them. No spelling of a bare or dotted name may do so.
TEST_F(PluginHost, ResolvesNamesOnlyInsideTheSearchDirectories)
{
    ScratchDir planted;
    const std::string plantedPath = addPlugin(planted, "good", "planted.so");
    addPlugin(planted, "good", "other.so");
    planted.enter();
    // An ordinary path, one of empty items only, and an empty one: neither of the last two may
    // come to mean the current directory.
    for (const char *searchPath : {QV_TEST_PLUGIN_DIR, ";;", ""}) {
        qvSetPluginSearchPath(searchPath);
        for (const char *name : {"planted", "planted.so", "./planted.so", "other"}) {
            SCOPED_TRACE(std::string(name) + " with search path '" + searchPath + "'");
            EXPECT_EQ(take(xgetExactPluginName(name)), "<null>");
            EXPECT_EQ(qvLoadPlugin(name), nullptr);
        }
        // Discards the list kept from the previous search path, so that the loop below numbers the
        // files of this one.
        qvSearchPluginFileByIndex(-1);
        for (int i = 0; const char *file = qvSearchPluginFileByIndex(i); i++) {
            EXPECT_EQ(std::string(file).find(planted.path()), std::string::npos) << file;
        }
    }
    EXPECT_FALSE(isLibraryLoaded(plantedPath));

    // A name cannot climb out of a search directory either.
    qvSetPluginSearchPath(QV_TEST_PLUGIN_DIR);
    // If this name were joined to a search directory, its steps up could reach the root and the
    // planted file.
    EXPECT_EQ(take(xgetExactPluginName(("../../../../../../.." + plantedPath).c_str())), "<null>");
    // A full path names its file wherever it is.
    EXPECT_EQ(take(xgetExactPluginName(plantedPath.c_str())), plantedPath);
    // The suffix may be missing from a full path as well; the lookup adds ".so".
    EXPECT_EQ(take(xgetExactPluginName((planted / "planted").c_str())), plantedPath);
    // A full path that names nothing falls back to its base name.
    EXPECT_EQ(take(xgetExactPluginName("/nowhere/good")), pluginPath("good"));
}

TEST_F(PluginHost, SearchPathAndDirectories)
{
    {
        ScopedEnv empty("QV_PLUGIN_PATH", "");
        // Null means that the path is taken from QV_PLUGIN_PATH, and from the built-in list when
        // that variable is empty.
        qvSetPluginSearchPath(nullptr);
        EXPECT_STREQ(qvGetPluginSearchPath(),
                     "~/qv_plugins;~/.qv_plugins;/usr/local/lib/qv/plugins;/usr/lib/qv/plugins");
    }
    {
        ScopedEnv set("QV_PLUGIN_PATH", "/a;;/b");
        qvSetPluginSearchPath(nullptr);
        // The value is stored as given, with its empty item; items are sorted out only when
        // directories are asked for.
        EXPECT_STREQ(qvGetPluginSearchPath(), "/a;;/b");
    }
    EXPECT_TRUE(qvAppendPluginSearchPath("/c"));
    EXPECT_TRUE(qvPrependPluginSearchPath("/z"));
    // An empty addition is refused and leaves the path as it was.
    EXPECT_FALSE(qvAppendPluginSearchPath(""));
    EXPECT_STREQ(qvGetPluginSearchPath(), "/z;/a;;/b;/c");

    // The program's own folder and its "plugins" folder hold positions 0 and 1, ahead of whatever
    // the search path names.
    const std::string programDir = qvGetApplicationLibDir();
    std::vector<std::string> dirs;
    // Asks beyond the end on purpose, so that the positions after the last directory are seen to
    // be null.
    for (int i = 0; i < 10; i++) dirs.push_back(take(xqvGetPluginSearchDir(i)));
    // The empty item is skipped, not taken for the current directory.
    EXPECT_EQ(dirs, (std::vector<std::string>{programDir, programDir + "/plugins", "/z", "/a", "/b", "/c", "<null>",
                                              "<null>", "<null>", "<null>"}));
}

// The good library allows one instance at a time for all its handles, while multi gives each
// handle its own. The log at the end proves that repeated requests made no further calls.
TEST_F(PluginHost, InstanceModes)
{
    qvPlugin first = qvLoadPlugin("good");
    qvPlugin second = qvLoadPlugin("good");
    EXPECT_TRUE(qvIsPluginInstantiatable(first));
    EXPECT_TRUE(qvInitPluginInstance(first));
    void *instance = qvGetPluginInstance(first);
    EXPECT_NE(instance, nullptr);
    EXPECT_TRUE(qvInitPluginInstance(first)); // it has one already
    EXPECT_EQ(qvGetPluginInstance(first), instance);
    {
        DebugCapture capture(10);
        // Both handles share one record, and its single instance belongs to the first handle, so
        // the second is refused until that one is freed.
        EXPECT_FALSE(qvInitPluginInstance(second));
        EXPECT_EQ(DebugCapture::text(), "qvInitPluginInstance: not instantiatable\n");
    }
    // The count belongs to the record, not the handle: further down, freeing the second handle
    // lowers what is read through the first.
    EXPECT_EQ(qvGetPluginNumInstance(first), 1);
    EXPECT_EQ(qvFreePluginInstance(first), 1);
    EXPECT_EQ(qvFreePluginInstance(first), 0); // nothing left to free
    EXPECT_TRUE(qvInitPluginInstance(second));
    qvFreePlugin(second); // frees its instance too
    EXPECT_EQ(qvGetPluginNumInstance(first), 0);
    qvFreePlugin(first);

    // qvInstantiatePlugin loads and makes the instance in one step. The two handles share a
    // record, hence the one "multi:init" but two instances in the log.
    qvPlugin one = qvInstantiatePlugin("multi");
    qvPlugin two = qvInstantiatePlugin("multi");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(qvGetPluginInstance(one), qvGetPluginInstance(two));
    EXPECT_EQ(qvGetPluginNumInstance(one), 2);
    qvFreePlugin(one);
    qvFreePlugin(two);
    // No "free" appears for either library, because both records are still listed at this point.
    EXPECT_EQ(events,
              (std::vector<std::string>{"good:init", "good:init_instance", "good:free_instance", "good:init_instance",
                                        "good:free_instance", "multi:init", "multi:init_instance",
                                        "multi:init_instance", "multi:free_instance", "multi:free_instance"}));
    // Null comes back when the load itself fails, whether init refuses or there is no such file.
    EXPECT_EQ(qvInstantiatePlugin("initfail"), nullptr);
    EXPECT_EQ(qvInstantiatePlugin("missing"), nullptr);
}

TEST_F(PluginHost, AccessorsOfHandles)
{
    qvPlugin plugin = qvLoadPlugin("good");
    EXPECT_STREQ(qvGetPluginName(plugin), "good");
    EXPECT_STREQ(qvGetPluginLongName(plugin), "Test plug-in good");
    EXPECT_STREQ(qvGetPluginDescription(plugin), "A plug-in for the host's tests.");
    EXPECT_EQ(qvGetPluginPriority(plugin), 0);
    // A null handle gets a middle value here, where the other numeric accessors answer -1.
    EXPECT_EQ(qvGetPluginPriority(nullptr), 5);
    EXPECT_EQ(qvGetPluginVersionId(plugin), 2001);
    EXPECT_EQ(qvGetPluginVersionId(nullptr), -1);
    int major = 0;
    int minor = 0;
    // Either output may be null. Version id 2001 splits into major 2 and minor 1.
    EXPECT_TRUE(qvGetPluginVersion(plugin, &major, nullptr));
    EXPECT_TRUE(qvGetPluginVersion(plugin, nullptr, &minor));
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 1);
    EXPECT_FALSE(qvGetPluginVersion(nullptr, &major, &minor));
    // This comparison ignores case, suffix and directory, unlike qvSearchPluginRec, which does not
    // find "GOOD".
    for (const std::string &name : {std::string("GOOD.SO"), std::string("good"), pluginPath("good")}) {
        EXPECT_TRUE(qvEqPluginName(plugin, name.c_str())) << name;
    }
    EXPECT_FALSE(qvEqPluginName(plugin, "goo"));
    // The bare type matches whatever version the record carries; a version that differs does not.
    EXPECT_TRUE(qvEqPluginType(plugin, "input"));
    EXPECT_FALSE(qvEqPluginType(plugin, "input 1.2"));
    EXPECT_EQ(qvGetPluginRefCount(nullptr), -1);
    EXPECT_EQ(qvGetPluginNumInstance(nullptr), -1);
    qvFreePlugin(plugin);

    // A fresh handle has no record behind it. Accessors answer null for it and it can still be
    // freed, while freeing a null handle returns 0.
    qvPlugin empty = qvAllocPlugin();
    EXPECT_EQ(empty->host, nullptr);
    EXPECT_EQ(qvGetPluginName(empty), nullptr);
    EXPECT_EQ(qvFreePlugin(empty), 1);
    EXPECT_EQ(qvFreePlugin(nullptr), 0);
}

// A wanted type without a version accepts any version, but a wanted version must be the record's
// own: a record of bare "input" does not satisfy "input 1.3". A version needs the form "1.3", so
// "input 1" does not even match itself.
TEST(PluginType, VersionedAndBareTypes)
{
    struct Case {
        const char *recType;
        const char *wanted;
        qvBool match;
    };
    const Case cases[] = {
        {"input 1.3", "input 1.3", QV_TRUE},
        {"input 1.3", "input", QV_TRUE},
        {"input 1.3", "input 1.2", QV_FALSE},
        {"input 1.3", "output 1.3", QV_FALSE},
        {"input", "input", QV_TRUE},
        {"input", "input 1.3", QV_FALSE},
        {"vector 1.1", "vector 1.2", QV_FALSE},
        {"input 1.3", "input 1", QV_FALSE},
        {"input 1", "input 1", QV_FALSE},
        {nullptr, "input", QV_FALSE},
        {"input 1.3", nullptr, QV_FALSE},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(qvEqPluginTypeString(c.recType, c.wanted), c.match)
            << (c.recType ? c.recType : "null") << " / " << (c.wanted ? c.wanted : "null");
    }
}

// Host services can be reached through a handle or through its record, and both must lead to the
// same host data. The test switches between the two on purpose.
TEST_F(PluginHost, SharedBufferDataCallbackAndLock)
{
    qvPlugin plugin = qvLoadPlugin("good");
    qvPluginHost *host = plugin->host;
    // Size 0 asks for the default of 8192. The buffer only grows: 4096 leaves it alone, and 10000
    // enlarges it to just that size.
    EXPECT_TRUE(qvAllocPluginBuffer(plugin, 0));
    EXPECT_EQ(host->buffer_size, 8192);
    EXPECT_TRUE(qvAllocPluginBuffer(plugin, 4096));
    EXPECT_EQ(host->buffer_size, 8192);
    EXPECT_TRUE(qvAllocPluginBuffer(plugin->rec, 10000)); // a record reaches the same host
    EXPECT_EQ(host->buffer_size, 10000);
    EXPECT_FALSE(qvAllocPluginBuffer(nullptr, 0));

    EXPECT_TRUE(qvAllocPluginGlobalData(plugin, 64));
    auto *block = static_cast<unsigned char *>(qvGetPluginGlobalData(plugin->rec));
    ASSERT_NE(block, nullptr);
    // New global data must be all zero, since plug-ins may rely on that for their first use.
    EXPECT_EQ(std::count(block, block + 64, 0), 64);
    EXPECT_EQ(qvGetPluginHostGlobalData(host), block);
    // Asking for 0 bytes releases the block, and the accessor then gives null.
    EXPECT_TRUE(qvAllocPluginHostGlobalData(host, 0));
    EXPECT_EQ(qvGetPluginGlobalData(plugin), nullptr);

    EXPECT_FALSE(qvIsPluginHostCallbackSet(plugin));
    // With no callback set, a call is harmless and answers 0.
    EXPECT_EQ(qvCallPluginHostCallback(plugin, 1, 2), 0);
    int seen = 0;
    // The host keeps the address of seen and passes it to each call. The arguments arrive in
    // order: 4 and 2 give 4 * 10 + 2 = 42.
    qvSetPluginHostCallback(
        plugin,
        [](void *, intptr_t a, intptr_t b, void *data) -> intptr_t {
            *static_cast<int *>(data) += 1;
            return a * 10 + b;
        },
        &seen);
    EXPECT_TRUE(qvIsPluginHostCallbackSet(plugin->rec));
    EXPECT_EQ(qvCallPluginHostCallback(plugin->rec, 4, 2), 42);
    EXPECT_EQ(seen, 1);

    // Locked through the handle and unlocked through the record, which works only if both reach
    // one lock.
    EXPECT_TRUE(qvLockPlugin(plugin));
    EXPECT_TRUE(qvUnlockPlugin(plugin->rec));
    EXPECT_FALSE(qvLockPlugin(nullptr));
    qvFreePlugin(plugin);
}

namespace {

// Tells listing a record apart from loading it, as only a load may call init.
int linkedInitCalls = 0;

int linkedInit(const char *)
{
    linkedInitCalls++;
    // A result of 1 lets the load go on; the initfail library shows the other outcome.
    return 1;
}

// Not const, because the host stores its own data in the record when it is loaded. Several tests
// list this object, so that data must be gone again once the list is freed.
qvPluginRec linkedA = {nullptr, nullptr, "FFT 1.2", "linkedA", 1000,    3,       0,      linkedInit,
                       nullptr, nullptr, nullptr,   nullptr,   nullptr, nullptr, nullptr};
// Has no init slot, and loading must work without one.
qvPluginRec linkedB = {nullptr, nullptr, "FFT 1.2", "linkedB", 1000,    1,       0,      nullptr,
                       nullptr, nullptr, nullptr,   nullptr,   nullptr, nullptr, nullptr};

qvPluginRec *uniqueOld(int *system_version, int *supported_version)
{
    *system_version = 1002;
    *supported_version = 1003;
    // The record itself is usable, so only the version of 1002 can be the reason for refusing it.
    return &linkedA;
}

qvPluginRec *uniqueSilent(int *, int *)
{
    return &linkedA; // leaves both at -1
}

qvPluginRec *uniqueGood(int *system_version, int *supported_version)
{
    *system_version = 1007;
    *supported_version = 1005;
    // The two versions lie inside the accepted range, at least 1003 and at most 1007, so the
    // caller gets the record.
    return &linkedA;
}

} // namespace

TEST_F(PluginHost, LinkedInRecords)
{
    // The counter is shared by the tests in this program, and another one loads linkedA too.
    linkedInitCalls = 0;
    // Both limits are tried from either side: 1002 is too old for the system version and 1008 too
    // new for the supported one, while 1003 with 1007 is just accepted.
    EXPECT_EQ(_qvRegisterPluginRec(&linkedA, "fftA", 1002, 1003), 0);
    EXPECT_EQ(_qvRegisterPluginRec(&linkedA, "fftA", 1003, 1008), 0);
    EXPECT_EQ(_qvRegisterPluginRec(&linkedA, "fftA", 1003, 1007), 1);
    EXPECT_EQ(_qvRegisterPluginRec(&linkedA, "other", 1007, 1007), 0); // listed already
    EXPECT_EQ(_qvAddPluginRec(&linkedB, "fftA.so"), 0);                // the name is taken
    EXPECT_EQ(_qvAddPluginRec(&linkedB, "fftB"), 1);
    EXPECT_EQ(linkedA.host_data, nullptr); // only listed so far
    EXPECT_EQ(linkedInitCalls, 0);

    qvPlugin plugin = qvLoadPlugin("fftA");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->rec, &linkedA);
    // There is no library to hold for a record that is part of the program.
    EXPECT_EQ(plugin->library, nullptr);
    EXPECT_EQ(linkedInitCalls, 1);
    // With the host data from its own record, one plug-in can load another by name. Null host data
    // or an unknown name gives null.
    qvPlugin fromHost = qvLoadPluginFromHost(plugin->host, "fftB");
    EXPECT_EQ(fromHost->rec, &linkedB);
    EXPECT_EQ(qvLoadPluginFromHostData(nullptr, "fftB"), nullptr);
    EXPECT_EQ(qvLoadPluginFromHostData(qvGetPluginHostData(), "fftC"), nullptr);
    EXPECT_EQ(qvSearchPluginRec("fftB", QV_TRUE), &linkedB);
    EXPECT_STREQ(qvGetPluginRecName(1, QV_TRUE), "fftB");
    EXPECT_EQ(qvGetPluginRecName(-1, QV_FALSE), nullptr);
    qvFreePlugin(plugin);
    qvFreePlugin(fromHost);

    EXPECT_EQ(qvCallUniqueGetPluginRecFunc(uniqueOld), nullptr);
    EXPECT_EQ(qvCallUniqueGetPluginRecFunc(uniqueSilent), nullptr);
    EXPECT_EQ(qvCallUniqueGetPluginRecFunc(uniqueGood), &linkedA);

    qvFreeAllPluginRecList();
    // Freeing the list must clear the host data as well, or the next test to list this record
    // would start with stale data.
    EXPECT_EQ(linkedA.host_data, nullptr);
    EXPECT_EQ(qvGetPluginRecName(0, QV_FALSE), nullptr);
}

namespace {

int isInput(qvPlugin plugin, void *)
{
    // Asks for an exact version, so a record of another input version would not be counted.
    return qvEqPluginType(plugin, "input 1.3");
}

int isFFT(qvPlugin plugin, void *)
{
    // Asks for the bare type, which matches the "FFT 1.2" of both linked-in records.
    return qvEqPluginType(plugin, "FFT");
}

int answersTwo(qvPlugin, void *)
{
    return 2; // only exactly 1 counts
}

// Lists what the host numbers, up to 100 positions. It can't stop at the first null, because
// records that came from libraries take positions without names, ahead of the linked-in ones. Only
// the nulls after the last name are dropped.
std::vector<std::string> numbering()
{
    std::vector<std::string> names;
    for (int i = 0; i < 100; i++) {
        const char *name = qvSearchPluginFileByIndex(i);
        names.push_back(name != nullptr ? name : "(null)");
    }
    while (!names.empty() && names.back() == "(null)") names.pop_back();
    return names;
}

} // namespace

// Positions go through the files first, directory by directory, and then through the record list.
// Fixed numbers therefore hold only while neither changes.
TEST_F(PluginHost, DiscoveryNumbersFilesThenLinkedInRecords)
{
    ScratchDir extra;
    addPlugin(extra, "good", "good.so"); // the same base name as a file found earlier
    // The suffix test ignores case, so this one counts. The next two don't: one has the wrong
    // ending, the other too old a version.
    addPlugin(extra, "good", "upper.SO");
    addPlugin(extra, "good", "backup.so.bak");
    addPlugin(extra, "sys1002", "old.so");
    qvSetPluginSearchPath((std::string(QV_TEST_PLUGIN_DIR) + ";" + extra.path() + ";" + extra.path()).c_str());

    const std::string programPlugins = std::string(qvGetApplicationLibDir()) + "/plugins/discovered.so";
    std::vector<std::string> expectedFiles = {programPlugins};
    // Sets are used because a directory gives its files in no fixed order; only the order of the
    // directories is certain.
    std::set<std::string> testDir;
    for (const char *name : {"good", "multi", "sys1003", "sup1007"}) testDir.insert(pluginPath(name));
    std::set<std::string> extraDir = {extra / "good.so", extra / "upper.SO"};

    std::vector<std::string> files = numbering();
    // One file from the program's folder, four from the test folder and two from the extra folder,
    // counted twice: 1 + 4 + 4 = 9.
    ASSERT_EQ(files.size(), 1 + testDir.size() + 2 * extraDir.size()) << testing::PrintToString(files);
    EXPECT_EQ(files[0], programPlugins);
    EXPECT_EQ(std::set<std::string>(files.begin() + 1, files.begin() + 5), testDir);
    // A directory named twice gives its files twice.
    EXPECT_EQ(std::set<std::string>(files.begin() + 5, files.begin() + 7), extraDir);
    EXPECT_EQ(std::set<std::string>(files.begin() + 7, files.begin() + 9), extraDir);
    // Then the six loaded records (upper.SO is a record of its own), all from
    // libraries: positions without names.

    // Both good.so files resolve to the record loaded first.
    qvPlugin first = qvLoadPlugin(pluginPath("good").c_str());
    qvPlugin second = qvLoadPlugin((extra / "good.so").c_str());
    EXPECT_EQ(first->rec, second->rec);
    qvFreePlugin(first);
    qvFreePlugin(second);

    // Linked-in records are reached at their own list positions.
    _qvAddPluginRec(&linkedA, "fftA");
    _qvAddPluginRec(&linkedB, "fftB");
    files = numbering();
    // Nine files, six library records and two linked-in ones make 17 positions: 9 to 14 are
    // nameless, 15 and 16 have names.
    ASSERT_EQ(files.size(), 9u + 6 + 2);
    EXPECT_EQ(files[9], "(null)");
    EXPECT_EQ(files[15], "fftA");
    EXPECT_EQ(files[16], "fftB");

    // The search starts at this position and leaves the position of the match in it, here 17 - 2 =
    // 15.
    int index = 0;
    qvPlugin found = qvSearchSpecificPlugin(&index, isFFT, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->rec, &linkedA);
    EXPECT_EQ(index, static_cast<int>(files.size()) - 2);
    qvFreePlugin(found);
    // Steps past the match; without this the search would find the same record again.
    index++;
    EXPECT_EQ(take(xqvSearchSpecificPluginFile(&index, isFFT, nullptr)), "fftB");
    EXPECT_EQ(qvGetNumSpecificPlugin(isFFT, nullptr), 2);
    // All nine file positions count, repeats included, and the nameless record positions add
    // nothing.
    EXPECT_EQ(qvGetNumSpecificPlugin(isInput, nullptr), 9);
    EXPECT_EQ(qvGetNumSpecificPlugin(answersTwo, nullptr), 0);
    EXPECT_EQ(qvGetNumSpecificPlugin(nullptr, nullptr), 0);

    // The first position after the last name, so neither search has anything left to find.
    index = static_cast<int>(files.size()) - 1 + 1;
    EXPECT_EQ(xqvSearchSpecificPluginFile(&index, isFFT, nullptr), nullptr);
    EXPECT_EQ(index, static_cast<int>(files.size())); // left in place
    EXPECT_EQ(qvSearchSpecificPlugin(&index, isFFT, nullptr), nullptr);
    // The two searches differ at the end: this one sets the index to -1, while the file form
    // leaves it where it was.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(qvSearchSpecificPlugin(nullptr, nullptr, nullptr), nullptr);

    EXPECT_EQ(take(xqvSearchPluginFile(0)), programPlugins);
}

TEST_F(PluginHost, DiscoveryWalksTheDirectoriesAgainAfterDiscarding)
{
    ScratchDir extra;
    qvSetPluginSearchPath(extra.path().c_str());
    const size_t before = numbering().size();
    const std::string added = addPlugin(extra, "good", "late.so");
    EXPECT_EQ(numbering().size(), before); // the list is kept
    // Index -1 names no file. It discards the kept list, so the next request reads the directories
    // again.
    EXPECT_EQ(qvSearchPluginFileByIndex(-1), nullptr);
    const std::vector<std::string> files = numbering();
    EXPECT_NE(std::find(files.begin(), files.end(), added), files.end());
}

TEST_F(PluginHost, PluginFileTest)
{
    ScratchDir dir;
    EXPECT_TRUE(qvIsPluginFile(addPlugin(dir, "good", "x.SO").c_str()));
    EXPECT_FALSE(qvIsPluginFile(addPlugin(dir, "multi", "y.so.bak").c_str()));
    EXPECT_FALSE(qvIsPluginFile(addPlugin(dir, "sys1002", "z.so").c_str()));
    EXPECT_FALSE(qvIsPluginFile(dir.path().c_str()));
    EXPECT_FALSE(qvIsPluginFile(""));
    EXPECT_FALSE(qvIsPluginFile(nullptr));
}

namespace {

int optionValue = 3;
// A table of one option, tied to optionValue and with "3" as its default text.
qvOptionRec optionTable[] = {
    {"-level", nullptr, "work level", "level", QV_TYPE_INT, &optionValue, "3"},
};
// Counts the option sets handed back through setOptions, which shows that the host does not keep
// or drop any.
int optionsReturned = 0;

void *optionsInstance(const char *)
{
    // The host needs only a non-null pointer as the instance. One static object will do, as
    // nothing is stored in it.
    static int instance;
    return &instance;
}

int optionsFreeInstance(void *)
{
    return 1;
}

qvOptions getOptions(void *, const char *)
{
    // Each request makes a new set, which whoever receives it must hand back or free.
    return xqvAllocOptions(1, optionTable);
}

int setOptions(void *, qvOptions options)
{
    optionsReturned++;
    // The options belong to the plug-in once they are handed over, so the caller must not use them
    // after this.
    qvFreeOptions(options);
    return 1;
}

// Has both option slots, so its options are fetched and then returned.
qvPluginRec withOptions = {
    nullptr, nullptr, "output 1.3",    "withOptions",       1000,       0,         0, nullptr, nullptr,
    nullptr, nullptr, optionsInstance, optionsFreeInstance, getOptions, setOptions};

int nullOptionsSeen = 0;

int setNullOptions(void *, qvOptions options)
{
    // Counts the null sets only, which is what qvSetPluginNullOptions is expected to send.
    if (options == nullptr) nullOptionsSeen++;
    return 1;
}

// Takes options but offers none: its slot for getting them is null, and that is what permits null
// options.
qvPluginRec setOnly = {
    nullptr, nullptr,         "output 1.3",        "setOnly", 1000,          0, 0, nullptr, nullptr, nullptr,
    nullptr, optionsInstance, optionsFreeInstance, nullptr,   setNullOptions};

} // namespace

TEST_F(PluginHost, PluginOptions)
{
    _qvAddPluginRec(&withOptions, "withOptions");
    _qvAddPluginRec(&setOnly, "setOnly");
    FILE *out = tmpfile();
    // Sends the host's standard output to a temporary file, so that the printed table can be read
    // back.
    qvSetStdFiles(stdin, out, stderr);
    EXPECT_TRUE(qvPrintPluginOptions("withOptions"));
    // Must come before fclose, or the host would be left writing to a closed file.
    qvSetStdFiles(stdin, stdout, stderr);
    rewind(out);
    char line[256] = "";
    ASSERT_NE(fgets(line, sizeof line, out), nullptr);
    fclose(out);
    EXPECT_NE(std::string(line).find("-level"), std::string::npos) << line;
    EXPECT_NE(std::string(line).find("work level"), std::string::npos) << line;
    // Printing gave its options back and, as the next check shows, freed the instance it made for
    // the purpose.
    EXPECT_EQ(optionsReturned, 1);
    EXPECT_EQ(qvGetPluginNumInstance(&withOptions), 0);
    EXPECT_FALSE(qvPrintPluginOptions("missing"));

    qvPlugin plugin = qvLoadPlugin("withOptions");
    EXPECT_EQ(qvGetPluginOptions(plugin), nullptr); // no instance yet
    EXPECT_EQ(qvSetPluginNullOptions(plugin), 0);   // it has get_options
    ASSERT_TRUE(qvInitPluginInstance(plugin));
    qvOptions options = qvGetPluginOptions(plugin);
    ASSERT_NE(options, nullptr);
    // This hands the set over, and setOptions frees it; the test must not free it again.
    EXPECT_EQ(qvSetPluginOptions(plugin, options), 1);
    EXPECT_EQ(optionsReturned, 2);
    // Null is refused here; qvSetPluginNullOptions is the call for sending it.
    EXPECT_EQ(qvSetPluginOptions(plugin, nullptr), 0);
    qvFreePlugin(plugin);

    plugin = qvLoadPlugin("setOnly");
    EXPECT_EQ(qvSetPluginNullOptions(plugin), 1); // makes the instance on the way
    EXPECT_EQ(nullOptionsSeen, 1);
    EXPECT_NE(qvGetPluginInstance(plugin), nullptr);
    qvFreePlugin(plugin);
}

// Plug-ins come only from folders and files that no one else can change:
// one planted in a folder writable by its group, or itself writable by
// others, is neither found nor loaded by name; a safe copy is.
TEST_F(PluginHost, SkipsFoldersAndFilesOthersCanWrite)
{
    ScratchDir safe, shared;
    addPlugin(safe, "good", "safe.so");
    const std::string unsafeFile = addPlugin(safe, "good", "writable.so");
    const std::string plantedPath = addPlugin(shared, "good", "planted.so");
    // Permissions are changed only after the copies are in place. Group write on the folder is
    // enough, though the file in it is untouched.
    fs::permissions(shared.path(), fs::perms::group_write, fs::perm_options::add);
    fs::permissions(unsafeFile, fs::perms::others_write, fs::perm_options::add);
    // The shared folder comes first, so its file would win if the folder were searched at all.
    qvSetPluginSearchPath((shared.path() + ";" + safe.path()).c_str());
    {
        DebugCapture capture(10);
        EXPECT_EQ(qvLoadPlugin("planted"), nullptr);
        EXPECT_EQ(qvLoadPlugin("writable"), nullptr);
        EXPECT_TRUE(contains(DebugCapture::text(),
                             "plug-in folder skipped: " + shared.path() + " is writable by group or others\n"))
            << DebugCapture::text();
        EXPECT_TRUE(contains(DebugCapture::text(),
                             "plug-in file skipped: " + unsafeFile + " is writable by group or others\n"));
    }
    // The list is walked anew, so that discovery is held to the same rule as loading by name.
    qvSearchPluginFileByIndex(-1);
    std::vector<std::string> found;
    for (int i = 0; const char *file = qvSearchPluginFileByIndex(i); i++) found.emplace_back(file);
    EXPECT_NE(std::find(found.begin(), found.end(), safe / "safe.so"), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), unsafeFile), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), plantedPath), found.end());
    EXPECT_FALSE(isLibraryLoaded(plantedPath));
    EXPECT_FALSE(isLibraryLoaded(unsafeFile));
    qvPlugin plugin = qvLoadPlugin("safe");
    EXPECT_NE(plugin, nullptr);
    qvFreePlugin(plugin);
    // Discards the list so that these scratch files are not carried into a later test.
    qvSearchPluginFileByIndex(-1);
}

// A symbolic link is judged by what it leads to: the real file and its
// folder, and the folder of every link on the way. A link in a safe folder
// that leads into a folder others can write to, directly, through another
// link or through a linked folder, is neither found nor loaded.
TEST_F(PluginHost, LinksAreJudgedByWhatTheyLeadTo)
{
    ScratchDir safe, elsewhere, shared;
    const std::string real = addPlugin(elsewhere, "good", "real.so");
    const std::string planted = addPlugin(shared, "good", "planted.so");
    // The final file here is acceptable, but the link to it sits in the shared folder, where
    // others could point it elsewhere.
    fs::create_symlink(real, shared / "hop.so");
    fs::permissions(shared.path(), fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    fs::create_symlink(real, safe / "direct.so");
    fs::create_symlink(planted, safe / "intoShared.so");
    fs::create_symlink(shared / "hop.so", safe / "throughShared.so");
    fs::create_directory_symlink(shared.path(), safe / "sharedDir");
    // A relative target is taken from the link's own folder, so this passes through safe/sharedDir
    // into the shared folder.
    fs::create_symlink("sharedDir/planted.so", safe / "viaFolder.so");
    qvSetPluginSearchPath(safe.path().c_str());
    {
        DebugCapture capture(10);
        for (const char *name : {"intoShared", "throughShared", "viaFolder"}) {
            EXPECT_EQ(qvLoadPlugin(name), nullptr) << name;
        }
        EXPECT_TRUE(contains(DebugCapture::text(),
                             "plug-in folder skipped: " + shared.path() + " is writable by group or others\n"))
            << DebugCapture::text();
        // The message names the link in the middle, since neither the first link nor the final
        // file is the reason.
        EXPECT_TRUE(contains(DebugCapture::text(), "plug-in file skipped: " + safe / "throughShared.so" +
                                                       " leads through the link " + shared / "hop.so" +
                                                       ", whose folder is writable by group or others\n"))
            << DebugCapture::text();
    }
    EXPECT_FALSE(isLibraryLoaded(planted));
    // Links as such are allowed: this one and its target both lie in folders that others can't
    // write to.
    qvPlugin plugin = qvLoadPlugin("direct");
    EXPECT_NE(plugin, nullptr);
    qvFreePlugin(plugin);
    qvSearchPluginFileByIndex(-1);
    const std::string programPlugins = std::string(qvGetApplicationLibDir()) + "/plugins/discovered.so";
    // An accepted link is listed under its own path, not that of the file it leads to.
    EXPECT_EQ(numbering(), (std::vector<std::string>{programPlugins, safe / "direct.so"}));

    // A search folder that is a link into the shared folder is not searched.
    qvSetPluginSearchPath((safe / "sharedDir").c_str());
    qvSearchPluginFileByIndex(-1);
    EXPECT_EQ(numbering(), std::vector<std::string>{programPlugins});
    EXPECT_EQ(qvLoadPlugin("planted"), nullptr);
    EXPECT_FALSE(isLibraryLoaded(planted));
    qvSearchPluginFileByIndex(-1);
}

// Whoever can rename a folder above the plug-ins can put other ones in their
// place: a folder inside one that others can write to is not searched, nor a
// file in it loaded, unless that folder has the sticky bit (as /tmp has).
TEST_F(PluginHost, FoldersAboveMustBeSafeToo)
{
    ScratchDir open;
    fs::create_directory(open / "inner");
    const std::string inner = open / "inner";
    // Modes are set outright, so that the umask can't make the inner folder itself writable. The
    // folder above must be the only reason for the refusal.
    fs::permissions(inner, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const std::string planted = inner + "/inside.so";
    fs::copy_file(pluginPath("good"), planted);
    fs::permissions(planted, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    // Everyone may write here and the sticky bit is not set, so anyone could rename the inner
    // folder and put another in its place.
    fs::permissions(open.path(), fs::perms::all);
    qvSetPluginSearchPath(inner.c_str());
    {
        DebugCapture capture(10);
        qvSearchPluginFileByIndex(-1);
        EXPECT_EQ(qvLoadPlugin("inside"), nullptr);
        EXPECT_TRUE(contains(DebugCapture::text(), "plug-in folder skipped: " + inner + " is inside " + open.path() +
                                                       ", which is writable by group or others\n"))
            << DebugCapture::text();
    }
    EXPECT_FALSE(isLibraryLoaded(planted));

    // With the sticky bit, entries can be renamed or removed only by their owner, the folder's
    // owner or root, so the inner folder can't be swapped by others.
    fs::permissions(open.path(), fs::perms::sticky_bit, fs::perm_options::add);
    qvSearchPluginFileByIndex(-1);
    qvPlugin plugin = qvLoadPlugin("inside");
    EXPECT_NE(plugin, nullptr);
    qvFreePlugin(plugin);
    qvSearchPluginFileByIndex(-1);
    fs::permissions(open.path(), fs::perms::owner_all, fs::perm_options::replace);
}

// What the discovery skipped for trust is kept with why, so that a listing
// can say it: a folder inside a group-writable one (a home folder under
// umask 002) and a group-writable plug-in file; not a folder that does not
// exist. Once the rule is met and the folders walked again, nothing is.
TEST_F(PluginHost, SkippedFoldersAndFilesAreListedWithWhy)
{
    ScratchDir home, safe;
    const std::string plugins = home / "plugins";
    fs::create_directory(plugins);
    // The target name may contain a folder, which has to exist already.
    addPlugin(home, "good", "plugins/inside.so");
    const std::string writable = addPlugin(safe, "good", "writable.so");
    fs::permissions(home.path(), fs::perms::group_write, fs::perm_options::add);
    fs::permissions(writable, fs::perms::group_write, fs::perm_options::add);
    // Three items: one inside a writable folder, one that does not exist, and one that is fine but
    // holds a writable file.
    qvSetPluginSearchPath((plugins + ";" + home / "missing" + ";" + safe.path()).c_str());
    qvSearchPluginFileByIndex(-1);
    std::vector<std::string> skipped;
    // Asks for one more than expected: the third must be null, which shows that the missing folder
    // left no reason.
    for (int i = 0; i < 3; i++) skipped.push_back(take(xqvGetPluginSkipReason(i)));
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "plug-in folder skipped: " + plugins + " is inside " + home.path() +
                               ", which is writable by group or others",
                           "plug-in file skipped: " + writable + " is writable by group or others", "<null>"}));
    EXPECT_FALSE(isLibraryLoaded(plugins + "/inside.so"));

    fs::permissions(home.path(), fs::perms::group_write, fs::perm_options::remove);
    fs::permissions(writable, fs::perms::group_write, fs::perm_options::remove);
    qvSearchPluginFileByIndex(-1);
    // The old walk was discarded above, so the reasons it collected must not outlive the
    // permissions that caused them.
    EXPECT_EQ(take(xqvGetPluginSkipReason(0)), "<null>");
    const std::string programPlugins = std::string(qvGetApplicationLibDir()) + "/plugins/discovered.so";
    EXPECT_EQ(numbering(), (std::vector<std::string>{programPlugins, plugins + "/inside.so", writable}));
    qvSearchPluginFileByIndex(-1);
}

// "~" is $HOME whatever the program's folder; relative items are ignored
// with a warning, never taken against the working folder.
TEST_F(PluginHost, TildeIsHomeAndRelativeItemsAreIgnored)
{
    ScratchDir home;
    // Points HOME at the scratch folder for this test, so the expected directories don't depend on
    // who runs it.
    ScopedEnv setHome("HOME", home.path().c_str());
    qvSetPluginSearchPath("~;~/plugins;relative/dir;./here;/abs");
    DebugCapture capture(-1);
    std::vector<std::string> dirs;
    // Starts at 2 because the program's own two folders come first.
    for (int i = 2; i < 6; i++) dirs.push_back(take(xqvGetPluginSearchDir(i)));
    // Ignored items leave no gap: "/abs" follows the home folders directly, although it is fifth
    // in the path.
    EXPECT_EQ(dirs, (std::vector<std::string>{home.path(), home / "plugins", "/abs", "<null>"}));
    EXPECT_TRUE(contains(DebugCapture::text(), "plug-in search path: relative item ignored: relative/dir\n"))
        << DebugCapture::text();
    EXPECT_TRUE(contains(DebugCapture::text(), "plug-in search path: relative item ignored: ./here\n"));
}
