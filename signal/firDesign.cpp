/*
 * Builds linear-phase FIR filters by multiplying a window, tap by tap, with an ideal sinc
 * response. The in-place dvfir1 functions do the shaping: the high-pass is the complement of the
 * low-pass, the band-pass a modulated low-pass, the band-stop the complement of the band-pass. The
 * allocating forms take a Hamming window or a clone of the caller's and pass it through shaped,
 * which frees it when the band edges are refused. xdvbandpass works apart from these, with a
 * Kaiser window and its own sum of two sinc responses, and serves the four wrappers at the end.
 */
#include "signal/firDesign.h"

#include <cmath>
#include <numbers>

#include "base/qvBase.h"
#include "signal/kaiser.h"
#include "vector/vector.h"
#include "vector/window.h"

namespace {

constexpr double pi = std::numbers::pi;

// With x = pi fc m and a = fc this is sin(pi fc m) / (pi m); at x = 0 the limit a replaces 0 / 0.
template <class T>
T sincOf(T x, T a)
{
    return x == 0 ? a : std::sin(x) * a / x;
}

// 1 - h: the complement of a response whose centre tap is (N - 1) / 2.
void complement(qvDVector w)
{
    if (w->length <= 0) return;
    for (long i = 0; i < w->length; i++) w->data[i] = -w->data[i];
    // For 5 taps this is index 2, the exact centre. For 4 taps it is index 1 while the symmetry
    // point lies at 1.5, so an even length loses the linear phase.
    w->data[(w->length - 1) / 2] += 1;
}

bool bandEdgesValid(double f1, double f2)
{
    // The negated form also refuses a NaN edge, which fails every comparison. Equal edges pass and
    // give a band of width 0.
    if (!(f1 >= 0 && f1 <= 1 && f2 >= 0 && f2 <= 1)) {
        qvWarning("0 <= freq <= 1, freq = %f, %f\n", f1, f2);
        return false;
    }
    if (f1 > f2) {
        qvWarning("start-freq(%f) < end-freq(%f)\n", f1, f2);
        return false;
    }
    return true;
}

// A new filter shaped from a window, or null (the window freed) when the
// shaping fails.
template <class Shape>
qvDVector shaped(qvDVector w, Shape shape)
{
    if (w == nullptr) return nullptr;
    if (!shape(w)) {
        xdvfree(w);
        return nullptr;
    }
    return w;
}

qvDVector hammingOf(long taps)
{
    return taps > 0 ? xdvhamming(taps) : nullptr;
}

// order + 1 rounded up to odd.
long oddTaps(long order)
{
    // Orders 3 and 4 both give 5 taps. A negative order is caught first because -1 would otherwise
    // come out as 1 tap; the 0 makes hammingOf answer null.
    return order < 0 ? 0 : ((order + 1) / 2) * 2 + 1;
}

} // namespace

double sinc(double x) { return sincOf(x, 1.0); }
double sincex(double x, double a) { return sincOf(x, a); }
float sincf(float x) { return sincOf(x, 1.0f); }
float sincexf(float x, float a) { return sincOf(x, a); }

void dvfir1lp(qvDVector w, double cutoff)
{
    if (w == nullptr) return;
    if (!(cutoff > 0)) {
        cutoff = 0;
    } else if (cutoff > 1) {
        cutoff = 1;
    }
    // An even length puts the centre between two taps (1.5 for 4 taps), so a is never 0 there.
    // Halves are exact in a double, so the middle tap of an odd length gives exactly 0 and takes
    // the limit, cutoff.
    const double centre = double(w->length - 1) * 0.5;
    for (long i = 0; i < w->length; i++) {
        const double a = (double(i) - centre) * pi;
        w->data[i] *= a == 0 ? cutoff : std::sin(a * cutoff) / a;
    }
}

void dvfir1hp(qvDVector w, double cutoff)
{
    if (w == nullptr) return;
    dvfir1lp(w, cutoff);
    complement(w);
}

qvBool dvfir1bp(qvDVector w, double f1, double f2)
{
    // The edges are checked before the first write, so a refused band leaves the window as it was.
    if (w == nullptr || !bandEdgesValid(f1, f2)) return 0;
    // The low-pass of half the band width, moved to the band's centre by
    // modulation with 2 cos(pi f0 m).
    const double half = (f2 - f1) * 0.5;
    // For f1 = 0.2 and f2 = 0.6, half is 0.2 and f0 is 0.4: the pass band from -0.2 to 0.2 moves
    // to 0.2 to 0.6.
    dvfir1lp(w, half);
    const double f0 = f1 + half;
    const double centre = double(w->length - 1) * 0.5;
    for (long i = 0; i < w->length; i++) w->data[i] *= 2 * std::cos(pi * f0 * (double(i) - centre));
    return 1;
}

