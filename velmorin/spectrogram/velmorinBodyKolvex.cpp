// Second-generation spectrogram entry points, their defaults and FFT-length
// rules.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/qvBase.h"
#include "velmorin/spectrogram/velmorinKolvexBody.h"
#include "velmorin/spectrogram/velmorinKolvexSpectrum.h"

namespace {

// Turns a waveform and its F0 track into a spectrogram matrix, one row per frame and one column
// per frequency bin from 0 to half the FFT length. The entry points that return a matrix all end
// in xvelmorinKolvexBodyRegionGen9, directly or through one another, and differ in the arguments
// they fix. That function derives the FFT length from the lowest F0, creates a body record, hands
// it to a RegionAnalysis and runs the frames in order. The frames share the record and two work
// vectors, so they cannot run concurrently on one RegionAnalysis. The callback is asked before
// each frame and once after the last, and a zero answer discards the whole matrix.
constexpr int spectrogramProgress = 16;
// The F0 at which unvoiced frames are analysed.
constexpr double unvoicedF0 = 300.0;
constexpr double defaultKevraniCoefficient = -0.09;

// The callback's answer to a progress report; true (go on) without one.
bool report(qvVelmorinCallbackFunc callback, long percent, void *userData)
{
    if (callback == nullptr) return true;
    // The percentage itself travels in the pointer argument, so a callback must cast it back to an
    // integer and never dereference it.
    return callback(spectrogramProgress, reinterpret_cast<void *>(static_cast<intptr_t>(percent)), userData) != 0;
}

// log2(L + 1) of the longest segment, or NaN when L is not a finite number of
// at least 0.
double segmentOctaves(double lowerF0Limit, double correctionForBlackman, double fs, long fftl)
{
    qvDebug(50, "tbGetKolvexFFTPow2Gen9", "lowerF0Limit = %f, correctionForBlackman = %f, fs = %f, fftl = %ld\n",
            lowerF0Limit, correctionForBlackman, fs, fftl);
    // With a 40 Hz limit, a correction of 2.5 and fs = 48000 this is 3000 samples. A limit of 0
    // gives infinity or NaN, which the next line turns into NaN.
    const double longest = correctionForBlackman * fs / lowerF0Limit;
    if (!std::isfinite(longest) || longest < 0.0) return NAN;
    // The added 1 keeps a length of 0 at 0 octaves instead of minus infinity. It also lifts an
    // exact power of two to the next order: 4095 samples round up to order 12, 4096 to order 13.
    return std::log2(longest + 1.0);
}

// NaN is caught first because converting it to long is undefined. The 3000 samples above give
// about 11.55 octaves, so order 12.
long orderOf(double octaves) { return std::isnan(octaves) ? 0 : static_cast<long>(std::ceil(octaves)); }

// The analysis of one region with its record and work vectors; owns them.
class RegionAnalysis {
public:
    // Takes ownership of body, which must not be null. The members are initialised in the order
    // they are declared, so fftl_ has to stay ahead of the two vectors, whose lengths are read
    // from it.
    RegionAnalysis(KolvexBodyRec *body, qvPlugin vectorPlugin)
        : body_(body), fftl_(tbGetBodyRecFFTLength(body)), spectrum_(xdvallocul(vectorPlugin, fftl_, 0)),
          smoothed_(xdvallocul(vectorPlugin, fftl_, 0))
    {
    }
    ~RegionAnalysis()
    {
        xdvfree(spectrum_);
        xdvfree(smoothed_);
        xtbDestroyBodyRec(body_);
    }
    // A copy would free the same record and vectors a second time.
    RegionAnalysis(const RegionAnalysis &) = delete;
    RegionAnalysis &operator=(const RegionAnalysis &) = delete;

    long fftLength() const { return fftl_; }

    // Filled by position in xvelmorinKolvexBodyRegionGen9, so the order of the fields must match
    // the initialiser there. Two swapped fields of one type would still compile.
    struct Settings {
        double lowerF0Limit, compensationCoefficient, kevraniCoefficient, exponentControl, correctionForBlackman;
        double fs;
        qvBool dcRemoval, windowNormalization, kevraniSmoothing, powerFlag;
    };

