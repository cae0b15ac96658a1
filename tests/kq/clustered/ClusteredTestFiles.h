// Helpers of the clustered-file tests: field lists built in code, and files
// made through the clustered file type itself.
#pragma once

#include "kq/clustered/PADFileClustered.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqPointerVector.h"
#include "kq/file/KqField.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

namespace clusteredtest {

// The flags of a file opened for reading and writing.
constexpr int kReadWrite = KQIO_READ | KQIO_WRITE;

// The key of the n-th record the tests write: K and five digits.
inline std::string Key(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "K%05d", n);
    return text;
}

struct FieldDef
{
    const char *name;
    char type;
    int16_t length;
};

inline void AddFields(KqPointerVector<KqField> &fields, std::initializer_list<FieldDef> defs)
{
    for (const FieldDef &def : defs) {
        auto *field = new KqField;
        auto number = static_cast<uint16_t>(fields.size());
        field->SetName(def.name, nullptr, nullptr, -1);
        field->SetAttributes(number, def.type, def.length, 0, -1);
        fields.push_back(field);
    }
}

// Creates the clustered file with the first keyFields fields as its key
// and opens it for reading and writing.
inline std::unique_ptr<PADFileClustered>
CreateClustered(const std::string &path, std::initializer_list<FieldDef> defs, uint16_t keyFields)
{
    KqPointerVector<KqField> fields;
    AddFields(fields, defs);
    PADFileClustered maker;
    maker.PackFields(fields);
    maker.Create(path.c_str(), fields, keyFields, false);
    return std::make_unique<PADFileClustered>(path.c_str(), KQIO_READ | KQIO_WRITE);
}

} // namespace clusteredtest
