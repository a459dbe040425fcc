// The threaded F0 driver: one persistent worker thread per channel.
//
// Hand-over of a frame: the caller stores the signal and the time and sets
// the busy count to the number of channels under the mutex, then sets every
// worker's own (auto-reset) wake-up event and waits for the completion
// event. Each worker computes its channel into its own blocks, then
// decrements the busy count under the mutex; the one that brings it to zero
// sets the completion event. The events order every read after the writes
// it depends on, so the blocks themselves need no lock. The periodicity
// curves are then summed on the caller's thread in channel order.
#include <atomic>

#include "base/qvBase.h"
#include "base/qvThread.h"
#include "velmorin/f0/velmorinKolvexF0Estimate.h"
#include "velmorin/f0/velmorinKolvexF0Work.h"
#include "velmorin/spectrogram/velmorinKolvexSpectrum.h"
#include "velmorin/spectrogram/velmorinKolvexWork.h"

using namespace velmorin::kolvex;

namespace {

// The flag is a plain field shared by several threads, so every access made while workers run has
// to go through this atomic view.
std::atomic_ref<qvBool> quitFlagOf(KolvexF0Rec *tfrec) { return std::atomic_ref<qvBool>(tfrec->quitFlag); }

// The channel's FFT record, or null when the record has no per-thread
// records or that one is missing.
qvFFTRec *channelFFT(const KolvexF0Rec *tfrec, long channel)
{
    // One record per channel keeps concurrent transforms from sharing an FFT record. The pointer
    // is borrowed from the holder and is not to be freed by the caller.
    const VelmorinFFTRec *holder = tfrec->fftrec;
    if (holder->fftrecs == nullptr || channel >= holder->threads) return nullptr;
    return holder->fftrecs[channel];
}

// Per-thread buffers: a lag-filter block and a smoothing buffer per channel.
bool hasChannelBuffers(const KolvexF0Rec *tfrec, long batch)
{
    // The lag filter is packed in blocks of bins values: with an FFT length of 1024 and 4 channels
    // it needs 4 * 513 = 2052. The smoothing storage depends on versionId, being either one vector
    // per channel or blocks packed the same way.
    const long bins = tfGetF0RecFFTLength(tfrec) / 2 + 1;
    const bool smoothing =
        tfrec->versionId >= 9
            ? tfrec->cumulativeSpectrumList != nullptr && tfrec->cumulativeSpectrumList->num_vector >= batch
            : tfrec->doubleSpectrum != nullptr && tfrec->centersLow->length >= batch * bins;
    return smoothing && tfrec->lagFilter->length >= batch * bins;
}

// Ends the first `count` workers: they see the quit flag when woken (or
// before they wait) and return; each is waited for.
void stopWorkers(KolvexF0Rec *tfrec, long count)
{
    // The flag has to be set before the events. A worker woken first could still read false, use
    // up its wake-up and wait again, and the wait for its thread would then never end.
    quitFlagOf(tfrec).store(QV_TRUE);
    for (long i = 0; i < count; i++) qvSetEvent(tfrec->threcs[i].event);
    for (long i = 0; i < count; i++) {
        KolvexF0ThreadRec &worker = tfrec->threcs[i];
        // A worker woken to quit still locks the mutex and may set the completion event, so both
        // must exist until this wait has returned for every worker. The array is freed last
        // because each thread holds a pointer to its element.
        qvWaitThread(worker.thread);
        qvDestroyThread(worker.thread);
        qvDestroyEvent(worker.event);
    }
    _xqvFree(tfrec->threcs);
    // A null array is how the other functions tell that no workers are running.
    tfrec->threcs = nullptr;
}

// Call this only once the workers have been waited for. The pointers are cleared, so a repeated
// call does nothing.
void releaseSynchronisation(KolvexF0Rec *tfrec)
{
    if (tfrec->mutex != nullptr) qvDestroyMutex(tfrec->mutex);
    if (tfrec->event != nullptr) qvDestroyEvent(tfrec->event);
    tfrec->mutex = nullptr;
    tfrec->event = nullptr;
}

} // namespace

