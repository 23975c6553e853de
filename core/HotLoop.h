#pragma once

// HX_HOT_LOOP marks a function whose loops carry a hot path: where the
// processor has AVX-512 or AVX2, a copy of it built for that, chosen when the
// program loads, handles four or two times the data per step; elsewhere (the
// terminal's ARM processor, other compilers) it is the plain function.
// Under a sanitizer the plain function serves alone: the choice runs in an
// ifunc resolver before the sanitizer's run time has started, and its
// instrumented code would crash the program as it loads.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HX_SANITIZED 1
#endif
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(HX_SANITIZED)
#define HX_HOT_LOOP __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define HX_HOT_LOOP
#endif
