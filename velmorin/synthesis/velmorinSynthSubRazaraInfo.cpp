// The tables of one graded-excitation synthesis and the record that holds
// them.
#include <cmath>
#include <numbers>

#include "base/qvBase.h"
#include "vector/window.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinSynth.h"

namespace {

// 1 - tanh 7.5: subtracting it from the linear term makes the curve vanish
// at a = +-1 as it does at a = 0.
constexpr double endCorrection = 6.118044538760969e-07;

// Frees what the slot holds, then takes ownership of value; a null value just empties the slot.
// value must not be the vector already in the slot, since that would be freed first.
void replace(qvDVector &slot, qvDVector value)
{
    if (slot != nullptr) xdvfree(slot);
    slot = value;
}

} // namespace

qvDVector xssGetFractionalPitchPhase(long fftl)
{
    // Element 0 keeps its zero because the loop starts at 1: for an even fftl it is a = -1, where
    // the curve vanishes.
    qvDVector v = velmorin::zeros(fftl);
    const double n = static_cast<double>(fftl);
    const double half = static_cast<double>(fftl / 2);
    for (long j = 1; j < fftl; j++) {
        const double a = 2.0 * (static_cast<double>(j) - half) / n;
        const double e = std::exp(15.0 * a);
        // (1 - e) / (1 + e) is -tanh(7.5 a), so the curve is odd about the middle bin. With fftl =
        // 8, j = 4 gives 0, j = 6 (a = 0.5) about -0.499 pi and j = 2 about +0.499 pi.
        v->data[j] = std::numbers::pi * ((1.0 - e) / (1.0 + e) + a - a * endCorrection);
    }
    return v;
}

// Either output may be null and is then skipped.
void ssCreateSynthWindows(qvDVector lft, qvDVector ww, long fftl)
{
    velmorin::OwnedVector h(xdvhanning(fftl));
    for (long i = 0; i < fftl; i++) {
        // Near 1 at both ends and near 0 in the middle, crossing 0.5 where the Hanning value is
        // 0.5.
        if (lft != nullptr) lft->data[i] = 1.0 / (1.0 + std::exp(60.0 * (h->data[i] - 0.5)));
        // The opposite shape: about 0.001 where the Hanning value is 0, 0.5 at 0.3 and almost 1 at
        // the peak.
        if (ww != nullptr) ww->data[i] = 1.0 / (1.0 + std::exp(-23.0 * (h->data[i] - 0.3)));
    }
}

VelmorinSynthInfo *xssCreateSynthInfo(qvFFTRec *fftrec, double fconv, double gdbw, double delsp, double cornf,
                                      double fs)
{
    auto *info = static_cast<VelmorinSynthInfo *>(xqvMalloc(sizeof(VelmorinSynthInfo)));
    *info = VelmorinSynthInfo{};
    const long fftl = qvGetFFTLength(fftrec);
    // Borrowed: xssDestroySynthInfo does not free it, and ssUpdateSynthInfo uses it again, so it
    // must outlive the record.
    info->fftrec = fftrec;
    info->fftl = fftl;
    info->fs = fs;
    info->fconv = fconv;
    info->gdbw = gdbw;
    info->delsp = delsp;
    info->cornf = cornf;
    qvDebug(80, "xssCreateSynthInfo", "fconv = %f, gdbw = %f, delsp = %f, cornf = %f, fs = %f, fftl = %ld\n", fconv,
            gdbw, delsp, cornf, fs, fftl);
    info->idcv = xssMakeFrequencyStretchTable(fconv, fftl);
    info->frphs = xssGetFractionalPitchPhase(fftl);
    info->adjd = xssGetPhaseTransitionSmoothWindow(fftl);
    info->fgw = xssGetGroupDelayWindow(fftrec, gdbw, fs, fftl);
    info->rho = xssGetGroupDelayWeight(300.0, cornf, fs, fftl);
    info->lft = xdvalloc(fftl);
    info->ww = xdvalloc(fftl);
    // Both vectors must be allocated by now, as null ones would be left unfilled.
    ssCreateSynthWindows(info->lft, info->ww, fftl);
    info->wnz = velmorin::zeros(fftl);
    info->wpr = velmorin::zeros(fftl);
    return info;
}

void ssUpdateSynthInfo(VelmorinSynthInfo *info, double fconv, double gdbw, double delsp, double cornf)
{
    if (fconv != info->fconv) {
        xlvfree(info->idcv);
        info->idcv = xssMakeFrequencyStretchTable(fconv, info->fftl);
    }
    if (gdbw != info->gdbw) replace(info->fgw, xssGetGroupDelayWindow(info->fftrec, gdbw, info->fs, info->fftl));
    // The 300.0 has to match the one in xssCreateSynthInfo, or an update would change more than
    // cornf.
    if (cornf != info->cornf) replace(info->rho, xssGetGroupDelayWeight(300.0, cornf, info->fs, info->fftl));
    // Stored only after the comparisons above, which need the old values to tell which tables are
    // stale.
    info->fconv = fconv;
    info->gdbw = gdbw;
    info->delsp = delsp;
    info->cornf = cornf;
}

void xssDestroySynthInfo(VelmorinSynthInfo *info)
{
    if (info == nullptr) return;
    if (info->idcv != nullptr) xlvfree(info->idcv);
    for (qvDVector *v :
         {&info->frphs, &info->adjd, &info->fgw, &info->rho, &info->lft, &info->ww, &info->wnz, &info->wpr}) {
        replace(*v, nullptr);
    }
    _xqvFree(info);
}