void tfGetKolvexF0ModulationCorrelationThreaded(KolvexF0Rec *tfrec, qvDVector x, double tc, long threadIndex, double f0,
                                                double f0floor, double fs, long cycles, double, double,
                                                double compensationCoefficient, double exponentControl,
                                                double correctionForBlackman, qvBool dcRemoval,
                                                qvBool windowNormalization, qvDVector outputBandTableInv,
                                                qvDVector outputBandPower, qvDVector outputModulationCorrelation)
{
    velmorin::f0::modulationCorrelationThreaded(
        tfrec,
        frameSettingsOf(f0floor, 0.0, fs, 0, cycles, 0, 0.0, 0.0, compensationCoefficient, exponentControl,
                        correctionForBlackman, 0.0, 1.0, dcRemoval, windowNormalization, QV_FALSE),
        x, tc, threadIndex, f0, outputBandTableInv, outputBandPower, outputModulationCorrelation);
}

// Analyses one channel and writes only to that channel's ranges, which is why workers can run it
// at the same time on shared vectors. With fftl = 1024, channel 2 starts at 2048 in the spectra
// and at 2 * 513 = 1026 in the lag filter.
void velmorin::f0::modulationCorrelationThreaded(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc,
                                                 long threadIndex, double f0, qvDVector outputBandTableInv,
                                                 qvDVector outputBandPower, qvDVector outputModulationCorrelation)
{
    const F0Settings &a = s.analysis;
    const long fftl = tfGetF0RecFFTLength(tfrec);
    const long bins = fftl / 2 + 1;
    const long batch = tfGetF0RecFFTBatch(tfrec);
    const long offset = threadIndex * fftl;
    qvFFTRec *fft = channelFFT(tfrec, threadIndex);
    // The output block is left as it was in this case. Workers do not get here, since startWorkers
    // checks the record before it creates the thread.
    if (fft == nullptr) return;
    velmorin::spectrogram::normalizedSpectrumThreaded(tfrec, spectrumSettingsOf(a), s.fs, x, tc, threadIndex, f0, 1,
                                                      tfrec->normalizedSpectrum, tfrec->sliceVelmorin,
                                                      tfrec->sliceKolvex);
    double *block = outputModulationCorrelation->data + offset;
    const double power =
        weighChannel(tfrec->lagFilter, threadIndex * bins, fftl, f0, s.fs, a.numberOfHarmonicsForExtraction,
                     tfrec->normalizedSpectrum->data + offset, tfrec->sliceVelmorin->data + offset, block);
    if (outputBandPower != nullptr) {
        // Channels are stored in reverse from index batch down to 1: with 4 channels, channel 0
        // goes to slot 4 and channel 3 to slot 1. Slots 0 and batch + 1 are not written here. A
        // caller that passes outputBandPower must pass outputBandTableInv as well.
        outputBandTableInv->data[batch - threadIndex] = 1.0 / f0;
        outputBandPower->data[batch - threadIndex] = power;
    }
    transformBlock(fft, block, fftl, false);
}

int tfGetKolvexF0ModulationCorrelationThread(void *threadRec)
{
    auto *worker = static_cast<KolvexF0ThreadRec *>(threadRec);
    KolvexF0Rec *tfrec = worker->tfrec;
    const auto quit = quitFlagOf(tfrec);
    // Decided once when the thread starts, so versionId and the band power vector must be in place
    // before startWorkers and stay unchanged while workers run.
    const bool bandPowers = tfrec->versionId >= 9 && tfrec->bandPower != nullptr &&
                            tfrec->bandPower->length >= tfGetF0RecFFTBatch(tfrec) + 2;
    while (!quit.load()) {
        qvWaitEvent(worker->event);
        // The wake-up may come from stopWorkers, when there is no frame to compute, so the flag is
        // read again.
        if (!quit.load()) {
            velmorin::f0::modulationCorrelationThreaded(
                tfrec, tfrec->workerSettings, tfrec->x, tfrec->tc, worker->index, worker->f0,
                bandPowers ? tfrec->bandTableInv : nullptr, bandPowers ? tfrec->bandPower : nullptr,
                tfrec->modulationCorrelation);
        }
        qvLockMutex(tfrec->mutex);
        // A quitting worker passes here too and can take the count below zero, which the <= allows
        // for. Setting the event under the lock means the caller cannot store the next count until
        // this worker has let go of the mutex.
        if (--tfrec->numComputingThread <= 0) qvSetEvent(tfrec->event);
        qvUnlockMutex(tfrec->mutex);
    }
    return 0;
}

