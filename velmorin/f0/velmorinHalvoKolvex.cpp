// Second-generation F0 extraction: defaults, the whole-signal drivers, the
// per-frame step and the wrappers with fixed values.
#include <algorithm>
#include <cmath>

#include "base/qvBase.h"
#include "signal/filter.h"
#include "vector/vector.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/f0/velmorinKolvexF0.h"
#include "velmorin/f0/velmorinKolvexF0Frames.h"
#include "velmorin/f0/velmorinKolvexF0Level.h"
#include "velmorin/f0/velmorinKolvexF0Work.h"
#include "velmorin/f0/velmorinRazaraF0.h"
#include "velmorin/spectrogram/velmorinKolvexBody.h"

using velmorin::F0Extraction;
using velmorin::F0FrameSettings;
using velmorin::F0Settings;
using velmorin::OwnedVector;
using velmorin::OwnedVectors;

namespace {

// Gives the first entry of a set's member, or 0.0 when the set has too few members or the member
// is null or empty. A frame with no candidate therefore reads as F0 0.0 and level 0.0 in frameF0.
// The set itself must not be null.
double topMember(qvDVectors set, long member)
{
    qvDVector v = set->num_vector > member ? set->vector[member] : nullptr;
    return v != nullptr && v->length > 0 ? v->data[0] : 0.0;
}

// Keeps the candidates whose F0 lies within [f0floor, f0ceil], those just
// past a bound held to it (limits::f0HeldWithin), strongest first as
// found: the channels span the range in whole steps, so the top one may
// reach past the ceiling, and the periodicity's peaks lie where they fall,
// but a candidate outside the range is no voice the analysis was asked
// for. Member 0 keeps its length, 0 past the kept ones.
void keepCandidatesWithin(qvDVectors set, double f0floor, double f0ceil)
{
    // Without member 0 there is no F0 to judge the candidates by, so the other members stay as
    // they are.
    qvDVector f0s = set->num_vector > 0 ? set->vector[0] : nullptr;
    if (f0s == nullptr) return;
    long kept = 0;
    for (long i = 0; i < f0s->length; i++) {
        // A result of 0.0 marks a candidate to drop. Any other result is the F0 to keep, which may
        // differ from the one found when that lay just past a bound.
        const double f0 = velmorin::limits::f0HeldWithin(f0s->data[i], f0floor, f0ceil);
        if (f0 == 0.0) continue;
        // All members move together, so entry k of each still describes the same candidate. The
        // move is done in place: kept never exceeds i, so no entry is overwritten before it has
        // been read. If the first of the F0s 900, 200, 210 is dropped, entry 1 moves to 0 and
        // entry 2 to 1, and member 0 ends as 200, 210, 0.
        for (long m = 0; m < set->num_vector; m++) {
            qvDVector member = set->vector[m];
            if (member != nullptr && i < member->length) member->data[kept] = member->data[i];
        }
        // The loop above also copied member 0's raw F0 into this slot, so the held value has to be
        // written after it.
        f0s->data[kept++] = f0;
    }
    std::fill(f0s->data + kept, f0s->data + f0s->length, 0.0);
    // Starts at 1 because member 0 keeps its length and is padded with zeros instead. Members are
    // only cut here, never lengthened.
    for (long m = 1; m < set->num_vector; m++) {
        qvDVector member = set->vector[m];
        if (member != nullptr && member->length > kept) xdvrealloc(member, kept);
    }
}

// Measures the record's calibration constant: the divisor of its scores
// when its analysis asks for calibration, else the scale of its voicing
// threshold.
void calibrateRecord(KolvexF0Rec *tfrec, qvDVector frequencyList)
{
    // A reference, not a copy: what is written to s below stays in the record for the frames that
    // use it later.
    F0FrameSettings &s = tfrec->settings;
    const double constant = velmorin::f0::calibrate(tfrec, s, frequencyList);
    if (!s.analysis.calibration) {
        // frameF0 multiplies vuvThreshold by this scale. A constant that is zero, negative or not
        // a number leaves the scale as it was.
        if (constant > 0.0) s.voicingScale = constant;
        return;
    }
    // A pulse train always has a positive score; anything else would turn
    // every later score into a division by zero or a sign flip.
    if (!(constant > 0.0)) {
        qvWarning("velmorin kolvex F0: calibration failed (%f); scores are not calibrated.\n", constant);
        return;
    }
    // Reached only with a constant above zero. The test above is written as a negated comparison
    // so that a NaN, which compares false with everything, is turned away as well.
    s.calibrationConstant = constant;
}

// The analysis of the wrappers with fixed values: the version's defaults
// with one candidate.
F0Settings fixedAnalysis(long versionId, double f0floor, double f0ceil, long channelsPerOctave,
                         long numberOfHarmonicsForExtraction, long numberOfHarmonicsForRefinement, double vuvThreshold)
{
    // What is not overwritten below stays at the version's default, among it
    // nominalSamplingFrequency, from which extract works out the decimation.
    F0Settings a = velmorin::f0::defaultsFor(versionId);
    a.f0floor = f0floor;
    a.f0ceil = f0ceil;
    a.channelsPerOctave = channelsPerOctave;
    a.numberOfHarmonicsForExtraction = numberOfHarmonicsForExtraction;
    a.numberOfHarmonicsForRefinement = numberOfHarmonicsForRefinement;
    // With a single candidate there is no second one to move up when keepCandidatesWithin drops
    // it. The frame then goes on with F0 0.0 and level 0.0.
    a.numberOfF0Candidates = 1;
    a.vuvThreshold = vuvThreshold;
    return a;
}

// Common body of the four whole-signal wrappers. They differ only in versionId and batched, and
// give back neither the channel count nor the candidates, so extract gets null for both.
qvDVectors fixedExtraction(long versionId, qvBool batched, qvDVector x, double f0floor, double f0ceil, double shiftm,
                           double fs, long fftl, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                           long numberOfHarmonicsForRefinement, double vuvThreshold, qvVelmorinCallbackFunc callback,
                           void *userData)
{
    // Designated initializers must follow the order in which F0Extraction declares its members.
    // The two plugins are not named here and so take the struct's own defaults.
    const F0Extraction e{.analysis = fixedAnalysis(versionId, f0floor, f0ceil, channelsPerOctave,
                                                   numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement,
                                                   vuvThreshold),
                         .versionId = versionId,
                         .shiftm = shiftm,
                         .fs = fs,
                         .fftl = fftl,
                         .batched = batched};
    return velmorin::f0::extract(x, e, callback, userData, nullptr, nullptr);
}

// x (at rate fs) decimated by factor, at the working level: a loud x, or one
// with outliers, is brought there (the gain goes to *gain) through a copy
// that lasts only for the decimation. Null when memory runs short.
qvDVector decimatedAtWorkingLevel(qvDVector x, double fs, long factor, double *gain)
{
    // The working samples must outlive the decimation that reads them, which is why this is a
    // named local. The gain is stored before the samples are checked, so *gain is written even
    // when the result is null.
    const velmorin::level::WorkingSamples working(x, fs);
    *gain = working.gain();
    // The decimated vector is separate from the working samples and belongs to the caller; extract
    // puts it straight into an OwnedVector.
    return working.samples() != nullptr ? xdvdecimateex(working.samples(), factor, 0, 0) : nullptr;
}

// One frame with the fixed values of a version, on a candidate set of its
// own.
double fixedFrame(long versionId, KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                  double f0ceil, double fsd, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                  long numberOfHarmonicsForRefinement, double vuvThreshold, double *outPeriodicityLevel)
{
    // These settings start from the struct's defaults and not from tfrec->settings. frameF0 takes
    // its voicing scale from the settings it is handed, so a scale that calibrateRecord stored in
    // the record does not reach the threshold here.
    F0FrameSettings s;
    s.analysis = fixedAnalysis(versionId, f0floor, f0ceil, channelsPerOctave, numberOfHarmonicsForExtraction,
                               numberOfHarmonicsForRefinement, vuvThreshold);
    // fsd has to be the rate of the x passed in, that is the rate after decimation, since the
    // refinement relates tc and the harmonics to samples through it.
    s.fs = fsd;
    // Sets have three members from version 9 on and two before, the same rule as in extract. The
    // set is freed on return, so the caller sees only the F0 and the level.
    OwnedVectors candidates(xdvsalloc(versionId >= 9 ? 3 : 2));
    return velmorin::f0::frameF0(tfrec, s, x, tc, frequencyList, candidates.get(), outPeriodicityLevel, nullptr);
}

} // namespace