    // The smoothed spectrum of one frame into row (fftl / 2 + 1 values).
    bool frame(qvDVector waveform, double time, double f0, const Settings &s, double *row)
    {
        // Leaves the unsmoothed spectrum in spectrum_, which either smoother below reads, so this
        // must come first.
        if (!tbKolvexGeneralBody(body_, waveform, time, f0, s.lowerF0Limit, s.correctionForBlackman, s.fs, s.dcRemoval,
                                 s.windowNormalization, spectrum_))
            return false;
        // The two smoothers take different controls: the first uses only kevraniCoefficient, the
        // second lowerF0Limit, compensationCoefficient and exponentControl.
        const bool smoothed =
            s.kevraniSmoothing
                ? tbKolvexToVelmorinByKevraniSmoothing(body_, spectrum_, f0, nullptr, s.kevraniCoefficient, s.fs,
                                                       QV_TRUE, smoothed_, nullptr)
                : tbKolvexToVelmorinExpControl(body_, spectrum_, f0, s.lowerF0Limit, s.compensationCoefficient,
                                               s.exponentControl, s.fs, QV_TRUE, smoothed_);
        if (!smoothed) return false;
        const double *values = smoothed_->data;
        // The bound is inclusive: an FFT length of 4096 writes 2049 values, the width the region
        // function gives its rows. Without powerFlag the square root is stored, so 0.25 becomes
        // 0.5.
        for (long i = 0; i <= fftl_ / 2; i++) row[i] = s.powerFlag ? values[i] : std::sqrt(values[i]);
        return true;
    }

private:
    KolvexBodyRec *body_;
    long fftl_;
    qvDVector spectrum_;
    qvDVector smoothed_;
};

} // namespace

// Each output pointer may be null, and that value is then skipped. Versions from 9 on get one set
// of values, lower ones the other, apart from the two Kevrani outputs, which do not follow this
// split.
void tbGetKolvexDefaultParamsGen9(double *lowerF0Limit, double *compensationCoefficient, double *kevraniCoefficient,
                                  double *exponentControl, double *correctionForBlackman, qvBool *dcRemoval,
                                  qvBool *kevraniSmoothing, long versionId)
{
    const bool gen9 = versionId >= 9;
    if (lowerF0Limit != nullptr) *lowerF0Limit = gen9 ? 40.0 : 70.0;
    if (compensationCoefficient != nullptr) *compensationCoefficient = gen9 ? -0.315669 : -0.2;
    if (kevraniCoefficient != nullptr) *kevraniCoefficient = defaultKevraniCoefficient;
    if (exponentControl != nullptr) *exponentControl = gen9 ? 1.0 / 6.0 : 1.0;
    if (correctionForBlackman != nullptr) *correctionForBlackman = gen9 ? 2.5 : 1.2;
    if (dcRemoval != nullptr) *dcRemoval = gen9 ? QV_TRUE : QV_FALSE;
    // This switch has a threshold of its own: version 9 gets the newer numbers but QV_FALSE here,
    // and only 1002 and above get QV_TRUE.
    if (kevraniSmoothing != nullptr) *kevraniSmoothing = versionId >= 1002 ? QV_TRUE : QV_FALSE;
}

void tbGetKolvexDefaultParams(double *lowerF0Limit, double *compensationCoefficient, double *correctionForBlackman,
                              qvBool *dcRemoval)
{
    // Version 8 selects the older set: 70 Hz, -0.2, 1.2 and no DC removal.
    tbGetKolvexDefaultParamsGen9(lowerF0Limit, compensationCoefficient, nullptr, nullptr, correctionForBlackman,
                                 dcRemoval, nullptr, 8);
}

long tbGetKolvexFFTPow2Plain(double lowerF0Limit, double correctionForBlackman, double fs, long fftl)
{
    return orderOf(segmentOctaves(lowerF0Limit, correctionForBlackman, fs, fftl));
}

long tbGetKolvexFFTPow2Gen8(double lowerF0Limit, double correctionForBlackman, double fs, long fftl)
{
    // Adding 1 before rounding up doubles the FFT length. With 70 Hz, 1.2 and 48000 Hz the segment
    // is about 823 samples, so the order is 11 where the plain rule gives 10. NaN stays NaN and
    // still yields 0.
    return orderOf(segmentOctaves(lowerF0Limit, correctionForBlackman, fs, fftl) + 1.0);
}

long tbGetKolvexFFTPow2Gen9(double lowerF0Limit, double correctionForBlackman, double fs, long fftl, long versionId)
{
    if (versionId > 8) return tbGetKolvexFFTPow2Plain(lowerF0Limit, correctionForBlackman, fs, fftl);
    return tbGetKolvexFFTPow2Gen8(lowerF0Limit, correctionForBlackman, fs, fftl);
}

long tbGetKolvexFFTLength(double lowerF0Limit, double correctionForBlackman, double fs, long fftl, long versionId)
{
    const long order = tbGetKolvexFFTPow2Gen9(lowerF0Limit, correctionForBlackman, fs, fftl, versionId);
    // Answers 0 when no usable length exists. The upper bound keeps the shift inside the value
    // bits of a signed long, whatever its width on the platform.
    return order > 0 && order < std::numeric_limits<long>::digits ? 1L << order : 0;
}

