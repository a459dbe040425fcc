/*
 * Backs the vector math with in-place complex exponentials, logarithms and decibels, a
 * process-wide random generator, a shuffle and a greatest common divisor. The public functions are
 * thin wrappers over templates in the unnamed namespace. Uniform and Gaussian draws and the
 * shuffle step the shared state in randomState, and the first use seeds it unless randomSeeded is
 * already set. A reserved stream instead carries its own copy of the state and advances it by the
 * same step, so it yields the numbers the shared sequence would have given.
 */
#include "vector/scalarmath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvProcess.h"
#include "vector/vmathprotocol.h"
#include "vector/vowned.h"

namespace {

template <class T>
constexpr T logFloor = T(1e-10);

template <class T>
void complexExp(T *re, T *im)
{
    if (re == nullptr) return;
    if (*re == 0) {
        if (im == nullptr) {
            *re = 1;
        } else {
            const T phase = *im;
            *re = std::cos(phase);
            *im = std::sin(phase);
        }
    } else if (im != nullptr && !(*im == 0)) {
        // Both inputs are read first, because re is overwritten before the imaginary part, which
        // still needs the old magnitude, is computed.
        const T magnitude = std::exp(*re);
        const T phase = *im;
        *re = magnitude * std::cos(phase);
        *im = magnitude * std::sin(phase);
    } else {
        *re = std::exp(*re);
    }
}

enum class LogBase { natural, ten };

// The complex logarithm, or the real one with its floor; `warning` names the
// function in the log-of-zero warning.
template <class T>
T complexLog(T *re, T *im, LogBase base, const char *warning)
{
    const auto log = [base](T v) { return base == LogBase::ten ? std::log10(v) : std::log(v); };
    // A negative real with im equal to 0 also comes here: (-1, 0) gives a natural logarithm of 0
    // with phase pi. A NaN im fails the comparison with 0 and so counts as nonzero.
    if (im != nullptr && (*re < 0 || !(*im == 0))) {
        // The squares are taken in double so that large float parts do not overflow: 1e30f squared
        // is beyond float but fits here.
        const double squared = double(*re) * double(*re) + double(*im) * double(*im);
        T phase = std::atan2(*im, *re);
        // log10 z is ln z / ln 10, so the phase needs the division; the real part gets its base
        // from log itself.
        if (base == LogBase::ten) phase /= std::numbers::ln10_v<T>;
        *im = phase;
        *re = log(T(std::sqrt(squared)));
    } else {
        if (*re <= 0) {
            qvWarning("warning: %s: log of zero\n", warning);
            *re = logFloor<T>;
        }
        *re = log(*re);
    }
    return *re;
}

// 10 log10 of each element's power, powers of 0 or less floored with a
// warning per element.
template <bool amplitude>
void toDecibels(double *values, long n, const char *name)
{
    for (long k = 0; k < n; k++) {
        double power = amplitude ? values[k] * values[k] : values[k];
        // Only powers of 0 or less take the floor. A tiny positive one keeps its own value, so
        // amplitude 1e-6 gives -120 dB, below the -100 dB of a zero.
        if (power <= 0) {
            qvWarning("warning: %s: log of zero\n", name);
            power = logFloor<double>;
        }
        values[k] = 10 * std::log10(power);
    }
}

// The sequence: a linear congruential generator whose draws are bits 16 to 30
// of its state. Atomic so that unserialised draws from several threads are
// merely unrepeatable, never undefined.
std::atomic<unsigned> randomState{1};
std::atomic<bool> randomSeeded{false};
std::atomic<int> gaussMode{0};

void seedSequence(unsigned seed)
{
    randomState.store(seed, std::memory_order_relaxed);
    randomSeeded.store(true, std::memory_order_relaxed);
}

constexpr unsigned multiplier = 1103515245u;
constexpr unsigned increment = 12345u;

void seedOnFirstDraw()
{
    if (!randomSeeded.load(std::memory_order_relaxed)) {
        seedSequence(static_cast<unsigned>(qvGetProcessId()));
    }
}

// One step of the generator on a state; the draw is bits 16 to 30.
unsigned step(unsigned &state)
{
    // Unsigned wraparound serves as the generator's modulus. From state 1 the new state is
    // 1103527590 and the draw is 16838.
    state = state * multiplier + increment;
    return (state >> 16) & 0x7fff;
}

// The state `draws` steps on: the steps compose into one affine map, built
// by squaring.
unsigned jump(unsigned state, unsigned long draws)
{
    // The map is x to a * x + c, starting as the identity, so 0 draws return the state unchanged.
    unsigned a = 1, c = 0;                          // the map so far
    unsigned stepA = multiplier, stepC = increment; // the map of 2^k steps
    // Each set bit of draws applies the map of that many steps: 5 draws apply the one-step and the
    // four-step maps.
    for (; draws != 0; draws >>= 1) {
        if ((draws & 1) != 0) {
            a *= stepA;
            c = c * stepA + stepC;
        }
        // stepC must be updated before stepA is squared, since composing the map with itself uses
        // the old factor.
        stepC = stepC * stepA + stepC;
        stepA *= stepA;
    }
    return state * a + c;
}

unsigned draw15()
{
    seedOnFirstDraw();
    unsigned state = randomState.load(std::memory_order_relaxed);
    const unsigned value = step(state);
    randomState.store(state, std::memory_order_relaxed);
    return value;
}

double drawUnit()
{
    // The largest draw gives 32767 / 32768, so 1 is never reached.
    return draw15() / 32768.0;
}

// The sum of twelve uniform draws, less 6, scaled.
template <class T, class Unit>
T gaussian(T mean, T deviation, Unit unit)
{
    // Each uniform draw has a variance of about 1/12, so twelve of them sum to a mean near 6 and a
    // variance near 1.
    T sum = 0;
    for (int k = 0; k < QV_DRAWS_PER_GAUSS; k++) sum += static_cast<T>(unit());
    return (sum - 6) * deviation + mean;
}

template <class T>
T gaussian(T mean, T deviation)
{
    return gaussian(mean, deviation, drawUnit);
}

} // namespace

