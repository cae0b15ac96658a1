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
// file's record length: line 0 when all of them differ (-1: longer than
// could be seen, -2: a CR LF line ending in LF alone).
inline std::string MisfitMessage(const std::string &data, const std::string &structure, int line,
                                 int lineLength, int recordLength)
{
    const std::string record = std::to_string(recordLength);
    const std::string holds = lineLength == -1 ? "more than " + record : std::to_string(lineLength);
    if (line > 0 && lineLength == -2)
        return "Line " + std::to_string(line) + " of the data file \"" + data +
               "\" ends in LF alone, where its lines end in CR LF after the " + record +
               " characters of the record length of \"" + structure + "\".";
    if (line > 0)
        return "Line " + std::to_string(line) + " of the data file \"" + data + "\" is " +
               (lineLength >= 0 && lineLength < recordLength ? "shorter" : "longer") +
               " than its structure file's record length: it holds " + holds +
               " characters before the end of line, where the record length of \"" + structure +
               "\" is " + record + ".";
    return "The data file \"" + data + "\" does not match its structure file \"" + structure +
           "\": its lines hold " + holds +
           " characters before the end of line, where the structure file's record length is " +
           record +
           ". The files may not belong together, or one of them was changed without the "
           "other.";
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
