// Helpers of the text-file tests: field arrays built in code.
#pragma once

#include "kq/core/KqException.h"
#include "kq/core/KqPointerVector.h"
#include "kq/file/KqField.h"

#include "tests/support/KqMessage.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace texttest {

struct FieldSpec
{
    const char *name;
    char type;
    int16_t offset;
    int16_t length;
    int16_t precision;
};

inline void AddFields(KqPointerVector<KqField> &fields, std::initializer_list<FieldSpec> specs)
{
    for (const FieldSpec &spec : specs) {
        auto *field = new KqField;
        uint16_t number = static_cast<uint16_t>(fields.size());
        field->SetName(spec.name, nullptr, nullptr, -1);
        field->SetAttributes(number, spec.type, spec.length, spec.precision, -1);
        field->SetByteOffset(spec.offset);
        fields.push_back(field);
    }
}

} // namespace texttest
