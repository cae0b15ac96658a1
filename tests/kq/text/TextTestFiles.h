// Helpers of the text-file tests: field arrays built in code.
#pragma once

#include "kq/core/KqException.h"
#include "kq/core/KqPointerVector.h"
#include "kq/file/KqField.h"

#include "tests/support/KqMessage.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace texttest {

struct FieldSpec
{
    const char *name;
    char type;
    int16_t offset;
    int16_t length;
    int16_t precision;
};

// The refusal of a data file whose lines are not as long as its structure
// file's record length: line 0 when all of them differ.
inline std::string MisfitMessage(const std::string &data, const std::string &structure, int line,
                                 int lineLength, int recordLength)
{
    return "The data file \"" + data + "\" does not match its structure file \"" + structure +
           "\": " + (line > 0 ? "line " + std::to_string(line) + " holds " : "its lines hold ") +
           std::to_string(lineLength) +
           " characters before the end of line, where the structure file's record length is " +
           std::to_string(recordLength) +
           ". The files may not belong together, or one of them was changed without the other.";
}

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
