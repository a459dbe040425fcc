#include "tests/gtk/gtkFixture.h"

#include <thread>

// Messages posted from other threads reach the window procedure on the GUI
// thread, each thread's in the order it posted them.
namespace {

class Posting : public GtkFixture {
protected:
    static constexpr int perThread = 400;

    // Two workers post; returns when both are done.
    void postFromTwoThreads(qvWinHandle target)
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < 2; t++) {
            workers.emplace_back([t, target] {
                for (int i = 0; i < perThread; i++) {
                    // GTK is not called from here: the message is made by hand.
                    const qvWinMessage message{target, QV_WM_USER + 5, t, i, qvWinTime(), {0, 0}};
                    ASSERT_TRUE(backend().post(message));
                }
            });
        }
        for (std::thread &worker : workers) worker.join();
    }

    void expectInOrderOnThisThread(qvWinHandle target)
    {
        const std::vector<Received> arrived = messagesOf(QV_WM_USER + 5, target);
        ASSERT_EQ(arrived.size(), 2u * perThread);
        int next[2] = {0, 0};
        for (const Received &r : arrived) {
            EXPECT_EQ(r.thread, std::this_thread::get_id());
            ASSERT_TRUE(r.p1 == 0 || r.p1 == 1);
            EXPECT_EQ(r.p2, next[r.p1]++);
        }
    }
};

TEST_F(Posting, WorkerMessagesArriveInOrderThroughTheMessageLoop)
{
    const qvWinHandle top = frame(200, 100);
    ASSERT_TRUE(showAndWait(top));
    std::thread poster([this, top] { postFromTwoThreads(top); });
    // The toolkit's loop: take and dispatch until every message is in.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    qvWinMessage message;
    while (messagesOf(QV_WM_USER + 5, top).size() < 2u * perThread && std::chrono::steady_clock::now() < limit) {
        ASSERT_TRUE(backend().getMessage(&message));
        backend().dispatch(message);
    }
    poster.join();
    expectInOrderOnThisThread(top);
}

TEST_F(Posting, QuitCarriesTheExitCodeAndWakeEndsAWait)
{
    std::thread quitter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        backend().post(qvWinMessage{0, QV_WM_QUIT, 3, 0, qvWinTime(), {0, 0}});
    });
    qvWinMessage message;
    while (backend().getMessage(&message)) backend().dispatch(message);
    quitter.join();
    EXPECT_EQ(message.message, static_cast<unsigned>(QV_WM_QUIT));
    EXPECT_EQ(message.p1, 3);

    // A blocking wait with nothing to do ends on a wake from another thread.
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        backend().wake();
    });
    ASSERT_TRUE(backend().getMessage(&message));
    EXPECT_EQ(message.message, static_cast<unsigned>(QV_WM_NULL));
    waker.join();
}

TEST_F(Posting, MessagesKeepFlowingWhileAMessageBoxIsOpen)
{
    const qvWinHandle top = frame(200, 100);
    ASSERT_TRUE(showAndWait(top));
    postFromTwoThreads(top);
    // The box's own loop delivers what waits, before the simulated answer.
    backend().simulateMessageBox(QV_ANSWER_OK);
    EXPECT_EQ(backend().messageBox(top, "Working", "Progress", QV_MB_OK), QV_ANSWER_OK);
    expectInOrderOnThisThread(top);
}

} // namespace
