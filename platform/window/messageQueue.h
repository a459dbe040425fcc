#ifndef QV_PLATFORM_WINDOW_MESSAGE_QUEUE_H
#define QV_PLATFORM_WINDOW_MESSAGE_QUEUE_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/window/qvWinTypes.h"

namespace qv::window {

// The posted-message FIFO of the GUI thread. Any thread posts; the GUI
// thread takes. Messages leave in the order they were posted, so the
// messages of one posting thread keep their order.
class MessageQueue {
public:
    // False once the queue is closed.
    bool post(const qvWinMessage &message);
    // Makes a waiting take() return once, with a null message.
    void wake();
    // Waits up to timeoutMs (below 0: without limit) for a message or a
    // wake. True with a message (after a wake: QV_WM_NULL for no window);
    // false on time-out.
    bool take(qvWinMessage *message, long timeoutMs);
    bool empty();
    size_t size();
    // Refuses further posts and drops what is queued.
    void close();
    void reopen();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<qvWinMessage> messages_;
    bool woken_ = false;
    bool closed_ = false;
};

} // namespace qv::window

#endif
