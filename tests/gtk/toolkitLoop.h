#ifndef QV_TESTS_GTK_TOOLKIT_LOOP_H
#define QV_TESTS_GTK_TOOLKIT_LOOP_H

#include <chrono>
#include <functional>

#include <glib.h>

#include "toolkit/qvApplication.h"

// The toolkit's own loop, which handles a frame's keys before dispatching
// them, run by tests of toolkit-level trees on GTK.
namespace qvtest {

// Runs the loop until the condition holds (true) or 5 s have passed (false).
inline bool runToolkitUntil(const std::function<bool()> &condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        qvProcessPendingEvents(qvGetApplication());
        g_usleep(1000);
    }
    return true;
}

inline void runToolkitFor(int milliseconds)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    runToolkitUntil([&] { return std::chrono::steady_clock::now() >= limit; });
}

} // namespace qvtest

#endif