// Works in a fixed order: rates and sizes, the record, its calibration, the decimated signal, the
// frames, then the result. The caller owns the returned set of three vectors. Null comes back for
// an empty signal, an unusable rate, a record or decimated signal that could not be made, a frame
// run that reports failure, or a progress report that returns false.
qvDVectors velmorin::f0::extract(qvDVector x, const F0Extraction &e, qvVelmorinCallbackFunc callback, void *userData,
                                 long *outNumChannels, qvDVectors **outF0CandidatesSeq)
{
    const F0Settings &a = e.analysis;
    // The frame count below is built on length - 1, so at least one sample is needed.
    if (x == nullptr || x->length < 1) return nullptr;
    // A factor below 1 is the sign that the rate cannot be brought to the nominal one by
    // whole-number decimation, either because it is too low or because it is far too high.
    const long ndivide = limits::decimationFactor(e.fs, a.nominalSamplingFrequency);
    if (ndivide < 1) {
        qvWarning("velmorin kolvex F0: sampling frequency %f Hz is %s the nominal %f Hz.\n", e.fs,
                  e.fs < a.nominalSamplingFrequency ? "below" : "more than a million times", a.nominalSamplingFrequency);
        return nullptr;
    }
    F0FrameSettings settings;
    settings.analysis = a;
    // The true rate after decimation, which need not equal the nominal one: a factor of 3 takes
    // 44100 Hz to 14700 Hz. Everything that follows uses this rate.
    settings.fs = e.fs / static_cast<double>(ndivide);
    const double fsd = settings.fs;
    // The function gives the highest channel index, counted from 0, hence the 1 added: a top index
    // of 95 means 96 channels.
    const long channels = tfGetKolvexF0MaxChannel(a.f0floor, a.f0ceil, a.channelsPerOctave, nullptr) + 1;
    // The batched way holds all channels of a frame in one batch, the other way takes one channel
    // at a time.
    const long batch = e.batched ? channels : 1;
    // Set before the query, so that the flag has a defined value even if the query writes nothing.
    int fastFlag = 0;
    qvGetVectorPluginFastMode(e.vectorPlugin, &fastFlag);
    // The FFT order depends on the lowest F0 and on the decimated rate, so it can only be worked
    // out once fsd is known. The same order goes to createRec and to runFrames.
    const long order = tbGetKolvexFFTPow2Gen9(a.f0floor, a.correctionForBlackman, fsd, e.fftl, e.versionId);
    // From here on the record's settings are the ones that count: calibrateRecord writes into
    // those, and the local settings are not read again.
    OwnedRec tfrec(createRec(e.fftPlugin, e.vectorPlugin, settings, order, batch, channels, fastFlag, e.versionId));
    if (tfrec == nullptr) {
        qvWarning("velmorin kolvex F0: cannot initialize FFT.\n");
        return nullptr;
    }
    // Written only once the record exists. The returns above leave the caller's variable
    // untouched.
    if (outNumChannels != nullptr) *outNumChannels = channels;
    // Only the batched way has a frequency list. Otherwise it is null, and that null is passed on
    // to the calibration and the frames as the sign of channel-by-channel work.
    OwnedVector frequencyList(
        e.batched ? xtfGetKolvexF0FreqList(tfrec.get(), a.f0floor, a.f0ceil, a.channelsPerOctave, batch) : nullptr);
    // Has to come before runFrames, so that the constant or the voicing scale is already in the
    // record when the first frame is scored. It needs no signal, only the record and the list.
    calibrateRecord(tfrec.get(), frequencyList.get());
    // Stays 1.0 for a signal that needed no scaling, and the rescaling of the band powers further
    // down is then skipped.
    double gain = 1.0;
    OwnedVector xd(decimatedAtWorkingLevel(x, e.fs, ndivide, &gain));
    if (xd == nullptr) return nullptr;
    // The vector gets the requested plugin first, and its data is pulled for the host after that.
    if (e.vectorPlugin != nullptr && xd->plugin != e.vectorPlugin) dvsetplugin(xd.get(), e.vectorPlugin);
    qv::pullForHost(xd.get());

    const double s = e.shiftm / 1000.0;
    // One frame for each shift that starts no later than the last sample. For 8000 samples at 8000
    // Hz and a 5 ms shift, 7999 / 8000 / 0.005 is 199.975, so there are 199 + 1 = 200 frames, at 0
    // to 0.995 s. A single sample still gives one frame. The shift must be above zero.
    const long nloop = static_cast<long>(std::floor(static_cast<double>(xd->length - 1) / fsd / s)) + 1;
    // These three hold one value per frame. The run writes to them through raw data pointers, so
    // they have to stay owned here until runFrames has returned.
    OwnedVector f0(xdvallocul(e.vectorPlugin, nloop, 0));
    OwnedVector level(xdvallocul(e.vectorPlugin, nloop, 0));
    OwnedVector unvoicedF0(xdvallocul(e.vectorPlugin, nloop, 0));
    // Without batching the frames run on a single worker; only batched runs are split.
    const long workers = e.batched ? velmorin::frameWorkers(nloop) : 1;
    // The first argument says whether the caller wants the candidates of every frame. The member
    // count follows the version, as in fixedFrame.
    CandidateSets candidates(outF0CandidatesSeq != nullptr, nloop, e.versionId >= 9 ? 3 : 2, workers);
    const velmorin::ProgressReporter progress(callback, velmorin::ProgressKind::f0, userData);
    // This only borrows the pointers: the record, the signal, the list and the outputs must all
    // outlive the run.
    const FrameRun run{tfrec.get(), xd.get(),    frequencyList.get(), s, nloop, workers,
                       f0->data,    level->data, unvoicedF0->data};
    // The braced values repeat those tfrec was created with and have to agree with them, or the
    // frames would not all be analysed alike.
    if (!runFrames(run, {e.fftPlugin, e.vectorPlugin, order, batch, channels, fastFlag}, candidates, progress))
        return nullptr;
    // The frames are done, so the record can go before the results are put together. run still
    // holds its pointer and must not be used after this.
    tfrec.reset();
    // Powers grow with the square of the gain. At a gain of 0.5 the samples are halved and their
    // powers are a quarter of the signal's own, so the factor is 1 / 0.25 = 4.
    if (outF0CandidatesSeq != nullptr) {
        *outF0CandidatesSeq = candidates.release();
        // The band powers go back to the signal's own level.
        if (gain != 1.0) velmorin::f0::scaleBandPowers(*outF0CandidatesSeq, nloop, 1.0 / (gain * gain));
    }

    // The order of the members is fixed: 0 is the F0 after the voicing decision, 1 the periodicity
    // level, 2 the refined F0 without that decision. trackVoicing relies on these positions.
    OwnedVectors info(xdvsalloc(3));
    info->vector[0] = f0.release();
    info->vector[1] = level.release();
    info->vector[2] = unvoicedF0.release();
    // The callback can still turn the result down here. info then frees the three vectors as it
    // goes out of scope.
    if (!progress.report(100)) return nullptr;
    return info.release();
}

