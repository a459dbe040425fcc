// Second-generation F0 extraction: defaults, the whole-signal drivers, the
// per-frame step and the wrappers with fixed values.
#include <cmath>
#include <cstdint>

#include "base/qvBase.h"
#include "signal/filter.h"
#include "vector/vector.h"
#include "velmorin/spectrogram/velmorinKolvexBody.h"
#include "velmorin/f0/velmorinKolvexF0.h"

namespace {

constexpr int f0Progress = 1;

// The callback's answer to a progress report; true (go on) without one.
bool report(qvVelmorinCallbackFunc callback, long percent, void *userData)
{
    if (callback == nullptr) return true;
    return callback(f0Progress, reinterpret_cast<void *>(static_cast<intptr_t>(percent)), userData) != 0;
}

struct Analysis {
    double f0floor, f0ceil, shiftm, fs, nominalSamplingFrequency;
    long fftl, channelsPerOctave, numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, numberOfF0Candidates;
    double vuvThreshold, tuningFactor, periodicityShaping, compensationCoefficient, exponentControl,
        correctionForBlackman, biasCorrection;
    qvBool dcRemoval, windowNormalization, useReciprocalLagWeight, calibration;
    long versionId;
};

// Which driver runs the frames: the serial one channel by channel on a
// record of batch 1, or the batched one over all channels (on worker threads
// with `threads`).
struct Driver {
    bool batched;
    qvBool threads;
};

double topMember(qvDVectors set, long member)
{
    qvDVector v = set->num_vector > member ? set->vector[member] : nullptr;
    return v != nullptr && v->length > 0 ? v->data[0] : 0.0;
}

void releaseMembers(qvDVectors set)
{
    for (long m = 0; m < set->num_vector; m++) {
        if (set->vector[m] != nullptr) xdvfree(set->vector[m]);
        set->vector[m] = nullptr;
    }
}

// Refines the top candidate of a frame whose candidates are in the set.
double refineTop(KolvexF0Rec *tfrec, qvDVector x, double tc, double f0floor, double f0ceil, double fsd,
                 long numberOfHarmonicsForRefinement, double vuvThreshold, qvDVectors f0Candidates,
                 double *outPeriodicityLevel, double *outUnvoicedF0)
{
    const double refined = tfRefineF0(x, f0floor, f0ceil, fsd, tc, topMember(f0Candidates, 0),
                                      numberOfHarmonicsForRefinement, tfrec->versionId);
    const double level = topMember(f0Candidates, 1);
    if (outPeriodicityLevel != nullptr) *outPeriodicityLevel = level;
    if (outUnvoicedF0 != nullptr) *outUnvoicedF0 = refined;
    return vuvThreshold > level ? 0.0 : refined;
}

// Frame ii of nloop at shift s: the batched grid is made symmetric about
// its centre when nloop is odd.
double symmetricFrameTime(long ii, long nloop, double s)
{
    if (nloop % 2 == 0 || ii < nloop / 2) return static_cast<double>(ii) * s;
    const long count = nloop - 1;
    const double endTime = static_cast<double>(count) * s;
    if (ii == count / 2) return endTime / 2.0;
    return endTime - static_cast<double>(count - ii) * s;
}

qvDVectors extractF0(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector x, const Analysis &a, Driver driver,
                     qvVelmorinCallbackFunc callback, void *userData, long *outNumChannels,
                     qvDVectors **outF0CandidatesSeq)
{
    if (x == nullptr || x->length < 1) return nullptr;
    const double ndivide = std::floor(a.fs / a.nominalSamplingFrequency);
    if (!(ndivide >= 1.0)) {
        qvWarning("velmorin kolvex F0: sampling frequency %f Hz is below the nominal %f Hz.\n", a.fs,
                  a.nominalSamplingFrequency);
        return nullptr;
    }
    const double fsd = a.fs / ndivide;
    const long channels = tfGetKolvexF0MaxChannel(a.f0floor, a.f0ceil, a.channelsPerOctave, nullptr) + 1;
    const long batch = driver.batched ? channels : 1;
    int fastFlag = 0;
    qvGetVectorPluginFastMode(vectorPlugin, &fastFlag);
    const long order = tbGetKolvexFFTPow2Gen9(a.f0floor, a.correctionForBlackman, fsd, a.fftl, a.versionId);
    KolvexF0Rec *tfrec = xtfCreateF0Rec(fftPlugin, vectorPlugin, order, batch, channels, fastFlag,
                                        driver.batched ? driver.threads : QV_FALSE, fsd, a.versionId);
    if (tfrec == nullptr) {
        qvWarning("velmorin kolvex F0: cannot initialize FFT.\n");
        return nullptr;
    }
    if (outNumChannels != nullptr) *outNumChannels = channels;
    qvDVector frequencyList =
        driver.batched ? xtfGetKolvexF0FreqList(tfrec, a.f0floor, a.f0ceil, a.channelsPerOctave, batch) : nullptr;
    const long cycles = a.numberOfHarmonicsForExtraction;
    double calibrationConstant = 1.0;
    if (a.calibration) {
        calibrationConstant = tfGetCalibration(
            tfrec, frequencyList, a.f0floor, a.f0ceil, fsd, a.channelsPerOctave, cycles, a.tuningFactor,
            a.periodicityShaping, a.compensationCoefficient, a.exponentControl, a.correctionForBlackman,
            a.biasCorrection, a.dcRemoval, a.windowNormalization, a.useReciprocalLagWeight, driver.threads);
        // A pulse train always has a positive score; anything else would
        // turn every later score into a division by zero or a sign flip.
        if (!(calibrationConstant > 0.0)) {
            qvWarning("velmorin kolvex F0: calibration failed (%f); scores are not calibrated.\n", calibrationConstant);
            calibrationConstant = 1.0;
        }
    }
    qvDVector xd = xdvdecimateex(x, static_cast<long>(ndivide), 0, 0);
    if (vectorPlugin != nullptr && xd->plugin != vectorPlugin) dvsetplugin(xd, vectorPlugin);
    qv::pullForHost(xd);

    const double s = a.shiftm / 1000.0;
    const long nloop = static_cast<long>(std::floor(static_cast<double>(xd->length - 1) / fsd / s)) + 1;
    const long members = a.versionId >= 9 ? 3 : 2;
    qvDVector f0 = xdvallocul(vectorPlugin, nloop, 0);
    qvDVector level = xdvallocul(vectorPlugin, nloop, 0);
    qvDVector unvoicedF0 = xdvallocul(vectorPlugin, nloop, 0);
    qvDVectors *sequence = nullptr;
    qvDVectors single = nullptr;
    if (outF0CandidatesSeq != nullptr) {
        sequence = static_cast<qvDVectors *>(xqvMallocArray(static_cast<size_t>(nloop), sizeof(qvDVectors)));
        for (long ii = 0; ii < nloop; ii++) sequence[ii] = xdvsalloc(members);
    } else {
        single = xdvsalloc(members);
    }
    const auto release = [&] {
        xtfDestroyF0Rec(tfrec);
        xdvfree(xd);
        xtfFreeKolvexF0FreqList(frequencyList);
    };

    double tc = 0.0;
    for (long ii = 0; ii < nloop; ii++) {
        if (!report(callback, ii * 100 / nloop, userData)) {
            release();
            tfFreeF0CandidatesSeq(sequence, nloop);
            if (single != nullptr) xdvsfree(single);
            for (qvDVector v : {f0, level, unvoicedF0}) xdvfree(v);
            return nullptr;
        }
        if (driver.batched) tc = symmetricFrameTime(ii, nloop, s);
        qvDVectors candidates = sequence != nullptr ? sequence[ii] : single;
        if (sequence == nullptr) releaseMembers(candidates);
        if (driver.batched) {
            f0->data[ii] = tfKolvexF0Batched(
                tfrec, xd, tc, frequencyList, a.f0floor, a.f0ceil, fsd, a.channelsPerOctave, cycles,
                a.numberOfHarmonicsForRefinement, a.numberOfF0Candidates, a.vuvThreshold, a.tuningFactor,
                a.periodicityShaping, a.compensationCoefficient, a.exponentControl, a.correctionForBlackman,
                a.biasCorrection, calibrationConstant, a.dcRemoval, a.windowNormalization, a.useReciprocalLagWeight,
                driver.threads, candidates, level->data + ii, unvoicedF0->data + ii);
        } else {
            f0->data[ii] = tfKolvexF0Frame(
                tfrec, xd, tc, a.f0floor, a.f0ceil, fsd, a.channelsPerOctave, cycles, a.numberOfHarmonicsForRefinement,
                a.numberOfF0Candidates, a.vuvThreshold, a.tuningFactor, a.periodicityShaping, a.compensationCoefficient,
                a.exponentControl, a.correctionForBlackman, a.biasCorrection, calibrationConstant, a.dcRemoval,
                a.windowNormalization, a.useReciprocalLagWeight, candidates, level->data + ii, unvoicedF0->data + ii);
            tc += s;
        }
    }
    release();
    if (outF0CandidatesSeq != nullptr) *outF0CandidatesSeq = sequence;
    if (single != nullptr) xdvsfree(single);

    qvDVectors info = xdvsalloc(3);
    info->vector[0] = f0;
    info->vector[1] = level;
    info->vector[2] = unvoicedF0;
    if (!report(callback, 100, userData)) {
        xdvsfree(info);
        return nullptr;
    }
    return info;
}

Analysis fixedAnalysis(long versionId, double f0floor, double f0ceil, double shiftm, double fs, long fftl,
                       long channelsPerOctave, long numberOfHarmonicsForExtraction, long numberOfHarmonicsForRefinement,
                       double vuvThreshold)
{
    const bool gen9 = versionId >= 9;
    return Analysis{.f0floor = f0floor,
                    .f0ceil = f0ceil,
                    .shiftm = shiftm,
                    .fs = fs,
                    .nominalSamplingFrequency = gen9 ? 6000.0 : 4000.0,
                    .fftl = fftl,
                    .channelsPerOctave = channelsPerOctave,
                    .numberOfHarmonicsForExtraction = numberOfHarmonicsForExtraction,
                    .numberOfHarmonicsForRefinement = numberOfHarmonicsForRefinement,
                    .numberOfF0Candidates = 1,
                    .vuvThreshold = vuvThreshold,
                    .tuningFactor = 0.0,
                    .periodicityShaping = gen9 ? 2.5 : 1.0,
                    .compensationCoefficient = 0.0,
                    .exponentControl = 1.0,
                    .correctionForBlackman = gen9 ? 4.0 : 2.0,
                    .biasCorrection = gen9 ? 0.07 : 0.0,
                    .dcRemoval = QV_TRUE,
                    .windowNormalization = gen9 ? QV_TRUE : QV_FALSE,
                    .useReciprocalLagWeight = QV_FALSE,
                    .calibration = gen9 ? QV_TRUE : QV_FALSE,
                    .versionId = gen9 ? 9L : 8L};
}

// One frame with the fixed values of a version, on a candidate set of its
// own.
double fixedFrame(long versionId, KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                  double f0ceil, double fsd, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                  long numberOfHarmonicsForRefinement, double vuvThreshold, double *outPeriodicityLevel)
{
    const Analysis a = fixedAnalysis(versionId, f0floor, f0ceil, 0.0, fsd, 0, channelsPerOctave,
                                     numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold);
    qvDVectors candidates = xdvsalloc(versionId >= 9 ? 3 : 2);
    const double f0 = tfKolvexF0Batched(
        tfrec, x, tc, frequencyList, f0floor, f0ceil, fsd, channelsPerOctave, numberOfHarmonicsForExtraction,
        numberOfHarmonicsForRefinement, 1, vuvThreshold, a.tuningFactor, a.periodicityShaping,
        a.compensationCoefficient, a.exponentControl, a.correctionForBlackman, a.biasCorrection, 1.0, a.dcRemoval,
        a.windowNormalization, a.useReciprocalLagWeight, QV_FALSE, candidates, outPeriodicityLevel, nullptr);
    xdvsfree(candidates);
    return f0;
}

} // namespace

