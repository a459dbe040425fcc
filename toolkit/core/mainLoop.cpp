#include <atomic>

#include "base/qvDebug.h"
#include "base/qvProcess.h"
#include "base/qvThread.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/handOverChannel.h"
#include "toolkit/core/qvTopLevel.h"

// The message loop, its single step, and the loop that keeps the windows
// alive while the GUI thread waits for a worker.

using qv::toolkit::backend;

namespace {

// The exit code of the last quit message.
int quitCode = 0;

// One message: waits for it, offers it to the keyboard handling, then
// dispatches it. 0 once the loop is told to quit.
int getMessage(qvComponent application)
{
    // A program that ended (through an exit hook that returned) has no loop.
    if (application == nullptr || application != qvGetApplication()) return 0;
    qvTopLevelArchOf(application).realized = 1;
    qvWinBackendInterface &b = backend();
    qvWinMessage message;
    const bool more = b.getMessage(&message);
    // The wait runs GTK's handlers, and one of them may have ended the program.
    if (application != qvGetApplication()) return 0;
    qvTopLevelArchPart &a = qvTopLevelArchOf(application);
    if (!more) {
        a.message = message;
        quitCode = static_cast<int>(message.p1);
        return 0;
    }
    a.message = message;
    if (message.window == 0 && message.message == QV_WM_COPYDATA) {
        qv::toolkit::serveHandOver(message);
        return 1;
    }
    if (qvTranslateAllAcceleratorWin(&message)) return 1;
    b.dispatch(message);
    return application == qvGetApplication() ? 1 : 0;
}

int peekAndGetMessage(qvComponent application)
{
    if (application != qvGetApplication() || !backend().peekMessage()) return 0;
    return getMessage(application);
}

struct WaitRecord {
    qvComponent application = nullptr;
    void *thread = nullptr;
    std::atomic<int> finished{0};
    std::atomic<bool> busy{false};
};

WaitRecord waitRecord;

int waitThreadFunc(void *data)
{
    auto *record = static_cast<WaitRecord *>(data);
    for (int i = 0; i < 16; i++) {
        const int status = qvWaitThread(record->thread);
        if (status == 0 || status == -1 || status == -2) break;
        qvMSleep(1);
    }
    record->finished.store(1);
    if (qvWinBackendInterface *b = qvWinBackend()) b->wake();
    return 0;
}

} // namespace

int qvMainLoop(qvComponent application)
{
    if (application == nullptr) {
        qvError(1, "You should call qvInitialize.\n");
        return 1;
    }
    qvSetInitSenseLevel();
    quitCode = 0;
    while (getMessage(application) != 0) {
    }
    return quitCode;
}

void qvProcessNextEvent(qvComponent application)
{
    if (application != nullptr) getMessage(application);
}

int qvProcessPendingEvents(qvComponent application)
{
    if (application == nullptr) return 0;
    int count = 0;
    while (peekAndGetMessage(application) != 0) count++;
    return count;
}

int qvWaitThreadLoop(qvComponent application, void *thread)
{
    if (application == nullptr || thread == nullptr) {
        qvDebug(10, "qvWaitThreadLoop", "input arg is invalid\n");
        return -2;
    }
    return qvWaitThreadLoopDefault(application, thread, 0);
}

int qvWaitThreadLoopDefault(qvComponent application, void *thread, int dispatch_flag)
{
    // The process has one wait record: a wait started from a callback while
    // another runs would share it, so it is refused.
    if (waitRecord.busy.exchange(true)) return -2;
    waitRecord.application = application;
    waitRecord.thread = thread;
    waitRecord.finished.store(0);
    void *watcher = qvCreateThread(0, 0, waitThreadFunc, &waitRecord);
    if (qvGetThreadId(watcher) == 0) {
        qvDebug(10, "qvWaitThreadLoopDefault", "qvCreateThread failed\n");
        qvDestroyThread(watcher);
        waitRecord.busy.store(false);
        return -2;
    }
    const qvBool suspended = qvSuspendMainLock(application);
    while (waitRecord.finished.load() == 0) {
        const int step = dispatch_flag == 1 ? peekAndGetMessage(application) : getMessage(application);
        if (step == 0) break;
    }
    // The watcher ends once it has seen the worker end; the windows stay
    // alive meanwhile.
    while (waitRecord.finished.load() == 0) {
        if (peekAndGetMessage(application) == 0) qvMSleep(1);
    }
    qvWaitThread(watcher);
    qvDestroyThread(watcher);
    if (suspended && qvTopLevelOf(application).bThreadSafe) qvResumeMainLock(application);
    waitRecord.busy.store(false);
    return 0;
}
