/*
 * Defines the class record of the application object and the call that allocates it.
 * qvInitializeArgArg allocates the object, registers it as the application and applies the
 * caller's parameters; topLevelCreate later starts the back end, settles the single-instance
 * question and only then sets up graphics and plug-ins. Teardown is split: topLevelDestroy takes
 * down what creation put into the window layer, while topLevelFree closes the hand-over channel,
 * destroys the lock and clears the application reference.
 */
#include <cstddef>
#include <cstring>
#include <string>

#include "base/qvDebug.h"
#include "base/qvThread.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/handOverChannel.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/core/qvTopLevel.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/drawing/qvPluginCanvas.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvBuiltinDrawingPlugins.h"

// The application object's class: one object per program, made before any
// window. Its creation brings up the window layer with the toolkit's window
// procedure, the standard graphics and the built-in drawing plug-ins; its
// end takes them away.

namespace {

// Offsets count from the start of the whole record, so the part's own offset is added to the
// field's.
#define TOP_FIELD(f) (offsetof(qvTopLevelRec, top) + offsetof(qvTopLevelPart, f))

const qvParamRec topLevelParams[] = {
    {"SLanguage", 5, TOP_FIELD(SLanguage), nullptr},
    {"SIconName", 5, TOP_FIELD(SIconName), nullptr},
    {"SInformation", 7, TOP_FIELD(SInformation), nullptr},
    {"bAltCtrlSwap", 7, TOP_FIELD(bAltCtrlSwap), "0"},
    {"bExitPrompt", 7, TOP_FIELD(bExitPrompt), "1"},
    {"bClosePrompt", 7, TOP_FIELD(bClosePrompt), "0"},
    {"bModifiedClosePrompt", 7, TOP_FIELD(bModifiedClosePrompt), "1"},
    {"bThreadSafe", 5, TOP_FIELD(bThreadSafe), "0"},
    {"bUseWindowMenu", 5, TOP_FIELD(bUseWindowMenu), "0"},
    {"SUniqueApplicationId", 5, TOP_FIELD(SUniqueApplicationId), nullptr},
    {"SApplicationDomainId", 5, TOP_FIELD(SApplicationDomainId), nullptr},
    {"SHelpPath", 5, TOP_FIELD(SHelpPath), nullptr},
    {"FTopLevelCallbackFunc", 7, TOP_FIELD(FTopLevelCallbackFunc), nullptr},
    {"PTopLevelCallbackData", 7, TOP_FIELD(PTopLevelCallbackData), nullptr},
    {"lPermissions", 7, TOP_FIELD(lPermissions), "0"},
    {"lAcceptedPermissions", 4, TOP_FIELD(lAcceptedPermissions), "0"},
    {"lDisabledPermissions", 4, TOP_FIELD(lDisabledPermissions), "0"},
    {"lAskedPermissions", 4, TOP_FIELD(lAskedPermissions), "0"},
};

// Both parts are zeroed first; the two prompts that are on by default are set after that, or the
// memset would wipe them. The values agree with the "1" defaults in topLevelParams.
void topLevelPartInit(qvComponent c)
{
    qvTopLevelPart &t = qvTopLevelOf(c);
    memset(&t, 0, sizeof t);
    t.bExitPrompt = 1;
    t.bModifiedClosePrompt = 1;
    qvTopLevelArchPart &a = qvTopLevelArchOf(c);
    memset(&a, 0, sizeof a);
}

void topLevelFree(qvComponent c)
{
    qv::toolkit::stopServing();
    qvDestroyMutex(qvTopLevelArchOf(c).main_lock);
    qvTopLevelArchOf(c).main_lock = nullptr;
    // The reference is cleared only while it still points at this object, so freeing some other
    // one leaves the registered application in place.
    if (qvGetApplication() == c) qv::toolkit::setApplication(nullptr);
}

// A single-instance program hands its arguments to an instance running on
// the same display and ends with status 0, or else opens the channel for
// later starts there.
qvBool singleInstance(qvComponent c)
{
    const qvTopLevelPart &t = qvTopLevelOf(c);
    const std::string path =
        qv::toolkit::handOverPath(t.SUniqueApplicationId, qv::toolkit::backend().displayName());
    // An empty path means there is no channel to use: the program starts normally and neither
    // hands over nor listens.
    if (path.empty()) return 1;
    // The program name is left out of what is handed over; the running instance gets only the
    // arguments after it.
    if (qv::toolkit::handOverToRunningInstance(path, qv::toolkit::startArgumentsAfterProgram(t.argcp, t.argvp))) {
        qvFreeStringTable();
        qvExit(0);
        return 0;
    }
    qv::toolkit::startServing(path);
    return 1;
}

// The back end has to be running before anything else here, since the resolution, the window
// procedure and the display name used by singleInstance are all asked of the window layer. A
// result of 0 stops topLevelCreate before it makes graphics or plug-ins.
qvBool topLevelCreateArch(qvComponent c)
{
    qvWinBackendInterface &b = qv::toolkit::backend();
    // A back end that cannot run has said why on standard error already.
    if (!b.start()) {
        qvFreeStringTable();
        qvExit(1);
        return 0;
    }
    qvTopLevelArchPart &a = qvTopLevelArchOf(c);
    // The version of the window layer: every test of a minimum version holds.
    a.platform_id = 2;
    a.version_major = 6;
    a.version_minor = 1;
    a.main_lock = qvCreateMutex(nullptr);
    a.main_thread_id = qvGetCurrentThreadId();
    a.realized = 0;
    b.dpi(&a.dpi_x, &a.dpi_y);
    // A back end that reports no usable resolution gets 96 dots per inch, checked for each axis on
    // its own, so later scaling has no zero or negative value to work with.
    if (a.dpi_x <= 0) a.dpi_x = 96;
    if (a.dpi_y <= 0) a.dpi_y = 96;
    qvWinSetProcedure(qvWindowFunc);
    // This comes last because the channel's path depends on the display name of the started back
    // end.
    return singleInstance(c);
}

qvBool topLevelCreate(qvComponent c)
{
    // A second creation is refused, which keeps the back end, the lock and the plug-ins from being
    // set up twice.
    if (qvIsObjectCreated(c)) return 0;
    qvSetMessageFlag(0);
    qvSetLanguange(qvTopLevelOf(c).SLanguage);
    if (!topLevelCreateArch(c)) return 0;
    qvCreateGraphics("qvTopLevelGraphics", "lForegroundPixel", 0L, nullptr);
    qvRegisterBuiltinDrawingPlugins();
    return 1;
}

// Undoes creation in reverse: plug-ins go before the graphics that were made ahead of them, and
// the window procedure is removed last, after the main frames have taken down their tray icons.
int topLevelDestroy(qvComponent)
{
    qvUnregisterBuiltinDrawingPlugins();
    qvGetDrawingPluginName(-1, 0);
    qvFreeAllGraphics();
    for (qvComponent w = qvGetComponentChild(nullptr); w != nullptr; w = qvGetComponentNext(w)) {
        if (qvIsMainFrame(w)) qvSetTaskTrayVisible(w, 0);
    }
    qvWinSetProcedure(nullptr);
    return 1;
}

qvBool topLevelSetParams(qvComponent)
{
    return 1;
}

// The object part must stay first, because the record's address is passed to qvAllocObject as a
// qvComponentClass.
struct TopLevelClassRec {
    qvObjectClassPart object;
    qvReservedClassPart top;
};

TopLevelClassRec topLevelClass = {
    {"TopLevel", nullptr, sizeof(qvTopLevelRec), static_cast<int>(sizeof topLevelParams / sizeof topLevelParams[0]),
     topLevelParams, topLevelPartInit, topLevelFree, 0, nullptr, nullptr, topLevelCreate, topLevelDestroy,
     topLevelSetParams, nullptr},
    {nullptr},
};

} // namespace

