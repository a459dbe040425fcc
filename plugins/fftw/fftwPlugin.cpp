// The "fftw" FFT plug-in: the transforms of FFT records computed by FFTW3, in
// double and single precision, whole batches per call. Data pass through
// work arrays of each handle, aligned as FFTW plans them; real spectra are
// repacked between FFTW's half spectrum and the packed layout
// [X0, XN/2, Re X1, Im X1, ...], and inverse transforms are scaled by 1/N.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "plugins/fftw/fftwPrecision.h"
#include "signal/fftPluginRec.h"

namespace {

using qvfftw::Fftw;

// FFTW's planner is not thread-safe; handles are made and planned from any
// thread, each then used by one thread at a time.
std::mutex plannerMutex;

// The plans and work arrays of one precision, made on first use.
template <class T>
class Plans {
public:
    using F = Fftw<T>;

    Plans() = default;
    Plans(const Plans &) = delete;
    Plans &operator=(const Plans &) = delete;
    // Destroying plans needs plannerMutex, which clear does not take itself; freeFFT holds it
    // around the delete.
    ~Plans() { clear(); }

    // Allocates the arrays and makes the three plans on the first successful call; later calls
    // return at once. That call fixes n and batch, so a handle must keep passing the same values.
    // A failure leaves the members null, and the next call starts again from nothing.
    bool ready(int n, int batch)
    {
        // complex_ is the last plan made and clear nulls it, so a non-null value means the arrays
        // and the other two plans exist as well.
        if (complex_ != nullptr) return true;
        std::lock_guard lock(plannerMutex);
        const size_t total = static_cast<size_t>(n) * batch;
        // A real transform of n points has n / 2 + 1 distinct bins: for n = 8 that is 5 per block,
        // so a batch of 3 takes 15 complex values.
        const size_t half = static_cast<size_t>(n / 2 + 1);
        real_ = F::allocReal(total);
        spectrum_ = F::allocComplex(half * batch);
        re_ = F::allocReal(total);
        im_ = F::allocReal(total);
        if (real_ == nullptr || spectrum_ == nullptr || re_ == nullptr || im_ == nullptr) {
            // The lock is already held here and std::mutex is not recursive, so clear must not
            // lock it again.
            clear();
            return false;
        }
        // Planning by measurement costs a tenth of a second to a second per
        // plan, more than many analyses take; plans are made by estimate.
        const unsigned flags = FFTW_ESTIMATE;
        const int hn = n / 2 + 1;
        forward_ = F::planManyR2C(1, &n, batch, real_, nullptr, 1, n, spectrum_, nullptr, 1, hn, flags);
        backward_ = F::planManyC2R(1, &n, batch, spectrum_, nullptr, 1, hn, real_, nullptr, 1, n, flags);
        typename F::Dim dim{n, 1, 1};
        // Blocks lie end to end: points are 1 apart within a block and blocks start n apart, for
        // input and output alike. Naming re_ and im_ on both sides plans the transform in place.
        typename F::Dim blocks{batch, n, n};
        complex_ = F::planSplit(1, &dim, 1, &blocks, re_, im_, re_, im_, flags);
        if (forward_ == nullptr || backward_ == nullptr || complex_ == nullptr) {
            clear();
            return false;
        }
        return true;
    }

    // Complex transform of the split arrays; the inverse conjugates before
    // and after the forward plan, and scales.
    void complex(T *re, T *im, size_t total, int n, bool inverse)
    {
        std::copy_n(re, total, re_);
        if (inverse) {
            for (size_t i = 0; i < total; i++) im_[i] = -im[i];
        } else {
            std::copy_n(im, total, im_);
        }
        // Running a plan needs no lock; making and destroying plans do.
        F::execute(complex_);
        if (inverse) {
            const T scale = T(1) / static_cast<T>(n);
            for (size_t i = 0; i < total; i++) {
                re[i] = re_[i] * scale;
                im[i] = -im_[i] * scale;
            }
        } else {
            std::copy_n(re_, total, re);
            std::copy_n(im_, total, im);
        }
    }

    // Transforms each block of n reals and packs its n / 2 + 1 bins into the same n slots. X0 and
    // XN/2 of real input have no imaginary part, which is why they fit: n = 8 gives X0, X4, Re X1,
    // Im X1, and so on to Im X3.
    void realForward(T *x, int n, int batch)
    {
        std::copy_n(x, static_cast<size_t>(n) * batch, real_);
        F::execute(forward_);
        const int half = n / 2;
        for (int j = 0; j < batch; j++) {
            const auto *c = spectrum_ + static_cast<size_t>(j) * (half + 1);
            T *out = x + static_cast<size_t>(j) * n;
            out[0] = c[0][0];
            out[1] = c[half][0];
            for (int k = 1; k < half; k++) {
                out[2 * k] = c[k][0];
                out[2 * k + 1] = c[k][1];
            }
        }
    }