// Finds the candidates of the frame at tc, drops those out of range, refines the best one left and
// decides whether the frame is voiced. f0Candidates must not be null, and on return it holds the
// filtered candidates. Either out pointer may be null.
double velmorin::f0::frameF0(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc,
                             qvDVector frequencyList, qvDVectors f0Candidates, double *outPeriodicityLevel,
                             double *outUnvoicedF0)
{
    const F0Settings &a = s.analysis;
    frameCandidates(tfrec, s, x, tc, frequencyList, f0Candidates);
    // Must stand between finding and refining: it moves the strongest candidate within the range
    // to entry 0, which is where topMember reads.
    keepCandidatesWithin(f0Candidates, a.f0floor, a.f0ceil);
    // The refinement also runs for frames that turn out unvoiced, since outUnvoicedF0 reports its
    // result for them too. If no candidate was kept, it starts from 0.0.
    const double refined = tfRefineF0(x, a.f0floor, a.f0ceil, s.fs, tc, topMember(f0Candidates, 0),
                                      a.numberOfHarmonicsForRefinement, tfrec->versionId);
    // Read after the filtering, so the level belongs to the same candidate as the refined F0. If
    // the strongest was dropped, this is the level of the next one kept.
    const double level = topMember(f0Candidates, 1);
    if (outPeriodicityLevel != nullptr) *outPeriodicityLevel = level;
    // The value as refined, not yet held within the range. voicedWithin does that later for
    // tracked F0.
    if (outUnvoicedF0 != nullptr) *outUnvoicedF0 = refined;
    // The comparison is strict: with a threshold of 0.5 and a scale of 1.5 the limit is 0.75, so a
    // level of 0.7 gives 0.0 while exactly 0.75 counts as voiced. The refinement can move an F0
    // out of the range, so it is held to it once more.
    return a.vuvThreshold * s.voicingScale > level ? 0.0 : velmorin::f0::heldWithinRange(refined, a);
}

