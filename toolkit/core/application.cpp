#include "base/qvDebug.h"
#include "base/qvThread.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/core/qvTopLevel.h"

// The application object once made (its class is the application's, in
// toolkit/qvApplication.h), and the program's end.

namespace {

qvComponent theApplication = nullptr;

} // namespace

void qv::toolkit::setApplication(qvComponent application)
{
    theApplication = application;
}

qvComponent qvGetApplication(void)
{
    return theApplication;
}

qvBool qvIsInitialized(void)
{
    return theApplication != nullptr && qvIsObjectCreated(theApplication);
}

qvBool qvIsPostEventSupported(qvComponent application)
{
    return application != nullptr;
}

void qvSetRealized(qvComponent application)
{
    if (application != nullptr) qvTopLevelArchOf(application).realized = 1;
}

qvBool qvIsRealized(void)
{
    return theApplication != nullptr && qvTopLevelArchOf(theApplication).realized;
}

qvBool qvIsWinNT(void)
{
    return 1;
}

qvBool qvIsWinXPOrLater(void)
{
    return 1;
}

// The main lock: the GUI thread never takes it; no window code runs on
// other threads, so it serves only a program that would do so.
qvBool qvThreadEnterArch(qvComponent application)
{
    if (application == nullptr) return 1;
    qvTopLevelArchPart &a = qvTopLevelArchOf(application);
    if (a.main_lock == nullptr || qvEqThreadId(a.main_thread_id, qvGetCurrentThreadId())) return 1;
    return qvLockMutex(a.main_lock);
}

qvBool qvThreadLeaveArch(qvComponent application)
{
    if (application == nullptr) return 1;
    qvTopLevelArchPart &a = qvTopLevelArchOf(application);
    if (a.main_lock == nullptr || qvEqThreadId(a.main_thread_id, qvGetCurrentThreadId())) return 1;
    return qvUnlockMutex(a.main_lock);
}

qvBool qvSuspendMainLock(qvComponent)
{
    return 0;
}

void qvResumeMainLock(qvComponent) {}

void qvQuit(int status)
{
    qvDestroyAllWindow();
    // Its class's destroy takes away what its creation brought.
    if (theApplication != nullptr) {
        qvComponent application = theApplication;
        if (qvIsObjectCreated(application)) qvDestroyObject(application);
        else qvFreeObject(application);
    }
    theApplication = nullptr;
    qvFreeStringTable();
    qvExit(status);
}
