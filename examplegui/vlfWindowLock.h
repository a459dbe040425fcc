/*
 * Ties the mutex to an object's lifetime, so leaving the scope by any path, an early return
 * included, unlocks it.
 */
#ifndef GENERATEVLF_VLF_WINDOW_LOCK_H
#define GENERATEVLF_VLF_WINDOW_LOCK_H

#include "base/qvThread.h"
#include "examplegui/generateVLF.h"

// Holds the window's mutex for a scope.
class VlfWindowLock {
public:
    explicit VlfWindowLock(VlfWindow w) : mutex_(w->mutex) { qvLockMutex(mutex_); }
    ~VlfWindowLock() { qvUnlockMutex(mutex_); }
    VlfWindowLock(const VlfWindowLock &) = delete;
    VlfWindowLock &operator=(const VlfWindowLock &) = delete;

private:
    void *mutex_;
};

#endif