void tfGetKolvexDefaultParamsGen9(double *f0floor, double *f0ceil, double *nominalSamplingFrequency,
                                  long *channelsPerOctave, long *numberOfHarmonicsForExtraction,
                                  long *numberOfHarmonicsForRefinement, long *numberOfF0Candidates,
                                  double *vuvThreshold, double *tuningFactor, double *periodicityShaping,
                                  double *compensationCoefficient, double *exponentControl,
                                  double *correctionForBlackman, double *biasCorrection, qvBool *calibration,
                                  long versionId)
{
    const bool gen9 = versionId >= 9;
    const auto set = [](auto *out, auto value) {
        if (out != nullptr) *out = value;
    };
    set(f0floor, 32.0);
    set(f0ceil, gen9 ? 650.0 : 300.0);
    set(nominalSamplingFrequency, gen9 ? 6000.0 : 4000.0);
    set(channelsPerOctave, gen9 ? 3L : 2L);
    set(numberOfHarmonicsForExtraction, 4L);
    set(numberOfHarmonicsForRefinement, 3L);
    set(numberOfF0Candidates, gen9 ? 5L : 1L);
    set(vuvThreshold, gen9 ? 0.0 : 0.9);
    set(tuningFactor, 0.0);
    set(periodicityShaping, gen9 ? 2.5 : 1.0);
    set(compensationCoefficient, 0.0);
    set(exponentControl, 1.0);
    set(correctionForBlackman, gen9 ? 4.0 : 2.0);
    set(biasCorrection, gen9 ? 0.07 : 0.0);
    set(calibration, gen9 ? QV_TRUE : QV_FALSE);
}

