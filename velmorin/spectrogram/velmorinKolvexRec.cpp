// The second-generation core and body records, and the formulas that place
// the two analysis half-segments.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/qvBase.h"
#include "velmorin/spectrogram/velmorinKolvexRec.h"

namespace {

// Work vectors start as zeros so that no path ever reads stale memory.
qvDVector zeroVector(qvPlugin plugin, long length)
{
    qvDVector v = xdvallocul(plugin, length, 0);
    std::fill(v->data, v->data + v->length, 0.0);
    return v;
}

// A double-spectrum axis of 2 fftl values (i + shift) fs / fftl - fs.
qvDVector doubleAxis(qvPlugin plugin, long fftl, double fs, double shift)
{
    // The axis runs from -fs to just below fs in steps of fs / fftl. For fftl 1024 and fs 48000
    // the step is 46.875, and value 1024 is 0 without a shift and 23.4375 with a shift of 0.5.
    qvDVector v = xdvallocul(plugin, 2 * fftl, 0);
    for (long i = 0; i < v->length; i++) {
        v->data[i] = (static_cast<double>(i) + shift) * fs / static_cast<double>(fftl) - fs;
    }
    return v;
}

void freeVector(qvDVector &v)
{
    if (v != nullptr) xdvfree(v);
    // Clearing the caller's pointer through the reference makes a second free harmless.
    v = nullptr;
}

} // namespace

// Allocates one block for a core record or for a larger record built on it, structSize giving the
// full size. The new record owns its FFT record, which is made first so that a failure returns
// before the block exists.
KolvexCoreRec *xkolvexCreateCoreRec(qvPlugin fftPlugin, qvPlugin vectorPlugin, long fftorder, long batch, long channels,
                                    qvBool fastFlag, qvBool useThread, double fs, long versionId, size_t structSize)
{
    qvDebug(50, "xkolvexCreateCoreRec",
            "fftorder = %ld, batch = %ld, channels = %ld, fastFlag = %d, fs = %f, versionId = %ld\n", fftorder, batch,
            channels, fastFlag, fs, versionId);
    VelmorinFFTRec *holder = xvelmorinCreateFFTRec(fftPlugin, fftorder, batch, channels, fastFlag, useThread);
    if (holder == nullptr) {
        qvWarning("velmorin: cannot initialize FFT.\n");
        return nullptr;
    }
    // A structSize that is too small still leaves room for the core fields written below.
    const size_t size = std::max(structSize, sizeof(KolvexCoreRec));
    void *block = xqvMallocArray(size, 1);
    // The zeros make the buffer pointers of a larger record null, which tbInitBodyRecBuffers
    // relies on when it frees old buffers first.
    std::memset(block, 0, size);
    auto *rec = static_cast<KolvexCoreRec *>(block);
    rec->fftrec = holder;
    rec->fs = fs;
    rec->plugin = vectorPlugin;
    rec->fastFlag = fastFlag;
    rec->versionId = versionId;
    qvDebug(100, "xkolvexCreateCoreRec", "done\n");
    return rec;
}

void xkolvexDestroyCoreRec(KolvexCoreRec *rec)
{
    if (rec == nullptr) return;
    // The FFT record goes first, as the only pointer to it lies in the block freed next.
    xvelmorinDestroyFFTRec(rec->fftrec);
    _xqvFree(rec);
}

long kolvexGetCoreRecVersionId(const KolvexCoreRec *rec) { return rec->versionId; }
// Order, length and batch are asked of the FFT record and not stored twice, so they cannot
// disagree with it.
long kolvexGetCoreRecFFTOrder(const KolvexCoreRec *rec) { return velmorinGetFFTRecOrder(rec->fftrec); }
long kolvexGetCoreRecFFTLength(const KolvexCoreRec *rec) { return velmorinGetFFTRecLength(rec->fftrec); }
long kolvexGetCoreRecFFTBatch(const KolvexCoreRec *rec) { return velmorinGetFFTRecBatch(rec->fftrec); }
VelmorinFFTRec *kolvexGetCoreRecFFTRec(const KolvexCoreRec *rec) { return rec->fftrec; }
qvPlugin kolvexGetCoreRecVectorPlugin(const KolvexCoreRec *rec) { return rec->plugin; }

