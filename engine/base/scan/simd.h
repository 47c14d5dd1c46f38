// Which vector instructions the fast paths may use.
//
// Decided when compiling: SSE2 on x86-64, where every processor has it. Without it (the
// 32-bit Windows build, other processors, or QANDOR_PLAIN_SCAN defined) the plain loops
// run instead.
//
// Decided when running: on x86-64 with GCC or Clang, the routines that gain most also
// come in an AVX-512 form (F, BW, VL and VBMI2), taken when the processor (and the
// system) has it, and some also in an AVX2 form for processors without AVX-512. Defining
// QANDOR_SSE2_ONLY leaves both out, so that the tests can hold the SSE2 forms to the
// reference on a processor that would otherwise take the wider ones; QANDOR_AVX2_WIDEST
// leaves out the AVX-512 forms alone, to hold the AVX2 forms to it.
#pragma once

#if !defined(QANDOR_PLAIN_SCAN) && (defined(__SSE2__) || defined(_M_X64))
#define QANDOR_SSE2 1
#include <emmintrin.h>
#else
#define QANDOR_SSE2 0
#endif

#if QANDOR_SSE2 && !defined(QANDOR_SSE2_ONLY) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QANDOR_WIDER_THAN_SSE2 1
#else
#define QANDOR_WIDER_THAN_SSE2 0
#endif

#if QANDOR_WIDER_THAN_SSE2 && !defined(QANDOR_AVX2_WIDEST)
#define QANDOR_AVX512 1
#include <immintrin.h>
// Functions that use AVX-512; call them only when HasAvx512() says so.
#define QANDOR_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,lzcnt,popcnt")))

namespace qandor::simd {
// The AVX-512 parts named above and BMI2, with the system saving the registers
// (which __builtin_cpu_supports takes into account); asked once.
inline bool HasAvx512() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("bmi2");
    }();
    return has;
}
}  // namespace qandor::simd
#else
#define QANDOR_AVX512 0
#endif

// The same for AVX2 (with BMI2 and POPCNT), for the routines that have a form between
// SSE2 and AVX-512.
#if QANDOR_WIDER_THAN_SSE2
#include <immintrin.h>
#define QANDOR_AVX2 1
#define QANDOR_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))

namespace qandor::simd {
inline bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return has;
}
}  // namespace qandor::simd
#else
#define QANDOR_AVX2 0
#endif
