#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "base/exitPath.h"
#include "base/qvDebug.h"

namespace {

struct ExitCallback {
    qvExitCallbackFunc func;
    void *data;
};

std::mutex callbackMutex;
std::vector<ExitCallback> callbacks;
std::atomic<qvExitFunc> exitHook{nullptr};
std::atomic<qvExitSetupFunc> exitSetupFunc{nullptr};

} // namespace

int qvAddExitCallback(qvExitCallbackFunc func, void *data)
{
    if (func == nullptr) return 0;
    std::lock_guard lock(callbackMutex);
    qvDebug(20, "qvAddExitCallback", "index = %d, num_callback = %d\n",
            static_cast<int>(callbacks.size()), static_cast<int>(callbacks.size()));
    callbacks.push_back({func, data});
    qvDebug(20, "qvAddExitCallback", "done: index = %d, num_callback = %d\n",
            static_cast<int>(callbacks.size()) - 1, static_cast<int>(callbacks.size()));
    return 1;
}

int qvRemoveExitCallback(qvExitCallbackFunc func, void *data)
{
    if (func == nullptr) return 0;
    std::lock_guard lock(callbackMutex);
    for (auto &entry : callbacks) {
        if (entry.func == func && entry.data == data) {
            // The slot stays, so indices of later registrations do not move.
            entry = {nullptr, nullptr};
            return 1;
        }
    }
    return 0;
}

int qvCallExitCallbacks(void)
{
    std::unique_lock lock(callbackMutex);
    // Each entry is taken out of the live list before it runs, outside the
    // lock: a callback may remove a later one (whose object it freed), which
    // is then skipped, and it may register others, which are not called and
    // are forgotten with the list.
    for (size_t i = callbacks.size(); i-- > 0;) {
        if (i >= callbacks.size()) continue; // a callback ran the list itself
        const ExitCallback entry = std::exchange(callbacks[i], ExitCallback{nullptr, nullptr});
        if (entry.func == nullptr) continue;
        lock.unlock();
        entry.func(entry.data);
        lock.lock();
    }
    callbacks.clear();
    callbacks.shrink_to_fit();
    return 1;
}

int qvSetExitFunc(qvExitFunc func)
{
    exitHook.store(func);
    return 1;
}

void qvSetExitSetupFunc(qvExitSetupFunc func)
{
    exitSetupFunc.store(func);
}

int qvExit(int status)
{
    if (qvExitSetupFunc setup = exitSetupFunc.load()) setup(status);
    qvCallExitCallbacks();
    if (qvExitFunc hook = exitHook.load()) return hook(status);
    exit(status);
}

void qv::exitThroughHook(int status)
{
    if (qvExitFunc hook = exitHook.load()) hook(status);
    exit(status);
}
