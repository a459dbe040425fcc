/*
 * Applies transforms, spectra and cepstra to whole vectors in place. The functions that take a
 * record see the vector as consecutive blocks of rec->fftl values: transforms first bring it to
 * the batch's length, while steps on existing spectra or cepstra refuse a vector that does not
 * cover the batch. Longer conversions chain these steps and stop with 0 when a step they test does
 * not answer 1, by which time earlier steps have already changed the vector. The functions without
 * a record treat the vector as one block and take the transform length from its own length.
 */
#include "signal/fftVector.h"

#include <algorithm>
#include <vector>

#include "signal/fftBatch.h"
#include "signal/fftBlock.h"
#include "signal/fftVectorDefs.h"
#include "signal/spectrum.h"
#include "vector/vmath.h"

using qvfft::batchLength;
using qvfft::coversBatch;
using qvfft::forEachBlockOf;
using qvfft::makeComplex;
using qvfft::resizeTo;
using qvfft::usable;

namespace {

// Checked and brought to the batch's length, ready for a transform.
bool prepare(qvFFTRec *rec, qvDVector x)
{
    // Tested before the resize, which needs both the record and the vector.
    if (!usable(rec, x)) return false;
    resizeTo(x, batchLength(rec));
    return true;
}

int complexTransform(qvFFTRec *rec, qvDVector x, int inverse)
{
    if (!prepare(rec, x)) return 0;
    // Comes after the resize, so that the imaginary part is made for the final length.
    makeComplex(x);
    return qvExecFFT(rec, x->data, x->imag, inverse);
}

int realTransform(qvFFTRec *rec, qvDVector x, int inverse)
{
    if (!prepare(rec, x)) return 0;
    return qvExecRealFFT(rec, x->data, inverse);
}

int powerSpectra(qvFFTRec *rec, qvDVector x, double p)
{
    if (!prepare(rec, x)) return 0;
    // Only an answer of 1 counts as success; any other value becomes 0.
    return qvExecFFTPower(rec, x->data, p) == 1 ? 1 : 0;
}

// fn(block, length) on every block of a vector that covers the batch.
template <class Fn>
int eachBlock(qvFFTRec *rec, qvDVector x, Fn fn)
{
    // Unlike prepare, this does not resize: a vector that is too short gives 0 and is left alone.
    if (!coversBatch(rec, x)) return 0;
    return forEachBlockOf(rec, fn, x->data);
}

// Real half spectra (or complex spectra) to the packed layout, in place.
int toPacked(qvFFTRec *rec, qvDVector x)
{
    if (!coversBatch(rec, x)) return 0;
    return qvFFTToRealFFT(rec, x->data, x->imag, x->data);
}

// Forward complex transform into (re, im) of every block, for the group delay.
int forwardInto(qvFFTRec *rec, std::vector<double> &re, std::vector<double> &im)
{
    // Nothing is resized here, so both arrays must already have the batch's length.
    return qvExecFFT(rec, re.data(), im.data(), 0);
}

} // namespace

int dvfftex(qvFFTRec *rec, qvDVector x) { return complexTransform(rec, x, 0); }
int dvifftex(qvFFTRec *rec, qvDVector x) { return complexTransform(rec, x, 1); }
int dvrfftex(qvFFTRec *rec, qvDVector x) { return realTransform(rec, x, 0); }
int dvirfftex(qvFFTRec *rec, qvDVector x) { return realTransform(rec, x, 1); }
// The exponent applies to the squared magnitude: a bin of 3 + 4i gives 25 with p = 1.0 and 5 with
// p = 0.5.
int dvfftpowerex(qvFFTRec *rec, qvDVector x) { return powerSpectra(rec, x, 1.0); }
int dvfftabsex(qvFFTRec *rec, qvDVector x) { return powerSpectra(rec, x, 0.5); }

int dvfftangleex(qvFFTRec *rec, qvDVector x)
{
    if (realTransform(rec, x, 0) != 1) return 0;
    return eachBlock(rec, x, rffttoangle);
}

void dvrffttopowerex(qvFFTRec *rec, qvDVector x, double p)
{
    // The lambda puts p between block and length, as rffttopower expects; eachBlock passes just
    // the other two.
    eachBlock(rec, x, [p](double *block, int n) { rffttopower(block, p, n); });
}

void dvpowertorfftex(qvFFTRec *rec, qvDVector x, double p)
{
    eachBlock(rec, x, [p](double *block, int n) { powertorfft(block, p, n); });
}