void tfGetKolvexDefaultParams(double *f0floor, double *f0ceil, double *nominalSamplingFrequency,
                              long *channelsPerOctave, long *numberOfHarmonicsForExtraction,
                              long *numberOfHarmonicsForRefinement, double *vuvThreshold, double *periodicityShaping,
                              double *compensationCoefficient, double *correctionForBlackman)
{
    tfGetKolvexDefaultParamsGen9(f0floor, f0ceil, nominalSamplingFrequency, channelsPerOctave,
                                 numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, nullptr, vuvThreshold,
                                 nullptr, periodicityShaping, compensationCoefficient, nullptr, correctionForBlackman,
                                 nullptr, nullptr, 8);
}

qvDVectors xvelmorinKolvexF0BatchedGen9(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector x, double f0floor,
                                        double f0ceil, double shiftm, double fs, double nominalSamplingFrequency,
                                        long fftl, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                        long numberOfHarmonicsForRefinement, long numberOfF0Candidates,
                                        double vuvThreshold, double tuningFactor, double periodicityShaping,
                                        double compensationCoefficient, double exponentControl,
                                        double correctionForBlackman, double biasCorrection, qvBool dcRemoval,
                                        qvBool windowNormalization, qvBool useReciprocalLagWeight, qvBool calibration,
                                        qvBool useThreadForChannel, long versionId, qvVelmorinCallbackFunc callback,
                                        void *userData, long *outNumChannels, qvDVectors **outF0CandidatesSeq)
{
    return extractF0(fftPlugin, vectorPlugin, x,
                     Analysis{f0floor, f0ceil, shiftm, fs, nominalSamplingFrequency, fftl, channelsPerOctave,
                              numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, numberOfF0Candidates,
                              vuvThreshold, tuningFactor, periodicityShaping, compensationCoefficient, exponentControl,
                              correctionForBlackman, biasCorrection, dcRemoval, windowNormalization,
                              useReciprocalLagWeight, calibration, versionId},
                     Driver{true, useThreadForChannel}, callback, userData, outNumChannels, outF0CandidatesSeq);
}

