/*
 * Finds and remembers the directories a program works with, from the current and home directories
 * to per-application ones. The directory getters fill process-wide buffers under one lock and
 * return their text, and the later ones build on the earlier: the application directory falls back
 * on the program's or home directory, and the application's temporary directory is normally placed
 * in the application directory. qvSetApplicationId has to come before the first request for the
 * application directory, because that answer is kept. The xqv functions return clones of the text
 * instead of the shared buffers.
 */
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/pathUtil.h"
#include "base/qvBase.h"
#include "base/qvFile.h"
#include "platform/folders.h"

using namespace qvpath;

namespace {

const char *const rootDir = "/";

// A process-wide directory text. Its storage never moves, so pointers handed
// out stay valid; a path too long for it is refused rather than cut.
struct DirBuffer {
    char text[PATH_MAX] = "";
    // Tells the getters that an answer is already stored. A refused assign leaves it as it was.
    bool ready = false;

    bool assign(const std::string &path)
    {
        if (!copyWhole(text, sizeof text, path)) return false;
        ready = true;
        return true;
    }
    void clear()
    {
        text[0] = '\0';
        ready = false;
    }
    bool isEmpty() const { return text[0] == '\0'; }
};

// A usable directory from the system, or the root when there is none.
const char *assignOrRoot(DirBuffer &buffer, std::string path)
{
    removeTrailingSeparator(path);
    // An empty path and one too long for the buffer both end as the root, so the returned text is
    // not empty in either case.
    if (path.empty() || !buffer.assign(path)) buffer.assign(rootDir);
    return buffer.text;
}

// One lock over every buffer below, recursive because the getters call each
// other. The program, home, temporary and library folders are found once
// and never rewritten, so the text a getter hands out may be read from any
// thread; see base/qvPath.h for the buffers that are rewritten.
std::recursive_mutex dirMutex;
using DirLock = std::lock_guard<std::recursive_mutex>;

// Rewritten by each qvGetCurrentDir call, so a pointer obtained earlier shows the newer directory.
DirBuffer currentDir;
DirBuffer defaultDir;
DirBuffer homeDir;
DirBuffer tempDir;
DirBuffer libDir;
DirBuffer applicationDir;
// Ready once qvPrepareApplicationDir has found or made the version directory; each new request for
// one clears it first.
DirBuffer versionDir;
DirBuffer applicationTempDir;
// Is 1 when applicationDir is the per-user directory named after the application, and 0 when it is
// the program's or home directory. qvGetApplicationTempDir relies on it.
int applicationDirFlag = 0;

// Counts the terminator, so the longest identity accepted has 191 characters and any part cut from
// it fits these arrays.
constexpr int nameSize = 192;
char companyName[nameSize] = "";
char applicationName[nameSize] = "";
char versionName[nameSize] = "";

bool isReadWrite(const char *path)
{
    return qv::platform::canReadWrite(path);
}

// The program's file name without its directory and its last suffix.
std::string programName()
{
    std::string name = qv::platform::executablePath();
    const char *base = qvGetBaseName(name.c_str());
    if (base == nullptr) return {};
    name = base;
    const char *suffix = qvGetSuffix(name.c_str());
    if (suffix != nullptr) name.resize(suffix - name.c_str());
    return name;
}

// An existing directory counts as success, so repeated calls do no harm.
bool ensureDir(const std::string &path)
{
    return qvIsDir(path.c_str()) || qvCreateDirs(path.c_str());
}

// Names in first are tried before those in then; a null then means there is no second list.
struct SpecialDirLists {
    int type;
    const char *const *first;
    const char *const *then;
};

// In this and the following lists the order is the preference and a null pointer ends the list. If
// both docs and Documents exist as separate directories, Documents is chosen.
const char *const documentsNames[] = {"Documents", "documents", "docs", "doc", nullptr};
const char *const sourcesNames[] = {"Sources", "sources", "source", "srcs", "src", nullptr};
const char *const configsNames[] = {"Configs", "configs", "config", "etc", nullptr};
const char *const includesNames[] = {"Include", "Includes", "include", "includes", nullptr};
const char *const picturesNames[] = {"My Pictures", "Pictures", "pictures", "picture", "pic", nullptr};
const char *const figuresNames[] = {"My Figures", "Figures", "figures", "figure", "fig", nullptr};
const char *const musicNames[] = {"My Music", "Music", "music", nullptr};
const char *const soundsNames[] = {"My Sounds", "My Sound", "Sounds", "Sound", "sounds", "sound", nullptr};
const char *const moviesNames[] = {"My Movies", "My Movie", "Movies", "movies", "movie", nullptr};
const char *const applicationsNames[] = {"My Applications", "My Application", "Applications", "applications",
                                         "Application", "application", "bin", nullptr};
const char *const librariesNames[] = {"Libraries", "Library", "libraries", "library", "lib", nullptr};
const char *const downloadsNames[] = {"Downloads", "Download", "downloads", "download", "Archives", "Archive",
                                      "archive", "Tools", "Tool", "tools", "tool", nullptr};
const char *const sitesNames[] = {"My Sites", "My Site", "Sites", "Site", "URIs", "URI", "URLs", "URL", "Sites",
                                  "Site", nullptr};

const SpecialDirLists specialDirLists[] = {
    {0, documentsNames, nullptr},   {1, sourcesNames, documentsNames},  {2, configsNames, documentsNames},
    {3, includesNames, documentsNames}, {10, picturesNames, nullptr}, {11, figuresNames, picturesNames},
    {20, musicNames, nullptr},      {21, soundsNames, musicNames},      {25, moviesNames, nullptr},
    {30, applicationsNames, nullptr}, {31, librariesNames, nullptr},  {40, downloadsNames, nullptr},
    {50, sitesNames, nullptr},
};

// The first name of the list that exists as a directory below dir.
bool findSubDir(const char *const *names, const std::string &dir, std::string &found)
{
    if (dir.empty()) return false;
    for (; *names != nullptr; names++) {
        const std::string candidate = join(dir, *names);
        if (qvIsDir(candidate.c_str())) {
            found = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

// Asks the system on each call instead of keeping the first answer, since the current directory
// can change while the program runs.
const char *qvGetCurrentDir(void)
{
    const DirLock lock(dirMutex);
    return assignOrRoot(currentDir, qv::platform::currentDirectory());
}

const char *qvGetDefaultDir(void)
{
    const DirLock lock(dirMutex);
    if (!defaultDir.ready) {
        std::string exe = qv::platform::executablePath();
        const char *separatorPos = lastSeparator(exe.c_str());
        // An executable path without a separator gives an empty text here, which assignOrRoot
        // turns into the root.
        assignOrRoot(defaultDir, separatorPos != nullptr ? cutAt(exe, separatorPos - exe.c_str()) : "");
        qvDebug(80, "qvGetDefaultDir", "qv_default_directory = %s\n", defaultDir.text);
    }
    return defaultDir.text;
}

// The candidates, in order, are a program directory that can be read and written, the system's
// home folder, HOMEDRIVE joined with HOMEPATH, and finally the program directory regardless of
// access. The choice is made once and kept.
const char *qvGetHomeDir(void)
{
    const DirLock lock(dirMutex);
    if (homeDir.ready) return homeDir.text;
    // A program kept in a directory of its own (one it may write) keeps its
    // files there; otherwise the user's home is used.
    const char *program = qvGetDefaultDir();
    if (isReadWrite(program)) return assignOrRoot(homeDir, program);
    std::string home = qv::platform::homeFolder();
    if (!home.empty() && homeDir.assign(home)) return homeDir.text;
    const std::string drive = qv::platform::environmentValue("HOMEDRIVE");
    const std::string path = qv::platform::environmentValue("HOMEPATH");
    // HOMEDRIVE has to be set but may be empty, while HOMEPATH must hold text. With C: and \work
    // the two simply join to C:\work.
    if (getenv("HOMEDRIVE") != nullptr && !path.empty()) {
        home = drive + path;
        removeTrailingSeparator(home);
        if (homeDir.assign(home)) {
            qvDebug(50, "qvGetHomeDir", "drive = %s, path = %s, qv_home_directory = %s\n", drive.c_str(),
                    path.c_str(), homeDir.text);
            return homeDir.text;
        }
    }
    return assignOrRoot(homeDir, program);
}

const char *qvGetTempDir(void)
{
    const DirLock lock(dirMutex);
    if (!tempDir.ready) {
        assignOrRoot(tempDir, qv::platform::tempFolder());
        // The root replaces a folder that the program cannot both read and write.
        if (!isReadWrite(tempDir.text)) tempDir.assign(rootDir);
    }
    return tempDir.text;
}

const char *qvGetApplicationLibDir(void)
{
    const DirLock lock(dirMutex);
    if (!libDir.ready) {
        libDir.assign(qvGetDefaultDir());
        qvDebug(80, "qvGetApplicationLibDir", "qv_application_lib_directory = %s\n", libDir.text);
    }
    return libDir.text;
}

// Holding the lock over both the getter and the clone keeps another thread from rewriting the
// buffer between them. The getter locks again, which only a recursive mutex allows.
char *xqvGetCurrentDir(void)
{
    const DirLock lock(dirMutex);
    return xqvStrClone(qvGetCurrentDir());
}

char *xqvGetHomeDir(void)
{
    const DirLock lock(dirMutex);
    return xqvStrClone(qvGetHomeDir());
}

char *xqvGetTempDir(void)
{
    const DirLock lock(dirMutex);
    return xqvStrClone(qvGetTempDir());
}

// Accepts company/application/version, application/version or application alone. Only the first
// two slashes divide, so a/b/c/d gives the version c/d.
qvBool qvSetApplicationId(const char *id)
{
    const DirLock lock(dirMutex);
    // A longer identity would have to be cut, naming another directory.
    if (isEmpty(id) || strlen(id) >= nameSize) return QV_FALSE;
    qvDebug(50, "qvSetApplicationId", "id = %s\n", id);
    const char *first = qvStrChr(id, '/');
    const char *second = first != nullptr ? qvStrChr(first + 1, '/') : nullptr;
    if (first != nullptr) qvDebug(100, "qvSetApplicationId", "p1 = %s\n", first);
    if (second != nullptr) qvDebug(100, "qvSetApplicationId", "p2 = %s\n", second);
    qvDebug(80, "qvSetApplicationId", "num_sep = %d\n", first == nullptr ? 0 : second == nullptr ? 1 : 2);
    const std::string text = id;
    if (second != nullptr) {
        // For acme/draw/2.1, p1 is 4 and p2 is 9: the company is the first 4 characters, the
        // application the 9 - 4 - 1 = 4 characters from 5, and the version starts at 10.
        const size_t p1 = first - id;
        const size_t p2 = second - id;
        copyWhole(companyName, nameSize, text.substr(0, p1));
        copyWhole(applicationName, nameSize, text.substr(p1 + 1, p2 - p1 - 1));
        copyWhole(versionName, nameSize, text.substr(p2 + 1));
    } else if (first != nullptr) {
        // With a single slash the first part is the application, not the company: draw/2.1 gives
        // draw and 2.1.
        const size_t p1 = first - id;
        copyWhole(applicationName, nameSize, text.substr(0, p1));
        copyWhole(versionName, nameSize, text.substr(p1 + 1));
    } else {
        copyWhole(applicationName, nameSize, text);
    }
    qvDebug(50, "qvSetApplicationId", "company = %s, application = %s, version = %s\n", companyName,
            applicationName, versionName);
    // An id such as acme//2 is still split and stored, but the call returns false because the
    // application part is empty.
    return applicationName[0] != '\0';
}

const char *qvGetCompanyName(void)
{
    return companyName;
}

const char *qvGetApplicationName(void)
{
    return applicationName;
}

const char *qvGetVersionName(void)
{
    return versionName;
}

// Composes the per-user directory of an application into buf and sets app_dir_flag to 1 for it, or
// to 0 when the answer is the program's or home directory instead. It does not take the directory
// lock itself; the getters it calls do.
qvBool qvCreateApplicationDir(char *buf, int buf_size, int *app_dir_flag, const char *application,
                              const char *company, qvBool create_flag)
{
    if (buf == nullptr || buf_size <= 0) return QV_FALSE;
    const char *program = qvGetDefaultDir();
    // The fallback is settled first and is replaced below only when the per-user directory can be
    // used.
    std::string answer = isReadWrite(program) ? program : qvGetHomeDir();
    int flag = 0;
    const std::string name = !isEmpty(application) ? std::string(application) : programName();
    std::string dir = qv::platform::appDataFolder();
    if (!name.empty() && !dir.empty()) {
        if (!isEmpty(company)) {
            dir = join(dir, company);
            // A company directory that cannot be made fails the whole call, whereas a failure for
            // the application directory below it leaves the fallback answer in place.
            if (create_flag && !ensureDir(dir)) return QV_FALSE;
        }
        dir = join(dir, name);
        // Without create_flag the path is returned, and flagged 1, with no check that it exists.
        if (!create_flag || ensureDir(dir)) {
            answer = dir;
            flag = 1;
        }
    }
    qvDebug(80, "qvCreateApplicationDir", "dir = %s\n", answer.c_str());
    // A path that does not fit fails the call before app_dir_flag is written.
    if (!copyWhole(buf, buf_size, answer)) return QV_FALSE;
    if (app_dir_flag != nullptr) *app_dir_flag = flag;
    return QV_TRUE;
}

// version_dir_flag works both ways: 1 on entry asks for a version directory, and on return it
// tells whether there is one. The returned text is the application directory even then;
// qvGetApplicationDir hands out the version directory. Null is returned when the application
// directory cannot be prepared.
const char *qvPrepareApplicationDir(int *app_dir_flag, int *version_dir_flag)
{
    const DirLock lock(dirMutex);
    int flag = 0;
    if (!qvCreateApplicationDir(applicationDir.text, sizeof applicationDir.text, &flag, applicationName,
                                companyName, QV_TRUE)) {
        return nullptr;
    }
    // The text was written straight into the buffer, not through assign, so the mark has to be set
    // here.
    applicationDir.ready = true;
    applicationDirFlag = flag;
    if (version_dir_flag != nullptr && *version_dir_flag == 1) {
        versionDir.clear();
        if (flag == 1 && versionName[0] != '\0' &&
            versionDir.assign(join(applicationDir.text, versionName)) && ensureDir(versionDir.text)) {
            *version_dir_flag = 1;
        } else {
            // assign marks the buffer ready before ensureDir has run, so a directory that could
            // not be made must be withdrawn, or the getters would hand it out.
            versionDir.clear();
            *version_dir_flag = 0;
        }
    }
    if (app_dir_flag != nullptr) *app_dir_flag = flag;
    return applicationDir.text;
}

// Returns the version directory only when the caller passes 1 and that directory is ready, leaving
// the flag at 1. In the other cases a given flag becomes 0 and the application directory is
// returned.
const char *qvGetApplicationDir(int *version_dir_flag)
{
    const DirLock lock(dirMutex);
    if (version_dir_flag != nullptr && *version_dir_flag == 1 && versionDir.ready) return versionDir.text;
    // Prepared on first use. The null flags mean that no version directory is made as a side
    // effect.
    if (!applicationDir.ready && qvPrepareApplicationDir(nullptr, nullptr) == nullptr) {
        // The per-user directory could not be made: fall back as without one.
        const char *program = qvGetDefaultDir();
        applicationDir.assign(isReadWrite(program) ? program : qvGetHomeDir());
        applicationDirFlag = 0;
    }
    if (version_dir_flag != nullptr) *version_dir_flag = 0;
    return applicationDir.text;
}

char *xqvGetApplicationDir(int *version_dir_flag)
{
    const DirLock lock(dirMutex);
    return xqvStrClone(qvGetApplicationDir(version_dir_flag));
}

const char *qvGetApplicationTempDir(void)
{
    const DirLock lock(dirMutex);
    if (applicationTempDir.ready) return applicationTempDir.text;
    // This has to come before applicationDirFlag is read, because the getter may prepare the
    // application directory and set that flag.
    const std::string base = versionDir.ready ? versionDir.text : qvGetApplicationDir(nullptr);
    // A per-user directory gets a tmp directory of its own, such as /data/draw/tmp for /data/draw.
    // The fallback directory is used directly, with nothing added.
    const std::string candidate = applicationDirFlag == 1 ? join(base, "tmp") : base;
    if (!candidate.empty() && ensureDir(candidate) && applicationTempDir.assign(candidate)) {
        return applicationTempDir.text;
    }
    // The general temporary directory is kept as the answer, so the candidate is not tried again
    // on later calls.
    applicationTempDir.assign(qvGetTempDir());
    return applicationTempDir.text;
}

// Overwrites the buffer that qvGetApplicationTempDir hands out, so earlier pointers show the new
// path. A directory that cannot be read and written is refused and the former one stays.
qvBool qvSetApplicationTempDir(const char *path)
{
    const DirLock lock(dirMutex);
    if (!isReadWrite(path)) return QV_FALSE;
    std::string dir = path;
    removeTrailingSeparator(dir);
    return applicationTempDir.assign(dir);
}

char *xqvGetApplicationTempDir(void)
{
    const DirLock lock(dirMutex);
    return xqvStrClone(qvGetApplicationTempDir());
}

// Writes dir, or tmp below it when tmp_flag is set. Without create_flag the name is only composed;
// with it, a directory that already exists counts as success.
qvBool qvMakeTempDirName(char *buf, int buf_size, const char *dir, qvBool tmp_flag, qvBool create_flag)
{
    if (dir == nullptr) return QV_FALSE;
    const std::string name = tmp_flag ? join(dir, "tmp") : std::string(dir);
    if (!copyWhole(buf, buf_size, name)) return QV_FALSE;
    return create_flag ? (qvIsDir(buf) || qvCreateDir(buf)) : QV_TRUE;
}

// dir holds the parent directory on entry and receives the first match. It is left untouched when
// none of the names exists below it.
qvBool qvFindSubDir(const char *const *names, char *dir, int dir_size)
{
    if (names == nullptr || dir == nullptr) return QV_FALSE;
    std::string found;
    return findSubDir(names, dir, found) && copyWhole(dir, dir_size, found);
}

// Type 11, for example, tries My Figures, Figures and the other figure names below the documents
// folder, then the picture names. An unknown type or a search without a match gives the documents
// folder itself, which is an empty text when the system names none.
char *xqvGetSpecialDir(int type)
{
    const std::string documents = qv::platform::documentsFolder();
    if (type == 0 && !documents.empty()) return xqvStrClone(documents.c_str());
    for (const SpecialDirLists &lists : specialDirLists) {
        if (lists.type != type) continue;
        std::string found;
        if (findSubDir(lists.first, documents, found) ||
            (lists.then != nullptr && findSubDir(lists.then, documents, found))) {
            return xqvStrClone(found.c_str());
        }
        // A type has one row only, so there is nothing further to look for.
        break;
    }
    return xqvStrClone(documents.c_str());
}