void dvffttorfftex(qvFFTRec *rec, qvDVector x)
{
    toPacked(rec, x);
}

void dvrffttofftex(qvFFTRec *rec, qvDVector x)
{
    if (coversBatch(rec, x)) qvRealFFTToFFT(rec, x->data, x->data, x->imag);
}

int dvfftshiftex(qvFFTRec *rec, qvDVector x)
{
    return coversBatch(rec, x) ? qvFFTShift(rec, x->data, x->imag) : 0;
}

int dvfftturnex(qvFFTRec *rec, qvDVector x)
{
    return coversBatch(rec, x) ? qvFFTTurn(rec, x->data, x->imag) : 0;
}

int dvmultrfftex(qvFFTRec *rec, qvDVector x, qvDVector y)
{
    if (!coversBatch(rec, x) || !coversBatch(rec, y)) return 0;
    return qvMultRealFFT(rec, x->data, y->data);
}

void dvceptompcex(qvFFTRec *rec, qvDVector x)
{
    eachBlock(rec, x, ceptompc);
}

int dvceptorfftex(qvFFTRec *rec, qvDVector x)
{
    // The transform of a cepstrum is a log spectrum, which rfftexp then turns into the spectrum,
    // block by block.
    if (realTransform(rec, x, 0) != 1) return 0;
    return eachBlock(rec, x, rfftexp);
}

int dvrffttocepex(qvFFTRec *rec, qvDVector x)
{
    // Expects packed spectra. The logarithm is taken first, and the inverse transform of the log
    // spectrum is the cepstrum.
    if (eachBlock(rec, x, rffttolog) != 1) return 0;
    return realTransform(rec, x, 1);
}

int dvrffttompcex(qvFFTRec *rec, qvDVector x)
{
    if (dvrffttocepex(rec, x) != 1) return 0;
    dvceptompcex(rec, x);
    return 1;
}

int dvrcepsex(qvFFTRec *rec, qvDVector x)
{
    if (realTransform(rec, x, 0) != 1) return 0;
    return dvrffttocepex(rec, x);
}

int dvmcepsex(qvFFTRec *rec, qvDVector x)
{
    if (dvrcepsex(rec, x) != 1) return 0;
    dvceptompcex(rec, x);
    return 1;
}

int dvspectocepex(qvFFTRec *rec, qvDVector x)
{
    // The steps after this one work on the packed layout, so the spectrum is packed first.
    if (toPacked(rec, x) != 1) return 0;
    return dvrffttocepex(rec, x);
}

int dvspectompcex(qvFFTRec *rec, qvDVector x)
{
    if (dvspectocepex(rec, x) != 1) return 0;
    dvceptompcex(rec, x);
    return 1;
}

int dvceptospecex(qvFFTRec *rec, qvDVector x)
{
    // The complex transform gives the full spectrum in data and imag, where dvceptorfftex gives
    // the packed one.
    if (complexTransform(rec, x, 0) != 1) return 0;
    dvexp(x);
    return 1;
}

int dvirfftrealex(qvFFTRec *rec, qvDVector x)
{
    if (!coversBatch(rec, x)) return 0;
    // Null stands in for the imaginary parts, so only x->data supplies the spectrum. The length is
    // checked beforehand because this call goes through the whole batch.
    qvFFTToRealFFT(rec, x->data, nullptr, x->data);
    return realTransform(rec, x, 1);
}

int dvfftgrpdlyex(qvFFTRec *rec, qvDVector x)
{
    // The length test also keeps i % n below from dividing by zero.
    if (!usable(rec, x) || rec->fftl < 1) return 0;
    const long total = batchLength(rec);
    const long n = rec->fftl;
    // u is the signal, v the signal weighted by -i times the index in its block.
    std::vector<double> ur(total, 0.0), ui(total, 0.0), vr(total, 0.0), vi(total, 0.0);
    // A shorter signal is padded with the zeros already in the arrays, and values past the batch
    // are left out.
    const long count = std::min(x->length, total);
    for (long i = 0; i < count; i++) {
        ur[i] = x->data[i];
        // Weighting by -i times the index makes the second transform the derivative of the first
        // by frequency, and the delay is minus the imaginary part of their quotient. An impulse at
        // index 3 gives -3i, so a delay of 3. The index restarts in each block: with n = 8, i = 11
        // weighs 3. A real value times -i is purely imaginary, so vr stays zero.
        vi[i] = -static_cast<double>(i % n) * x->data[i];
    }
    // Both transforms run on copies, so x is unchanged if either fails.
    if (forwardInto(rec, ur, ui) != 1 || forwardInto(rec, vr, vi) != 1) return 0;
    resizeTo(x, total);
    qvfft::groupDelay(ur.data(), ui.data(), vr.data(), vi.data(), x->data, total);
    return 1;
}

