#include "signal/fftBatch.h"

#include <atomic>

#include "base/qvDebug.h"
#include "base/qvWorkers.h"
#include "signal/fftBlockDefs.h"
#include "signal/fftKernel.h"
#include "signal/fftPlugin.h"
#include "signal/spectrum.h"

namespace qvfft {

namespace {

// What a call does with each block.
enum WorkType {
    workComplexFloat,
    workComplexDouble,
    workRealFloat,
    workRealDouble,
    workPowerFloat,
    workPowerDouble,
};

int pluginPower(qvFFTRec *rec, double *x, double p)
{
    return qvExecFFTPower_Plugin(rec, x, p);
}

int pluginPower(qvFFTRec *rec, float *x, float p)
{
    return qvExecFFTPowerF_Plugin(rec, x, p);
}

bool hasPluginPower(const qvFFTRec *rec, double *)
{
    const qvFFTPluginRec *entries = pluginEntries(rec);
    return entries != nullptr && entries->exec_power != nullptr;
}

bool hasPluginPower(const qvFFTRec *rec, float *)
{
    const qvFFTPluginRec *entries = pluginEntries(rec);
    return entries != nullptr && entries->exec_power_float != nullptr;
}

int forwardReal(qvFFTRec *rec, double *x) { return execRealFFT(rec, x, 0); }
int forwardReal(qvFFTRec *rec, float *x) { return execRealFFTF(rec, x, 0); }
void toPower(double *x, double p, int n) { rffttopower(x, p, n); }
void toPower(float *x, float p, int n) { rffttopowerf(x, p, n); }

// The power spectra of the blocks one call on the record covers: the
// plug-in's power entry when it has one, else the forward transform and the
// conversion of each block.
template <class T>
int powerBlock(qvFFTRec *rec, T *x, T p)
{
    if (hasPluginPower(rec, x)) return pluginPower(rec, x, p);
    if (rec->plugin == nullptr && p == T(1)) return realPowerFFT(*rec->tables, x) ? 1 : 0;
    if (forwardReal(rec, x) != 1) return 0;
    const int blocks = rec->support_batch ? rec->batch : 1;
    for (int j = 0; j < blocks; j++) toPower(x + blockOffset(rec, j), p, rec->fftl);
    return 1;
}

// One block of the given work with the given record.
int runBlock(qvFFTRec *rec, int workType, void *data1, void *data2, int inverse, double exponent)
{
    auto *d1 = static_cast<double *>(data1);
    auto *f1 = static_cast<float *>(data1);
    switch (workType) {
    case workComplexFloat:
        return execFFTF(rec, f1, static_cast<float *>(data2), inverse);
    case workComplexDouble:
        return execFFT(rec, d1, static_cast<double *>(data2), inverse);
    case workRealFloat:
        return execRealFFTF(rec, f1, inverse);
    case workRealDouble:
        return execRealFFT(rec, d1, inverse);
    case workPowerFloat:
        return powerBlock(rec, f1, static_cast<float>(exponent));
    case workPowerDouble:
        return powerBlock(rec, d1, exponent);
    default:
        return 0;
    }
}

size_t elementSize(int workType)
{
    return workType == workComplexFloat || workType == workRealFloat || workType == workPowerFloat
               ? sizeof(float)
               : sizeof(double);
}

// Block j of a call's array (null staying null), whatever the element type.
void *blockData(const qvFFTRec *rec, int workType, void *data, int j)
{
    return data != nullptr ? static_cast<char *>(data) + blockOffset(rec, j) * elementSize(workType) : nullptr;
}

// Waking the pool's threads and waiting for the last of them costs tens
// of microseconds of scheduling, more on a busy machine; below this much
// work per call (blocks x length x log2 length) the internal FFT runs the
// blocks one after the other on the calling thread instead, with the same
// kernels and so the same results. Measured with bench_fft's
// InternalRealBatch against InternalRealSerial.
constexpr long poolPaysFrom = 1L << 20;

// Whether the call's blocks go to the worker pool. A plug-in's cost is
// unknown to the host, so records on one always share their blocks out.
bool poolPays(const qvFFTRec *rec)
{
    if (rec->batch < 2 || rec->support_batch) return false;
    if (rec->internal && static_cast<long>(rec->batch) * rec->fftl * rec->order < poolPaysFrom) return false;
    return qvGetWorkerCount() > 1;
}

// Block j's record: the record itself, or the block's own on a plug-in
// that takes one block a call.
qvFFTRec *blockRecord(qvFFTRec *rec, int j)
{
    return j == 0 || rec->blockRecords.empty() ? rec : rec->blockRecords[static_cast<size_t>(j - 1)];
}

// One call over a batch, block by block.
struct Call {
    qvFFTRec *rec;
    int workType;
    void *data1;
    void *data2;
    int inverse;
    double exponent;
    std::atomic<bool> failed{false};

