/*
 * Lets a test check which vector slots the host calls, in which order, and whether data crosses
 * between host and plug-in memory when it should. registerAll lists one record per entry of
 * variants; a loaded record's instance is that entry, which get_func and get_vinstance read to
 * decide what to offer. The allocation slots set the real and imaginary pointers of a vector
 * instance, and the operations and transfers then work through them. Logged slots append to one
 * global list without locking, so they must not run on several threads at once.
 */
#ifndef QV_TESTS_MOCK_VECTOR_PLUGIN_H
#define QV_TESTS_MOCK_VECTOR_PLUGIN_H

// A recording vector plug-in, linked into the test program and registered by
// name. Its vector instances keep real buffers apart from the host arrays
// (or, without transfer slots, work on the host arrays themselves), its
// operations compute on those buffers, and every slot call except the buffer
// queries is logged as text ("runlock 3 1": length 3, mode 1).

#include <algorithm>
#include <array>
#include <iterator>
#include <sstream>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/qvPlugin.h"
#include "vector/vector.h"

namespace mock {

// Being inline, this is one log for the whole program, even when several source files include the
// header.
inline std::vector<std::string> calls;

inline void log(std::string text)
{
    calls.push_back(std::move(text));
}

// Numbers take the stream's default form, which expected strings must match: joined("rinit", 4L,
// 1.0, 0.5, 4) gives "rinit 4 1 0.5 4", with no decimals on the 1.
template <class... Args>
std::string joined(const char *name, Args... args)
{
    std::ostringstream text;
    text << name;
    ((text << " " << args), ...);
    return text.str();
}

// The calls logged since the last take, which clears the log.
inline std::vector<std::string> take()
{
    return std::exchange(calls, {});
}

// The two pointers refer either to the instance's own buffers or, when shared, to host arrays it
// does not own. They are null until ralloc or ialloc runs, and each slot that changes a buffer
// must bring its pointer up to date.
struct VInstance {
    char type;
    bool shared;  // works on the host arrays (a plug-in without transfers)
    std::vector<char> realBuffer, imagBuffer;
    void *real = nullptr;
    void *imag = nullptr;
};

inline size_t elementSize(char type)
{
    return static_cast<size_t>(qvsizeof(type));
}

// Calls f with a zero of the element type; the value is unused and only its type matters, which f
// recovers with decltype. A letter other than d, f or l is treated as short.
template <class F>
void forType(char type, F &&f)
{
    switch (type) {
    case 'd': f(double{}); break;
    case 'f': f(float{}); break;
    case 'l': f(long{}); break;
    default: f(short{}); break;
    }
}

inline VInstance *vi(void *p)
{
    return static_cast<VInstance *>(p);
}

// What a record offers; each variant is registered under its own name.
struct Variant {
    const char *name;
    const char *type = QV_VECTOR_PLUGIN_TYPE;
    // Turning this off removes all four lock slots, whatever imagTransfers says, and makes the
    // vector instances work on the host arrays.
    bool realTransfers = true;
    bool imagTransfers = true;
    bool allocSlot = false;
    bool freeSlot = false;
    bool reallocSlot = false;
    // When false, init_instance still succeeds and it is get_vinstance that returns null.
    bool instances = true;
    bool getFunc = true;
    int capability = QV_PLUGIN_MULTI_INSTANCE;
    // Compared with the whole name, so "rerase" leaves "ierase" on offer.
    const char *missing = nullptr;  // an operation it does not offer
    bool plusOnly = false;          // its only operation: "plus" for real doubles
};

// The position in this table ties a variant to its initInstance function and its record; fields
// not named in an entry keep the defaults above.
inline const Variant variants[] = {
    {.name = "mockvector"},
    {.name = "mockrealtransfers", .imagTransfers = false},
    {.name = "mockshared", .realTransfers = false},
    {.name = "mockalloc", .allocSlot = true},
    {.name = "mockheap", .allocSlot = true, .freeSlot = true, .reallocSlot = true},
    {.name = "mockplusonly", .plusOnly = true},
    {.name = "mocknoinstance", .instances = false},
    {.name = "mockoldkind", .type = "vector 1.1"},
    {.name = "mocknogetfunc", .getFunc = false},
    {.name = "mocksingle", .capability = 0},
    {.name = "mocknoerase", .missing = "rerase"},
};

inline const Variant *variantOf(void *instance)
{
    return static_cast<const Variant *>(instance);
}

// ---- operations, on the buffers of the vector instances

inline int opSet(void *x, long position, void *value, bool imag)
{
    log(joined(imag ? "iset" : "rset", position));
    const size_t size = elementSize(vi(x)->type);
    // The position counts elements and is scaled to bytes here: position 3 with 8-byte elements
    // writes at byte 24.
    std::memcpy(static_cast<char *>(imag ? vi(x)->imag : vi(x)->real) + position * size, value, size);
    return 1;
}
inline int rset(void *x, long position, void *value) { return opSet(x, position, value, false); }
inline int iset(void *x, long position, void *value) { return opSet(x, position, value, true); }

inline int conj(void *x, long length)
{
    log(joined("conj", length));
    forType(vi(x)->type, [&](auto zero) {
        auto *im = static_cast<decltype(zero) *>(vi(x)->imag);
        for (long i = 0; i < length; i++) im[i] = static_cast<decltype(zero)>(-im[i]);
    });
    return 1;
}

// The first vector of the slots below is the destination, so rcopyi(x, y, n) writes the real part
// of y into the imaginary part of x.
inline int copyParts(const char *name, bool fromImag, bool toImag, void *dst, void *src, long count)
{
    log(joined(name, count));
    // memmove allows the two parts to overlap, as they may when both vectors use host arrays or
    // are the same one. The size comes from the destination's type, so the source must have the
    // same type.
    std::memmove(toImag ? vi(dst)->imag : vi(dst)->real, fromImag ? vi(src)->imag : vi(src)->real,
                 static_cast<size_t>(count) * elementSize(vi(dst)->type));
    return 1;
}
inline int rcopy(void *x, void *y, long n) { return copyParts("rcopy", false, false, x, y, n); }
inline int icopy(void *x, void *y, long n) { return copyParts("icopy", true, true, x, y, n); }
inline int rcopyi(void *x, void *y, long n) { return copyParts("rcopyi", false, true, x, y, n); }
inline int icopyr(void *x, void *y, long n) { return copyParts("icopyr", true, false, x, y, n); }

inline int addParts(bool imag, void *x, long xoff, void *y, long yoff, long count, int add)
{
    log(joined(imag ? "iadd" : "radd", xoff, yoff, count, add));
    forType(vi(x)->type, [&](auto zero) {
        using T = decltype(zero);
        T *dst = static_cast<T *>(imag ? vi(x)->imag : vi(x)->real);
        const T *src = static_cast<const T *>(imag ? vi(y)->imag : vi(y)->real);
        // With add at 0 the old value is replaced: a destination of {1, 2} and a source of {5, 6}
        // give {5, 6}, and {6, 8} with add set.
        for (long k = 0; k < count; k++) dst[xoff + k] = static_cast<T>((add ? dst[xoff + k] : 0) + src[yoff + k]);
    });
    return 1;
}
inline int radd(void *x, long xo, void *y, long yo, long n, int a) { return addParts(false, x, xo, y, yo, n, a); }
inline int iadd(void *x, long xo, void *y, long yo, long n, int a) { return addParts(true, x, xo, y, yo, n, a); }

// Clears the range of count elements from first, or everything but that range when outside is set.
// For length 10, first 2 and count 3 that is elements 2 to 4, or else 0 to 1 and 5 to 9. The range
// must lie within length, since a negative remainder would become a huge size in the last memset.
inline int eraseParts(bool imag, void *x, long length, long first, long count, int outside)
{
    log(joined(imag ? "ierase" : "rerase", length, first, count, outside));
    const size_t size = elementSize(vi(x)->type);
    char *part = static_cast<char *>(imag ? vi(x)->imag : vi(x)->real);
    if (outside == 0) {
        std::memset(part + first * size, 0, static_cast<size_t>(count) * size);
    } else {
        std::memset(part, 0, static_cast<size_t>(first) * size);
        std::memset(part + (first + count) * size, 0, static_cast<size_t>(length - first - count) * size);
    }
    return 1;
}
inline int rerase(void *x, long l, long f, long n, int o) { return eraseParts(false, x, l, f, n, o); }
inline int ierase(void *x, long l, long f, long n, int o) { return eraseParts(true, x, l, f, n, o); }

inline int initPart(bool imag, void *x, long length, double start, double increment, int count)
{
    log(joined(imag ? "iinit" : "rinit", length, start, increment, count));
    forType(vi(x)->type, [&](auto zero) {
        auto *part = static_cast<decltype(zero) *>(imag ? vi(x)->imag : vi(x)->real);
        // Stops at the shorter of count and length and leaves later elements as they were: length
        // 3, count 5, start 1 and increment 2 give 1, 3, 5.
        for (long i = 0; i < std::min<long>(count, length); i++) part[i] = static_cast<decltype(zero)>(start + i * increment);
    });
    return 1;
}
inline int rinit(void *x, long l, double s, double i, int n) { return initPart(false, x, l, s, i, n); }
inline int iinit(void *x, long l, double s, double i, int n) { return initPart(true, x, l, s, i, n); }

inline int indexPart(bool imag, void *x, long length, void *index, long indexLength, double value)
{
    log(joined(imag ? "iidxnums" : "ridxnums", length, indexLength, value));
    // The index vector is read from its plug-in side buffer and always as long, so it must be of
    // type l and already transferred.
    const long *positions = static_cast<const long *>(vi(index)->real);
    forType(vi(x)->type, [&](auto zero) {
        auto *part = static_cast<decltype(zero) *>(imag ? vi(x)->imag : vi(x)->real);
        for (long k = 0; k < indexLength; k++) {
            // Positions outside the vector are skipped: with length 4, the indices 1, -1 and 4 set
            // element 1 only.
            if (positions[k] >= 0 && positions[k] < length) part[positions[k]] = static_cast<decltype(zero)>(value);
        }
    });
    return 1;
}
inline int ridxnums(void *x, long l, void *i, long n, double v) { return indexPart(false, x, l, i, n, v); }
inline int iidxnums(void *x, long l, void *i, long n, double v) { return indexPart(true, x, l, i, n, v); }

// ---- the record's slots

inline void *alloc(void *, uint64_t size)
{
    log(joined("alloc", size));
    // The block comes from malloc, which is what lets freeArray and reallocArray take it.
    return std::malloc(size);
}
inline void freeArray(void *, void *array)
{
    log("free");
    std::free(array);
}
inline void *reallocArray(void *, void *array, uint64_t size)
{
    log(joined("realloc", size));
    return std::realloc(array, size);
}

// Computes nothing; the log entry alone shows that the host dispatched to it.
inline int plus(void *, void *, long count)
{
    log(joined("plus", count));
    return 1;
}

inline qvVectorPluginFunc getFunc(void *instance, char type, int complexFlag, const char *name)
{
    // Logged before any decision, so a lookup that ends in null appears too.
    log(std::string("get_func ") + type + " " + std::to_string(complexFlag) + " " + name);
    const Variant &variant = *variantOf(instance);
    if (variant.plusOnly) {
        const bool plusForRealDoubles = type == 'd' && complexFlag == 0 && std::strcmp(name, "plus") == 0;
        return plusForRealDoubles ? reinterpret_cast<qvVectorPluginFunc>(&plus) : nullptr;
    }
    if (variant.missing != nullptr && std::strcmp(variant.missing, name) == 0) return nullptr;
    // Every function is stored under one generic pointer type, so the compiler can't check its
    // signature against the one the host calls it with; a change to either must be matched by
    // hand. The entry with a null name ends the table.
    static const qvVectorPluginInternalFuncEntry table[] = {
        {"rset", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&rset)},
        {"iset", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&iset)},
        {"conj", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&conj)},
        {"rcopy", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&rcopy)},
        {"icopy", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&icopy)},
        {"rcopyi", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&rcopyi)},
        {"icopyr", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&icopyr)},
        {"radd", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&radd)},
        {"iadd", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&iadd)},
        {"rerase", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&rerase)},
        {"ierase", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&ierase)},
        {"rinit", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&rinit)},
        {"iinit", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&iinit)},
        {"ridxnums", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&ridxnums)},
        {"iidxnums", 0x10f, reinterpret_cast<qvVectorPluginFunc>(&iidxnums)},
        {nullptr, 0, nullptr},
    };
    return qvFindVectorPluginInternalFunc(table, type, complexFlag, name);
}

