#ifndef VELMORIN_KOLVEX_REC_H
#define VELMORIN_KOLVEX_REC_H

// The analysis records of the second-generation engines. Each level extends
// the one before: the core holds the FFT holder, the vector plug-in, the fast
// flag, the sampling frequency and the engine version id; the body adds the
// work vectors of spectrum analysis; the F0 record extends the body. A
// function written for a lower level accepts any higher one.
//
// A record of any level is one zero-filled allocation of its full size made
// by xkolvexCreateCoreRec, so every level must stay an aggregate of plain
// members (all-zero bytes being its value-initialised state, or assigned by
// the level's creator) with a trivial destructor; the level that adds
// members frees what they own.
#include <cstddef>
#include <type_traits>

#include "vector/vector.h"
#include "velmorin/spectrogram/velmorinSpectrogramSettings.h"
#include "velmorin/velmorinEngine.h"

struct KolvexCoreRec {
    VelmorinFFTRec *fftrec = nullptr; // owned
    qvPlugin plugin = nullptr;        // vector plug-in of the work vectors, not owned
    qvBool fastFlag = 0;
    double fs = 0.0;
    long versionId = 0; // internal engine version id (8, 9, 1002, 1004, ...)
};

// Work vectors, owned; null where absent. fftl is the FFT length, hfftl =
// fftl / 2 + 1 and batch the FFT holder's batch; "per thread" means made for
// threads that each own one channel.
struct KolvexBodyRec : KolvexCoreRec {
    // The settings the record was made with (the analysis of a spectrogram
    // entry point).
    velmorin::SpectrogramSettings spectrogramSettings;
    // Versions below 9: 2 fftl bin centres (i + 0.5) fs / fftl - fs.
    qvDVector doubleSegmentAxis = nullptr;
    // hfftl each, or batch x hfftl per thread.
    qvDVector centersLow = nullptr;
    qvDVector centersHigh = nullptr;
    qvDVector lowLevels = nullptr;
    qvDVector highLevels = nullptr;
    // batch x fftl each.
    qvDVector prePowerSpectrum = nullptr;
    qvDVector postPowerSpectrum = nullptr;
    // Versions 9 and above: batch x fftl; per thread also one fftl buffer per
    // channel.
    qvDVector cumulativeSpectrum = nullptr;
    qvDVectors cumulativeSpectrumList = nullptr;
    // Versions below 9: 2 fftl bin edges i fs / fftl - fs, and batch x 2 fftl
    // for the double spectra.
    qvDVector doubleFrequencyAxis = nullptr;
    qvDVector doubleSpectrum = nullptr;
    // With the normalized-spectrum buffers: batch x fftl each.
    qvDVector kolvexSpectrumRaw = nullptr;
    qvDVector sliceKolvex = nullptr;
    qvDVector sliceVelmorin = nullptr;
};

static_assert(std::is_aggregate_v<KolvexBodyRec> && std::is_trivially_destructible_v<KolvexBodyRec>,
              "records are made as zero-filled allocations");

// A new zero-filled record of structSize bytes (at least the core's) whose
// core is filled; the FFT holder gets per-thread records with useThread.
// Null, with the warning "velmorin: cannot initialize FFT.", when the holder
// cannot be made.
KolvexCoreRec *xkolvexCreateCoreRec(qvPlugin fftPlugin, qvPlugin vectorPlugin, long fftorder, long batch, long channels,
                                    qvBool fastFlag, qvBool useThread, double fs, long versionId, size_t structSize);
// Destroys the FFT holder and frees the record (null allowed); the levels
// above the core free their own members first.
void xkolvexDestroyCoreRec(KolvexCoreRec *rec);

long kolvexGetCoreRecVersionId(const KolvexCoreRec *rec);
long kolvexGetCoreRecFFTOrder(const KolvexCoreRec *rec);
long kolvexGetCoreRecFFTLength(const KolvexCoreRec *rec);
long kolvexGetCoreRecFFTBatch(const KolvexCoreRec *rec);
VelmorinFFTRec *kolvexGetCoreRecFFTRec(const KolvexCoreRec *rec);
qvPlugin kolvexGetCoreRecVectorPlugin(const KolvexCoreRec *rec);

long tbGetBodyRecVersionId(const KolvexBodyRec *rec);
long tbGetBodyRecFFTOrder(const KolvexBodyRec *rec);
long tbGetBodyRecFFTLength(const KolvexBodyRec *rec);
long tbGetBodyRecFFTBatch(const KolvexBodyRec *rec);
VelmorinFFTRec *tbGetBodyRecFFTRec(const KolvexBodyRec *rec);
qvPlugin tbGetBodyRecVectorPluginRec(const KolvexBodyRec *rec);
size_t tbGetBodyRecSize(void);

// A body record with its work vectors (the normalized-spectrum buffers with
// normalizedSpectrumFlag; per-thread FFT records and buffers with
// useThread) and the version's default settings; null when the core cannot
// be made.
KolvexBodyRec *xtbCreateBodyRec(qvPlugin fftPlugin, qvPlugin vectorPlugin, long fftorder, long batch, long channels,
                                qvBool normalizedSpectrumFlag, qvBool fastFlag, qvBool useThread, double fs,
                                long versionId);
namespace velmorin::spectrogram {
// The same with the given settings.
KolvexBodyRec *createRec(qvPlugin fftPlugin, qvPlugin vectorPlugin, const SpectrogramSettings &settings, long fftorder,
                         long batch, long channels, qvBool normalizedSpectrumFlag, qvBool fastFlag, qvBool useThread,
                         double fs, long versionId);
} // namespace velmorin::spectrogram
// Allocates the work vectors for the record's FFT length, batch and version;
// channels does not enter the sizes.
void tbInitBodyRecBuffers(KolvexBodyRec *rec, long channels, qvBool normalizedSpectrumFlag, qvBool useThreadForChannel);
void tbFreeBodyRecBuffers(KolvexBodyRec *rec);
// Frees the work vectors, then destroys the core (null allowed).
void xtbDestroyBodyRec(KolvexBodyRec *rec);

// Half-length in samples of an analysis segment (cfb = correction for
// Blackman): versions above 8 floor(cfb fs / f0 / 2 + 0.5), others
// floor(cfb fs / f0).
long tbCalcSegmentBaseEnd(double f0, double correctionForBlackman, double fs, long versionId);
// The F0 whose segment has that half-length.
double tbCalcF0FromSegmentBaseEnd(long baseEnd, double correctionForBlackman, double fs, long versionId);
// Sample position of a half-segment's centre: a quarter period after
// (postFlag) or before the analysis position (seconds).
double tbCalcSegmentIndexBias(double analysisPosition, double f0, double fs, qvBool postFlag);

#endif
