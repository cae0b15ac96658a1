// A flag raised for as long as a scope lives and lowered when it ends, also
// when a handler raises on the way, so that the grid never stays busy for
// good.
#pragma once

class TtsFlagScope
{
public:
    explicit TtsFlagScope(bool &Flag) : FFlag(Flag) { FFlag = true; }
    ~TtsFlagScope() { FFlag = false; }
    TtsFlagScope(const TtsFlagScope &) = delete;
    TtsFlagScope &operator=(const TtsFlagScope &) = delete;

private:
    bool &FFlag;
};