// Returns a matrix the caller must free, or null on wrong input, a failed record, a failed frame
// or a cancel. Row 0 belongs to frame start of the F0 track.
qvDMatrix xvelmorinKolvexBodyRegionGen9(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector waveform, qvDVector f0,
                                        long start, long count, double lowerF0Limit, double compensationCoefficient,
                                        double kevraniCoefficient, double exponentControl, double correctionForBlackman,
                                        double shift, double fs, long fftl, qvBool dcRemoval,
                                        qvBool windowNormalization, qvBool kevraniSmoothing, qvBool powerFlag,
                                        long versionId, qvVelmorinCallbackFunc callback, void *userData)
{
    // An empty F0 track is refused here too, since no start of at least 0 lies below a length of
    // 0.
    if (waveform == nullptr || waveform->length < 1 || f0 == nullptr || start < 0 || start >= f0->length)
        return nullptr;
    int fastFlag = 0;
    qvGetVectorPluginFastMode(vectorPlugin, &fastFlag);
    qvDebug(50, "xvelmorinKolvexBodyRegionGen9", "fastFlag = %d\n", fastFlag);
    // A length of 0 asks for order 0, which no FFT record accepts.
    const long fftLength = tbGetKolvexFFTLength(lowerF0Limit, correctionForBlackman, fs, fftl, versionId);
    // The length is a power of two, so its trailing zero bits are the order: 4096 gives 12.
    const long order = fftLength > 0 ? std::countr_zero(static_cast<unsigned long>(fftLength)) : 0;
    KolvexBodyRec *body =
        xtbCreateBodyRec(fftPlugin, vectorPlugin, order, 1, 1, QV_FALSE, fastFlag, QV_FALSE, fs, versionId);
    if (body == nullptr) {
        qvWarning("velmorin analysis: cannot initialize FFT.\n");
        return nullptr;
    }
    // A count of 0 or less means up to the end of the track, and a larger one is cut: with 100
    // frames and start 90, both 0 and 20 become 10. Subtracting start avoids the overflow that
    // start + count could meet. From here count is at least 1, so the percentage below can divide
    // by it.
    if (count <= 0 || count > f0->length - start) count = f0->length - start;

    qvDMatrix specgram = nullptr;
    bool cancelled = false;
    {
        // The enclosing block destroys the analysis, and with it the body record, before the final
        // progress report. The early return inside the loop releases them the same way.
        RegionAnalysis analysis(body, vectorPlugin);
        specgram = xdmnums(count, analysis.fftLength() / 2 + 1, 0.0);
        // This switches the caller's own waveform to the plugin, and it is not switched back
        // before returning.
        if (vectorPlugin != nullptr && waveform->plugin != vectorPlugin) dvsetplugin(waveform, vectorPlugin);
        qv::pullForHost(waveform);
        const RegionAnalysis::Settings settings{
            lowerF0Limit, compensationCoefficient, kevraniCoefficient, exponentControl, correctionForBlackman, fs,
            dcRemoval,    windowNormalization,     kevraniSmoothing,   powerFlag};
        long ii = 0;
        for (; ii < count; ii++) {
            sbSetCurrentFrame(ii);
            // Integer division keeps these reports below 100: with 8 frames they run 0, 12, 25 up
            // to 87. The 100 is sent only after the loop.
            if (!report(callback, ii * 100 / count, userData)) {
                cancelled = true;
                break;
            }
            // The time in seconds counts from the start of the track, not of the region: start
            // 100, ii 5 and a shift of 5 ms give 0.525.
            const double time = static_cast<double>(start + ii) * shift / 1000.0;
            // Written as "greater than 0" so that a NaN, like zero and negative values, also falls
            // back to the unvoiced F0.
            const double frameF0 = f0->data[start + ii] > 0.0 ? f0->data[start + ii] : unvoicedF0;
            qvDebug(100, "xvelmorinKolvexBodyRegionGen9", "ii = %ld / %ld, currentTime = %f, currentF0 = %f\n", ii,
                    count, time, frameF0);
            if (!analysis.frame(waveform, time, frameF0, settings, specgram->data[ii])) {
                xdmfree(specgram);
                return nullptr;
            }
        }
        qvDebug(50, "xvelmorinKolvexBodyRegionGen9", "loop end: ii = %ld\n", ii);
    }
    // Without a callback report() cannot cancel, so the matrix is complete here.
    if (callback == nullptr) return specgram;
    // A refusal at 100 still counts as a cancel and drops the finished matrix.
    if (!cancelled && !report(callback, 100, userData)) cancelled = true;
    qvDebug(50, "xvelmorinKolvexBodyRegionGen9", "cancelFlag = %d\n", cancelled ? 1 : 0);
    if (cancelled) {
        xdmfree(specgram);
        return nullptr;
    }
    return specgram;
}

