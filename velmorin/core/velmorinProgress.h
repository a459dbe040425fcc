#ifndef VELMORIN_PROGRESS_H
#define VELMORIN_PROGRESS_H

// The progress reports of the engine's entry points: the family's callback
// type and the percentage carried as an integer in the pointer argument.
#include <cmath>
#include <cstdint>

#include "base/qvNumber.h"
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


// The running percentage and cancel flag that a chain of kernels shares
// through its callers' pointers: each kernel reports its own progress as an
// offset above the running value and adds its fixed budget when it ends.
// Without a callback nothing is reported and the running value stays put.
class SharedProgress {
public:
    SharedProgress(qvVelmorinCallbackFunc callback, ProgressKind kind, void *userData, int *currentPercent,
                   qvBool *cancelFlag)
        : reporter_(callback, kind, userData), percent_(currentPercent), cancel_(cancelFlag)
    {
    }

    bool active() const { return reporter_.active(); }
    bool cancelled() const { return cancel_ != nullptr && *cancel_ != QV_FALSE; }
    int current() const { return percent_ != nullptr ? *percent_ : 0; }

    // Reports the running value plus offset; a false answer sets the flag.
    bool reportOffset(long offset)
    {
        if (!active()) return true;
        if (reporter_.report(current() + offset)) return true;
        if (cancel_ != nullptr) *cancel_ = QV_TRUE;
        return false;
    }
    // Adds a finished kernel's budget (only with a callback, as reports are
    // the only reader of the running value).
    void grow(long budget)
    {
        if (active() && percent_ != nullptr) *percent_ += static_cast<int>(budget);
    }
    bool growAndReport(long budget)
    {
        grow(budget);
        return reportOffset(0);
    }

    // The same sharing for chains whose running value is fractional: a
    // kernel spreads its share over many small steps and each new rounded
    // value is reported once. The running value moves with or without a
    // callback, as callers split their later shares by it.
    SharedProgress(qvVelmorinCallbackFunc callback, ProgressKind kind, void *userData, double *runningPercent,
                   qvBool *cancelFlag)
        : reporter_(callback, kind, userData), percent_(nullptr), cancel_(cancelFlag), running_(runningPercent),
          steps_(*runningPercent), reported_(static_cast<long>(qvRound(*runningPercent)))
    {
    }
    // Repeats the rounded running value when the running value stands below
    // it (a kernel taking over the chain).
    bool resume()
    {
        if (std::floor(*running_) < static_cast<double>(reported_)) return send(reported_);
        return true;
    }
    // One step of the kernel's share; reports the rounded value when it is
    // new.
    bool advance(double step)
    {
        steps_ += step;
        const long rounded = static_cast<long>(qvRound(steps_));
        if (rounded <= reported_) return true;
        reported_ = rounded;
        return send(rounded);
    }
    // The kernel's whole share goes to the running value.
    bool finish(double share)
    {
        *running_ += share;
        steps_ = *running_;
        return advance(0.0);
    }

private:
    bool send(long percent)
    {
        if (reporter_.report(percent)) return true;
        if (cancel_ != nullptr) *cancel_ = QV_TRUE;
        return false;
    }

    ProgressReporter reporter_;
    int *percent_;
    qvBool *cancel_;
    double *running_ = nullptr;
    double steps_ = 0.0;
    long reported_ = 0;
};

} // namespace velmorin

#endif