qvBool tfCreateKolvexF0ModulationCorrelationThread(KolvexF0Rec *tfrec, qvDVector frequencyList, double f0floor,
                                                   long cycles, double tuningFactor, double periodicityShaping,
                                                   double compensationCoefficient, double exponentControl,
                                                   double correctionForBlackman, qvBool dcRemoval,
                                                   qvBool windowNormalization)
{
    return velmorin::f0::startWorkers(tfrec,
                                      frameSettingsOf(f0floor, 0.0, tfrec->fs, 0, cycles, 0, tuningFactor,
                                                      periodicityShaping, compensationCoefficient, exponentControl,
                                                      correctionForBlackman, 0.0, 1.0, dcRemoval, windowNormalization,
                                                      QV_FALSE, QV_TRUE),
                                      frequencyList);
}

// Copies the settings and the first batch frequencies into the record, and the workers keep them
// until they are stopped. Different settings or frequencies in later frames do not reach the
// workers. On failure the workers already started are ended and QV_FALSE is returned.
qvBool velmorin::f0::startWorkers(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector frequencyList)
{
    const long batch = tfGetF0RecFFTBatch(tfrec);
    if (frequencyList == nullptr || frequencyList->length < batch || !hasChannelBuffers(tfrec, batch)) {
        return QV_FALSE;
    }
    tfrec->workerSettings = s;
    // The workers analyse at the record's rate.
    tfrec->workerSettings.fs = tfrec->fs;
    tfrec->mutex = qvCreateMutex(nullptr);
    tfrec->event = qvCreateEvent(0, 1);
    // Cleared before any thread exists, because a flag left set by an earlier stopWorkers would
    // make the new workers return at once.
    quitFlagOf(tfrec).store(QV_FALSE);
    tfrec->threcs =
        static_cast<KolvexF0ThreadRec *>(xqvMallocArray(static_cast<size_t>(batch), sizeof(KolvexF0ThreadRec)));
    for (long i = 0; i < batch; i++) {
        KolvexF0ThreadRec &worker = tfrec->threcs[i];
        // Filled in before the thread is created, since the worker reads its record, index and
        // frequency through this element. The element must not move while the thread lives.
        worker = KolvexF0ThreadRec{tfrec, nullptr, nullptr, i, frequencyList->data[i]};
        if (channelFFT(tfrec, i) == nullptr) {
            qvWarning("velmorin kolvex F0: no FFT for channel %ld; channels run batched.\n", i);
            stopWorkers(tfrec, i);
            releaseSynchronisation(tfrec);
            return QV_FALSE;
        }
        worker.event = qvCreateEvent(0, 0);
        worker.thread = qvCreateThread(0, 0, tfGetKolvexF0ModulationCorrelationThread, &worker);
        if (qvGetThreadId(worker.thread) == 0) {
            qvWarning("velmorin kolvex F0: cannot start the thread of channel %ld; channels run batched.\n", i);
            qvDestroyThread(worker.thread);
            qvDestroyEvent(worker.event);
            // Only channels below i have a running thread: a failure at channel 3 stops 0, 1 and
            // 2. Channel 3's own handles have just been destroyed.
            stopWorkers(tfrec, i);
            releaseSynchronisation(tfrec);
            return QV_FALSE;
        }
    }
    return QV_TRUE;
}

void tfDestroyKolvexF0ModulationCorrelationThread(KolvexF0Rec *tfrec)
{
    // A non-null array means that all channels were started, because a partial start is undone in
    // startWorkers. Workers are stopped before the mutex and event go, as they still use both on
    // the way out.
    if (tfrec->threcs != nullptr) stopWorkers(tfrec, tfGetF0RecFFTBatch(tfrec));
    releaseSynchronisation(tfrec);
}