qvDVectors xvelmorinKolvexF0Gen9(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector x, double f0floor, double f0ceil,
                                 double shiftm, double fs, double nominalSamplingFrequency, long fftl,
                                 long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                 long numberOfHarmonicsForRefinement, long numberOfF0Candidates, double vuvThreshold,
                                 double tuningFactor, double periodicityShaping, double compensationCoefficient,
                                 double exponentControl, double correctionForBlackman, double biasCorrection,
                                 qvBool dcRemoval, qvBool windowNormalization, qvBool useReciprocalLagWeight,
                                 qvBool calibration, long versionId, qvVelmorinCallbackFunc callback, void *userData,
                                 long *outNumChannels, qvDVectors **outF0CandidatesSeq)
{
    // Channel by channel on a record of batch 1.
    return extractF0(fftPlugin, vectorPlugin, x,
                     Analysis{f0floor, f0ceil, shiftm, fs, nominalSamplingFrequency, fftl, channelsPerOctave,
                              numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, numberOfF0Candidates,
                              vuvThreshold, tuningFactor, periodicityShaping, compensationCoefficient, exponentControl,
                              correctionForBlackman, biasCorrection, dcRemoval, windowNormalization,
                              useReciprocalLagWeight, calibration, versionId},
                     Driver{false, QV_FALSE}, callback, userData, outNumChannels, outF0CandidatesSeq);
}

