/*
 * Works out which HTML page holds the program's help and opens it at a topic suited to a
 * component. qvDisplayHelpArch drives this: qvGetHelpFileWin turns the application's SHelpPath and
 * the current language into an existing file, and qvGetHelpPath takes a topic from the component
 * tree when the caller gives none. Without a file nothing is opened and the call answers 0.
 */
#include <sys/stat.h>

#include <string>

#include "base/qvDebug.h"
#include "base/qvLocale.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/core/qvTopLevel.h"
#include "toolkit/menus/qvTabBox.h"
#include "toolkit/qvApplication.h"

// Help files are HTML pages: "<base>-<language>.html", else "<base>.html",
// looked up once per process; topics are pages beside the file.

namespace {

bool helpLookedUp = false;
std::string helpFile;

bool isFile(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

const char *qvGetHelpFileWin(long *cookie)
{
    qvComponent application = qvGetApplication();
    if (application == nullptr) return nullptr;
    const char *path = qvTopLevelOf(application).SHelpPath;
    if (path == nullptr || path[0] == '\0') return nullptr;
    // The flag is set before the search, so a failed search is remembered too: helpFile stays
    // empty and later calls return null without testing files again.
    if (!helpLookedUp) {
        helpLookedUp = true;
        char language[64] = "en";
        const char *name = qvGetLanguage();
        // With no usable language name, or with "C", the English page is tried first.
        if (name == nullptr || !qvGetLocaleLanguage(name, language, sizeof language) || language[0] == '\0' ||
            std::string(language) == "C")
            snprintf(language, sizeof language, "en");
        // A relative path starts at the program's directory: for a program in /opt/app and
        // language de, "doc/guide" gives /opt/app/doc/guide-de.html, then /opt/app/doc/guide.html.
        const std::string base = path[0] == '/' ? std::string(path) : qv::toolkit::programDirectory() + "/" + path;
        std::string candidate = base + "-" + language + ".html";
        if (!isFile(candidate)) {
            qvDebug(30, "qvGetHelpFileWin", "cannot find help_file: %s\n", candidate.c_str());
            candidate = base + ".html";
            if (!isFile(candidate)) candidate.clear();
        }
        helpFile = candidate;
    }
    if (cookie != nullptr) *cookie = helpFile.empty() ? 0 : 1;
    return helpFile.empty() ? nullptr : helpFile.c_str();
}

const char *qvGetHelpPath(qvComponent c)
{
    if (c == nullptr) return nullptr;
    // A tab box stands for its selected page, so the page's own path comes before the box's.
    if (qvIsTabBox(c)) {
        qvComponent page = qvGetSelectedTabItem(c);
        if (page != nullptr) c = page;
    }
    // The nearest non-empty SHelpPath on the way up to the root wins.
    for (qvComponent k = c; k != nullptr; k = qvComponentOf(k).parent) {
        const char *path = qvComponentOf(k).SHelpPath;
        if (path != nullptr && path[0] != '\0') return path;
    }
    return nullptr;
}

qvBool qvDisplayHelpArch(qvComponent c, const char *topic)
{
    if (c == nullptr) return 0;
    const char *file = qvGetHelpFileWin(nullptr);
    if (file == nullptr) return 0;
    qvSetRealized(qvGetApplication());
    if (topic == nullptr) topic = qvGetHelpPath(c);
    qv::toolkit::backend().openHelp(file, topic);
    return 1;
}
