/*
 * Exercises the reductions of the vector library, from extrema and sums to sorting, statistics,
 * zero crossings and peak search. Inputs are mostly small and hand-made, held in Owned wrappers,
 * so many results can be compared exactly rather than within a tolerance. Output variables often
 * start at a value that is not the expected one, which shows whether a call wrote them. The peak
 * search is tested twice: against a table worked out by hand, and against referencePeaks, a slow
 * search that serves as its definition. Trace tests raise the debug level, capture stderr and then
 * set the level to -1, because the level outlasts the call.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vector/vmath.h"
#include "tests/support/vector_test_util.h"

namespace {

// One table serves the double and the float functions, so the values should be exact in float as
// well; otherwise float(c.max) would hide a difference.
struct ExtremumCase {
    std::vector<double> values;
    double max;
    long maxAt;
    double min;
    long minAt;
};

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Extrema, FirstPositionWinsAndNaNNeverReplaces)
{
    // The NaN row shows the rule at work: 1 gives way to 4 at index 2, and -2 at index 4 is the
    // minimum, because a comparison with NaN is false and so cannot replace the current best. In
    // {2, 0, 0} the minimum is reported at 1, not at the equal value after it.
    const ExtremumCase cases[] = {
        {{1, 3, 3, 2}, 3, 1, 1, 0},
        {{2, 0, 0}, 2, 0, 0, 1},
        {{-5}, -5, 0, -5, 0},
        {{1, nan, 4, nan, -2}, 4, 2, -2, 4},
        {{-1, -1, -1}, -1, 0, -1, 0},
    };
    for (const auto &c : cases) {
        Owned<double> d(xdvalloc(long(c.values.size())));
        Owned<float> f(xfvalloc(long(c.values.size())));
        std::copy(c.values.begin(), c.values.end(), d->data);
        std::copy(c.values.begin(), c.values.end(), f->data);
        // Starts outside the valid indices, so that a first call that fails to write the position
        // is noticed.
        long at = -1;
        EXPECT_EQ(dvmax(d, &at), c.max);
        EXPECT_EQ(at, c.maxAt);
        EXPECT_EQ(dvmin(d, &at), c.min);
        EXPECT_EQ(at, c.minAt);
        EXPECT_EQ(fvmax(f, &at), float(c.max));
        EXPECT_EQ(at, c.maxAt);
        EXPECT_EQ(fvmin(f, &at), float(c.min));
        EXPECT_EQ(at, c.minAt);
        // The position is optional: a null address still gives the value.
        EXPECT_EQ(dvmax(d, nullptr), c.max);
    }
}

TEST(Extrema, LongVectorsCompareFullWidthValues)
{
    // These values need more than 16 bits: the low 16 bits of 70000 are 4464, so a narrowed result
    // would not match. The second 70000, at index 4, must not take the position from index 2.
    Owned<long> x(makeVector<long>({65536, 1, 70000, -3, 70000}));
    long at = -1;
    EXPECT_EQ(lvmax(x, &at), 70000);
    EXPECT_EQ(at, 2);
}

TEST(Extrema, EmptyVectorAnswersZero)
{
    Owned<double> x(xdvalloc(0));
    // The -1 must be overwritten: an empty vector reports position 0 along with the value 0, so a
    // caller has to check the length to tell it from a real extremum at index 0.
    long at = -1;
    EXPECT_EQ(dvmax(x, &at), 0);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(dvmin(x, nullptr), 0);
    Owned<long> l(xlvalloc(0));
    EXPECT_EQ(lvmax(l, nullptr), 0);
}

TEST(Extrema, MinimumTracesItsEntry)
{
    Owned<double> d(makeVector<double>({2, 1}));
    Owned<float> f(makeVector<float>({2, 1}));
    // Only the two minimum functions print at this level. dvmax runs inside the same capture to
    // show that it adds nothing to the text.
    qvSetDebugLevel(100);
    const std::string printed = stderrOf([&] {
        dvmin(d, nullptr);
        fvmin(f, nullptr);
        dvmax(d, nullptr);
    });
    qvSetDebugLevel(-1);
    EXPECT_EQ(printed, "dvmin: in\nfvmin: in\n");
}

TEST(Sums, RealAndComplexParts)
{
    Owned<double> r(makeVector<double>({1, -2, 3.5}));
    // Stands for 3 + 4i and 0 - 2i. The moduli are 5 and 2, which gives the absolute sum 7, and
    // the squares add up to 9 + 16 + 4 = 29.
    Owned<double> c(makeVector<double>({3, 0}, {4, -2}));
    Owned<double> empty(xdvalloc(0));
    const struct {
        const char *name;
        double (*f)(qvDVector);
        // The expected results for r, c and the empty vector in turn. dvprod multiplies real parts
        // only, so c gives 3 · 0 = 0 although the full complex product is 8 - 6i. Its empty
        // product is 0, not the usual 1.
        double real, complex, none;
    } cases[] = {
        {"sum", dvsum, 2.5, 3, 0},
        {"isum", dvisum, 0, 2, 0},
        {"sqsum", dvsqsum, 1 + 4 + 12.25, 9 + 16 + 4, 0},
        {"abssum", dvabssum, 6.5, 5 + 2, 0},
        {"prod", dvprod, -7, 0, 0},
    };
    for (const auto &t : cases) {
        EXPECT_EQ(t.f(r), t.real) << t.name;
        EXPECT_EQ(t.f(c), t.complex) << t.name;
        EXPECT_EQ(t.f(empty), t.none) << t.name;
    }
}

TEST(Sums, ComplexProductWithItsImaginaryPart)
{
    double im = -1;
    // (1 + i)² = 2i, hence a real part of 0 and an imaginary part of 2.
    Owned<double> z(makeVector<double>({1, 1}, {1, 1}));
    EXPECT_EQ(dvriprod(z, &im), 0);
    EXPECT_EQ(im, 2);
    // For a real vector the imaginary result is set to 0 rather than left alone; im still holds 2
    // from the call before, so the check would notice.
    Owned<double> r(makeVector<double>({2, 3}));
    EXPECT_EQ(dvriprod(r, &im), 6);
    EXPECT_EQ(im, 0);
    EXPECT_EQ(dvriprod(z, nullptr), 0);
}

TEST(Dot, RealAndConjugatedComplexSums)
{
    Owned<double> x(makeVector<double>({1, 2, 3}));
    Owned<double> y(makeVector<double>({4, -5, 6}));
    EXPECT_EQ(dvdot(x, y), 12);
    // A null operand counts as a zero sum, not as an error, unlike a length mismatch, which ends
    // the process.
    EXPECT_EQ(dvdot(x, nullptr), 0);

    double re = -1, im = -1;
    dvcplxdot(x, y, &re, &im);
    EXPECT_EQ(re, 12);
    EXPECT_EQ(im, 0);

    // With itself the conjugated product is the squared modulus, 1 + 4 = 5, and the imaginary part
    // cancels. The second operand is the conjugated one, so swapping operands flips the sign of
    // the imaginary part.
    Owned<double> z(makeVector<double>({1}, {2}));
    dvcplxdot(z, z, &re, &im);
    EXPECT_EQ(re, 5);
    EXPECT_EQ(im, 0);
    // (1 + 2i)·conj(3) with a real y; 3·conj(1 + 2i) with a real x.
    Owned<double> three(makeVector<double>({3}));
    dvcplxdot(z, three, &re, &im);
    EXPECT_EQ(re, 3);
    EXPECT_EQ(im, 6);
    dvcplxdot(three, z, &re, &im);
    EXPECT_EQ(re, 3);
    EXPECT_EQ(im, -6);
    // Both results are still written when an operand is null; the 3 and -6 left from the previous
    // call must become 0.
    dvcplxdot(nullptr, z, &re, &im);
    EXPECT_EQ(re, 0);
    EXPECT_EQ(im, 0);
}

// A mismatch prints a message and exits with status 1. EXPECT_EXIT runs the call in a child
// process, so the test program itself goes on.
TEST(DotDeathTest, LengthsMustAgree)
{
    Owned<double> x(xdvalloc(3));
    Owned<double> y(xdvalloc(4));
    EXPECT_EXIT(dvdot(x, y), testing::ExitedWithCode(1), "^dvdot: vector length must agree\n$");
    double re, im;
    EXPECT_EXIT(dvcplxdot(x, y, &re, &im), testing::ExitedWithCode(1), "^dvcplxdot: vector length must agree\n$");
}

TEST(Norm, EveryOrder)
{
    // Order -1 gives the largest modulus, 0 and 2 both give the Euclidean norm, and a positive
    // order p gives the p-th root of the summed p-th powers. Order -2 answers -1, which no norm
    // can be.
    Owned<double> x(makeVector<double>({3, -4}));
    EXPECT_EQ(dvnorm(x, -2), -1);
    EXPECT_EQ(dvnorm(x, -1), 4);
    EXPECT_EQ(dvnorm(x, 0), 5);
    EXPECT_EQ(dvnorm(x, 1), 7);
    EXPECT_EQ(dvnorm(x, 2), 5);
    EXPECT_NEAR(dvnorm(x, 3), std::cbrt(27.0 + 64.0), 1e-12);
    // The norm needs moduli, yet the caller's vector must keep its signs, here the -4.
    EXPECT_EQ(realOf(x.x), (std::vector<double>{3, -4}));

    // The moduli are 5 and 1, so order 4 is the fourth root of 625 + 1. The vector must still be
    // complex afterwards, which the last check confirms.
    Owned<double> z(makeVector<double>({3, 0}, {4, -1}));
    EXPECT_EQ(dvnorm(z, -1), 5);
    EXPECT_NEAR(dvnorm(z, 4), std::pow(625.0 + 1.0, 0.25), 1e-12);
    EXPECT_NE(z->imag, nullptr);
}

TEST(Sort, AscendingWithNaNLastAndTheImaginaryPartInPlace)
{
    // Only the real part is reordered. The imaginary values stay at their indices, so after the
    // sort they no longer belong to the same real values.
    Owned<double> x(makeVector<double>({3, nan, -1, 2, nan, 0}, {1, 2, 3, 4, 5, 6}));
    dvsort(x);
    const std::vector<double> sorted = realOf(x.x);
    // The two NaN at the end are tested apart with isnan, since NaN compares unequal to itself and
    // would fail a comparison of the whole vector.
    EXPECT_EQ(std::vector<double>(sorted.begin(), sorted.begin() + 4), (std::vector<double>{-1, 0, 2, 3}));
    EXPECT_TRUE(std::isnan(sorted[4]) && std::isnan(sorted[5]));
    EXPECT_EQ(imagOf(x.x), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    Owned<double> one(makeVector<double>({nan}));
    dvsort(one);
    dvsort(nullptr);
    EXPECT_TRUE(std::isnan(one->data[0]));
}

TEST(Median, OddEvenAndEmpty)
{
    const struct {
        std::vector<double> values;
        double median;
        // The median sorts its argument in place, and callers see the new order. For {4, 1, 3, 2}
        // the middle pair of the sorted values is 2 and 3, giving 2.5.
        std::vector<double> after;
    } cases[] = {
        {{3, 1, 2}, 2, {1, 2, 3}},
        {{4, 1, 3, 2}, 2.5, {1, 2, 3, 4}},
        {{7}, 7, {7}},
        {{}, 0, {}},
    };
    for (const auto &c : cases) {
        Owned<double> x(xdvalloc(long(c.values.size())));
        std::copy(c.values.begin(), c.values.end(), x->data);
        EXPECT_EQ(dvmedian(x), c.median);
        EXPECT_EQ(realOf(x.x), c.after);
    }
    EXPECT_EQ(dvmedian(nullptr), 0);
}

TEST(Statistics, StandardDeviationAndVariance)
{
    // The squared deviations from 2.5 add up to 2.25 + 0.25 + 0.25 + 2.25 = 5 and are divided by n
    // - 1 = 3.
    Owned<double> x(makeVector<double>({1, 2, 3, 4}));
    double mean = 0;
    EXPECT_NEAR(dvstd(x, &mean), std::sqrt(5.0 / 3), 1e-15);
    EXPECT_EQ(mean, 2.5);
    EXPECT_NEAR(dvvar(x, nullptr), 5.0 / 3, 1e-15);

    // With one element there is nothing to divide by, so the result is 0 and the mean is not
    // written. It keeps -7 here; a caller that reads it must set it beforehand.
    Owned<double> one(makeVector<double>({9}));
    mean = -7;
    EXPECT_EQ(dvvar(one, &mean), 0);
    EXPECT_EQ(dvstd(one, &mean), 0);
    EXPECT_EQ(mean, -7);
}

TEST(ZeroCrossings, DirectionsAndZeros)
{
    // Only neighbours of opposite sign count. The pairs 1, -1 at both ends are falling crossings;
    // the rise from -1 to 1 goes through a 0 and is not counted, so direction 1 finds none.
    Owned<double> x(makeVector<double>({1, -1, 0, 1, -1}));
    EXPECT_EQ(dvzerocross(x, 0), 2);
    EXPECT_EQ(dvzerocross(x, 1), 0);
    EXPECT_EQ(dvzerocross(x, -1), 2);

    // A sine of 5 periods over 200 samples, offset so no sample is 0.
    Owned<double> sine(xdvalloc(200));
    for (long k = 0; k < 200; k++) sine->data[k] = std::sin(2 * M_PI * 5 * (k + 0.5) / 200);
    // A period takes 40 samples, so the sign changes every 20, which makes 9 changes inside 200
    // samples. The sine starts positive, so the first and the last change are falling: 5 down, 4
    // up.
    EXPECT_EQ(dvzerocross(sine, 0), 9);
    EXPECT_EQ(dvzerocross(sine, 1), 4);
    EXPECT_EQ(dvzerocross(sine, -1), 5);
    Owned<double> single(makeVector<double>({-1}));
    EXPECT_EQ(dvzerocross(single, 0), 0);
}

// Peak positions wanted, and how many a search finds.
std::vector<long> peaksOf(std::initializer_list<double> values, long wanted, long width, int flags, long *found)
{
    Owned<double> x(makeVector<double>(values));
    Owned<long> idx(xlvalloc(wanted));
    // 99 marks entries that the search never writes, so that callers can check where it stopped.
    std::fill(idx->data, idx->data + wanted, 99);
    *found = dvnmax(idx, x, width, flags);
    return realOf(idx.x);
}

TEST(Peaks, HighestFirstOutsideTheExcludedWidth)
{
    const struct {
        const char *name;
        std::initializer_list<double> values;
        long wanted, width;
        // Bit 1 accepts only local maxima. Bit 2 takes the signal as zero beyond both ends: {5, 4,
        // 3} then still peaks at 0 because 5 rises from 0, while -5 at the start of {-5, -6, -7}
        // does not.
        int flags;
        long found;
        // Compared in full, including what follows the last peak: with five wanted and three
        // present, the fourth entry is -1 and the fifth keeps its 99. A width of -1 gives an empty
        // excluded range, so the same index comes back each time.
        std::vector<long> idx;
    } cases[] = {
        {"local maxima", {0, 5, 0, 3, 0, 4, 0}, 3, 1, 1, 3, {1, 5, 3}},
        {"more than there are", {0, 5, 0, 3, 0, 4, 0}, 5, 1, 1, 3, {1, 5, 3, -1, 99}},
        {"any sample", {1, 2, 3}, 2, 0, 0, 2, {2, 1}},
        {"falling start counts", {5, 4, 3}, 1, 0, 1, 1, {0}},
        {"rising end counts", {1, 2, 3}, 1, 0, 1, 1, {2}},
        {"start above zero outside", {5, 4, 3}, 1, 0, 3, 1, {0}},
        {"nothing above zero outside", {-5, -6, -7}, 1, 0, 3, 0, {-1}},
        {"width hides neighbours", {1, 9, 8, 7, 1}, 2, 1, 0, 2, {1, 3}},
        {"ties keep the first", {2, 7, 7, 2}, 1, 0, 0, 1, {1}},
        {"negative width excludes nothing", {1, 3, 2}, 3, -1, 0, 3, {1, 1, 1}},
        {"none wanted", {1, 2}, 0, 0, 0, 0, {}},
    };
    for (const auto &c : cases) {
        long found = -1;
        EXPECT_EQ(peaksOf(c.values, c.wanted, c.width, c.flags, &found), c.idx) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
}

// The search as defined: for each peak, over every index in turn, outside
// the width of the peaks before it, a local extremum where asked, the first
// of the highest.
std::vector<long> referencePeaks(const std::vector<double> &x, long wanted, long width, int flags, long *found)
{
    const long n = static_cast<long>(x.size());
    std::vector<long> idx(static_cast<size_t>(wanted), 99);
    *found = wanted;
    for (long i = 0; i < wanted; i++) {
        long best = -1;
        for (long j = 0; j < n; j++) {
            bool excluded = false;
            for (long p = 0; p < i; p++) excluded = excluded || (idx[p] - width <= j && j <= idx[p] + width);
            // Written as a negated greater-than so that a tie keeps the earlier index and a NaN
            // cannot replace a best already found. While best is -1 the value is not compared, so
            // with flags 0 a leading NaN is taken and nothing later beats it.
            if (excluded || (best != -1 && !(x[j] > x[best]))) continue;
            if ((flags & 1) != 0) {
                // Slopes into and out of sample j. At an edge the missing neighbour counts as zero
                // when bit 2 is set; otherwise the slope is 0, which fails the strict test below
                // and leaves the edge to the one-sided rule. A plateau has a zero slope on one
                // side and is no peak.
                const double left = j > 0 ? x[j] - x[j - 1] : (flags & 2) != 0 ? x[j] : 0.0;
                const double right = j < n - 1 ? x[j + 1] - x[j] : (flags & 2) != 0 ? -x[j] : 0.0;
                bool local = left > 0 && right < 0;
                if ((flags & 2) == 0) local = local || (j == 0 && right < 0) || (j == n - 1 && left > 0);
                if (!local) continue;
            }
            best = j;
        }
        idx[i] = best;
        // The -1 is already stored at this point, and the break leaves the later entries as they
        // were filled, which is what dvnmax has to reproduce.
        if (best == -1) {
            *found = i;
            break;
        }
    }
    return idx;
}

TEST(Peaks, AgreeWithTheDirectSearchOnRandomSignals)
{
    // Coarse values give ties and plateaus; a NaN here and there, edges that
    // rise and fall; searches of every kind follow each other so that none
    // sees another's extrema.
    std::srand(7);
    for (int trial = 0; trial < 300; trial++) {
        const long n = 1 + std::rand() % 40;
        std::vector<double> values(static_cast<size_t>(n));
        for (double &v : values) v = std::rand() % 9 == 0 ? std::nan("") : static_cast<double>(std::rand() % 7 - 3);
        // Widths run from -1 to 3, so the empty exclusion is covered, and wanted may be 0.
        const long wanted = std::rand() % 6, width = std::rand() % 5 - 1;
        const int flags = std::rand() % 4;
        Owned<double> x(xdvalloc(n));
        std::copy(values.begin(), values.end(), x->data);
        Owned<long> idx(xlvalloc(wanted));
        std::fill(idx->data, idx->data + wanted, 99);
        long expectedFound = 0;
        const std::vector<long> expected = referencePeaks(values, wanted, width, flags, &expectedFound);
        EXPECT_EQ(dvnmax(idx, x, width, flags), expectedFound) << trial;
        EXPECT_EQ(realOf(idx.x), expected) << trial;
    }
}

TEST(Peaks, SpectrumOfThreeSinusoids)
{
    // Three windowed sinusoids: the three strongest local maxima of the DFT
    // magnitude are their bins, strongest first.
    const long n = 256;
    // Half the bins are enough, as the spectrum of a real signal is mirrored in the other half.
    Owned<double> spectrum(xdvalloc(n / 2));
    for (long bin = 0; bin < n / 2; bin++) {
        double re = 0, im = 0;
        for (long k = 0; k < n; k++) {
            const double window = 0.5 - 0.5 * std::cos(2 * M_PI * k / n);
            const double s = 1.0 * std::sin(2 * M_PI * 20 * k / n) + 0.5 * std::sin(2 * M_PI * 45 * k / n) +
                             0.8 * std::sin(2 * M_PI * 90 * k / n);
            re += window * s * std::cos(2 * M_PI * bin * k / n);
            im -= window * s * std::sin(2 * M_PI * bin * k / n);
        }
        spectrum->data[bin] = std::hypot(re, im);
    }
    Owned<long> idx(xlvalloc(3));
    // With this window a sinusoid of amplitude a peaks at 64a, so bins 20, 90 and 45 reach about
    // 64, 51.2 and 32. The window also spreads each one into the adjacent bins, which the width of
    // 2 keeps out.
    EXPECT_EQ(dvnmax(idx, spectrum, 2, 1), 3);
    EXPECT_EQ(realOf(idx.x), (std::vector<long>{20, 90, 45}));
}

TEST(PeaksTrace, AMissingPeakIsTraced)
{
    long found = 0;
    qvSetDebugLevel(100);
    // The first peak, at index 1, excludes indices -4 to 6 and thereby the whole vector, so the
    // search for i = 1 fails and is traced.
    const std::string printed = stderrOf([&] { peaksOf({1, 2, 1}, 2, 5, 1, &found); });
    qvSetDebugLevel(-1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(printed, "dvnmax: peak not found: i = 1\n");
}

} // namespace