inline void *getVInstance(void *instance, char type)
{
    log(std::string("get_vinstance ") + type);
    if (!variantOf(instance)->instances) return nullptr;
    // Both pointers start null and no buffer exists yet; shared follows from the variant having no
    // real transfers.
    return new VInstance{type, !variantOf(instance)->realTransfers, {}, {}};
}
inline int freeVInstance(void *, void *x)
{
    log("free_vinstance");
    // Frees the instance's own buffers with it, while host arrays of a shared instance are left to
    // the host.
    delete vi(x);
    return 1;
}

// A buffer of its own starts zeroed, so that a missing transfer shows.
inline void makeBuffer(VInstance *x, bool imag, void *host, long length)
{
    if (x->shared) {
        (imag ? x->imag : x->real) = host;
        return;
    }
    auto &buffer = imag ? x->imagBuffer : x->realBuffer;
    // At least one byte is kept, so a vector of length 0 still has a non-null pointer and a
    // non-empty buffer. resize takes an empty buffer to mean that the part does not exist, so
    // without this byte a part allocated at length 0 would not grow.
    buffer.assign(std::max<size_t>(static_cast<size_t>(length) * elementSize(x->type), 1), 0);
    (imag ? x->imag : x->real) = buffer.data();
}
inline int ralloc(void *x, void *data, long length)
{
    log(joined("ralloc", length));
    makeBuffer(vi(x), false, data, length);
    return 1;
}
inline int ialloc(void *x, void *imag, long length)
{
    log(joined("ialloc", length));
    makeBuffer(vi(x), true, imag, length);
    return 1;
}
inline int rfree(void *x)
{
    log("rfree");
    // Emptying the buffer also marks the part as absent for a later resize.
    vi(x)->realBuffer.clear();
    vi(x)->real = nullptr;
    return 1;
}
inline int ifree(void *x)
{
    log("ifree");
    vi(x)->imagBuffer.clear();
    vi(x)->imag = nullptr;
    return 1;
}
inline int resize(void *x, void *data, void *imag, long oldLength, long newLength)
{
    log(joined("resize", oldLength, newLength));
    // A shared instance only takes over the new host pointers; the host has done the resizing.
    if (vi(x)->shared) {
        vi(x)->real = data;
        vi(x)->imag = imag;
        return 1;
    }
    const size_t size = elementSize(vi(x)->type);
    for (auto *buffer : {&vi(x)->realBuffer, &vi(x)->imagBuffer}) {
        // Only parts that exist are resized, and added elements are zero: 3 to 5 elements of 8
        // bytes grow from 24 to 40 bytes, the last 16 zeroed.
        if (!buffer->empty()) buffer->resize(static_cast<size_t>(newLength) * size, 0);
    }
    // Resizing may move the storage, so both pointers are read again.
    vi(x)->real = vi(x)->realBuffer.empty() ? nullptr : vi(x)->realBuffer.data();
    vi(x)->imag = vi(x)->imagBuffer.empty() ? nullptr : vi(x)->imagBuffer.data();
    return 1;
}
inline int takeimag(void *x, void *, long length)
{
    log(joined("takeimag", length));
    // The old imaginary part becomes the real one and the old real part is dropped. Swapping
    // vectors exchanges their storage without moving elements, so the old imag pointer remains
    // valid and can be handed to real.
    std::swap(vi(x)->realBuffer, vi(x)->imagBuffer);
    vi(x)->imagBuffer.clear();
    vi(x)->real = vi(x)->imag;
    vi(x)->imag = nullptr;
    return 1;
}
inline int riswap(void *x, void *, void *, long length)
{
    log(joined("riswap", length));
    // Buffers and pointers must be swapped together, or a later resize or free would act on the
    // wrong part. For a shared instance the buffers are empty and only the pointers change.
    std::swap(vi(x)->realBuffer, vi(x)->imagBuffer);
    std::swap(vi(x)->real, vi(x)->imag);
    return 1;
}
// The lock slots copy from the plug-in buffer to the host array and the unlock slots copy back;
// mode is only logged. A host write that is not followed by an unlock therefore never reaches the
// operations here.
inline int transfer(const char *name, void *x, void *host, long length, int mode, bool imag, bool toHost)
{
    log(joined(name, length, mode));
    const size_t bytes = static_cast<size_t>(length) * elementSize(vi(x)->type);
    void *buffer = imag ? vi(x)->imag : vi(x)->real;
    // A length of 0 may come with null pointers, which memcpy must not be given.
    if (bytes > 0) std::memcpy(toHost ? host : buffer, toHost ? buffer : host, bytes);
    return 1;
}
inline int rlock(void *x, void *d, long n, int m) { return transfer("rlock", x, d, n, m, false, true); }
inline int runlock(void *x, void *d, long n, int m) { return transfer("runlock", x, d, n, m, false, false); }
inline int ilock(void *x, void *d, long n, int m) { return transfer("ilock", x, d, n, m, true, true); }
inline int iunlock(void *x, void *d, long n, int m) { return transfer("iunlock", x, d, n, m, true, false); }
inline void *getRptr(void *x) { return vi(x)->real; }
inline void *getIptr(void *x) { return vi(x)->imag; }

