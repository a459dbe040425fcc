#ifndef QV_CLONES_H
#define QV_CLONES_H

// Function clones for the baseline x86-64 processor and for x86-64-v3 (AVX2,
// FMA, BMI2), the better one chosen once when the program loads, so that one
// binary serves every x86-64 machine. Put the macro before a hot function's
// definition; whatever it calls must be inlined into it (or be cloned
// itself), as an out-of-line callee runs its baseline build.
//
// QV_CLONES keeps the baseline's rounding: the v3 build does not contract
// a * b + c into one fused operation, and as the compiler never reorders
// floating-point sums on its own, both builds give bit-identical results;
// they differ only in vector width. QV_CLONES_FUSED lets the v3 build
// contract, for kernels whose results are bounded rather than pinned.
//
// ThreadSanitizer cannot run the loader's choice (it runs before the
// sanitizer is ready), so its builds keep the baseline; so do clang builds
// (the fuzzers), as clang does not clone templates. QV_HAS_CLONES tells which.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__clang__)
#define QV_CLONES_FUSED __attribute__((target_clones("arch=x86-64-v3", "default")))
#define QV_CLONES __attribute__((target_clones("arch=x86-64-v3", "default"), optimize("fp-contract=off")))
#define QV_HAS_CLONES 1
#else
#define QV_CLONES_FUSED
#define QV_CLONES
#define QV_HAS_CLONES 0
#endif
// Helpers and lambdas that a cloned function calls: inlined, so that each
// build of the caller runs its own build of them.
#define QV_CLONE_INLINE inline __attribute__((always_inline))
#define QV_CLONE_LAMBDA __attribute__((always_inline))

#endif
