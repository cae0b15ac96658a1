// The message of the library exception that a piece of code raises, so that
// a test compares the exact text; "(nothing raised)" when it raises none.
#pragma once

#include "kq/core/KqException.h"

#include <string>

template <class Body> std::string MessageOf(Body &&body)
{
    try {
        body();
    } catch (const KqException &error) {
        return error.GetMessage();
    }
    return "(nothing raised)";
}
