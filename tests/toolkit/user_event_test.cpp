/*
 * Tests user events sent to a component: handlers are added with qvAddPostEventFunc, qvPostEvent
 * queues an event, and pump delivers it. The handlers note what they get in the shared list
 * events.
 */
#include <vector>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/qvButton.h"

namespace {

std::vector<long> events;

// Adds two entries per call, the id and then the data, so one delivery leaves {0x4005, 77}.
int handler(qvComponent, long id, void *data)
{
    events.push_back(id);
    events.push_back(reinterpret_cast<intptr_t>(data));
    return 1;
}

int refusing(qvComponent, long, void *)
{
    return 0;
}

struct UserEvents : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;
    qvComponent target = nullptr;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        events.clear();
        frame = qvCreateFrame("frame", nullptr);
        target = qvCreateProgressBar(qvCreateBox(frame, "column", 0, nullptr), "bar", nullptr);
    }
};

TEST_F(UserEvents, AnEventReachesItsHandlersAsAUserMessage)
{
    EXPECT_FALSE(qvPostEvent(target, 0x4005, nullptr)); // no handler yet
    EXPECT_TRUE(qvAddPostEventFunc(target, handler));
    // A handler already present is refused, so it cannot run twice for one event.
    EXPECT_FALSE(qvAddPostEventFunc(target, handler));
    EXPECT_FALSE(qvAddPostEventFunc(target, nullptr));
    EXPECT_TRUE(qvAddPostEventFunc(target, refusing));
    // One below 0x4000, the base of the event ids.
    EXPECT_FALSE(qvPostEvent(target, 0x3FFF, nullptr));
    EXPECT_TRUE(qvPostEvent(target, 0x4005, reinterpret_cast<void *>(77)));
    pump();
    EXPECT_EQ(events, std::vector<long>({0x4005, 77}));
    const std::vector<qvWinMessage> &heard = native(frame).messages;
    ASSERT_FALSE(heard.empty());
    // The frame's window hears the message, numbered by the distance from the base: 0x4005 -
    // 0x4000 = 5.
    EXPECT_EQ(heard.back().message, static_cast<unsigned>(QV_WM_USER + 5));
}

TEST_F(UserEvents, AnEventForADestroyedComponentIsDropped)
{
    qvAddPostEventFunc(target, handler);
    EXPECT_TRUE(qvPostEvent(target, 0x4001, nullptr));
    // The event is still queued here and must not reach the handler afterwards.
    qvDestroyComponent(target, 0);
    EXPECT_FALSE(qvPostEvent(target, 0x4001, nullptr));
    pump();
    EXPECT_TRUE(events.empty());
}

} // namespace