double tfKolvexF0Batched(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                         double f0ceil, double fsd, long channelsPerOctave, long cycles,
                         long numberOfHarmonicsForRefinement, long maxCandidates, double vuvThreshold,
                         double tuningFactor, double periodicityShaping, double compensationCoefficient,
                         double exponentControl, double correctionForBlackman, double biasCorrection,
                         double caliburationConstant, qvBool dcRemoval, qvBool windowNormalization,
                         qvBool useReciprocalLagWeight, qvBool useThreadForChannel, qvDVectors f0Candidates,
                         double *outPeriodicityLevel, double *outUnvoicedF0)
{
    if (frequencyList != nullptr && tfGetF0RecFFTBatch(tfrec) > 1) {
        const auto driver = useThreadForChannel ? tfKolvexF0GBThreaded : tfKolvexF0GBBatched;
        driver(tfrec, x, tc, frequencyList, f0floor, f0ceil, fsd, channelsPerOctave, cycles, maxCandidates,
               tuningFactor, periodicityShaping, compensationCoefficient, exponentControl, correctionForBlackman,
               biasCorrection, caliburationConstant, dcRemoval, windowNormalization, useReciprocalLagWeight,
               f0Candidates);
    } else {
        tfKolvexF0GB(tfrec, x, tc, f0floor, f0ceil, fsd, channelsPerOctave, cycles, maxCandidates, tuningFactor,
                     periodicityShaping, compensationCoefficient, exponentControl, correctionForBlackman,
                     biasCorrection, caliburationConstant, 0, dcRemoval, windowNormalization, useReciprocalLagWeight,
                     f0Candidates);
    }
    return refineTop(tfrec, x, tc, f0floor, f0ceil, fsd, numberOfHarmonicsForRefinement, vuvThreshold, f0Candidates,
                     outPeriodicityLevel, outUnvoicedF0);
}

double tfKolvexF0Frame(KolvexF0Rec *tfrec, qvDVector x, double tc, double f0floor, double f0ceil, double fsd,
                       long channelsPerOctave, long cycles, long numberOfHarmonicsForRefinement, long maxCandidates,
                       double vuvThreshold, double tuningFactor, double periodicityShaping,
                       double compensationCoefficient, double exponentControl, double correctionForBlackman,
                       double biasCorrection, double caliburationConstant, qvBool dcRemoval, qvBool windowNormalization,
                       qvBool useReciprocalLagWeight, qvDVectors f0Candidates, double *outPeriodicityLevel,
                       double *outUnvoicedF0)
{
    return tfKolvexF0Batched(tfrec, x, tc, nullptr, f0floor, f0ceil, fsd, channelsPerOctave, cycles,
                             numberOfHarmonicsForRefinement, maxCandidates, vuvThreshold, tuningFactor,
                             periodicityShaping, compensationCoefficient, exponentControl, correctionForBlackman,
                             biasCorrection, caliburationConstant, dcRemoval, windowNormalization,
                             useReciprocalLagWeight, QV_FALSE, f0Candidates, outPeriodicityLevel, outUnvoicedF0);
}

void tfFreeF0CandidatesSeq(qvDVectors *f0CandidatesSeq, long count)
{
    if (f0CandidatesSeq == nullptr) return;
    for (long i = 0; i < count; i++) {
        if (f0CandidatesSeq[i] != nullptr) xdvsfree(f0CandidatesSeq[i]);
    }
    _xqvFree(f0CandidatesSeq);
}

