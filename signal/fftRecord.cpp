#include <new>

#include "base/qvDebug.h"
#include "signal/fftRecordDefs.h"

namespace {

constexpr int minOrder = 1;
constexpr int maxOrder = 30;

bool orderInRange(int order)
{
    return order >= minOrder && order <= maxOrder;
}

// Makes the record compute with the internal FFT at the given order.
bool useInternalFFT(qvFFTRec *rec, int order)
{
    std::unique_ptr<qvfft::Tables> tables(qvfft::newTables(order));
    if (!tables) return false;
    rec->tables = std::move(tables);
    rec->internal = 1;
    return true;
}

void setOrder(qvFFTRec *rec, int order)
{
    rec->order = order;
    rec->fftl = 1 << order;
}

} // namespace

qvFFTRec *qvInitBatchedFFT(int order, int batch, int precision)
{
    if (!orderInRange(order)) {
        qvDebug(10, "qvInitBatchedFFT", "order %d out of range\n", order);
        return nullptr;
    }
    auto *rec = new (std::nothrow) qvFFTRec;
    if (rec == nullptr) return nullptr;
    setOrder(rec, order);
    rec->batch = batch < 2 ? 1 : batch;
    rec->precision = precision;
    if (!useInternalFFT(rec, order)) {
        delete rec;
        return nullptr;
    }
    if (qvfft::createBatchedFFTThread(rec) < 0) {
        qvFreeFFT(rec);
        return nullptr;
    }
    qvDebug(50, "qvInitBatchedFFT", "order = %d, batch = %d, precision = %d\n", order, rec->batch, precision);
    return rec;
}

qvFFTRec *qvInitFFT(int order, int precision)
{
    return qvInitBatchedFFT(order, 1, precision);
}

qvFFTRec *dvinitfft(int order, int precision)
{
    return qvInitFFT(order, precision);
}

int qvResetFFT(qvFFTRec *rec, int order)
{
    if (rec == nullptr || !orderInRange(order)) return 0;
    if (!useInternalFFT(rec, order)) return 0;
    setOrder(rec, order);
    return 1;
}

int dvresetfft(qvFFTRec *rec, int order)
{
    return qvResetFFT(rec, order);
}

int qvFreeFFT(qvFFTRec *rec)
{
    if (rec == nullptr) return 0;
    qvfft::stopWorkers(rec);
    delete rec;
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

template <class T>
int execComplex(qvFFTRec *rec, T *re, T *im, int inverse)
{
    if (rec == nullptr || re == nullptr || im == nullptr) return 0;
    qvfft::complexFFT(*rec->tables, re, im, inverse != 0);
    return 1;
}

template <class T>
int execReal(qvFFTRec *rec, T *x, int inverse)
{
    if (rec == nullptr || x == nullptr) return 0;
    return qvfft::realFFT(*rec->tables, x, inverse != 0) ? 1 : 0;
}

} // namespace

int execFFT(qvFFTRec *rec, double re[], double im[], int inverse) { return execComplex(rec, re, im, inverse); }
int execFFTF(qvFFTRec *rec, float re[], float im[], int inverse) { return execComplex(rec, re, im, inverse); }
int execRealFFT(qvFFTRec *rec, double x[], int inverse) { return execReal(rec, x, inverse); }
int execRealFFTF(qvFFTRec *rec, float x[], int inverse) { return execReal(rec, x, inverse); }
