/*
 * Makes, copies, re-orders and frees FFT records and runs single transforms on them. All the
 * creating functions end in makeRecord, which settles the order, then the plug-in or the internal
 * tables, then the records for further blocks. Later calls branch on rec->plugin: null means the
 * record's own tables, anything else the plug-in's entries. A reset on a plug-in covers the block
 * records too and is rolled back when one of them refuses.
 */
#include <string>

#include "base/qvDebug.h"
#include "signal/fftPlugin.h"
#include "signal/fftRecordDefs.h"
#include "signal/owned.h"

namespace {

constexpr int minOrder = 1;
// 1 << 30 is 1073741824, the largest power of two that a 32-bit int holds, so fftl cannot
// overflow.
constexpr int maxOrder = 30;

bool orderInRange(int order)
{
    return order >= minOrder && order <= maxOrder;
}

// Makes the record compute with the internal FFT at the given order.
bool useInternalFFT(qvFFTRec *rec, int order)
{
    // The new tables are made before the old ones are replaced, so a failure leaves the record
    // able to compute at its old order.
    qvfft::OwnedTables tables(qvfft::newTables(order));
    if (!tables) return false;
    rec->tables = std::move(tables);
    rec->internal = 1;
    return true;
}

// Order and length change together: order 10 gives fftl 1024. The order must have passed
// orderInRange, as it is used as a shift count.
void setOrder(qvFFTRec *rec, int order)
{
    rec->order = order;
    rec->fftl = 1 << order;
}

// A record on the plug-in, or without one on the default FFT plug-in when
// useDefault, else on the internal FFT.
qvFFTRec *makeRecord(qvPlugin plugin, bool useDefault, int order, int batch, int precision)
{
    if (!orderInRange(order)) {
        qvDebug(10, "qvInitBatchedFFTByPlugin", "order %d out of range\n", order);
        return nullptr;
    }
    // Freed again on every way out but the last, also when an allocation
    // below throws. A record that cannot be had fails by the caller's
    // allocation rule.
    qv::OwnedFFT rec(qv::newObject<qvFFTRec>());
    if (rec == nullptr) return nullptr;
    setOrder(rec.get(), order);
    rec->batch = batch < 2 ? 1 : batch;
    rec->precision = precision;
    // useDefault is false for copies, so a copy of an internal record stays internal whatever the
    // default is by then.
    if (plugin == nullptr && useDefault) {
        const std::string name = qvfft::defaultPluginName();
        if (!name.empty()) {
            plugin = qvLoadFFTPlugin(name.c_str());
            // A default that does not load leaves plugin null, and the record falls back to the
            // internal FFT. Otherwise the mark tells qvFreeFFT to release the plug-in with the
            // record.
            rec->ownsPlugin = plugin != nullptr;
        }
    }
    if (plugin != nullptr) {
        // Set before the init call, which finds the plug-in's entries through the record.
        rec->plugin = plugin;
        if (qvInitFFT_Plugin(rec.get()) != 1) {
            qvDebug(10, "qvInitBatchedFFTByPlugin", "the plug-in refused order %d\n", order);
            return nullptr;
        }
        rec->support_batch = qvIsPluginCapable(plugin, QV_FFT_PLUGIN_BATCH) ? 1 : 0;
    } else if (!useInternalFFT(rec.get(), order)) {
        return nullptr;
    }
    if (qvfft::makeBlockRecords(rec.get()) < 0) return nullptr;
    qvDebug(50, "qvInitBatchedFFTByPlugin", "order = %d, batch = %d, precision = %d, %s\n", order, rec->batch,
            precision, rec->internal ? "internal" : "plug-in");
    return rec.release();
}

} // namespace

qvFFTRec *qvInitBatchedFFTByPlugin(qvPlugin plugin, int order, int batch, int precision)
{
    return makeRecord(plugin, true, order, batch, precision);
}

qvFFTRec *qvInitFFTByPlugin(qvPlugin plugin, int order, int precision)
{
    return qvInitBatchedFFTByPlugin(plugin, order, 1, precision);
}

qvFFTRec *qvInitBatchedFFT(int order, int batch, int precision)
{
    return qvInitBatchedFFTByPlugin(nullptr, order, batch, precision);
}

qvFFTRec *qvInitFFT(int order, int precision)
{
    return qvInitBatchedFFT(order, 1, precision);
}

qvFFTRec *dvinitfft(int order, int precision)
{
    return qvInitFFT(order, precision);
}

qvFFTRec *qvCopyFFT(const qvFFTRec *rec)
{
    if (rec == nullptr) return nullptr;
    // The copy gets a handle of its own but shares the plug-in. Its ownsPlugin stays false, so
    // freeing the copy leaves the plug-in loaded.
    return makeRecord(rec->plugin, false, rec->order, rec->batch, rec->precision);
}