    // Refills spectrum_ on every call, because FFTW's complex-to-real transform may overwrite its
    // input. The imaginary parts of bins 0 and n / 2 are absent from the packed form and are set
    // to zero.
    void realInverse(T *x, int n, int batch)
    {
        const int half = n / 2;
        for (int j = 0; j < batch; j++) {
            auto *c = spectrum_ + static_cast<size_t>(j) * (half + 1);
            const T *in = x + static_cast<size_t>(j) * n;
            c[0][0] = in[0];
            c[0][1] = 0;
            c[half][0] = in[1];
            c[half][1] = 0;
            for (int k = 1; k < half; k++) {
                c[k][0] = in[2 * k];
                c[k][1] = in[2 * k + 1];
            }
        }
        F::execute(backward_);
        // FFTW does not scale, so without this factor a forward and inverse pair would return n
        // times the input.
        const T scale = T(1) / static_cast<T>(n);
        const size_t total = static_cast<size_t>(n) * batch;
        for (size_t i = 0; i < total; i++) x[i] = real_[i] * scale;
    }

private:
    // Nulls what it frees, so it may run on a half-built set and again from the destructor.
    void clear()
    {
        for (auto *plan : {&forward_, &backward_, &complex_}) {
            if (*plan != nullptr) F::destroy(*plan);
            *plan = nullptr;
        }
        for (T **array : {&real_, &re_, &im_}) {
            F::release(*array);
            *array = nullptr;
        }
        F::release(spectrum_);
        spectrum_ = nullptr;
    }

    T *real_ = nullptr;
    typename F::Complex *spectrum_ = nullptr;
    T *re_ = nullptr;
    T *im_ = nullptr;
    typename F::Plan forward_ = nullptr;
    typename F::Plan backward_ = nullptr;
    typename F::Plan complex_ = nullptr;
};

// One FFT set-up of fixed size and batch. Each precision fills its own plans on first use, so a
// handle used in one precision holds no arrays for the other.
struct Handle {
    int n = 0;
    int batch = 1;
    Plans<double> doubles;
    Plans<float> floats;

    template <class T>
    Plans<T> &plans()
    {
        if constexpr (std::is_same_v<T, double>) {
            return doubles;
        } else {
            return floats;
        }
    }
};

// Only the address matters: it serves as a non-null instance pointer. Instances hold no state, and
// the transforms ignore the argument.
int instanceToken;

void *initInstance(const char *) { return &instanceToken; }
int freeInstance(void *) { return 1; }

void *initFFT(void *, int order, int batch, int)
{
    // Order 0 would give one point, too few for the packed X0 and XN/2, and 1 << 31 does not fit
    // an int.
    if (order < 1 || order > 30) return nullptr;
    auto *handle = new (std::nothrow) Handle;
    if (handle == nullptr) return nullptr;
    handle->n = 1 << order;
    handle->batch = std::max(batch, 1);
    return handle;
}

int freeFFT(void *, void *handle)
{
    if (handle == nullptr) return 0;
    std::lock_guard lock(plannerMutex);
    delete static_cast<Handle *>(handle);
    return 1;
}

template <class T>
int complexFFT(void *, void *data, T re[], T im[], int inverse)
{
    auto *handle = static_cast<Handle *>(data);
    if (handle == nullptr || re == nullptr || im == nullptr) return 0;
    Plans<T> &plans = handle->plans<T>();
    if (!plans.ready(handle->n, handle->batch)) return 0;
    plans.complex(re, im, static_cast<size_t>(handle->n) * handle->batch, handle->n, inverse != 0);
    return 1;
}

template <class T>
int realFFT(void *, void *data, T x[], int inverse)
{
    auto *handle = static_cast<Handle *>(data);
    if (handle == nullptr || x == nullptr) return 0;
    Plans<T> &plans = handle->plans<T>();
    if (!plans.ready(handle->n, handle->batch)) return 0;
    if (inverse != 0) {
        plans.realInverse(x, handle->n, handle->batch);
    } else {
        plans.realForward(x, handle->n, handle->batch);
    }
    return 1;
}

qvFFTPluginRec makeRecord()
{
    qvFFTPluginRec rec{};
    rec.head.type = QV_FFT_PLUGIN_TYPE;
    rec.head.name = "fftw";
    rec.head.version = 1000;
    rec.head.capability = QV_FFT_PLUGIN_BATCH | QV_PLUGIN_MULTI_INSTANCE;
    rec.head.long_name = "FFTW3 FFT";
    rec.head.description = "Complex and real transforms in double and single precision by FFTW3,\n"
                           "whole batches per call.";
    rec.head.init_instance = initInstance;
    rec.head.free_instance = freeInstance;
    rec.init_fft = initFFT;
    rec.free_fft = freeFFT;
    rec.exec_fft_float = complexFFT<float>;
    rec.exec_fft = complexFFT<double>;
    rec.exec_rfft_float = realFFT<float>;
    rec.exec_rfft = realFFT<double>;
    return rec;
}

// Built once when the library is loaded; qvGetPluginRec hands out a pointer into it, so it has to
// stay in place while the host uses it.
qvFFTPluginRec record = makeRecord();

} // namespace

extern "C" qvPluginRec *qvGetPluginRec(void)
{
    return &record.head;
}

extern "C" int qvPluginSystemVersion(void)
{
    return QV_PLUGIN_HOST_VERSION;
}

extern "C" int qvPluginSupportedVersion(void)
{
    return QV_PLUGIN_HOST_VERSION;
}