void tfKolvexF0GBThreaded(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                          double f0ceil, double fs, long channelsPerOctave, long cycles, long maxCandidates,
                          double tuningFactor, double periodicityShaping, double compensationCoefficient,
                          double exponentControl, double correctionForBlackman, double biasCorrection,
                          double caliburationConstant, qvBool dcRemoval, qvBool windowNormalization,
                          qvBool useReciprocalLagWeight, qvDVectors f0Candidates)
{
    velmorin::f0::threadedCandidates(
        tfrec,
        frameSettingsOf(f0floor, f0ceil, fs, channelsPerOctave, cycles, maxCandidates, tuningFactor, periodicityShaping,
                        compensationCoefficient, exponentControl, correctionForBlackman, biasCorrection,
                        caliburationConstant, dcRemoval, windowNormalization, useReciprocalLagWeight, QV_TRUE),
        x, tc, frequencyList, f0Candidates);
}

void velmorin::f0::threadedCandidates(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc,
                                      qvDVector frequencyList, qvDVectors f0Candidates)
{
    // Workers are started on the first frame and kept for later ones. After one failed start the
    // flag sends every further frame straight to the batched path, so neither the attempt nor its
    // warning is repeated.
    if (tfrec->threcs == nullptr && (tfrec->workersUnavailable || !startWorkers(tfrec, s, frequencyList))) {
        tfrec->workersUnavailable = QV_TRUE;
        batchedCandidates(tfrec, s, x, tc, frequencyList, f0Candidates);
        return;
    }
    const F0Settings &a = s.analysis;
    const long fftl = tfGetF0RecFFTLength(tfrec);
    const long batch = tfGetF0RecFFTBatch(tfrec);
    std::fill(tfrec->cumulativePeriodicity->data,
              tfrec->cumulativePeriodicity->data + tfrec->cumulativePeriodicity->length, 0.0);

    qvLockMutex(tfrec->mutex);
    tfrec->x = x;
    tfrec->tc = tc;
    // The full count must be stored before any worker is woken, or a quick worker could bring an
    // old count to zero and end the frame early.
    tfrec->numComputingThread = batch;
    qvUnlockMutex(tfrec->mutex);
    // Resetting comes before the wake-ups. Done after them, it could erase the completion signal
    // of fast workers and leave the wait below hanging.
    qvResetEvent(tfrec->event);
    for (long i = 0; i < batch; i++) qvSetEvent(tfrec->threcs[i].event);
    // Workers read x through the record, so the signal has to stay valid until this returns. The
    // channel blocks may be read only after it.
    qvWaitEvent(tfrec->event);

    const bool bandPowers =
        tfrec->versionId >= 9 && tfrec->cumulativePPower != nullptr && tfrec->bandPower->length >= batch + 2;
    if (bandPowers) {
        _qvDVector table = headOf(tfrec->bandTableInv, batch + 2);
        _qvDVector power = headOf(tfrec->bandPower, batch + 2);
        tfCalcCumulativePPower(&table, &power, tfrec->lagAxis, tfrec->cumulativePPower);
    }
    // Each channel's curve uses the reference frequency its worker analysed.
    for (long m = 0; m < batch; m++) {
        tfUpdateBandPeriodicity(tfrec->modulationCorrelation->data, m * fftl, a.useReciprocalLagWeight,
                                tfrec->versionId, tfrec->periodicity, tfrec->threcs[m].f0, a.f0floor, s.fs,
                                a.tuningFactor, a.periodicityShaping);
        // Floating-point sums depend on their order, so adding in channel order gives the same
        // curve whichever worker finishes first.
        for (long i = 0; i < tfrec->periodicity->length; i++) {
            tfrec->cumulativePeriodicity->data[i] += tfrec->periodicity->data[i];
        }
    }
    tfCalcF0Candidates(tfrec->cumulativePeriodicity, bandPowers ? tfrec->cumulativePPower : nullptr, s.fs,
                       a.numberOfF0Candidates, a.biasCorrection, s.calibrationConstant, f0Candidates);
}
