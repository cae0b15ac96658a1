// The operating system's capability word, set once at library start-up. The
// word is 0 before that and 7 afterwards: the byte-range locks here are always
// the full kind (shared and exclusive, 64-bit offsets and lengths).
#pragma once

class KqIOSystem
{
public:
    // Asks the system for its name and version and sets the word.
    static void SetOSCapabilities();
    static int GetOSCapabilities();
};
