// Target regions: the code between DASHBOARD_TARGET_REGION(features) and
// DASHBOARD_END_TARGET_REGION is built with the instruction set extensions `features` (a string
// literal such as "avx2,popcnt"), and everything outside with the build's own instruction set.
//
// Each kernel defines its code in a namespace of its own inside its region. So the only code built
// for an extension is that kernel's own, under names no other object defines; every inline
// function the kernels share (the standard library's, the sinks', the decoder's) is built outside
// any region, for the build's instruction set, in every object that keeps a copy of it, and the
// linker may keep any one of them. Code inside a region may call and inline code outside it; the
// reverse is a call into the region, made only once the processor is known to run it.
#pragma once

#define DASHBOARD_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define DASHBOARD_TARGET_REGION(features) \
  DASHBOARD_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define DASHBOARD_END_TARGET_REGION DASHBOARD_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define DASHBOARD_TARGET_REGION(features) \
  DASHBOARD_PRAGMA(GCC push_options) DASHBOARD_PRAGMA(GCC target(features))
#define DASHBOARD_END_TARGET_REGION DASHBOARD_PRAGMA(GCC pop_options)
#else
#error "target regions need g++ or clang++"
#endif