int qvResetFFT(qvFFTRec *rec, int order)
{
    if (rec == nullptr || !orderInRange(order)) return 0;
    if (rec->plugin == nullptr) {
        // The order changes only after the tables exist, so a failure leaves both as they were.
        if (!useInternalFFT(rec, order)) return 0;
        setOrder(rec, order);
        return 1;
    }
    // The record and its blocks' records move together, or none does.
    const int oldOrder = rec->order;
    // Set first, because qvResetFFT_Plugin takes the new order from the record.
    setOrder(rec, order);
    if (qvResetFFT_Plugin(rec) != 1) {
        setOrder(rec, oldOrder);
        return 0;
    }
    for (size_t k = 0; k < rec->blockRecords.size(); k++) {
        if (qvResetFFT(rec->blockRecords[k], order) == 1) continue;
        // Record k kept its old order when it refused, so only those before it go back. With batch
        // 4 there are three block records; if blockRecords[2] refuses, 0 and 1 are restored.
        for (size_t done = 0; done < k; done++) qvResetFFT(rec->blockRecords[done], oldOrder);
        // The old order has to be back in the record before the plug-in is reset to it.
        setOrder(rec, oldOrder);
        qvResetFFT_Plugin(rec);
        return 0;
    }
    return 1;
}

int dvresetfft(qvFFTRec *rec, int order)
{
    return qvResetFFT(rec, order);
}

int qvFreeFFT(qvFFTRec *rec)
{
    if (rec == nullptr) return 0;
    // Released in order of dependence: the block records use this record's plug-in, and the handle
    // is freed by an entry of that plug-in, so both go before the plug-in itself.
    qvfft::freeBlockRecords(rec);
    if (rec->plugin != nullptr) {
        qvFreeFFT_Plugin(rec);
        if (rec->ownsPlugin) qvFreeFFTPlugin(rec->plugin);
    }
    qv::deleteObject(rec);
    return 1;
}

int dvfreefft(qvFFTRec *rec)
{
    return qvFreeFFT(rec);
}

int qvGetFFTOrder(const qvFFTRec *rec) { return rec != nullptr ? rec->order : 0; }
int qvGetFFTBatch(const qvFFTRec *rec) { return rec != nullptr ? rec->batch : 0; }
int qvGetFFTLength(const qvFFTRec *rec) { return rec != nullptr ? rec->fftl : 0; }
int dvgetfftorder(const qvFFTRec *rec) { return qvGetFFTOrder(rec); }
int dvgetfftbatch(const qvFFTRec *rec) { return qvGetFFTBatch(rec); }
int dvgetfftlength(const qvFFTRec *rec) { return qvGetFFTLength(rec); }

namespace {

// The pluginComplex and pluginReal overloads choose the double or float entry by argument type, so
// the templates below are written once for both precisions.
int pluginComplex(qvFFTRec *rec, double *re, double *im, int inverse)
{
    return qvExecFFT_Plugin(rec, re, im, inverse);
}

int pluginComplex(qvFFTRec *rec, float *re, float *im, int inverse)
{
    return qvExecFFTF_Plugin(rec, re, im, inverse);
}

int pluginReal(qvFFTRec *rec, double *x, int inverse)
{
    return qvExecRealFFT_Plugin(rec, x, inverse);
}

int pluginReal(qvFFTRec *rec, float *x, int inverse)
{
    return qvExecRealFFTF_Plugin(rec, x, inverse);
}

template <class T>
int execComplex(qvFFTRec *rec, T *re, T *im, int inverse)
{
    if (rec == nullptr || re == nullptr || im == nullptr) return 0;
    if (rec->plugin != nullptr) return pluginComplex(rec, re, im, inverse);
    // Without a plug-in the tables are set, as makeRecord hands out no record lacking both.
    // complexFFT's outcome is not tested, whereas realFFT below can report failure.
    qvfft::complexFFT(*rec->tables, re, im, inverse != 0);
    return 1;
}

template <class T>
int execReal(qvFFTRec *rec, T *x, int inverse)
{
    if (rec == nullptr || x == nullptr) return 0;
    if (rec->plugin != nullptr) return pluginReal(rec, x, inverse);
    return qvfft::realFFT(*rec->tables, x, inverse != 0) ? 1 : 0;
}

} // namespace

int execFFT(qvFFTRec *rec, double re[], double im[], int inverse) { return execComplex(rec, re, im, inverse); }
int execFFTF(qvFFTRec *rec, float re[], float im[], int inverse) { return execComplex(rec, re, im, inverse); }
int execRealFFT(qvFFTRec *rec, double x[], int inverse) { return execReal(rec, x, inverse); }
int execRealFFTF(qvFFTRec *rec, float x[], int inverse) { return execReal(rec, x, inverse); }
