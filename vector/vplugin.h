#ifndef QV_VPLUGIN_H
#define QV_VPLUGIN_H

#include <cstdint>

#include "base/qvPlugin.h"
#include "vector/vpluginrec.h"
#include "vector/vtypes.h"

// The host side of vector plug-ins: loading, the process-wide default,
// computation units and fast mode, and the operation lists.
//
// Each loaded vector plug-in owns eight operation lists of 128 slots, kept in
// its host record's shared data: list number = type index * 2 + complex flag,
// the type index being the type's position in "slfd". Every operation has a
// fixed slot (below); its entry is the plug-in's function or null. The lists
// are filled once at load, so a vector operation finds its plug-in function by
// one indexed read.

// Every operation name in slot order, from slot 1; GAP marks the slots that
// no name fills.
#define QV_VECTOR_OPERATIONS(OP, GAP)                                                                   \
    OP(rset) OP(rget) OP(iset) OP(iget) OP(conj) OP(rcopy) OP(icopy) OP(rcopyi) OP(icopyr) OP(radd)     \
    OP(iadd) OP(rerase) OP(ierase) OP(rinit) OP(iinit) OP(ridxnums) OP(iidxnums) OP(rshift) OP(ishift)  \
    OP(plus) OP(minus) OP(times) OP(divide) OP(power) OP(logiand) OP(logior) OP(logixor) OP(scplus)     \
    OP(scminus) OP(sctimes) OP(scdivide) OP(scpower) GAP(33) GAP(34) GAP(35) GAP(36) GAP(37)            \
    OP(linplus) OP(linminus) OP(lintimes) OP(lindivide) OP(linpower) OP(morph) OP(find) OP(remap)       \
    OP(scevalle) OP(scevallt) OP(scevalge) OP(scevalgt) OP(scevaleq) OP(scevalne) OP(sum) OP(isum)      \
    OP(sqsum) OP(abssum) GAP(56) OP(prod) OP(riprod) OP(minfunc) OP(maxfunc) OP(scmin) OP(scmax)        \
    OP(elmin) OP(elmax) OP(nmin) OP(nmax) OP(abs) OP(sqrt) OP(square) OP(sign) OP(cumsum) OP(cumprod)   \
    OP(codiff) OP(sort) OP(sortidx) OP(median) OP(zerocross) OP(angle) OP(unwrap) OP(hamming)           \
    OP(nhamming) OP(hanning) OP(nhanning) OP(hann) OP(nhann) OP(blackman) OP(nblackman) OP(gausswin)    \
    OP(ngausswin) OP(kaiser) OP(nkaiser) OP(nboxcar) OP(decibela) OP(decibelp) OP(undecibela)           \
    OP(undecibelp) OP(initfft) OP(resetfft) OP(freefft) OP(fft) OP(rfft) OP(rffttopower) OP(rffttoreal) \
    OP(rffttoimag) OP(rffttoangle) OP(fftturn) OP(fftshift) OP(fftgrpdly) OP(ceptompc) OP(srand)        \
    OP(randun) OP(gauss) OP(dot) GAP(114) OP(cos) OP(sin) OP(tan) OP(cosh) OP(sinh) OP(tanh) OP(acos)   \
    OP(asin) OP(atan) OP(atan2) OP(exp) OP(log) OP(log10)

namespace qv {

#define QV_OPERATION_SLOT(name) name,
#define QV_OPERATION_GAP(slot) gap##slot,
enum class VectorOp : int { none, QV_VECTOR_OPERATIONS(QV_OPERATION_SLOT, QV_OPERATION_GAP) end };
#undef QV_OPERATION_SLOT
#undef QV_OPERATION_GAP

constexpr int vectorOperationSlots = 128;
constexpr int vectorOperationLists = 8;
static_assert(static_cast<int>(VectorOp::end) == vectorOperationSlots);

// The operation name of a slot; null for slot 0 and the gaps.
const char *vectorOperationName(VectorOp op);

// One operation list of a loaded vector plug-in.
struct OperationList {
    qvVectorPluginFunc slot[vectorOperationSlots];

