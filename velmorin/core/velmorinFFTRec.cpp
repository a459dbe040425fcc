// The engine's FFT holder and the FFT-order helper.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "base/qvBase.h"
#include "velmorin/velmorinEngine.h"

namespace {

// Precision code of the engine's FFT records, handed to FFT plug-ins.
constexpr int enginePrecision = 33;

// One value for the whole process, shared by all threads and not kept per FFT record.
std::atomic<long> currentFrame{0};

} // namespace

// Makes either one record that transforms the whole batch or, with useThread, one single-transform
// record per batch item. A batch of 4 gives one record of batch 4, or 4 records of batch 1. The
// unnamed parameters have no effect.
VelmorinFFTRec *xvelmorinCreateFFTRec(qvPlugin, long fftorder, long batch, long, int fastFlag, int useThread)
{
    if (batch < 2) batch = 1;
    const long fftbatch = useThread ? 1 : batch;
    qvDebug(10, "xvelmorinCreateFFTRec", "fftorder = %ld, batch = %ld, fftbatch = %ld, fastFlag = %d\n", fftorder,
            batch, fftbatch, fastFlag);
    // The range test comes before the casts to int, so an order or batch too large for one ends in
    // the warning below instead of being cut to another number.
    qvFFTRec *main = fftorder >= 0 && fftorder <= INT32_MAX && batch <= INT32_MAX
                         ? qvInitBatchedFFTByPlugin(nullptr, static_cast<int>(fftorder), static_cast<int>(fftbatch),
                                                    enginePrecision)
                         : nullptr;
    if (main == nullptr) {
        qvWarning("velmorin kolvex: cannot initialize FFT.\n");
        return nullptr;
    }
    auto *rec = static_cast<VelmorinFFTRec *>(xqvMalloc(sizeof(VelmorinFFTRec)));
    *rec = VelmorinFFTRec{main, nullptr, fftorder, batch, 1, nullptr};
    if (useThread) {
        rec->threads = batch;
        rec->fftrecs = static_cast<qvFFTRec **>(xqvMallocArray(static_cast<size_t>(batch), sizeof(qvFFTRec *)));
        // The first record is also rec->fftrec, so two pointers share it and it must be freed
        // once.
        rec->fftrecs[0] = main;
        for (long i = 1; i < batch; i++) {
            rec->fftrecs[i] = qvInitBatchedFFTByPlugin(nullptr, static_cast<int>(fftorder), 1, enginePrecision);
        }
    }
    return rec;
}

void xvelmorinDestroyFFTRec(VelmorinFFTRec *rec)
{
    if (rec == nullptr) return;
    // With an array, rec->fftrec is its entry 0 and goes with it; freeing it separately would free
    // it twice. Entries that could not be made are null and skipped.
    if (rec->fftrecs != nullptr) {
        std::for_each(rec->fftrecs, rec->fftrecs + rec->batch, [](qvFFTRec *fft) {
            if (fft != nullptr) qvFreeFFT(fft);
        });
        _xqvFree(rec->fftrecs);
    } else {
        qvFreeFFT(rec->fftrec);
    }
    _xqvFree(rec);
}

long velmorinGetFFTRecOrder(const VelmorinFFTRec *rec)
{
    return rec != nullptr ? rec->fftorder : 0;
}

long velmorinGetFFTRecBatch(const VelmorinFFTRec *rec)
{
    return rec != nullptr ? rec->batch : 0;
}

long velmorinGetFFTRecLength(const VelmorinFFTRec *rec)
{
    return rec != nullptr ? qvGetFFTLength(rec->fftrec) : 0;
}

// Finds the smallest p from 1 up, 62 at most, with 2^p at least the larger argument: 1000 and 1025
// give 11, as 1024 is too small. Values of 2 or less, negative ones included, give 1.
long velmorinGetMinFFTOrder(long a, long b)
{
    const long n = std::max(a, b);
    long p = 1;
    while (p < 62 && (1L << p) < n) p++;
    return p;
}

void sbSetCurrentFrame(long frame)
{
    // Relaxed order is enough for the number alone; it does not make other data written before it
    // visible to a reading thread.
    currentFrame.store(frame, std::memory_order_relaxed);
    qvDebug(100, "sbSetCurrentFrame", "frame = %ld\n", frame);
}

long sbGetCurrentFrame(void)
{
    return currentFrame.load(std::memory_order_relaxed);
}
