// Whether a test's sweeps (of faults, kills or random inputs) run every
// case or a thinned sample: the build and PERLIX_WHOLE_SWEEPS decide.
#pragma once

#include <cstdlib>
#include <string>

// Under the sanitizers a fork copies the shadow memory too, and a run costs
// many times what it costs in the normal build: sweeps thin their runs
// there. gcc names AddressSanitizer builds with a macro, clang through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Whether sweeps thin their runs: under the sanitizers, unless
// PERLIX_WHOLE_SWEEPS is set to anything but 0, so that CI's sanitizer run
// stays short and a developer can still put every run under the sanitizers.
inline bool ThinSweeps()
{
    static const bool thin = [] {
        const char *whole = std::getenv("PERLIX_WHOLE_SWEEPS");
        return kSanitizedBuild && (whole == nullptr || *whole == '\0' || std::string(whole) == "0");
    }();
    return thin;
}