qvDMatrix xvelmorinKolvexBodyGen9Ex(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector waveform, qvDVector f0,
                                    double lowerF0Limit, double compensationCoefficient, double kevraniCoefficient,
                                    double exponentControl, double correctionForBlackman, double shift, double fs,
                                    long fftl, qvBool dcRemoval, qvBool windowNormalization, qvBool kevraniSmoothing,
                                    qvBool powerFlag, long versionId, qvVelmorinCallbackFunc callback, void *userData)
{
    return xvelmorinKolvexBodyRegionGen9(fftPlugin, vectorPlugin, waveform, f0, 0, 0, lowerF0Limit,
                                         compensationCoefficient, kevraniCoefficient, exponentControl,
                                         correctionForBlackman, shift, fs, fftl, dcRemoval, windowNormalization,
                                         kevraniSmoothing, powerFlag, versionId, callback, userData);
}

qvDMatrix xvelmorinKolvexBodyRegionGen9Default(qvDVector waveform, qvDVector f0, long start, long count,
                                               double lowerF0Limit, double compensationCoefficient,
                                               double correctionForBlackman, double shift, double fs, long fftl,
                                               qvBool dcRemoval, qvBool powerFlag, qvVelmorinCallbackFunc callback,
                                               void *userData)
{
    // Kevrani smoothing is on, so compensationCoefficient and the exponent 1/6 are passed along
    // but do not enter the smoothing of the frames. Version 9 selects the plain FFT-length rule.
    return xvelmorinKolvexBodyRegionGen9(nullptr, nullptr, waveform, f0, start, count, lowerF0Limit,
                                         compensationCoefficient, defaultKevraniCoefficient, 1.0 / 6.0,
                                         correctionForBlackman, shift, fs, fftl, dcRemoval, QV_TRUE, QV_TRUE, powerFlag,
                                         9, callback, userData);
}

qvDMatrix xvelmorinKolvexBodyGen9Default(qvDVector waveform, qvDVector f0, double lowerF0Limit,
                                         double compensationCoefficient, double correctionForBlackman, double shift,
                                         double fs, long fftl, qvBool dcRemoval, qvBool powerFlag,
                                         qvVelmorinCallbackFunc callback, void *userData)
{
    return xvelmorinKolvexBodyRegionGen9Default(waveform, f0, 0, 0, lowerF0Limit, compensationCoefficient,
                                                correctionForBlackman, shift, fs, fftl, dcRemoval, powerFlag, callback,
                                                userData);
}

qvDMatrix xvelmorinKolvexBodyRegionGen8Default(qvDVector waveform, qvDVector f0, long start, long count,
                                               double lowerF0Limit, double compensationCoefficient,
                                               double correctionForBlackman, double shift, double fs, long fftl,
                                               qvBool dcRemoval, qvBool windowNormalization, qvBool powerFlag,
                                               qvVelmorinCallbackFunc callback, void *userData)
{
    // Kevrani smoothing is off here, so compensationCoefficient and the exponent 1.0 do shape the
    // result, and version 8 makes the FFT one order longer than the plain rule.
    return xvelmorinKolvexBodyRegionGen9(nullptr, nullptr, waveform, f0, start, count, lowerF0Limit,
                                         compensationCoefficient, defaultKevraniCoefficient, 1.0, correctionForBlackman,
                                         shift, fs, fftl, dcRemoval, windowNormalization, QV_FALSE, powerFlag, 8,
                                         callback, userData);
}

qvDMatrix xvelmorinKolvexBodyGen8Default(qvDVector waveform, qvDVector f0, double lowerF0Limit,
                                         double compensationCoefficient, double correctionForBlackman, double shift,
                                         double fs, long fftl, qvBool dcRemoval, qvBool windowNormalization,
                                         qvBool powerFlag, qvVelmorinCallbackFunc callback, void *userData)
{
    // Window normalisation remains the caller's choice on this path, while the Gen9 default
    // functions fix it on.
    return xvelmorinKolvexBodyRegionGen8Default(waveform, f0, 0, 0, lowerF0Limit, compensationCoefficient,
                                                correctionForBlackman, shift, fs, fftl, dcRemoval, windowNormalization,
                                                powerFlag, callback, userData);
}
