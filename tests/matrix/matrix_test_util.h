/*
 * Bridges plain C++ values and the library's matrices and vectors, so that tests can write inputs
 * and expected results as braced lists. The make functions return raw pointers that the caller
 * owns, for instance through M, V or L, and the reading functions return copies that outlive the
 * object. Two helpers capture what code prints.
 */
#ifndef QV_TESTS_MATRIX_TEST_UTIL_H
#define QV_TESTS_MATRIX_TEST_UTIL_H

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "matrix/matrix.h"
#include "vector/vector.h"

using Rows = std::vector<std::vector<double>>;
using Values = std::vector<double>;

// A new matrix holding the given rows (and imaginary rows when given).
inline qvDMatrix makeMatrix(const Rows &re, const Rows &im = {})
{
    const long rows = static_cast<long>(re.size());
    // The first row sets the width, so the others, and im when given, must be at least as wide; no
    // rows give a 0 × 0 matrix.
    const long cols = rows > 0 ? static_cast<long>(re[0].size()) : 0;
    qvDMatrix a = im.empty() ? xdmalloc(rows, cols) : xdmrialloc(rows, cols);
    for (long i = 0; i < rows; i++) {
        for (long j = 0; j < cols; j++) {
            a->data[i][j] = re[i][j];
            if (!im.empty()) a->imag[i][j] = im[i][j];
        }
    }
    return a;
}

inline Rows realRows(const qvDMatrix a)
{
    Rows rows;
    for (long i = 0; i < a->row; i++) rows.emplace_back(a->data[i], a->data[i] + a->col);
    return rows;
}

// A real matrix gives no rows at all, which tells it from a non-empty complex one with zero parts.
inline Rows imagRows(const qvDMatrix a)
{
    Rows rows;
    for (long i = 0; a->imag != nullptr && i < a->row; i++) rows.emplace_back(a->imag[i], a->imag[i] + a->col);
    return rows;
}

inline qvDVector makeVector(const Values &re, const Values &im = {})
{
    qvDVector v = xdvalloc(static_cast<long>(re.size()));
    std::copy(re.begin(), re.end(), v->data);
    if (!im.empty()) {
        // Must precede the copy, which writes through imag.
        dvialloc(v);
        std::copy(im.begin(), im.end(), v->imag);
    }
    return v;
}

inline qvLVector makeIndex(std::initializer_list<long> values)
{
    qvLVector v = xlvalloc(static_cast<long>(values.size()));
    std::copy(values.begin(), values.end(), v->data);
    return v;
}

inline Values realOf(const qvDVector v)
{
    return Values(v->data, v->data + v->length);
}

inline Values imagOf(const qvDVector v)
{
    return v->imag == nullptr ? Values{} : Values(v->imag, v->imag + v->length);
}

// Frees a matrix, vector or index vector at the end of a scope.
template <class R, void (*Free)(R *)>
struct OwnedPtr {
    R *p;
    explicit OwnedPtr(R *pointer) : p(pointer) {}
    ~OwnedPtr() { Free(p); }
    // A copy would free the same object twice.
    OwnedPtr(const OwnedPtr &) = delete;
    OwnedPtr &operator=(const OwnedPtr &) = delete;
    R *operator->() const { return p; }
    // Lets an owner be passed straight to library calls without giving up ownership.
    operator R *() const { return p; }
};
using M = OwnedPtr<_qvDMatrix, xdmfree>;
using V = OwnedPtr<_qvDVector, xdvfree>;
using L = OwnedPtr<_qvLVector, xlvfree>;

// What a function printed to a stream of its own.
template <class F>
std::string printed(F print)
{
    FILE *fp = tmpfile();
    print(fp);
    // The stream position after print is the text length, so it must be read before rewind.
    std::string text(static_cast<size_t>(ftell(fp)), '\0');
    rewind(fp);
    EXPECT_EQ(fread(text.data(), 1, text.size(), fp), text.size());
    fclose(fp);
    return text;
}

// What the process's standard error stream received while f ran.
template <class F>
std::string stderrOf(F &&f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

#endif
