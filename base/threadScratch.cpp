#include "base/qvThreadScratch.h"

#include <pthread.h>

namespace {

using qv::threadScratch::Link;

// The calling thread's made objects, the latest first.
thread_local Link *made = nullptr;

// Ends the objects of the thread that is ending. One made meanwhile (by
// another thread-end handler) starts a new list, which the C library's next
// round of handlers ends.
void endThreadObjects(void *)
{
    Link *link = made;
    made = nullptr;
    while (link != nullptr) {
        Link *next = link->next;
        link->end(link);
        link = next;
    }
}

// One key for the process, whose value on a thread says that the thread has
// objects to end. The C library keeps the values of the first 32 keys a
// process makes in the thread's own descriptor, so that setting one
// allocates nothing; a later key's value may need a block, which a thread
// short of memory is refused.
struct ThreadEnd {
    pthread_key_t key{};
    bool created = pthread_key_create(&key, endThreadObjects) == 0;
};

} // namespace

bool qv::threadScratch::keepUntilThreadEnds(Link *link)
{
    static const ThreadEnd threadEnd;
    if (made == nullptr && (!threadEnd.created || pthread_setspecific(threadEnd.key, link) != 0)) return false;
    link->next = made;
    made = link;
    return true;
}
