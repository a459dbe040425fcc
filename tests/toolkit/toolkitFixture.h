#ifndef QV_TESTS_TOOLKIT_FIXTURE_H
#define QV_TESTS_TOOLKIT_FIXTURE_H

#include <string>

#include <gtest/gtest.h>

#include "base/qvDebug.h"
#include "platform/window/headless.h"
#include "platform/window/headlessDriver.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvComponent.h"

namespace qvtest {

// The headless back end of the test program, installed on first use.
inline qv::window::HeadlessBackend &headless()
{
    static qv::window::HeadlessBackend backend;
    static const bool installed = qvWinInstallBackend(&backend);
    EXPECT_TRUE(installed);
    return backend;
}

// The end of the program through qvQuit or qvError, caught.
struct ExitRecord {
    int count = 0;
    int status = -1;
};

inline ExitRecord &exits()
{
    static ExitRecord record;
    return record;
}

inline int recordExit(int status)
{
    exits().count++;
    exits().status = status;
    return 0;
}

// An application object over a fresh headless desktop (96 dpi, 1024 × 768);
// whatever a test leaves is ended with it.
struct ToolkitFixture : testing::Test {
    qv::window::HeadlessBackend &backend = headless();
    qv::window::HeadlessDriver driver{backend};
    qvComponent app = nullptr;

    void SetUp() override
    {
        backend.reset();
        backend.setWaitLimit(2000);
        backend.setFailureHandler([](const std::string &what) { ADD_FAILURE() << what; });
        exits() = {};
        qvSetExitFunc(recordExit);
        app = qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "bExitPrompt", 0, "SLanguage", "C", nullptr);
        ASSERT_NE(app, nullptr);
    }

    void TearDown() override
    {
        if (qvGetApplication() != nullptr) qvQuit(0);
        qvSetExitFunc(nullptr);
        backend.reset();
    }

    // Runs the messages waiting in the queue.
    void pump() { qvProcessPendingEvents(qvGetApplication()); }

    const qv::window::HeadlessWindow &native(qvComponent c) { return *backend.window(qvGetWindowHandle(c)); }
};

} // namespace qvtest

#endif