// Writes the defaults of a version to those pointers that are not null. The settings for DC
// removal, window normalization and reciprocal lag weight have no output here.
void tfGetKolvexDefaultParamsGen9(double *f0floor, double *f0ceil, double *nominalSamplingFrequency,
                                  long *channelsPerOctave, long *numberOfHarmonicsForExtraction,
                                  long *numberOfHarmonicsForRefinement, long *numberOfF0Candidates,
                                  double *vuvThreshold, double *tuningFactor, double *periodicityShaping,
                                  double *compensationCoefficient, double *exponentControl,
                                  double *correctionForBlackman, double *biasCorrection, qvBool *calibration,
                                  long versionId)
{
    const F0Settings d = velmorin::f0::defaultsFor(versionId);
    // Generic because the outputs are of type double, long and qvBool. Skipping null lets
    // tfGetKolvexDefaultParams ask for a part of the values.
    const auto set = [](auto *out, auto value) {
        if (out != nullptr) *out = value;
    };
    set(f0floor, d.f0floor);
    set(f0ceil, d.f0ceil);
    set(nominalSamplingFrequency, d.nominalSamplingFrequency);
    set(channelsPerOctave, d.channelsPerOctave);
    set(numberOfHarmonicsForExtraction, d.numberOfHarmonicsForExtraction);
    set(numberOfHarmonicsForRefinement, d.numberOfHarmonicsForRefinement);
    set(numberOfF0Candidates, d.numberOfF0Candidates);
    set(vuvThreshold, d.vuvThreshold);
    set(tuningFactor, d.tuningFactor);
    set(periodicityShaping, d.periodicityShaping);
    set(compensationCoefficient, d.compensationCoefficient);
    set(exponentControl, d.exponentControl);
    set(correctionForBlackman, d.correctionForBlackman);
    set(biasCorrection, d.biasCorrection);
    set(calibration, d.calibration);
}

