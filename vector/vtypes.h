#ifndef QV_VTYPES_H
#define QV_VTYPES_H

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "base/qvPluginRec.h"
#include "base/qvTypes.h"

// The typed vectors. One record layout serves the four element types; the
// field order is a binary interface shared with vector plug-ins.
//
// Invariants: `length` is never negative; `data` is null exactly when
// `length` is 0 (except for a vector that wraps a caller's array); `imag` is
// null for a real vector and otherwise holds `length` elements; `instance` is
// null whenever `plugin` is; `locked` is 0 only while `instance` is set.

template <class T>
struct qvVectorRecord {
    long length;        // number of elements of data (and of imag when present)
    T *data;            // host array of the real parts
    T *imag;            // host array of the imaginary parts; null when real
    qvPlugin plugin;   // the vector plug-in the vector is bound to, or null
    void *instance;     // that plug-in's instance for this vector, or null
    qvBool locked;      // 1: the host arrays hold the valid elements
};

typedef qvVectorRecord<double> _qvDVector;
typedef qvVectorRecord<float> _qvFVector;
typedef qvVectorRecord<long> _qvLVector;
typedef qvVectorRecord<short> _qvSVector;
typedef _qvDVector *qvDVector;
typedef _qvFVector *qvFVector;
typedef _qvLVector *qvLVector;
typedef _qvSVector *qvSVector;

// An owning set of vectors: `vector` has max(num_vector, 1) entries, any of
// which may be null.
template <class T>
struct qvVectorSetRecord {
    long num_vector;
    qvVectorRecord<T> **vector;
};

typedef qvVectorSetRecord<double> _qvDVectors;
typedef qvVectorSetRecord<float> _qvFVectors;
typedef qvVectorSetRecord<long> _qvLVectors;
typedef qvVectorSetRecord<short> _qvSVectors;
typedef _qvDVectors *qvDVectors;
typedef _qvFVectors *qvFVectors;
typedef _qvLVectors *qvLVectors;
typedef _qvSVectors *qvSVectors;

// Calls MACRO(letter, element type) for each element type; the letter is the
// one that begins the type's function names (dv, fv, lv, sv).
#define QV_VECTOR_TYPES(MACRO) MACRO(d, double) MACRO(f, float) MACRO(l, long) MACRO(s, short)

namespace qv {

// letter: the type letter that plug-ins are asked with; listIndex: the type's
// position in "slfd", which numbers its operation lists.
template <class T>
struct VectorTraits {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, float> || std::is_same_v<T, long> ||
                  std::is_same_v<T, short>);
    static constexpr char letter = std::is_same_v<T, double>  ? 'd'
                                   : std::is_same_v<T, float> ? 'f'
                                   : std::is_same_v<T, long>  ? 'l'
                                                              : 's';
    static constexpr int listIndex = static_cast<int>(std::string_view("slfd").find(letter));
};

// Ramps of the integer types take long start, increment and end; the
// floating types take their own type.
template <class T>
using RampValue = std::conditional_t<std::is_floating_point_v<T>, T, long>;

// A function name in which '?' stands for the type letter: the name a typed
// function prints its diagnostics under, e.g. TypedName<T, "x?vinitul">::text.
template <std::size_t N>
struct NamePattern {
    char text[N];
    constexpr NamePattern(const char (&pattern)[N]) { std::copy_n(pattern, N, text); }
};

template <class T, NamePattern pattern>
struct TypedName {
    static constexpr NamePattern<sizeof pattern.text> value = [] {
        auto name = pattern;
        std::replace(name.text, name.text + sizeof name.text, '?', VectorTraits<T>::letter);
        return name;
    }();
    static constexpr const char *text = value.text;
};

template <class T>
bool isComplex(const qvVectorRecord<T> *x)
{
    return x->imag != nullptr;
}

} // namespace qv

#endif
