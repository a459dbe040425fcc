// The signal handling that keeps killed runs from leaving temporaries.
#include <pthread.h>
#include <signal.h>

#include <cerrno>

#include "base/qvAtomicFile.h"
#include "base/temporaryRegistry.h"

namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: removes the temporaries, then lets the signal end the
// process with its default action.
void removeTemporariesAndEnd(int signal)
{
    const int savedErrno = errno;
    qv::temporaries::removeAll();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    // The handler's own signal is held while it runs: let it through now.
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signal);
    pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
    errno = savedErrno;
}

// Sets the disposition of a signal whose handling is still the default one;
// true unless the system refused.
bool replaceDefault(int signal, const struct sigaction &handling)
{
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) return false;
    const bool isDefault = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
    return !isDefault || sigaction(signal, &handling, nullptr) == 0;
}

} // namespace

int qvRemoveTemporariesOnSignals(void)
{
    struct sigaction cleanUp {};
    cleanUp.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&cleanUp.sa_mask);
    // One clean-up at a time: another of these signals waits for the first
    // to end the process.
    for (int signal : endingSignals) sigaddset(&cleanUp.sa_mask, signal);
    bool set = true;
    for (int signal : endingSignals) set = replaceDefault(signal, cleanUp) && set;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    set = replaceDefault(SIGXFSZ, ignore) && set;
    return set ? 1 : 0;
}