// The argc and argv pointers are stored, not the arguments themselves, so both must stay valid
// until singleInstance has read them at creation. Returns null when the object cannot be
// allocated.
qvComponent qvInitializeArgArg(int *argcp, char ***argvp, const qvArg *args, int count)
{
    std::string name = "Application";
    if (argcp != nullptr && argvp != nullptr && *argcp >= 1 && *argvp != nullptr && (*argvp)[0] != nullptr) {
        const char *program = (*argvp)[0];
        const char *slash = strrchr(program, '/');
        // The object is named after the last part of the program path: "/usr/bin/demo" gives
        // "demo", and a path without a slash is used whole.
        name = slash != nullptr ? slash + 1 : program;
    }
    qvComponent c = qvAllocObject(reinterpret_cast<qvComponentClass>(&topLevelClass), nullptr, name.c_str());
    if (c == nullptr) return nullptr;
    qv::toolkit::setApplication(c);
    qvTopLevelOf(c).argcp = argcp;
    qvTopLevelOf(c).argvp = argvp;
    // Null args are replaced by this empty array and a count of 0, so the parameter call still
    // runs and gets a valid pointer.
    static const qvArg none[1] = {};
    qvSetObjectParamsArg(c, args != nullptr ? args : none, args != nullptr ? count : 0);
    return c;
}

