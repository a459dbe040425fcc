// The decompositions at the sizes the engine and the filter design use (the
// autoregressive and spline systems are a few dozen unknowns), each beside
// the reference LAPACK routine for the same work.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "matrix/matrix.h"

extern "C" {
// LAPACK follows the Fortran convention: every argument goes by pointer, even plain sizes, and
// matrices are stored column by column.
void dgesv_(const int *n, const int *nrhs, double *a, const int *lda, int *ipiv, double *b, const int *ldb,
            int *info);
void dgesvd_(const char *jobu, const char *jobvt, const int *m, const int *n, double *a, const int *lda, double *s,
             double *u, const int *ldu, double *vt, const int *ldvt, double *work, const int *lwork, int *info);
void dgeev_(const char *jobvl, const char *jobvr, const int *n, double *a, const int *lda, double *wr, double *wi,
            double *vl, const int *ldvl, double *vr, const int *ldvr, double *work, const int *lwork, int *info);
}

namespace {

// The same size and seed give the same matrix, which is how a benchmark and its reference
// counterpart get equal input: both solvers use seed 1, Condition and ReferenceSingularValues 4,
// the eigenvalue pair 6. The caller frees the result.
qvDMatrix randomMatrix(long n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1, 1);
    qvDMatrix a = xdmalloc(n, n);
    for (long i = 0; i < n; i++) {
        // Adding 2 on the diagonal moves those entries from the range -1 to 1 into 1 to 3, while
        // the others stay centred on zero.
        for (long j = 0; j < n; j++) a->data[i][j] = value(random) + (i == j ? 2.0 : 0.0);
    }
    return a;
}

// Copies a matrix into the layout LAPACK expects. In a 3 by 3 matrix the element in row 1, column
// 2 goes to index 2 * 3 + 1 = 7.
std::vector<double> columnMajor(const qvDMatrix a)
{
    std::vector<double> m(size_t(a->row * a->col));
    for (long i = 0; i < a->row; i++) {
        for (long j = 0; j < a->col; j++) m[size_t(j * a->row + i)] = a->data[i][j];
    }
    return m;
}

void Solve(benchmark::State &state)
{
    const long n = state.range(0);
    qvDMatrix a = randomMatrix(n, 1);
    qvDVector b = xdvalloc(n);
    // The right-hand side repeats -2, -1, 0, 1, 2; ReferenceSolve builds the same one.
    for (long i = 0; i < n; i++) b->data[i] = double(i % 5) - 2;
    // Each pass gets a newly allocated solution and frees it, so that cost is part of the measured
    // time.
    for (auto _ : state) {
        qvDVector x = xdvmldivide(a, b);
        benchmark::DoNotOptimize(x->data[0]);
        xdvfree(x);
    }
    xdvfree(b);
    xdmfree(a);
}

void ReferenceSolve(benchmark::State &state)
{
    const int n = int(state.range(0)), one = 1;
    qvDMatrix a = randomMatrix(n, 1);
    const std::vector<double> m0 = columnMajor(a);
    std::vector<int> ipiv(static_cast<size_t>(n));
    for (auto _ : state) {
        // dgesv overwrites the matrix with its LU factors and the right-hand side with the
        // solution, so both are rebuilt for each pass. The copying is timed along with the solve.
        std::vector<double> m = m0, b(static_cast<size_t>(n));
        for (int i = 0; i < n; i++) b[size_t(i)] = double(i % 5) - 2;
        int info = 0;
        dgesv_(&n, &one, m.data(), &n, ipiv.data(), b.data(), &n, &info);
        // After the call b holds the solution, not the right-hand side.
        benchmark::DoNotOptimize(b[0]);
    }
    xdmfree(a);
}

void Inverse(benchmark::State &state)
{
    qvDMatrix a = randomMatrix(state.range(0), 2);
    for (auto _ : state) {
        qvDMatrix x = xdminv(a);
        benchmark::DoNotOptimize(x->data[0][0]);
        xdmfree(x);
    }
    xdmfree(a);
}

void CholeskySolve(benchmark::State &state)
{
    const long n = state.range(0);
    qvDMatrix r = randomMatrix(n, 3);
    qvDMatrix rt = xdmtranspose(r);
    // A matrix times its own transpose is symmetric, and positive definite when the matrix is
    // invertible, which is what a Cholesky factorization requires. It is formed once, outside the
    // timed loop.
    qvDMatrix a = xdmtimes(r, rt);
    qvDVector b = xdvalloc(n);
    for (long i = 0; i < n; i++) b->data[i] = 1;
    for (auto _ : state) {
        // Factorization and solve are timed together, as one complete solution of the system.
        qvDMatrix f = xdmchol(a, 1);
        qvDVector x = xdvcholsolve(f, b, 1);
        benchmark::DoNotOptimize(x->data[0]);
        xdvfree(x);
        xdmfree(f);
    }
    xdvfree(b);
    xdmfree(a);
    xdmfree(rt);
    xdmfree(r);
}