// The defaults of version 8. The five nulls stand for values this signature does not offer: the
// candidate count, tuning factor, exponent control, bias correction and calibration.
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

// The batched driver runs the same way with or without a thread per channel
// asked for: a frame's channels are far too little work to hand over, a
// chunk of frames is not.
qvDVectors xvelmorinKolvexF0BatchedGen9(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector x, double f0floor,
                                        double f0ceil, double shiftm, double fs, double nominalSamplingFrequency,
                                        long fftl, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                        long numberOfHarmonicsForRefinement, long numberOfF0Candidates,
                                        double vuvThreshold, double tuningFactor, double periodicityShaping,
                                        double compensationCoefficient, double exponentControl,
                                        double correctionForBlackman, double biasCorrection, qvBool dcRemoval,
                                        qvBool windowNormalization, qvBool useReciprocalLagWeight, qvBool calibration,
                                        qvBool /*useThreadForChannel*/, long versionId, qvVelmorinCallbackFunc callback,
                                        void *userData, long *outNumChannels, qvDVectors **outF0CandidatesSeq)
{
    // The analysis values are given by position, so they must follow the member order of
    // F0Settings. Many neighbours share the type double, and a swapped pair would compile without
    // a word.
    return velmorin::f0::extract(
        x,
        {.analysis = {f0floor, f0ceil, nominalSamplingFrequency, channelsPerOctave, numberOfHarmonicsForExtraction,
                      numberOfHarmonicsForRefinement, numberOfF0Candidates, vuvThreshold, tuningFactor,
                      periodicityShaping, compensationCoefficient, exponentControl, correctionForBlackman,
                      biasCorrection, dcRemoval, windowNormalization, useReciprocalLagWeight, calibration},
         .versionId = versionId,
         .shiftm = shiftm,
         .fs = fs,
         .fftl = fftl,
         .batched = QV_TRUE,
         .fftPlugin = fftPlugin,
         .vectorPlugin = vectorPlugin},
        callback, userData, outNumChannels, outF0CandidatesSeq);
}

