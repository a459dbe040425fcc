#ifndef QV_TESTS_GTK_TOOLKIT_LOOP_H
#define QV_TESTS_GTK_TOOLKIT_LOOP_H

#include <functional>

#include <glib.h>
#include <gtest/gtest.h>

#include "tests/support/displaySettle.h"
#include "toolkit/qvApplication.h"

// The toolkit's own loop, which handles a frame's keys before dispatching
// them, run by tests of toolkit-level trees on GTK.
namespace qvtest {

// Runs the loop until the condition holds (true) or a check of the test has
// failed (false). No clock bounds it: a busy machine only slows it, and a
// condition that never comes is stopped by the test runner's limit.
inline bool runToolkitUntil(const std::function<bool()> &condition)
{
    while (!condition()) {
        if (::testing::Test::HasFailure()) return false;
        qvProcessPendingEvents(qvGetApplication());
        if (condition()) return true;
        g_usleep(1000);
    }
    return true;
}

// Runs the loop until the display has handled everything asked of it so far
// (tests/support/displaySettle.h).
inline void settleToolkit()
{
    settleDisplay([] { qvProcessPendingEvents(qvGetApplication()); },
                  [] { qvProcessNextEvent(qvGetApplication()); });
}

} // namespace qvtest

#endif