void Condition(benchmark::State &state)
{
    qvDMatrix a = randomMatrix(state.range(0), 4);
    // The result is a plain number, so there is nothing to free per pass.
    for (auto _ : state) benchmark::DoNotOptimize(dmcond(a));
    xdmfree(a);
}

void ReferenceSingularValues(benchmark::State &state)
{
    const int n = int(state.range(0)), one = 1;
    qvDMatrix a = randomMatrix(n, 4);
    const std::vector<double> m0 = columnMajor(a);
    // Without singular vectors dgesvd needs at least 5n doubles of workspace for a square matrix;
    // this gives more, for example 144 against 40 at n = 8.
    std::vector<double> s(static_cast<size_t>(n)), work(static_cast<size_t>(10 * n + 64));
    const int lwork = int(work.size());
    double dummy = 0;
    for (auto _ : state) {
        std::vector<double> m = m0;
        int info = 0;
        // With "N" for both jobs the vector arrays are not referenced, so one dummy double serves
        // for both; their leading dimensions must still be at least 1.
        dgesvd_("N", "N", &n, &n, m.data(), &n, s.data(), &dummy, &one, &dummy, &one, work.data(), &lwork, &info);
        // LAPACK returns the singular values in descending order, so first over last is the
        // condition number in the 2-norm.
        benchmark::DoNotOptimize(s[0] / s[size_t(n - 1)]);
    }
    xdmfree(a);
}

void SingularVectors(benchmark::State &state)
{
    qvDMatrix a = randomMatrix(state.range(0), 5);
    for (auto _ : state) {
        // Both sets of vectors are handed back through these pointers and belong to the caller, so
        // each pass frees three matrices.
        qvDMatrix u = nullptr, v = nullptr;
        qvDMatrix s = xdmsvd(a, 0, 0, &u, &v);
        benchmark::DoNotOptimize(s->data[0][0]);
        xdmfree(s);
        xdmfree(u);
        xdmfree(v);
    }
    xdmfree(a);
}

void Eigenvalues(benchmark::State &state)
{
    qvDMatrix a = randomMatrix(state.range(0), 6);
    for (auto _ : state) {
        qvDVector e = xdmeigdsqr(a, 0, 0, nullptr);
        benchmark::DoNotOptimize(e->data[0]);
        xdvfree(e);
    }
    xdmfree(a);
}

void ReferenceEigenvalues(benchmark::State &state)
{
    const int n = int(state.range(0)), one = 1;
    qvDMatrix a = randomMatrix(n, 6);
    const std::vector<double> m0 = columnMajor(a);
    // Eigenvalues of a real nonsymmetric matrix can be complex, hence separate arrays for real and
    // imaginary parts. The workspace of 8n exceeds the 3n that dgeev needs when no vectors are
    // asked for.
    std::vector<double> wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n)), work(static_cast<size_t>(8 * n));
    const int lwork = int(work.size());
    double dummy = 0;
    for (auto _ : state) {
        // dgeev destroys its input, so every pass starts from a fresh copy.
        std::vector<double> m = m0;
        int info = 0;
        dgeev_("N", "N", &n, m.data(), &n, wr.data(), wi.data(), &dummy, &one, &dummy, &one, work.data(), &lwork,
               &info);
        benchmark::DoNotOptimize(wr[0]);
    }
    xdmfree(a);
}

void Roots(benchmark::State &state)
{
    const long degree = state.range(0);
    // A polynomial of degree 10 has 11 coefficients, hence the extra element.
    qvDVector p = xdvalloc(degree + 1);
    // The coefficients 1, 1/2, 1/3 and so on are all nonzero, so the polynomial keeps its full
    // degree whichever end is taken as the leading one.
    for (long i = 0; i <= degree; i++) p->data[i] = 1.0 / double(i + 1);
    for (auto _ : state) {
        qvDVector r = xdvroots(p, 0);
        benchmark::DoNotOptimize(r->data[0]);
        xdvfree(r);
    }
    xdvfree(p);
}

} // namespace

// Each reference routine is registered with the same sizes as its counterpart, so their times can
// be compared line by line.
BENCHMARK(Solve)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(ReferenceSolve)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(Inverse)->Arg(8)->Arg(32);
BENCHMARK(CholeskySolve)->Arg(8)->Arg(32);
BENCHMARK(Condition)->Arg(8)->Arg(32);
BENCHMARK(ReferenceSingularValues)->Arg(8)->Arg(32);
BENCHMARK(SingularVectors)->Arg(8)->Arg(32);
BENCHMARK(Eigenvalues)->Arg(8)->Arg(32);
BENCHMARK(ReferenceEigenvalues)->Arg(8)->Arg(32);
// The argument here is the polynomial's degree rather than a matrix size.
BENCHMARK(Roots)->Arg(10)->Arg(30);
