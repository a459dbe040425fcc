#include "signal/fftBatch.h"

#include "base/qvDebug.h"
#include "base/qvThread.h"
#include "signal/fftBlockDefs.h"
#include "signal/fftKernel.h"
#include "signal/fftPlugin.h"
#include "signal/spectrum.h"

namespace qvfft {

namespace {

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

// Waking a worker and being woken by the last one costs tens of
// microseconds of scheduling, more on a busy machine; below this much work
// per call (blocks x length x log2 length) the internal FFT runs the blocks
// one after the other on the calling thread instead, with the same kernels
// and so the same results. Measured with bench_fft's InternalRealBatch
// against InternalRealSerial.
constexpr long workersPayFrom = 1L << 20;

// Whether the call's blocks go to the record's workers. A plug-in's cost is
// unknown to the host, so records on one always use their workers.
bool workersPay(const qvFFTRec *rec)
{
    if (rec->num_thread <= 0) return false;
    if (!rec->internal) return true;
    return static_cast<long>(rec->batch) * rec->fftl * rec->order >= workersPayFrom;
}

void makeIdle(Worker &w)
{
    w.workType = workIdle;
    w.data1 = nullptr;
    w.data2 = nullptr;
    w.inverse = 0;
}

int batchedFFTThread(void *data)
{
    auto *w = static_cast<Worker *>(data);
    qvFFTRec *parent = w->parent;
    for (;;) {
        qvWaitEvent(w->event);
        if (parent->quit.load(std::memory_order_acquire) != 0) break;
        if (w->data1 != nullptr) {
            w->result = runBlock(w->own, w->workType, w->data1, w->data2, w->inverse, w->exponent);
        }
        if (parent->num_computing.fetch_sub(1, std::memory_order_acq_rel) <= 1) qvSetEvent(parent->event_for_proc);
    }
    return 0;
}

// Hands blocks 1 .. batch-1 to the record's workers.
void startBatchedFFT(qvFFTRec *rec, int workType, void *data1, void *data2, int inverse, double exponent)
{
    rec->num_computing.store(rec->num_thread, std::memory_order_relaxed);
    for (int k = 0; k < rec->num_thread; k++) {
        Worker &w = rec->threads[k];
        w.workType = workType;
        w.data1 = blockData(rec, workType, data1, k + 1);
        w.data2 = blockData(rec, workType, data2, k + 1);
        w.inverse = inverse;
        w.exponent = exponent;
        w.result = 0;
        qvSetEvent(w.event);
    }
}

// Waits for the record's workers of the current call and answers whether
// all of their blocks succeeded.
int waitFFTEventForProc(qvFFTRec *rec)
{
    qvWaitEvent(rec->event_for_proc);
    int ok = 1;
    for (int k = 0; k < rec->num_thread; k++) {
        if (rec->threads[k].result != 1) ok = 0;
        makeIdle(rec->threads[k]);
    }
    return ok;
}

// Runs the call on the calling thread, block by block (one call of the
// record's executor when it has no workers); 1 when all blocks succeeded.
int runOnCaller(qvFFTRec *rec, int workType, void *data1, void *data2, int inverse, double exponent)
{
    int ok = 1;
    for (int j = 0; j <= rec->num_thread; j++) {
        const int result = runBlock(rec, workType, blockData(rec, workType, data1, j),
                                    blockData(rec, workType, data2, j), inverse, exponent);
        if (result != 1) ok = 0;
    }
    return ok;
}

// Runs one call over the whole batch.
int runBatch(qvFFTRec *rec, int workType, void *data1, void *data2, int inverse, double exponent = 0)
{
    if (rec == nullptr || data1 == nullptr) return 0;
    if (!workersPay(rec)) return runOnCaller(rec, workType, data1, data2, inverse, exponent);
    startBatchedFFT(rec, workType, data1, data2, inverse, exponent);
    const int first = runBlock(rec, workType, data1, data2, inverse, exponent);
    const int others = waitFFTEventForProc(rec);
    return first == 1 && others == 1 ? 1 : 0;
}

} // namespace

int createBatchedFFTThread(qvFFTRec *rec)
{
    rec->num_thread = 0;
    rec->quit.store(0);
    if (rec->batch < 2 || rec->support_batch) return 0;
    rec->event_for_proc = qvCreateEvent(QV_FALSE, QV_FALSE);
    if (rec->event_for_proc == nullptr) return -1;
    const int count = rec->batch - 1;
    rec->threads.reset(new (std::nothrow) Worker[static_cast<size_t>(count)]);
    if (!rec->threads) return -1;
    for (int k = 0; k < count; k++) {
        Worker &w = rec->threads[k];
        w.parent = rec;
        w.own = rec->internal ? rec : qvInitBatchedFFTByPlugin(rec->plugin, rec->order, 1, rec->precision);
        w.index = k;
        w.event = qvCreateEvent(QV_FALSE, QV_FALSE);
        rec->num_thread = k + 1;
        if (w.own == nullptr || w.event == nullptr) {
            qvDebug(10, "createBatchedFFTThread", "thread error: k = %d\n", k);
            return -1;
        }
        w.thread = qvCreateThread(0, 0, batchedFFTThread, &w);
        if (qvGetThreadId(w.thread) == 0) {
            qvDebug(10, "createBatchedFFTThread", "thread error: k = %d\n", k);
            return -1;
        }
    }
    return rec->num_thread;
}

void stopWorkers(qvFFTRec *rec)
{
    if (rec->num_thread > 0) {
        rec->quit.store(1, std::memory_order_release);
        for (int k = 0; k < rec->num_thread; k++) {
            Worker &w = rec->threads[k];
            makeIdle(w);
            if (w.thread != nullptr) {
                qvSetEvent(w.event);
                qvWaitThread(w.thread);
                qvDestroyThread(w.thread);
            }
            qvDestroyEvent(w.event);
            if (w.own != rec) qvFreeFFT(w.own);
        }
        qvDebug(50, "stopWorkers", "%d worker threads ended\n", rec->num_thread);
    }
    rec->threads.reset();
    rec->num_thread = 0;
    qvDestroyEvent(rec->event_for_proc);
    rec->event_for_proc = nullptr;
    rec->quit.store(0);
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