// This and the other unit queries below are not logged, so they don't disturb an expected sequence
// of calls.
inline int getNumUnit(void *, int *count)
{
    *count = 2;
    return 1;
}
inline const char *getUnitName(void *, int index) { return index == 0 ? "cpu" : "device"; }
inline int selectUnit(void *, int index) { return index < 2 ? 1 : 0; }
// Doubling shows a test that its value went in and the answer came back: 21 returns 42.
inline intptr_t unitQuery2(void *, intptr_t value) { return value * 2; }

inline int freeInstance(void *)
{
    log("free_instance");
    return 1;
}

constexpr size_t variantCount = std::size(variants);

// The instance of a loaded variant is its entry of the table.
template <size_t index>
void *initInstance(const char *)
{
    // The slot receives nothing that tells which variant is being loaded, so each index gets a
    // function of its own. The const_cast only fits the slot's return type; the entry is constant
    // and must not be written through it.
    log("init_instance");
    return const_cast<Variant *>(&variants[index]);
}

// Copies the variant's choices into a record, where a null slot tells the host that the feature is
// not offered.
inline qvVectorPluginRec makeRecord(const Variant &v, void *(*init)(const char *))
{
    qvVectorPluginRec rec{};
    rec.head.type = v.type;
    rec.head.name = v.name;
    rec.head.version = 1000;
    rec.head.capability = v.capability;
    rec.head.init_instance = init;
    rec.head.free_instance = freeInstance;
    rec.get_num_unit = getNumUnit;
    rec.get_unit_name = getUnitName;
    rec.select_unit = selectUnit;
    rec.unit_query2 = unitQuery2;
    rec.alloc = v.allocSlot ? alloc : nullptr;
    rec.free = v.freeSlot ? freeArray : nullptr;
    rec.realloc = v.reallocSlot ? reallocArray : nullptr;
    rec.get_func = v.getFunc ? getFunc : nullptr;
    rec.get_vinstance = getVInstance;
    rec.free_vinstance = freeVInstance;
    rec.ralloc = ralloc;
    rec.rfree = rfree;
    rec.ialloc = ialloc;
    rec.ifree = ifree;
    rec.resize = resize;
    rec.takeimag = takeimag;
    rec.riswap = riswap;
    rec.rlock = v.realTransfers ? rlock : nullptr;
    rec.runlock = v.realTransfers ? runlock : nullptr;
    // Needs both flags, because imagTransfers is true by default and "mockshared" turns off only
    // realTransfers.
    rec.ilock = v.realTransfers && v.imagTransfers ? ilock : nullptr;
    rec.iunlock = v.realTransfers && v.imagTransfers ? iunlock : nullptr;
    rec.get_rptr = getRptr;
    rec.get_iptr = getIptr;
    return rec;
}

// Records stay in static storage while they are listed.
template <size_t... index>
std::array<qvVectorPluginRec, variantCount> makeRecords(std::index_sequence<index...>)
{
    // Expands to one record per index, pairing variants[i] with initInstance<i>, so records and
    // variants share the order that registerAll relies on.
    return {makeRecord(variants[index], initInstance<index>)...};
}
inline std::array<qvVectorPluginRec, variantCount> records = makeRecords(std::make_index_sequence<variantCount>());

// Lists every variant under its name for the plug-in host to load.
inline void registerAll()
{
    for (size_t i = 0; i < variantCount; i++) _qvRegisterPluginRec(&records[i].head, variants[i].name, 1007, 1007);
}

} // namespace mock

#endif
