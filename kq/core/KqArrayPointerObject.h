// The root of the library's value classes that live in pointer vectors: a
// virtual destructor and nothing else.
#pragma once

class KqArrayPointerObject
{
public:
    virtual ~KqArrayPointerObject() = default;
};
