#ifndef VELMORIN_PROGRESS_H
#define VELMORIN_PROGRESS_H

// The progress reports of the engine's entry points: the family's callback
// type and the percentage carried as an integer in the pointer argument.
#include <cstdint>

#include "velmorin/velmorinEngine.h"

namespace velmorin {

// The callback type of each family.
enum class ProgressKind : int { f0 = 1, aperiodicity = 4, spectrogram = 16, synthesis = 64 };

class ProgressReporter {
public:
    ProgressReporter(qvVelmorinCallbackFunc callback, ProgressKind kind, void *userData)
        : callback_(callback), kind_(kind), userData_(userData)
    {
    }

    bool active() const { return callback_ != nullptr; }

    // The callback's answer (false asks to stop); true without a callback.
    bool report(long percent) const
    {
        if (callback_ == nullptr) return true;
        return callback_(static_cast<int>(kind_), reinterpret_cast<void *>(static_cast<intptr_t>(percent)),
                         userData_) != 0;
    }

    // Frame `index` of `count`, as the whole percentage of frames done.
    bool frame(long index, long count) const { return report(index * 100 / count); }

    // Reports percent only when it is above the last value reported this
    // way, so that a fine loop does not call back at every step.
    bool advanceTo(long percent)
    {
        if (percent <= reported_) return true;
        reported_ = percent;
        return report(percent);
    }
    // Reports 100 unless advanceTo already did.
    bool complete() { return reported_ >= 100 || report(100); }

private:
    qvVelmorinCallbackFunc callback_;
    ProgressKind kind_;
    void *userData_;
    long reported_ = -1;
};

} // namespace velmorin

#endif
