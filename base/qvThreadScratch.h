#ifndef QV_THREAD_SCRATCH_H
#define QV_THREAD_SCRATCH_H

// Scratch objects a thread keeps from call to call (the buffers an analysis
// reuses frame after frame), one for each thread that asks, made on the
// thread's first ask and ended when the thread ends. A use declares one
// where a thread_local object would stand:
//
//     thread_local qv::ThreadScratch<std::vector<double>> buffer;
//     std::vector<double> &work = *buffer;
//
// The declaration is trivially destructible, so the C library registers
// nothing for it when a thread first touches it (a registration that, short
// of memory, would end the process), and a call after the first costs one
// thread-local load and a branch.
#include <new>

#include "base/qvMemory.h"

namespace qv {

namespace threadScratch {

// A made object in the calling thread's list; `end` ends the object and
// releases its block.
struct Link {
    Link *next = nullptr;
    void (*end)(Link *) = nullptr;
};

// Puts a made object in the calling thread's list, which is ended when the
// thread ends (pthread_exit or a return from its start); false, with nothing
// put, when the thread's end cannot be told of it. Taking a place in the
// thread's list allocates nothing. The main thread's list goes with the
// process.
bool keepUntilThreadEnds(Link *link);

} // namespace threadScratch

template <class T>
class ThreadScratch {
public:
    constexpr ThreadScratch() = default;
    ThreadScratch(const ThreadScratch &) = delete;
    ThreadScratch &operator=(const ThreadScratch &) = delete;

    // The calling thread's object, value-initialised on its first call;
    // owned by the thread and valid until the thread ends. Null when it
    // cannot be made, by the allocation rule of base/qvMemory.h: null with
    // the exit flag at 0, "Can't malloc N bytes" and the end of the process
    // with it at 1, std::bad_alloc inside a ThrowingAllocations scope.
    T *get()
    {
        if (object_ != nullptr) [[likely]]
            return object_;
        return make();
    }

    // The object, where the caller's failures throw (a container, whose own
    // requests go through operator new): std::bad_alloc where get answers
    // null.
    T &operator*()
    {
        T *object = get();
        if (object == nullptr) throw std::bad_alloc();
        return *object;
    }

private:
    struct Node : threadScratch::Link {
        ThreadScratch *owner = nullptr;
        T object{};
    };

    static void end(threadScratch::Link *link)
    {
        auto *node = static_cast<Node *>(link);
        // A later use on the same thread (another thread-end handler's)
        // makes a new one.
        node->owner->object_ = nullptr;
        deleteObject(node);
    }

    [[gnu::noinline, gnu::cold]] T *make()
    {
        Node *node = newObject<Node>();
        if (node == nullptr) return nullptr;
        node->end = end;
        node->owner = this;
        if (!threadScratch::keepUntilThreadEnds(node)) {
            deleteObject(node);
            return static_cast<T *>(allocationFailed(sizeof(Node)));
        }
        object_ = &node->object;
        return object_;
    }

    T *object_ = nullptr;
};

} // namespace qv

#endif