void cexp(double *re, double *im)
{
    complexExp(re, im);
}

void cexpf(float *re, float *im)
{
    complexExp(re, im);
}

double clog(double *re, double *im)
{
    return complexLog(re, im, LogBase::natural, "clog");
}

double clog10(double *re, double *im)
{
    return complexLog(re, im, LogBase::ten, "clog");
}

float clogf(float *re, float *im)
{
    return complexLog(re, im, LogBase::natural, "clogf");
}

float clog10f(float *re, float *im)
{
    return complexLog(re, im, LogBase::ten, "clog");
}

void decibel(double *values, long n)
{
    toDecibels<true>(values, n, "decibel");
}

void decibelp(double *values, long n)
{
    toDecibels<false>(values, n, "decibelp");
}

double qvGauss(double mean, double deviation)
{
    return gaussian(mean, deviation);
}

float qvGaussf(float mean, float deviation)
{
    return gaussian(mean, deviation);
}

int qvSetGaussMode(int flag)
{
    const int mode = flag != 0 ? 1 : 0;
    gaussMode.store(mode, std::memory_order_relaxed);
    return mode;
}

double qvRandUn(void)
{
    return drawUnit();
}

double qvRandUnD(void)
{
    return drawUnit();
}

float qvRandUnF(void)
{
    // A 15-bit draw over 2^15 is exact in float, so the narrowing cannot round up to 1.
    return static_cast<float>(drawUnit());
}

float qvRandUnFloat(void)
{
    return static_cast<float>(drawUnit());
}

void qvRandNoAutoSeed(void)
{
    randomSeeded.store(true, std::memory_order_relaxed);
}

qvBool qvSRand(unsigned int seed)
{
    if (qvPlugin plugin = qvGetDefaultVectorPlugin()) {
        for (auto seedPlugin : {qv::listFunction<qv::op::Seed, float>(plugin, false, qv::VectorOp::srand),
                                qv::listFunction<qv::op::Seed, double>(plugin, false, qv::VectorOp::srand)}) {
            if (seedPlugin != nullptr) seedPlugin(seed);
        }
    }
    seedSequence(seed);
    return QV_TRUE;
}

qvRandStream qvRandReserve(unsigned long draws)
{
    // Seeding has to come before the load, or the stretch would start from the unseeded state.
    seedOnFirstDraw();
    unsigned state = randomState.load(std::memory_order_relaxed);
    // A failed exchange reloads state with the current value, so the jump is recomputed from
    // there. On success state still holds the old value, which is where the stretch begins.
    while (!randomState.compare_exchange_weak(state, jump(state, draws), std::memory_order_relaxed)) {
    }
    return qvRandStream{state};
}

void qvRandSkip(qvRandStream *stream, unsigned long draws)
{
    if (stream != nullptr) stream->state = jump(stream->state, draws);
}

double qvGaussFrom(qvRandStream *stream, double mean, double deviation)
{
    // Takes twelve steps on the stream's own state and leaves the shared sequence alone. The
    // stream must not be null.
    return gaussian(mean, deviation, [stream] { return step(stream->state) / 32768.0; });
}

void qvRandSort(void *data, long count, long size)
{
    if (data == nullptr || count <= 0 || size <= 0) return;
    struct Key {
        double key;
        long position;
    };
    std::unique_ptr<Key[], qv::BlockFree> keys(static_cast<Key *>(xqvMallocArray(size_t(count), sizeof(Key))));
    std::unique_ptr<char[], qv::BlockFree> copy(static_cast<char *>(xqvMallocArray(size_t(count), size_t(size))));
    // If either allocation fails, the data keeps its order and no draw is used.
    if (keys == nullptr || copy == nullptr) return;
    for (long i = 0; i < count; i++) {
        keys[i] = {drawUnit(), i};
        qvDebug(100, "qvRandSort", "randnum = %f\n", keys[i].key);
    }
    // Stable, so that equal keys keep their order and a seeded shuffle is the
    // same everywhere.
    std::stable_sort(keys.get(), keys.get() + count, [](const Key &a, const Key &b) { return a.key < b.key; });
    auto *bytes = static_cast<char *>(data);
    // The elements are placed from a copy, because writing in place would overwrite some that have
    // not been moved yet.
    std::memcpy(copy.get(), bytes, size_t(count) * size_t(size));
    // Keys 0.7, 0.2, 0.5 for A, B, C sort to positions 1, 2, 0 and give B, C, A.
    for (long k = 0; k < count; k++) {
        std::memcpy(bytes + k * size, copy.get() + keys[k].position * size, size_t(size));
    }
}

long gcd(long a, long b)
{
    // gcd(12, 18) goes through (18, 12), (12, 6) and (6, 0) to 6. The sign follows the remainders,
    // so gcd(4, -6) is -2.
    while (b != 0) {
        // The remainder by -1 is 0; computing it would overflow for LONG_MIN.
        const long remainder = b == -1 ? 0 : a % b;
        a = b;
        b = remainder;
    }
    return a;
}