// Takes the same analysis values as the batched driver, but extract then uses a batch of one
// channel, no frequency list and a single worker.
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
    return velmorin::f0::extract(
        x,
        {.analysis = {f0floor, f0ceil, nominalSamplingFrequency, channelsPerOctave, numberOfHarmonicsForExtraction,
                      numberOfHarmonicsForRefinement, numberOfF0Candidates, vuvThreshold, tuningFactor,
                      periodicityShaping, compensationCoefficient, exponentControl, correctionForBlackman,
                      biasCorrection, dcRemoval, windowNormalization, useReciprocalLagWeight, calibration},
         .versionId = versionId,
         .shiftm = shiftm,
         .fs = fs,
         .fftl = fftl,
         .batched = QV_FALSE,
         .fftPlugin = fftPlugin,
         .vectorPlugin = vectorPlugin},
        callback, userData, outNumChannels, outF0CandidatesSeq);
}

// One frame with every value given by the caller. x must be the decimated signal at rate fsd, and
// f0Candidates is required, because frameF0 filters it in place and reads the result from it.
double tfKolvexF0Batched(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                         double f0ceil, double fsd, long channelsPerOctave, long cycles,
                         long numberOfHarmonicsForRefinement, long maxCandidates, double vuvThreshold,
                         double tuningFactor, double periodicityShaping, double compensationCoefficient,
                         double exponentControl, double correctionForBlackman, double biasCorrection,
                         double caliburationConstant, qvBool dcRemoval, qvBool windowNormalization,
                         qvBool useReciprocalLagWeight, qvBool useThreadForChannel, qvDVectors f0Candidates,
                         double *outPeriodicityLevel, double *outUnvoicedF0)
{
    F0FrameSettings s = velmorin::kolvex::frameSettingsOf(
        f0floor, f0ceil, fsd, channelsPerOctave, cycles, maxCandidates, tuningFactor, periodicityShaping,
        compensationCoefficient, exponentControl, correctionForBlackman, biasCorrection, caliburationConstant,
        dcRemoval, windowNormalization, useReciprocalLagWeight, useThreadForChannel);
    // frameSettingsOf takes neither the refinement harmonics nor the voicing threshold, so both
    // are added here. frameF0 reads them from the settings, so they have to be in place before the
    // call.
    s.analysis.numberOfHarmonicsForRefinement = numberOfHarmonicsForRefinement;
    s.analysis.vuvThreshold = vuvThreshold;
    return velmorin::f0::frameF0(tfrec, s, x, tc, frequencyList, f0Candidates, outPeriodicityLevel, outUnvoicedF0);
}

