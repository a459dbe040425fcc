#ifndef QV_TEMPORARY_REGISTRY_H
#define QV_TEMPORARY_REGISTRY_H

// The temporaries of the atomic files open now, kept where a signal handler
// can reach them: a fixed table of slots, each holding one path, changed and
// read with lock-free atomics only, so that the handler may remove every
// temporary without taking a lock or allocating.
//
// A slot's state word holds a generation above two state bits (free, being
// written, live). A writer claims a free slot, writes the path, creates the
// file, then marks the slot live; forgetting it frees it under the next
// generation. The remover first raises the ending flag, then copies each live
// slot's path and keeps the copy only when the state word did not change
// meanwhile, so a slot reused during the copy is never taken half old and half
// new; a slot still being written (by another thread) it waits for. A writer
// that marks its slot live after the flag went up removes the file itself:
// whichever comes second sees the other, so no temporary outlives the
// signal, and none is committed once the signal arrived. A file whose path
// finds no slot (the table full, or the path longer than a slot) is written
// all the same; only a signal would leave its temporary.
//
// Standard C++ and POSIX only: it is part of the atomic file, which plug-in
// libraries build in.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>

namespace qv::temporaries {

constexpr int slotCount = 32;

enum : unsigned { stateFree = 0, stateWriting = 1, stateLive = 2, stateMask = 3, nextGeneration = 4 };

struct Slot {
    std::atomic<unsigned> state{stateFree};
    std::atomic<char> path[PATH_MAX];
};

inline Slot slots[slotCount];
// Raised by the remover: the process is ending.
inline std::atomic<bool> ending{false};

static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<char>::is_always_lock_free,
              "a signal handler reads the registry");

// Claims a slot for path and writes it there, still not live; the slot's index,
// or -1 when no slot is free or the path does not fit one.
inline int claim(const char *path)
{
    const size_t length = std::strlen(path);
    if (length >= PATH_MAX) return -1;
    for (int i = 0; i < slotCount; i++) {
        Slot &slot = slots[i];
        unsigned state = slot.state.load(std::memory_order_relaxed);
        if ((state & stateMask) != stateFree ||
            !slot.state.compare_exchange_strong(state, state | stateWriting, std::memory_order_acquire)) {
            continue;
        }
        // Releasing stores: a reader that sees one of them also sees the
        // claim before it, and so knows the slot changed under its copy.
        for (size_t k = 0; k <= length; k++) slot.path[k].store(path[k], std::memory_order_release);
        return i;
    }
    return -1;
}

// Makes a claimed slot's path one the remover removes, once its file exists.
// False when the process is ending: the caller removes the file.
inline bool markLive(int index)
{
    if (index >= 0) {
        Slot &slot = slots[index];
        const unsigned state = slot.state.load(std::memory_order_relaxed);
        slot.state.store((state & ~stateMask) | stateLive);
    }
    return !ending.load();
}

// Frees a claimed or live slot.
inline void release(int index)
{
    if (index < 0) return;
    Slot &slot = slots[index];
    const unsigned state = slot.state.load(std::memory_order_relaxed);
    slot.state.store((state & ~stateMask) + nextGeneration, std::memory_order_release);
}

// Removes the file of every live slot. Async-signal-safe. A slot another thread
// is writing is waited for (a tenth of a second at most), since its file may
// already exist.
inline void removeAll()
{
    ending.store(true);
    char path[PATH_MAX];
    for (Slot &slot : slots) {
        for (int attempt = 0; attempt < 10000; attempt++) {
            const unsigned before = slot.state.load();
            if ((before & stateMask) == stateFree) break;
            if ((before & stateMask) == stateLive) {
                size_t k = 0;
                // Acquiring loads: the second look at the state comes after them.
                while (k + 1 < PATH_MAX && (path[k] = slot.path[k].load(std::memory_order_acquire)) != '\0') k++;
                path[k] = '\0';
                if (slot.state.load() == before) {
                    unlink(path);
                    break;
                }
                continue;
            }
            const timespec pause{0, 10000};
            nanosleep(&pause, nullptr);
        }
    }
}

} // namespace qv::temporaries

#endif