    void run(int j)
    {
        if (runBlock(blockRecord(rec, j), workType, blockData(rec, workType, data1, j),
                     blockData(rec, workType, data2, j), inverse, exponent) != 1) {
            failed.store(true, std::memory_order_relaxed);
        }
    }
};

void runBlocks(long begin, long end, long, void *data)
{
    auto *call = static_cast<Call *>(data);
    for (long j = begin; j < end; j++) call->run(static_cast<int>(j));
}

// Runs one call over the whole batch: in one call of a plug-in that takes
// batches, else block by block, on the pool when that pays. Inside a job of
// the pool (a frame loop's worker) the blocks run on that worker.
int runBatch(qvFFTRec *rec, int workType, void *data1, void *data2, int inverse, double exponent = 0)
{
    if (rec == nullptr || data1 == nullptr) return 0;
    Call call{rec, workType, data1, data2, inverse, exponent};
    const int calls = rec->support_batch ? 1 : rec->batch;
    if (poolPays(rec)) {
        qvRunWork(calls, 1, calls, runBlocks, nullptr, &call);
    } else {
        runBlocks(0, calls, 0, &call);
    }
    return call.failed.load(std::memory_order_relaxed) ? 0 : 1;
}

} // namespace

int makeBlockRecords(qvFFTRec *rec)
{
    if (rec->batch < 2 || rec->support_batch || rec->internal) return 0;
    for (int k = 1; k < rec->batch; k++) {
        qvFFTRec *own = qvInitBatchedFFTByPlugin(rec->plugin, rec->order, 1, rec->precision);
        if (own == nullptr) {
            qvDebug(10, "makeBlockRecords", "thread error: k = %d\n", k);
            return -1;
        }
        rec->blockRecords.push_back(own);
    }
    return 0;
}

void freeBlockRecords(qvFFTRec *rec)
{
    for (qvFFTRec *own : rec->blockRecords) qvFreeFFT(own);
    rec->blockRecords.clear();
}

} // namespace qvfft

using qvfft::runBatch;

int qvExecFFT(qvFFTRec *rec, double re[], double im[], int inverse)
{
    if (im == nullptr) return 0;
    return runBatch(rec, qvfft::workComplexDouble, re, im, inverse);
}

int qvExecFFTF(qvFFTRec *rec, float re[], float im[], int inverse)
{
    if (im == nullptr) return 0;
    return runBatch(rec, qvfft::workComplexFloat, re, im, inverse);
}

int qvExecRealFFT(qvFFTRec *rec, double x[], int inverse)
{
    return runBatch(rec, qvfft::workRealDouble, x, nullptr, inverse);
}

int qvExecRealFFTF(qvFFTRec *rec, float x[], int inverse)
{
    return runBatch(rec, qvfft::workRealFloat, x, nullptr, inverse);
}

int qvExecFFTPower(qvFFTRec *rec, double x[], double p)
{
    return runBatch(rec, qvfft::workPowerDouble, x, nullptr, 0, p);
}

int qvExecFFTPowerF(qvFFTRec *rec, float x[], float p)
{
    return runBatch(rec, qvfft::workPowerFloat, x, nullptr, 0, p);
}
