// A flag raised for as long as a scope lives and lowered when it ends, also
// when a handler raises on the way, so that nothing stays busy for good.
#pragma once

class FlagScope
{
public:
    explicit FlagScope(bool &Flag) : FFlag(Flag) { FFlag = true; }
    ~FlagScope() { FFlag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &FFlag;
};
