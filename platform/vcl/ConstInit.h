// VCL_CONSTINIT marks the layer's static values that other static objects
// may use during their own construction. clang 14 cannot build libstdc++'s
// strings at compile time, so under clang (used only for the fuzz build)
// these values are ordinary statics.
#pragma once

#if defined(__clang__)
#define VCL_CONSTINIT
#else
#define VCL_CONSTINIT constinit
#endif