int dvfftconvex(qvFFTRec *rec, qvDVector x, qvDVector y)
{
    // y is checked before x is transformed, so a refused y leaves x as it was. An empty y may have
    // null data and counts as zeros.
    if (!usable(rec, x) || y == nullptr || (y->length > 0 && y->data == nullptr)) return 0;
    if (realTransform(rec, x, 0) != 1) return 0;
    // y, cut or padded to one block, in every block.
    const long total = batchLength(rec);
    const long n = rec->fftl;
    std::vector<double> z(total, 0.0);
    const long count = std::min(y->length, n);
    // With n = 8 and three blocks the copies start at 0, 8 and 16.
    for (long start = 0; start < total; start += n) std::copy_n(y->data, count, z.begin() + start);
    if (qvExecRealFFT(rec, z.data(), 0) != 1) return 0;
    // Multiplying spectra convolves circularly within each block: with n = 8, samples at 6 and 3
    // meet at index 1, since 9 wraps round.
    qvMultRealFFT(rec, x->data, z.data());
    return qvExecRealFFT(rec, x->data, 1) == 1 ? 1 : 0;
}

namespace {

template <class T>
int wholeComplex(qvVectorRecord<T> *x, int inverse)
{
    if (x == nullptr) return 0;
    // Looked up before makeComplex, so a length without tables gives 0 and leaves the vector
    // unchanged.
    const qvfft::Tables *tables = qvfft::tablesForLength(qvfft::transformLength(x->length));
    if (tables == nullptr) return 0;
    makeComplex(x);
    qvfft::complexFFT(*tables, x->data, x->imag, inverse != 0);
    return 1;
}

template <class T, class Fn>
void whole(qvVectorRecord<T> *x, Fn fn)
{
    // Null and empty vectors are passed over without a call to fn.
    if (x != nullptr && x->length > 0) fn(x->data, x->imag, qvfft::transformLength(x->length));
}

} // namespace

int dvfft(qvDVector x) { return wholeComplex(x, 0); }
int dvifft(qvDVector x) { return wholeComplex(x, 1); }
int fvfft(qvFVector x) { return wholeComplex(x, 0); }
int fvifft(qvFVector x) { return wholeComplex(x, 1); }
void dvfftshift(qvDVector x) { whole(x, fftshift); }
void fvfftshift(qvFVector x) { whole(x, fftshiftf); }
void dvfftturn(qvDVector x) { whole(x, fftturn); }
void fvfftturn(qvFVector x) { whole(x, fftturnf); }

void dvceptompc(qvDVector x)
{
    whole(x, [](double *data, double *, int n) { ceptompc(data, n); });
}

void dvrceps(qvDVector x)
{
    whole(x, [](double *data, double *, int n) { rceps(data, nullptr, n); });
}

void dvmceps(qvDVector x)
{
    whole(x, [](double *data, double *, int n) {
        // The second step needs a finished cepstrum, so it is skipped when rceps fails.
        if (rceps(data, nullptr, n) == 1) ceptompc(data, n);
    });
}

void dvlifter(qvDVector x, int n, int m)
{
    if (x == nullptr) return;
    for (long i = 0; i < x->length; i++) {
        // The index counts through the whole vector, not within blocks.
        if (!lifterRemoves(i, n, m)) continue;
        x->data[i] = 0;
        if (x->imag != nullptr) x->imag[i] = 0;
    }
}

void dvceptospec(qvDVector x)
{
    // The exponential is taken only of a transform that succeeded.
    if (dvfft(x) == 1) dvexp(x);
}

void dvspectocep(qvDVector x)
{
    // Tested up front because dvabs and dvlog overwrite x; a length refused only at dvifft would
    // leave it half converted.
    if (x == nullptr || qvfft::tablesForLength(qvfft::transformLength(x->length)) == nullptr) return;
    dvabs(x);
    dvlog(x);
    dvifft(x);
    // The log magnitudes are real, and for the symmetric spectrum of a real signal the imaginary
    // part left here is just rounding, so it is dropped.
    dvreal(x);
}
