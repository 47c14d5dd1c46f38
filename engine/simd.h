// Which vector instructions the fast paths may use, decided when compiling: SSE2 on
// x86-64, where every processor has it. Without it (the 32-bit Windows build, other
// processors, or QANDOR_PLAIN_SCAN defined) the plain loops run instead.
#pragma once

#if !defined(QANDOR_PLAIN_SCAN) && (defined(__SSE2__) || defined(_M_X64))
#define QANDOR_SSE2 1
#include <emmintrin.h>
#else
#define QANDOR_SSE2 0
#endif
