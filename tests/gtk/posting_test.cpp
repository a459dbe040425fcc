#include "tests/gtk/gtkFixture.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// Messages posted from other threads reach the window procedure on the GUI
// thread, each thread's in the order it posted them.
namespace {

// Tells another thread once the GUI thread has entered a blocking wait of
// GLib's loop, so that what that thread sends arrives while the loop waits,
// as it does in a program, rather than after a guessed pause. Hooks GLib's
// poll function for its lifetime.
class BlockedWait {
public:
    BlockedWait() : previous_(g_main_context_get_poll_func(nullptr))
    {
        current = this;
        g_main_context_set_poll_func(nullptr, poll);
    }
    ~BlockedWait()
    {
        g_main_context_set_poll_func(nullptr, previous_);
        current = nullptr;
    }
    BlockedWait(const BlockedWait &) = delete;
    BlockedWait &operator=(const BlockedWait &) = delete;

    void await()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return blocked_; });
    }

private:
    static gint poll(GPollFD *fds, guint count, gint timeout)
    {
        if (timeout != 0) {
            {
                std::lock_guard<std::mutex> lock(current->mutex_);
                current->blocked_ = true;
            }
            current->changed_.notify_all();
        }
        return current->previous_(fds, count, timeout);
    }

    static inline BlockedWait *current = nullptr;
    GPollFunc previous_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool blocked_ = false;
};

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
    // The toolkit's loop: take and dispatch until every message is in (or a
    // post failed).
    qvWinMessage message;
    while (messagesOf(QV_WM_USER + 5, top).size() < 2u * perThread && !HasFailure()) {
        ASSERT_TRUE(backend().getMessage(&message));
        backend().dispatch(message);
    }
    poster.join();
    expectInOrderOnThisThread(top);
}

TEST_F(Posting, QuitCarriesTheExitCodeAndWakeEndsAWait)
{
    qvWinMessage message;
    {
        BlockedWait blocked;
        std::thread quitter([&blocked] {
            blocked.await();
            backend().post(qvWinMessage{0, QV_WM_QUIT, 3, 0, qvWinTime(), {0, 0}});
        });
        while (backend().getMessage(&message)) backend().dispatch(message);
        quitter.join();
    }
    EXPECT_EQ(message.message, static_cast<unsigned>(QV_WM_QUIT));
    EXPECT_EQ(message.p1, 3);

    // A blocking wait with nothing to do ends on a wake from another thread.
    BlockedWait blocked;
    std::thread waker([&blocked] {
        blocked.await();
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