qvDVectors xvelmorinKolvexF0Gen9Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs, long fftl,
                                        long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                        long numberOfHarmonicsForRefinement, double vuvThreshold,
                                        qvVelmorinCallbackFunc callback, void *userData)
{
    const Analysis a = fixedAnalysis(9, f0floor, f0ceil, shiftm, fs, fftl, channelsPerOctave,
                                     numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold);
    return extractF0(nullptr, nullptr, x, a, Driver{false, QV_FALSE}, callback, userData, nullptr, nullptr);
}

qvDVectors xvelmorinKolvexF0Gen8Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs, long fftl,
                                        long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                        long numberOfHarmonicsForRefinement, double vuvThreshold,
                                        qvVelmorinCallbackFunc callback, void *userData)
{
    const Analysis a = fixedAnalysis(8, f0floor, f0ceil, shiftm, fs, fftl, channelsPerOctave,
                                     numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold);
    return extractF0(nullptr, nullptr, x, a, Driver{false, QV_FALSE}, callback, userData, nullptr, nullptr);
}

qvDVectors xvelmorinKolvexF0BatchedGen9Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs,
                                               long fftl, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                               long numberOfHarmonicsForRefinement, double vuvThreshold,
                                               qvVelmorinCallbackFunc callback, void *userData)
{
    const Analysis a = fixedAnalysis(9, f0floor, f0ceil, shiftm, fs, fftl, channelsPerOctave,
                                     numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold);
    return extractF0(nullptr, nullptr, x, a, Driver{true, QV_FALSE}, callback, userData, nullptr, nullptr);
}

qvDVectors xvelmorinKolvexF0BatchedGen8Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs,
                                               long fftl, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                               long numberOfHarmonicsForRefinement, double vuvThreshold,
                                               qvVelmorinCallbackFunc callback, void *userData)
{
    const Analysis a = fixedAnalysis(8, f0floor, f0ceil, shiftm, fs, fftl, channelsPerOctave,
                                     numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold);
    return extractF0(nullptr, nullptr, x, a, Driver{true, QV_FALSE}, callback, userData, nullptr, nullptr);
}

double tfKolvexF0FrameGen9Default(KolvexF0Rec *tfrec, qvDVector x, double tc, double f0floor, double f0ceil, double fsd,
                                  long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                  long numberOfHarmonicsForRefinement, double vuvThreshold, double *outPeriodicityLevel)
{
    return fixedFrame(9, tfrec, x, tc, nullptr, f0floor, f0ceil, fsd, channelsPerOctave, numberOfHarmonicsForExtraction,
                      numberOfHarmonicsForRefinement, vuvThreshold, outPeriodicityLevel);
}

double tfKolvexF0FrameGen8Default(KolvexF0Rec *tfrec, qvDVector x, double tc, double f0floor, double f0ceil, double fsd,
                                  long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                  long numberOfHarmonicsForRefinement, double vuvThreshold, double *outPeriodicityLevel)
{
    return fixedFrame(8, tfrec, x, tc, nullptr, f0floor, f0ceil, fsd, channelsPerOctave, numberOfHarmonicsForExtraction,
                      numberOfHarmonicsForRefinement, vuvThreshold, outPeriodicityLevel);
}

double tfKolvexF0BatchedGen9Default(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                                    double f0ceil, double fsd, long channelsPerOctave,
                                    long numberOfHarmonicsForExtraction, long numberOfHarmonicsForRefinement,
                                    double vuvThreshold, double *outPeriodicityLevel)
{
    return fixedFrame(9, tfrec, x, tc, frequencyList, f0floor, f0ceil, fsd, channelsPerOctave,
                      numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold,
                      outPeriodicityLevel);
}

double tfKolvexF0BatchedGen8Default(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                                    double f0ceil, double fsd, long channelsPerOctave,
                                    long numberOfHarmonicsForExtraction, long numberOfHarmonicsForRefinement,
                                    double vuvThreshold, double *outPeriodicityLevel)
{
    return fixedFrame(8, tfrec, x, tc, frequencyList, f0floor, f0ceil, fsd, channelsPerOctave,
                      numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold,
                      outPeriodicityLevel);
}