// The body getters pass their record on as a core record, which a KolvexBodyRec converts to.
long tbGetBodyRecVersionId(const KolvexBodyRec *rec) { return kolvexGetCoreRecVersionId(rec); }
long tbGetBodyRecFFTOrder(const KolvexBodyRec *rec) { return kolvexGetCoreRecFFTOrder(rec); }
long tbGetBodyRecFFTLength(const KolvexBodyRec *rec) { return kolvexGetCoreRecFFTLength(rec); }
long tbGetBodyRecFFTBatch(const KolvexBodyRec *rec) { return kolvexGetCoreRecFFTBatch(rec); }
VelmorinFFTRec *tbGetBodyRecFFTRec(const KolvexBodyRec *rec) { return kolvexGetCoreRecFFTRec(rec); }
qvPlugin tbGetBodyRecVectorPluginRec(const KolvexBodyRec *rec) { return kolvexGetCoreRecVectorPlugin(rec); }
size_t tbGetBodyRecSize(void) { return sizeof(KolvexBodyRec); }

KolvexBodyRec *xtbCreateBodyRec(qvPlugin fftPlugin, qvPlugin vectorPlugin, long fftorder, long batch, long channels,
                                qvBool normalizedSpectrumFlag, qvBool fastFlag, qvBool useThread, double fs,
                                long versionId)
{
    return velmorin::spectrogram::createRec(fftPlugin, vectorPlugin, velmorin::spectrogram::defaultsFor(versionId),
                                            fftorder, batch, channels, normalizedSpectrumFlag, fastFlag, useThread, fs,
                                            versionId);
}

KolvexBodyRec *velmorin::spectrogram::createRec(qvPlugin fftPlugin, qvPlugin vectorPlugin,
                                                const SpectrogramSettings &settings, long fftorder, long batch,
                                                long channels, qvBool normalizedSpectrumFlag, qvBool fastFlag,
                                                qvBool useThread, double fs, long versionId)
{
    // The cast down to the body record holds only because its full size is requested here.
    auto *rec = static_cast<KolvexBodyRec *>(xkolvexCreateCoreRec(
        fftPlugin, vectorPlugin, fftorder, batch, channels, fastFlag, useThread, fs, versionId, sizeof(KolvexBodyRec)));
    if (rec == nullptr) return nullptr;
    // Kept in the record because analyseRegion reads the settings back from it for each frame.
    rec->spectrogramSettings = settings;
    tbInitBodyRecBuffers(rec, channels, normalizedSpectrumFlag, useThread);
    return rec;
}

