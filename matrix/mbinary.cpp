/*
 * Writes vectors, matrices and sets of them as bare elements and reads them back, working out the
 * element count from the file's size. Overloads of writeElements and readElements, picked by the
 * element type in memory, do the transfer, and their callers compare the count answered with the
 * count asked for. Writers check their arguments, open an OutputFile and let its finish turn the
 * outcome into the result. Readers check size and shape before they allocate, and release what
 * they hold when a read falls short.
 */
#include "matrix/mbinary.h"

#include <algorithm>
#include <cstdio>
#include <ranges>
#include <span>

#include "base/qvFile.h"
#include "matrix/mstream.h"

namespace qv {

namespace {

// Bytes per element in the file, not in memory: a long takes 4 here even where the host's long has
// 8. Each width must match what the transfer functions below move, or the counts taken from file
// sizes come out wrong.
long widthOf(FileKind kind)
{
    switch (kind) {
    case FileKind::doubles:
        return 8;
    case FileKind::floats:
    case FileKind::longs:
        return 4;
    case FileKind::shorts:
        break;
    }
    return 2;
}

// Doubles to and from the element kinds of a file.
long writeElements(const double *data, long n, int swap, FileKind kind, FILE *fp)
{
    switch (kind) {
    case FileKind::doubles:
        return qvFWriteDouble(data, n, swap, fp);
    case FileKind::floats:
        return qvFWriteDoubleToFloat(data, n, swap, fp);
    case FileKind::longs:
        return qvFWriteDoubleToLong32(data, n, swap, fp);
    case FileKind::shorts:
        break;
    }
    return qvFWriteDoubleToShort(data, n, swap, fp);
}

long readElements(double *data, long n, int swap, FileKind kind, FILE *fp)
{
    switch (kind) {
    case FileKind::doubles:
        return qvFReadDouble(data, n, swap, fp);
    case FileKind::floats:
        return qvFReadFloatToDouble(data, n, swap, fp);
    case FileKind::longs:
        return qvFReadLong32ToDouble(data, n, swap, fp);
    case FileKind::shorts:
        break;
    }
    return qvFReadShortToDouble(data, n, swap, fp);
}

// Float, long and short objects are written and read as their own kind.
long writeElements(const float *data, long n, int swap, FileKind, FILE *fp)
{
    return qvFWriteFloat(data, n, swap, fp);
}

// The kind is ignored for float, long and short objects, yet the readers still size the file by
// it, so callers must pass the kind that belongs to T.
long writeElements(const long *data, long n, int swap, FileKind, FILE *fp)
{
    return qvFWriteLong32(data, n, swap, fp);
}

long writeElements(const short *data, long n, int swap, FileKind, FILE *fp)
{
    return qvFWriteShort(data, n, swap, fp);
}

long readElements(float *data, long n, int swap, FileKind, FILE *fp)
{
    return qvFReadFloat(data, n, swap, fp);
}

long readElements(long *data, long n, int swap, FileKind, FILE *fp)
{
    return qvFReadLong32(data, n, swap, fp);
}

long readElements(short *data, long n, int swap, FileKind, FILE *fp)
{
    return qvFReadShort(data, n, swap, fp);
}

template <class T>
long elementCount(const qvMatrixRecord<T> *a)
{
    return hasElements(a) ? a->row * a->col : 0;
}

// The rows of a, as far as they all go.
template <class T>
bool writeRows(const qvMatrixRecord<T> *a, int swap, FileKind kind, FILE *fp)
{
    // Row by row, since the rows of a given matrix need not be adjacent. A matrix without elements
    // writes nothing and counts as success.
    for (long i = 0; hasElements(a) && i < a->row; i++) {
        if (writeElements(a->data[i], a->col, swap, kind, fp) != a->col) return false;
    }
    return true;
}

template <class T>
bool writeZeros(long n, int swap, FileKind kind, FILE *fp)
{
    static const T zeros[1024] = {};
    // For n = 2500 the blocks are 1024, 1024 and 452; n = 0 writes nothing and succeeds.
    for (long left = n; left > 0; left -= 1024) {
        const long chunk = std::min(left, 1024L);
        if (writeElements(zeros, chunk, swap, kind, fp) != chunk) return false;
    }
    return true;
}

// The whole elements of a file behind offset bytes.
long fileElements(const char *path, long offset, FileKind kind)
{
    // The division drops a partial element: 20 bytes of doubles count as 2, with 4 bytes ignored.
    return static_cast<long>(qvGetFileSize(path, offset) / widthOf(kind));
}

bool fits(long n, long parts, const char *path)
{
    // parts must not be 0; the readers reject such shapes before they call. 10 elements in 4 parts
    // leave 2 over and are refused.
    if (n % parts == 0) return true;
    fprintf(stderr, "Wrong data format: %s\n", path);
    return false;
}

template <class T>
qvVectorRecord<T> *newVector(long length)
{
    return VectorStorage<T>::alloc(nullptr, length, false);
}

} // namespace

template <class T>
qvBool BinaryFile<T>::writeVector(const char *path, Vector *x, int swap, FileKind kind)
{
    if (x == nullptr) return QV_FALSE;
    OutputFile file(path);
    if (file.get() == nullptr) return QV_FALSE;
    pullForHost(x);
    const bool complete = writeElements(x->data, x->length, swap, kind, file.get()) == x->length;
    return file.finish(complete);
}

template <class T>
qvBool BinaryFile<T>::writeMatrix(const char *path, const Matrix *a, int swap, FileKind kind)
{
    if (a == nullptr) return QV_FALSE;
    OutputFile file(path);
    if (file.get() == nullptr) return QV_FALSE;
    const bool complete = writeRows(a, swap, kind, file.get());
    return file.finish(complete);
}

template <class T>
qvBool BinaryFile<T>::writeMatrices(const char *path, const MatrixSet *set, int swap, FileKind kind)
{
    if (set == nullptr || set->num_matrix <= 0) return QV_FALSE;
    const auto members = std::span(set->matrix, static_cast<size_t>(set->num_matrix));
    if (members[0] == nullptr) return QV_FALSE;
    // Only element counts are compared: a 2 × 3 and a 3 × 2 member both have 6 and pass, though
    // readMatrices gives all members one shape.
    const long count = elementCount(members[0]);
    const bool uniform = std::ranges::all_of(
        members, [count](const Matrix *a) { return a != nullptr && elementCount(a) == count; });
    if (!uniform) return QV_FALSE;
    OutputFile file(path);
    if (file.get() == nullptr) return QV_FALSE;
    FILE *fp = file.get();
    const bool complete = std::ranges::all_of(members, [=](const Matrix *a) { return writeRows(a, swap, kind, fp); });
    return file.finish(complete);
}

template <class T>
long BinaryFile<T>::writeVectors(const char *path, VectorSet *set, int swap, FileKind kind)
{
    if (set == nullptr || set->num_vector <= 0) return 0;
    const auto members = std::span(set->vector, static_cast<size_t>(set->num_vector));
    OutputFile file(path);
    if (file.get() == nullptr) return -1;
    auto lengthOf = [](const Vector *x) { return x != nullptr ? x->length : 0L; };
    long longest = 0;
    for (const Vector *x : members) longest = std::max(longest, lengthOf(x));
    bool complete = true;
    for (Vector *x : members) {
        if (x != nullptr) {
            pullForHost(x);
            complete = writeElements(x->data, x->length, swap, kind, file.get()) == x->length;
        }
        // With members of 3 and 5 elements, the first is followed by 2 zeros, and a missing one
        // becomes 5 zeros. A failed write skips the padding and ends the loop.
        complete = complete && writeZeros<T>(longest - lengthOf(x), swap, kind, file.get());
        if (!complete) break;
    }
    // Members that are all empty also give 0, but unlike an empty set they have opened the file by
    // then.
    return file.finish(complete) ? longest : -1;
}

template <class T>
auto BinaryFile<T>::readVector(const char *path, long offset, int swap, FileKind kind) -> Vector *
{
    offset = std::max(offset, 0L);
    const long n = fileElements(path, offset, kind);
    if (n <= 0) return nullptr;
    Stream file(path, "rb");
    if (file.get() == nullptr) return nullptr;
    // Offset 0 needs no seek, so an input that cannot seek is not asked to.
    if (offset > 0 && qvFSeekSet(offset, file.get()) != 0) return nullptr;
    Vector *x = newVector<T>(n);
    if (x != nullptr && readElements(x->data, n, swap, kind, file.get()) != n) {
        VectorStorage<T>::release(x);
        return nullptr;
    }
    return x;
}

template <class T>
auto BinaryFile<T>::readVectors(const char *path, long num, int swap, FileKind kind) -> VectorSet *
{
    if (num <= 0) return nullptr;
    const long n = fileElements(path, 0, kind);
    if (n <= 0 || !fits(n, num, path)) return nullptr;
    Stream file(path, "rb");
    if (file.get() == nullptr) return nullptr;
    VectorSet *set = VectorStorage<T>::allocSet(num);
    for (long k = 0; set != nullptr && k < num; k++) {
        // Stored in the set before it is filled, so that releasing the set on failure covers this
        // member too. 12 elements with num 3 give 4 each; zeros that padded a shorter vector stay,
        // as the file does not record the old lengths.
        Vector *x = set->vector[k] = newVector<T>(n / num);
        if (x == nullptr || readElements(x->data, x->length, swap, kind, file.get()) != x->length) {
            VectorStorage<T>::releaseSet(set);
            return nullptr;
        }
    }
    return set;
}

template <class T>
auto BinaryFile<T>::readMatrix(const char *path, long col, int swap, FileKind kind) -> Matrix *
{
    if (col <= 0) return nullptr;
    const long n = fileElements(path, 0, kind);
    if (n <= 0 || !fits(n, col, path)) return nullptr;
    Stream file(path, "rb");
    if (file.get() == nullptr) return nullptr;
    // fits has made the division exact: 12 elements in rows of 4 give 3 rows.
    Matrix *a = MatrixStorage<T>::alloc(n / col, col);
    // A new matrix's rows lie back to back: one read fills them all.
    if (a != nullptr && readElements(a->data[0], n, swap, kind, file.get()) != n) {
        MatrixStorage<T>::release(a);
        return nullptr;
    }
    return a;
}

template <class T>
auto BinaryFile<T>::readMatrices(const char *path, long num, long col, int swap, FileKind kind) -> MatrixSet *
{
    if (num <= 0 || col <= 0) return nullptr;
    const long n = fileElements(path, 0, kind);
    // The order matters: n / num is exact only once the first fits has passed. 24 elements with
    // num 2 and col 3 give m = 12 and two members of 4 × 3.
    if (n <= 0 || !fits(n, num, path) || !fits(n / num, col, path)) return nullptr;
    const long m = n / num;
    Stream file(path, "rb");
    if (file.get() == nullptr) return nullptr;
    MatrixSet *set = MatrixStorage<T>::allocSet(num);
    for (long k = 0; set != nullptr && k < num; k++) {
        Matrix *a = set->matrix[k] = MatrixStorage<T>::alloc(m / col, col);
        // One read fills a whole member through its first row, and the next member continues where
        // it stopped.
        if (a == nullptr || readElements(a->data[0], m, swap, kind, file.get()) != m) {
            MatrixStorage<T>::releaseSet(set);
            return nullptr;
        }
    }
    return set;
}

// The header only declares these functions, so each element type its inline wrappers use needs an
// instance here.
template struct BinaryFile<double>;
template struct BinaryFile<float>;
template struct BinaryFile<long>;
template struct BinaryFile<short>;

} // namespace qv