// The channel-by-channel form of tfKolvexF0Batched: the null frequency list and the QV_FALSE for
// channel threads are the only values it adds.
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

// Frees the candidates that extract hands out. count must be the number of frames, which is the
// length of the vectors in the returned set. A null array and null entries are both accepted.
void tfFreeF0CandidatesSeq(qvDVectors *f0CandidatesSeq, long count)
{
    if (f0CandidatesSeq == nullptr) return;
    for (long i = 0; i < count; i++) {
        if (f0CandidatesSeq[i] != nullptr) xdvsfree(f0CandidatesSeq[i]);
    }
    // The array goes last, since the loop still reads the set pointers from it.
    _xqvFree(f0CandidatesSeq);
}

// Version 9, one channel at a time; the rest of the analysis comes from that version's defaults.
qvDVectors xvelmorinKolvexF0Gen9Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs, long fftl,
                                        long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                        long numberOfHarmonicsForRefinement, double vuvThreshold,
                                        qvVelmorinCallbackFunc callback, void *userData)
{
    return fixedExtraction(9, QV_FALSE, x, f0floor, f0ceil, shiftm, fs, fftl, channelsPerOctave,
                           numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold, callback,
                           userData);
}

// Differs from the version 9 wrapper in the defaults it starts from and in the two-member
// candidate sets used inside.
qvDVectors xvelmorinKolvexF0Gen8Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs, long fftl,
                                        long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                        long numberOfHarmonicsForRefinement, double vuvThreshold,
                                        qvVelmorinCallbackFunc callback, void *userData)
{
    return fixedExtraction(8, QV_FALSE, x, f0floor, f0ceil, shiftm, fs, fftl, channelsPerOctave,
                           numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold, callback,
                           userData);
}

// Version 9 with all channels of a frame in one batch, so the frames may be shared among several
// workers.
qvDVectors xvelmorinKolvexF0BatchedGen9Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs,
                                               long fftl, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                               long numberOfHarmonicsForRefinement, double vuvThreshold,
                                               qvVelmorinCallbackFunc callback, void *userData)
{
    return fixedExtraction(9, QV_TRUE, x, f0floor, f0ceil, shiftm, fs, fftl, channelsPerOctave,
                           numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold, callback,
                           userData);
}

qvDVectors xvelmorinKolvexF0BatchedGen8Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs,
                                               long fftl, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                               long numberOfHarmonicsForRefinement, double vuvThreshold,
                                               qvVelmorinCallbackFunc callback, void *userData)
{
    return fixedExtraction(8, QV_TRUE, x, f0floor, f0ceil, shiftm, fs, fftl, channelsPerOctave,
                           numberOfHarmonicsForExtraction, numberOfHarmonicsForRefinement, vuvThreshold, callback,
                           userData);
}

// The null list asks for channel-by-channel work. x and fsd are the decimated signal and its rate,
// and tfrec must have been made for the same analysis.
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

// The caller supplies the frequency list, which must match the range and the channels per octave
// given here, as it does where extract builds it.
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