void tbInitBodyRecBuffers(KolvexBodyRec *rec, long, qvBool normalizedSpectrumFlag, qvBool useThreadForChannel)
{
    // Freeing first lets the buffers be set up again on a record already in use without leaking
    // the old ones.
    tbFreeBodyRecBuffers(rec);
    const long fftl = tbGetBodyRecFFTLength(rec);
    const long hfftl = fftl / 2 + 1;
    const long batch = tbGetBodyRecFFTBatch(rec);
    const qvPlugin plugin = rec->plugin;
    const bool gen9 = rec->versionId >= 9;

    if (!gen9) rec->doubleSegmentAxis = doubleAxis(plugin, fftl, rec->fs, 0.5);
    // With a thread per channel each needs its own stretch of levels; otherwise one stretch is
    // reused. For fftl 4096 and batch 2 that is 4098 values against 2049.
    const long levels = useThreadForChannel ? batch * hfftl : hfftl;
    rec->centersLow = zeroVector(plugin, levels);
    rec->centersHigh = zeroVector(plugin, levels);
    rec->lowLevels = zeroVector(plugin, levels);
    rec->highLevels = zeroVector(plugin, levels);
    rec->prePowerSpectrum = zeroVector(plugin, batch * fftl);
    rec->postPowerSpectrum = zeroVector(plugin, batch * fftl);
    // Versions below 9 work on a double-length spectrum with its axis, later ones on a cumulative
    // spectrum. The set not chosen stays null.
    if (!gen9) {
        rec->doubleFrequencyAxis = doubleAxis(plugin, fftl, rec->fs, 0.0);
        rec->doubleSpectrum = zeroVector(plugin, batch * 2 * fftl);
    } else {
        rec->cumulativeSpectrum = zeroVector(plugin, batch * fftl);
        if (useThreadForChannel) {
            rec->cumulativeSpectrumList = xdvsalloc(batch);
            // One vector per channel, each of a single FFT length. They belong to the list and are
            // released with it.
            for (long k = 0; k < batch; k++) rec->cumulativeSpectrumList->vector[k] = zeroVector(plugin, fftl);
        }
    }
    if (normalizedSpectrumFlag) {
        rec->kolvexSpectrumRaw = zeroVector(plugin, batch * fftl);
        rec->sliceVelmorin = zeroVector(plugin, batch * fftl);
        rec->sliceKolvex = zeroVector(plugin, batch * fftl);
    }
}

void tbFreeBodyRecBuffers(KolvexBodyRec *rec)
{
    // Null entries are skipped, so one list serves both version families and repeated calls. A new
    // vector buffer in the record has to be added here to be freed.
    for (qvDVector *v :
         {&rec->doubleSegmentAxis, &rec->centersLow, &rec->centersHigh, &rec->lowLevels, &rec->highLevels,
          &rec->prePowerSpectrum, &rec->postPowerSpectrum, &rec->cumulativeSpectrum, &rec->doubleFrequencyAxis,
          &rec->doubleSpectrum, &rec->kolvexSpectrumRaw, &rec->sliceKolvex, &rec->sliceVelmorin}) {
        freeVector(*v);
    }
    if (rec->cumulativeSpectrumList != nullptr) xdvsfree(rec->cumulativeSpectrumList);
    rec->cumulativeSpectrumList = nullptr;
}

void xtbDestroyBodyRec(KolvexBodyRec *rec)
{
    if (rec == nullptr) return;
    // The buffers must go before the core record, whose block holds the pointers to them.
    tbFreeBodyRecBuffers(rec);
    xkolvexDestroyCoreRec(rec);
}

long tbCalcSegmentBaseEnd(double f0, double correctionForBlackman, double fs, long versionId)
{
    // Later versions take half the length, rounded to the nearest sample: a correction of 2.5, fs
    // 48000 and F0 130 give 461.54, hence 462. Older ones take the whole length rounded down. F0
    // is a divisor and must not be 0.
    if (versionId > 8) return static_cast<long>(std::floor(correctionForBlackman * fs / f0 * 0.5 + 0.5));
    return static_cast<long>(std::floor(correctionForBlackman * fs / f0));
}

double tbCalcF0FromSegmentBaseEnd(long baseEnd, double correctionForBlackman, double fs, long versionId)
{
    // Inverts tbCalcSegmentBaseEnd up to its rounding: 462 gives back about 129.87 for the F0 of
    // 130. baseEnd must not be 0.
    if (versionId > 8) return correctionForBlackman * fs * 0.5 / static_cast<double>(baseEnd);
    return correctionForBlackman * fs / static_cast<double>(baseEnd);
}

double tbCalcSegmentIndexBias(double analysisPosition, double f0, double fs, qvBool postFlag)
{
    // The two half-segments lie a quarter period either side of the position, half a period apart.
    // At 0.5 s, F0 100 and fs 48000 they fall at samples 23880 and 24120. The result is not
    // clamped, so near time 0 the earlier one is negative.
    const double quarterPeriod = 1.0 / (4.0 * f0);
    return (postFlag ? analysisPosition + quarterPeriod : analysisPosition - quarterPeriod) * fs;
}
