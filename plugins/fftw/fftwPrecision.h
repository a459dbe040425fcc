/*
 * Picks FFTW's double or single precision functions and types at compile time from a template
 * argument, so that the planning and transform code is written once for both. The primary template
 * is only declared, so any other type fails to compile. The fftwf_ names belong to FFTW's separate
 * single precision library, which must be linked as well.
 */
#ifndef QV_PLUGINS_FFTW_PRECISION_H
#define QV_PLUGINS_FFTW_PRECISION_H

#include <fftw3.h>

namespace qvfftw {

// FFTW's two precisions behind one set of names.
template <class T>
struct Fftw;

template <>
struct Fftw<double> {
    using Complex = fftw_complex;
    using Plan = fftw_plan;
    // A function pointer fixed at compile time; a name added here is needed in the float
    // specialisation too.
    static constexpr auto allocReal = fftw_alloc_real;
    static constexpr auto allocComplex = fftw_alloc_complex;
    static constexpr auto release = fftw_free;
    static constexpr auto planManyR2C = fftw_plan_many_dft_r2c;
    static constexpr auto planManyC2R = fftw_plan_many_dft_c2r;
    static constexpr auto planSplit = fftw_plan_guru_split_dft;
    static constexpr auto execute = fftw_execute;
    static constexpr auto destroy = fftw_destroy_plan;
    using Dim = fftw_iodim;
};

template <>
struct Fftw<float> {
    using Complex = fftwf_complex;
    using Plan = fftwf_plan;
    static constexpr auto allocReal = fftwf_alloc_real;
    static constexpr auto allocComplex = fftwf_alloc_complex;
    static constexpr auto release = fftwf_free;
    static constexpr auto planManyR2C = fftwf_plan_many_dft_r2c;
    static constexpr auto planManyC2R = fftwf_plan_many_dft_c2r;
    static constexpr auto planSplit = fftwf_plan_guru_split_dft;
    static constexpr auto execute = fftwf_execute;
    static constexpr auto destroy = fftwf_destroy_plan;
    using Dim = fftwf_iodim;
};

} // namespace qvfftw

#endif