    template <class... Ops>
    bool has(Ops... ops) const
    {
        return ((slot[static_cast<int>(ops)] != nullptr) && ...);
    }
    // The entry cast to the signature its callers agree on (namespace op).
    template <class F>
    F get(VectorOp op) const
    {
        return reinterpret_cast<F>(slot[static_cast<int>(op)]);
    }
};

// The list of a plug-in for a type index and complex flag, read straight from
// its host record; null when the plug-in has no lists.
const OperationList *operationList(qvPlugin plugin, int typeIndex, bool complex);

// The vector record of a plug-in handle, null for none.
inline const qvVectorPluginRec *vectorPluginRec(qvPlugin plugin)
{
    return plugin != nullptr ? reinterpret_cast<const qvVectorPluginRec *>(plugin->rec) : nullptr;
}

// The signatures of the operations that the vector core calls. Scalars reach
// plug-ins as doubles for every element type.
namespace op {
using SetElement = int (*)(void *vinstance, long position, void *value);  // rset, iset
using Conj = int (*)(void *vinstance, long length);
using Copy = int (*)(void *x, void *y, long count);  // rcopy, icopy, rcopyi, icopyr
using Add = int (*)(void *x, long xoff, void *y, long yoff, long count, int add);  // radd, iadd
using Erase = int (*)(void *vinstance, long length, long first, long count, int outside);
using Ramp = int (*)(void *vinstance, long length, double start, double increment, int count);
using IndexFill = int (*)(void *vinstance, long length, void *index, long index_length, double value);
} // namespace op

} // namespace qv

// Loading and kind.
qvPlugin qvLoadVectorPlugin(const char *name);  // with an instance and filled lists, or null
int qvFreeVectorPlugin(qvPlugin plugin);
qvBool qvIsVectorPlugin(qvPlugin plugin);
int qvIsVectorPluginCallback(qvPlugin plugin, void *data);
int qvGetNumVectorPlugin(void);
// A new copy of the file name of the next vector plug-in at or after *index.
char *xqvSearchVectorPlugin(int *index);
// Element size of a type letter: 8 for 'd' and 'l', 4 for 'f', 2 for 's';
// 0 for any other letter.
int qvsizeof(char type);

// The process-wide default vector plug-in: vectors allocated without a
// plug-in are bound to it (null while there is none). Setting frees the
// previous default; a null or empty name, "none" or "default" (any case)
// leaves none.
qvPlugin qvSetDefaultVectorPlugin(const char *name);
qvPlugin qvGetDefaultVectorPlugin(void);
int qvFreeDefaultVectorPlugin(void);

// Computation units and fast mode. Without a plug-in there is one unit,
// "default", and no fast mode.
int qvGetVectorPluginNumUnit(qvPlugin plugin, int *count);
const char *qvGetVectorPluginUnitName(qvPlugin plugin, int index);
int qvSelectVectorPluginUnit(qvPlugin plugin, int index);
int qvSetVectorPluginFastMode(qvPlugin plugin, int fast);
int qvGetVectorPluginFastMode(qvPlugin plugin, int *fast);
intptr_t qvVectorPluginUnitQuery1(qvPlugin plugin, intptr_t value1, intptr_t value2);
intptr_t qvVectorPluginUnitQuery2(qvPlugin plugin, intptr_t value);
intptr_t qvVectorPluginUnitQuery3(qvPlugin plugin, intptr_t value);
intptr_t qvVectorPluginUnitQuery4(qvPlugin plugin, intptr_t value);
int qvGetDefaultVectorPluginNumUnit(int *count);
const char *qvGetDefaultVectorPluginUnitName(int index);
int qvSelectDefaultVectorPluginUnit(int index);
int qvSetDefaultVectorPluginFastMode(int fast);
int qvGetDefaultVectorPluginFastMode(int *fast);

// The operation lists.
int qvCreateVectorPluginInternalFuncListTable(qvPlugin plugin);
qvVectorPluginFunc *qvGetVectorPluginInternalFuncList(qvPlugin plugin, int type_index, int complex_flag);
qvVectorPluginFunc *qvGetVectorPluginInternalFuncListTable(qvPlugin plugin);

// A plug-in's own function table: the function of the last entry of that
// name, when its flags serve the type letter (and complex vectors when asked).
qvVectorPluginFunc qvFindVectorPluginInternalFunc(const qvVectorPluginInternalFuncEntry *table, char type,
                                                  int complex_flag, const char *name);
const qvVectorPluginInternalFuncEntry *qvGetVectorPluginInternalFuncEntry(
    const qvVectorPluginInternalFuncEntry *table, const char *name);
int qvGetVectorPluginInternalFuncIndex(const qvVectorPluginInternalFuncEntry *table, const char *name);

#endif
