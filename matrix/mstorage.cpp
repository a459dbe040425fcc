/*
 * Builds, copies and frees matrix records whose real and imaginary parts are two separate arrays
 * of row pointers, and frees or exchanges those parts by moving pointers where it can. The
 * allocators build on one another: alloc makes the real matrix, allocComplex adds the imaginary
 * array, allocLike picks between them and clone fills the result. A half-built record sits in a
 * unique_ptr until it is complete, so an early return frees it.
 */
#include "matrix/mstorage.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "base/qvMemory.h"

namespace qv {

namespace {

// The base library's two-dimensional array of the element type. Sizes that
// do not fit its int arguments are an allocation failure under the usual
// rule (an overflowing request), never a smaller array.
template <class T>
T **allocArray(long row, long col)
{
    // A plain cast could wrap: with a 64-bit long, 4294967299 columns would become 3. The product
    // SIZE_MAX × 2 overflows instead.
    if (row > INT_MAX || col > INT_MAX) return static_cast<T **>(xqvMallocArray(SIZE_MAX, 2));
    const int rows = static_cast<int>(row);
    const int cols = static_cast<int>(col);
    if constexpr (std::is_same_v<T, double>) return xqvDMatAlloc(rows, cols);
    if constexpr (std::is_same_v<T, float>) return xqvFMatAlloc(rows, cols);
    if constexpr (std::is_same_v<T, long>) return xqvLMatAlloc(rows, cols);
    if constexpr (std::is_same_v<T, short>) return xqvSMatAlloc(rows, cols);
}

template <class T>
void freeArray(T **&array)
{
    // The pointer is taken by reference so that the owner's field becomes null and a second call
    // does nothing.
    if (array == nullptr) return;
    if constexpr (std::is_same_v<T, double>) xqvDMatFree(array, 0);
    if constexpr (std::is_same_v<T, float>) xqvFMatFree(array, 0);
    if constexpr (std::is_same_v<T, long>) xqvLMatFree(array, 0);
    if constexpr (std::is_same_v<T, short>) xqvSMatFree(array, 0);
    array = nullptr;
}

// Every element of an array of the matrix's size (at least one).
template <class T>
void clearArray(const qvMatrixRecord<T> *a, T **array)
{
    const long rows = std::max(a->row, 1L);
    const long cols = std::max(a->col, 1L);
    for (long i = 0; i < rows; i++) std::fill_n(array[i], cols, T(0));
}

} // namespace

template <class T>
auto MatrixStorage<T>::alloc(long row, long col) -> Matrix *
{
    // The record goes again when the rows fail, by a null or a throw.
    std::unique_ptr<Matrix, void (*)(void *)> a(static_cast<Matrix *>(xqvMallocArray(1, sizeof(Matrix))), _xqvFree);
    if (a == nullptr) return nullptr;
    *a = {row, col, nullptr, nullptr};
    // A 0 × 4 matrix is a valid record with null data; the sizes are kept as given.
    if (row > 0 && col > 0) {
        a->data = allocArray<T>(row, col);
        if (a->data == nullptr) return nullptr;
    }
    return a.release();
}

template <class T>
auto MatrixStorage<T>::allocComplex(long row, long col) -> Matrix *
{
    // With release as the deleter, a failed imaginary part takes the real array and the record
    // with it.
    std::unique_ptr<Matrix, void (*)(Matrix *)> a(alloc(row, col), release);
    if (a != nullptr && !allocImag(a.get())) return nullptr;
    return a.release();
}

template <class T>
auto MatrixStorage<T>::allocLike(const Matrix *a) -> Matrix *
{
    // a must not be null; clone tests this before it calls.
    return isComplex(a) ? allocComplex(a->row, a->col) : alloc(a->row, a->col);
}

template <class T>
auto MatrixStorage<T>::clone(const Matrix *a) -> Matrix *
{
    if (a == nullptr) return nullptr;
    Matrix *result = allocLike(a);
    if (result == nullptr || !hasElements(a)) return result;
    for (long i = 0; i < a->row; i++) {
        std::copy_n(a->data[i], a->col, result->data[i]);
        if (isComplex(a)) std::copy_n(a->imag[i], a->col, result->imag[i]);
    }
    return result;
}

template <class T>
void MatrixStorage<T>::release(Matrix *a)
{
    if (a == nullptr) return;
    freeArray(a->data);
    freeArray(a->imag);
    _xqvFree(a);
}

template <class T>
bool MatrixStorage<T>::allocImag(Matrix *a)
{
    if (a == nullptr) return false;
    // The old part is gone even when the new allocation fails.
    freeArray(a->imag);
    a->imag = allocArray<T>(a->row, a->col);
    return a->imag != nullptr;
}

template <class T>
bool MatrixStorage<T>::allocZeroImag(Matrix *a)
{
    if (!allocImag(a)) return false;
    clearArray(a, a->imag);
    return true;
}

template <class T>
void MatrixStorage<T>::releaseImag(Matrix *a)
{
    if (a != nullptr) freeArray(a->imag);
}

template <class T>
void MatrixStorage<T>::imagToReal(Matrix *a)
{
    if (!hasElements(a)) return;
    if (isComplex(a)) {
        // The real array must go before its pointer is overwritten, and imag must become null, or
        // two fields would own one array.
        freeArray(a->data);
        a->data = a->imag;
        a->imag = nullptr;
    } else {
        clearArray(a, a->data);
    }
}

template <class T>
void MatrixStorage<T>::swapParts(Matrix *a)
{
    if (!hasElements(a)) return;
    // A real element 5 becomes 0 + 5i. If the zero part cannot be allocated, the matrix stays real
    // and unchanged.
    if (!isComplex(a) && !allocZeroImag(a)) return;
    std::swap(a->data, a->imag);
}

template <class T>
void MatrixStorage<T>::setData(Matrix *a, T **rows, long row, long col)
{
    // The row pointers are stored, not copied, and arrays the record held before are not freed
    // here. Negative sizes become 0.
    if (a == nullptr) return;
    *a = {std::max(row, 0L), std::max(col, 0L), rows, nullptr};
}

template <class T>
auto MatrixStorage<T>::allocSet(long num) -> Set *
{
    std::unique_ptr<Set, void (*)(void *)> set(static_cast<Set *>(xqvMallocArray(1, sizeof(Set))), _xqvFree);
    if (set == nullptr) return nullptr;
    const long slots = std::max(num, 1L);
    set->num_matrix = num;
    set->matrix = static_cast<Matrix **>(xqvMallocArray(static_cast<size_t>(slots), sizeof(Matrix *)));
    if (set->matrix == nullptr) return nullptr;
    // Null slots let releaseSet run on a partly filled set, since release ignores null.
    std::fill_n(set->matrix, slots, nullptr);
    return set.release();
}

template <class T>
void MatrixStorage<T>::releaseSet(Set *set)
{
    if (set == nullptr) return;
    if (set->matrix != nullptr) {
        // The set owns its members, so they go before the array that lists them.
        std::for_each_n(set->matrix, std::max(set->num_matrix, 0L), release);
        _xqvFree(set->matrix);
    }
    _xqvFree(set);
}

// The definitions live in this source file, so another element type needs a line here and a branch
// in allocArray and freeArray.
template struct MatrixStorage<double>;
template struct MatrixStorage<float>;
template struct MatrixStorage<long>;
template struct MatrixStorage<short>;

} // namespace qv
