// Helpers of the text-file tests: field arrays built in code, a scratch
// directory per test, whole files read and written as bytes.
#pragma once

#include "kq/core/KqException.h"
#include "kq/core/KqPointerVector.h"
#include "kq/file/KqField.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unistd.h>

namespace texttest {

struct FieldSpec {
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

// The message of the KqException that the body raises; fails the test when
// it raises none.
template <class Body> std::string MessageOf(Body &&body)
{
    try {
        body();
    } catch (KqException &error) {
        return error.GetMessage();
    }
    ADD_FAILURE() << "no exception";
    return "";
}

inline std::string ReadBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A directory of its own for each test, removed afterwards.
class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        path = std::filesystem::temp_directory_path() /
               ("kqtext-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path); }
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;

    std::string File(const std::string &name) const { return (path / name).string(); }

    std::filesystem::path path;
};

} // namespace texttest