qvBool dvfir1bs(qvDVector w, double f1, double f2)
{
    if (dvfir1bp(w, f1, f2) == 0) return 0;
    complement(w);
    return 1;
}

qvDVector xdvfir1(long order, double cutoff)
{
    return shaped(hammingOf(order + 1), [=](qvDVector w) { dvfir1lp(w, cutoff); return true; });
}

qvDVector xdvfir1hp(long order, double cutoff)
{
    return shaped(hammingOf(oddTaps(order)), [=](qvDVector w) { dvfir1hp(w, cutoff); return true; });
}

qvDVector xdvfir1bp(long order, double f1, double f2)
{
    return shaped(hammingOf(order + 1), [=](qvDVector w) { return dvfir1bp(w, f1, f2) != 0; });
}

qvDVector xdvfir1bs(long order, double f1, double f2)
{
    return shaped(hammingOf(oddTaps(order)), [=](qvDVector w) { return dvfir1bs(w, f1, f2) != 0; });
}

qvDVector xdvfir1lpwin(qvDVector window, double cutoff)
{
    return shaped(xdvclone(window), [=](qvDVector w) { dvfir1lp(w, cutoff); return true; });
}

qvDVector xdvfir1hpwin(qvDVector window, double cutoff)
{
    return shaped(xdvclone(window), [=](qvDVector w) { dvfir1hp(w, cutoff); return true; });
}

qvDVector xdvfir1bpwin(qvDVector window, double f1, double f2)
{
    return shaped(xdvclone(window), [=](qvDVector w) { return dvfir1bp(w, f1, f2) != 0; });
}

qvDVector xdvfir1bswin(qvDVector window, double f1, double f2)
{
    return shaped(xdvclone(window), [=](qvDVector w) { return dvfir1bs(w, f1, f2) != 0; });
}

qvDVector xdvbandpass(double hp_cutoff, double lp_cutoff, double sidelobe, double transition, double gain,
                      qvBool bandstop)
{
    double beta = 0;
    long length = 0;
    getkaiserparam(sidelobe, transition, &beta, &length);
    const long half = length / 2;
    // Lengths 10 and 11 both give 11 taps, so that a tap sits exactly at m = 0.
    const long n = 2 * half + 1;
    qvDebug(10, "xdvbandpass", "lp_cutoff = %f, hp_cutoff = %f, gain = %f, beta = %f, length = %ld\n", lp_cutoff,
            hp_cutoff, gain, beta, n);
    qvDVector h = xdvalloc(n);
    if (!kaiser(h->data, n, beta)) {
        xdvfree(h);
        return nullptr;
    }
    const bool highPass = hp_cutoff >= 0;
    for (long i = 0; i < n; i++) {
        const double m = double(i - half);
        const double lowPass = sincOf(pi * lp_cutoff * m, lp_cutoff);
        double response = lowPass;
        if (highPass) {
            response = lp_cutoff < 0 ? 0 : lowPass;
            // The all-pass at the centre makes the high-pass part 1 - hp there.
            if (m == 0 && (bandstop != 0 || lp_cutoff < 0)) {
                // A band-stop from 0.3 to 0.5 arrives as lp_cutoff 0.3 and hp_cutoff 0.5, and its
                // centre tap becomes 0.3 + 1 - 0.5 = 0.8. Away from the centre the all-pass is 0,
                // so band-pass and band-stop share the subtraction below.
                response += 1 - hp_cutoff;
            } else {
                response -= sincOf(pi * hp_cutoff * m, hp_cutoff);
            }
        }
        h->data[i] *= response * gain;
        qvDebug(100, "xdvbandpass", "h[%ld] = %f\n", i, h->data[i]);
    }
    return h;
}

qvDVector xdvlowpass(double lp_cutoff, double sidelobe, double transition, double gain)
{
    return xdvbandpass(-1, lp_cutoff, sidelobe, transition, gain, 0);
}

qvDVector xdvhighpass(double hp_cutoff, double sidelobe, double transition, double gain)
{
    return xdvbandpass(hp_cutoff, -1, sidelobe, transition, gain, 0);
}

qvDVector xdvbandpassfilter(double f_low, double f_high, double sidelobe, double transition, double gain)
{
    return xdvbandpass(f_low, f_high, sidelobe, transition, gain, 0);
}

qvDVector xdvbandstopfilter(double f_low, double f_high, double sidelobe, double transition, double gain)
{
    // The edges are swapped on purpose: the low-pass part keeps what lies below f_low, the
    // high-pass part what lies above f_high.
    return xdvbandpass(f_high, f_low, sidelobe, transition, gain, 1);
}
