/*
 * Gives typed tests one spelling for vector calls whose real names differ by element type.
 * QV_VECTOR_TYPES expands QV_TEST_API into Api specialisations, and the helpers below reach the
 * library through them. A typical test builds its input with makeVector, hands it to an Owned so
 * that it is freed on every way out, calls the function under test as Api<T>::name, and compares
 * realOf and imagOf with plain std::vector values. stderrOf stands apart and serves tests of
 * printed messages.
 */
#ifndef QV_TESTS_VECTOR_TEST_UTIL_H
#define QV_TESTS_VECTOR_TEST_UTIL_H

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "vector/vector.h"

// The public names of one element type, so that typed tests run one table of
// cases over the four types through the names callers use.
template <class T>
struct Api;

// The prefix p is pasted in two ways: behind an x, and at the front of the name. With p = d,
// valloc becomes xdvalloc and add becomes dvadd. Each member is a compile-time constant, so a
// function missing for one element type stops the build instead of failing a test.
#define QV_TEST_API(p, T)                                       \
    template <>                                                 \
    struct Api<T> {                                             \
        static constexpr auto valloc = x##p##valloc;            \
        static constexpr auto vallocul = x##p##vallocul;        \
        static constexpr auto valloclike = x##p##valloclike;    \
        static constexpr auto vallocfrominstance = x##p##vallocfrominstance; \
        static constexpr auto vrialloc = x##p##vrialloc;        \
        static constexpr auto vrealloc = x##p##vrealloc;        \
        static constexpr auto vfree = x##p##vfree;              \
        static constexpr auto vsalloc = x##p##vsalloc;          \
        static constexpr auto vsrealloc = x##p##vsrealloc;      \
        static constexpr auto vsfree = x##p##vsfree;            \
        static constexpr auto init = p##vinit;                  \
        static constexpr auto iinit = p##viinit;                \
        static constexpr auto riinit = p##vriinit;              \
        static constexpr auto erase = p##verase;                \
        static constexpr auto idxnums = p##vidxnums;            \
        static constexpr auto iidxnums = p##viidxnums;          \
        static constexpr auto riidxnums = p##vriidxnums;        \
        static constexpr auto setval = p##vsetval;              \
        static constexpr auto setival = p##vsetival;            \
        static constexpr auto conj = p##vconj;                  \
        static constexpr auto ialloc = p##vialloc;              \
        static constexpr auto real = p##vreal;                  \
        static constexpr auto imag = p##vimag;                  \
        static constexpr auto riswap = p##vriswap;              \
        static constexpr auto set = p##vset;                    \
        static constexpr auto iset = p##viset;                  \
        static constexpr auto add = p##vadd;                    \
        static constexpr auto paste = p##vpaste;                \
        static constexpr auto cat = p##vcat;                    \
        static constexpr auto copy = p##vcopy;                  \
        static constexpr auto rcopyi = p##vrcopyi;              \
        static constexpr auto icopyr = p##vicopyr;              \
        static constexpr auto copyfromarray = p##vcopyfromarray; \
        static constexpr auto copyfromriarray = p##vcopyfromriarray; \
        static constexpr auto copytoarray = p##vcopytoarray;    \
        static constexpr auto copytoriarray = p##vcopytoriarray; \
        static constexpr auto sshiftcopy = p##vsshiftcopy;      \
        static constexpr auto sshift = p##vsshift;              \
        static constexpr auto xclone = x##p##vclone;            \
        static constexpr auto xreal = x##p##vreal;              \
        static constexpr auto ximag = x##p##vimag;              \
        static constexpr auto xconj = x##p##vconj;              \
        static constexpr auto xcplx = x##p##vcplx;              \
        static constexpr auto xriswap = x##p##vriswap;          \
        static constexpr auto xcut = x##p##vcut;                \
        static constexpr auto xcat = x##p##vcat;                \
        static constexpr auto xidxnums = x##p##vidxnums;        \
        static constexpr auto xiidxnums = x##p##viidxnums;      \
        static constexpr auto xriidxnums = x##p##vriidxnums;    \
        static constexpr auto xinit = x##p##vinit;              \
        static constexpr auto xinitul = x##p##vinitul;          \
        static constexpr auto xriinit = x##p##vriinit;          \
        static constexpr auto xset = x##p##vset;                \
        static constexpr auto xsetcopy = x##p##vsetcopy;        \
    };
// The expansion has to come before the helpers' instantiation. The general Api is only declared,
// so using it with a type outside this list does not compile.
QV_VECTOR_TYPES(QV_TEST_API)
#undef QV_TEST_API

using VectorElementTypes = testing::Types<double, float, long, short>;

// A new vector holding the given real parts (and imaginary parts when given).
template <class T>
qvVectorRecord<T> *makeVector(std::initializer_list<T> re, std::initializer_list<T> im = {})
{
    // The length comes from re alone. When im is given it must have as many values as re, because
    // the imaginary part is allocated from x.
    qvVectorRecord<T> *x = Api<T>::valloc(static_cast<long>(re.size()));
    std::copy(re.begin(), re.end(), x->data);
    // An omitted im and an empty one are the same case: no imaginary part is allocated.
    if (im.size() != 0) {
        Api<T>::ialloc(x);
        std::copy(im.begin(), im.end(), x->imag);
    }
    // The caller owns the result; wrapping it in Owned is the usual way to free it.
    return x;
}

// Copies the elements out, so the result outlives x. It reads x->data directly, so the valid
// elements must be there; validReal is the reader for vectors whose elements are in a plug-in.
template <class T>
std::vector<T> realOf(const qvVectorRecord<T> *x)
{
    return std::vector<T>(x->data, x->data + x->length);
}

// A null imag gives an empty result, which keeps a real vector apart from one with zero imaginary
// parts: for length 2, {} against {0, 0}.
template <class T>
std::vector<T> imagOf(const qvVectorRecord<T> *x)
{
    return x->imag == nullptr ? std::vector<T>{} : std::vector<T>(x->imag, x->imag + x->length);
}

// Frees a vector at the end of a scope.
template <class T>
struct Owned {
    qvVectorRecord<T> *x;
    // Explicit, so that a raw pointer is not silently taken over and freed at the end of a call.
    explicit Owned(qvVectorRecord<T> *vector) : x(vector) {}
    ~Owned() { Api<T>::vfree(x); }
    // A copy would free the same vector twice.
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    qvVectorRecord<T> *operator->() const { return x; }
    // Lets an Owned be passed straight to the Api functions. Ownership stays here, so the pointer
    // must not go to vfree or be kept past the scope.
    operator qvVectorRecord<T> *() const { return x; }
};

// What the process's standard error stream received while f ran.
template <class F>
std::string stderrOf(F &&f)
{
    // GoogleTest allows one such capture at a time, so calls must not be nested. f has to return
    // normally: an exception would skip the line that ends the capture.
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

#endif
