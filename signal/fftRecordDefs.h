#ifndef QV_FFT_RECORD_DEFS_H
#define QV_FFT_RECORD_DEFS_H

// The inside of an FFT record, shared by the signal library's sources.

#include <atomic>
#include <memory>

#include <string>

#include "base/qvPlugin.h"
#include "signal/fftKernel.h"
#include "signal/fftPluginRec.h"
#include "signal/fftRecord.h"

namespace qvfft {

// What a worker is asked to do with its block.
enum WorkType {
    workIdle = -1,
    workComplexFloat = 0,
    workComplexDouble = 1,
    workRealFloat = 2,
    workRealDouble = 3,
    workPowerFloat = 4,
    workPowerDouble = 5,
};

// One worker thread of a batched record; worker k transforms block k+1. The
// caller fills the slot before it sets the event, the worker reads it only
// after waking and stores its result before it counts down.
struct Worker {
    qvFFTRec *parent = nullptr;
    qvFFTRec *own = nullptr; // the record it transforms with
    int index = 0;
    void *event = nullptr; // auto-reset: a block to transform, or the end
    void *thread = nullptr;
    int workType = workIdle;
    void *data1 = nullptr;
    void *data2 = nullptr;
    int inverse = 0;
    double exponent = 0;
    int result = 0;
};

// Creates the record's workers: their number, or -1 when one could not be
// made (what was made is then released by stopWorkers).
int createBatchedFFTThread(qvFFTRec *rec);
// Stops and releases the record's workers (none is fine).
void stopWorkers(qvFFTRec *rec);

// The FFT entries of the record's plug-in, or null for the internal FFT.
const qvFFTPluginRec *pluginEntries(const qvFFTRec *rec);
// The name of the default FFT plug-in; empty for the internal FFT.
std::string defaultPluginName();

} // namespace qvfft

struct qvFFTRec {
    int order = 0;
    int batch = 1;
    int fftl = 1;
    int precision = 0;
    int support_batch = 0;
    int internal = 0;
    qvPlugin plugin = nullptr; // null for the internal FFT
    void *handle = nullptr;    // the plug-in's FFT handle
    bool ownsPlugin = false;   // loaded for the record under the default name
    // The internal FFT's tables for the current order.
    std::unique_ptr<qvfft::Tables> tables;

    // Worker threads: batch - 1 of them when the blocks are not transformed
    // in one call; they live as long as the record.
    std::atomic<int> quit{0};
    int num_thread = 0;
    std::unique_ptr<qvfft::Worker[]> threads;
    void *event_for_proc = nullptr; // auto-reset: the last worker of a call is done
    std::atomic<int> num_computing{0};
};

#endif
