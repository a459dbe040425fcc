/*
 * Keeps the process-wide window backend and window procedure, and offers a millisecond clock and a
 * rounding multiply-divide. A backend can be installed or replaced until qvWinBackend first
 * returns one, which is then fixed. The default factory is asked only when none was installed by
 * then.
 */
#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/window/qvWinBackend.h"

namespace {

std::mutex choiceMutex;
qvWinBackendFactory defaultFactory = nullptr;
qvWinBackendInterface *chosen = nullptr;
bool fixed = false;
std::atomic<qvWinProcedure> procedure{nullptr};

} // namespace

void qvWinSetProcedure(qvWinProcedure newProcedure)
{
    procedure.store(newProcedure);
}

qvWinProcedure qvWinGetProcedure()
{
    return procedure.load();
}

void qvWinRegisterDefaultBackend(qvWinBackendFactory factory)
{
    std::lock_guard<std::mutex> lock(choiceMutex);
    if (defaultFactory == nullptr) defaultFactory = factory;
}

bool qvWinInstallBackend(qvWinBackendInterface *backend)
{
    std::lock_guard<std::mutex> lock(choiceMutex);
    // Once fixed, only installing the same backend again succeeds.
    if (fixed || backend == nullptr) return chosen == backend && backend != nullptr;
    chosen = backend;
    return true;
}

qvWinBackendInterface *qvWinBackend()
{
    std::lock_guard<std::mutex> lock(choiceMutex);
    if (!fixed) {
        // The factory runs with choiceMutex held, so it must not call the functions here that lock
        // it.
        if (chosen == nullptr && defaultFactory != nullptr) chosen = defaultFactory();
        // A null result fixes nothing, and the next call tries again.
        fixed = chosen != nullptr;
    }
    return chosen;
}

uint32_t qvWinTime()
{
    using namespace std::chrono;
    static const steady_clock::time_point origin = steady_clock::now();
    // Counts from the first call and wraps after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - origin).count());
}

int qvWinMulDiv(int length, int numerator, int denominator)
{
    if (denominator == 0) return -1;
    const long long product = static_cast<long long>(length) * numerator;
    // Adding half rounds to the nearest, halves away from zero: 5 * 1 / 2 gives (5 + 1) / 2 = 3,
    // and -5 gives -3.
    const long long half = (denominator < 0 ? -static_cast<long long>(denominator) : denominator) / 2;
    const long long magnitude = (product < 0 ? -product : product) + half;
    long long quotient = magnitude / (denominator < 0 ? -static_cast<long long>(denominator) : denominator);
    if ((product < 0) != (denominator < 0)) quotient = -quotient;
    return static_cast<int>(quotient);
}
