/*
 * Keeps one key and one value as separately allocated strings that the object owns. SetLine cuts a
 * text and stores both halves through SetKey and SetValue, which turn null into an empty string;
 * construction from a pair and copying go through the same two setters.
 */
#include "kq/core/KqIniLine.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqString.h"

#include <cstring>

namespace {

const char kClass[] = "KqIniLine";

} // namespace

KqIniLine::KqIniLine(const char *line)
{
    KqWithCallpath("Constructor(char *sLine)", kClass, [&] {
        // Both strings must exist before SetLine runs, because a text without "=" sets only the
        // key and would leave the value null.
        KqCopyString(&m_key, "");
        KqCopyString(&m_value, "");
        if (line != nullptr)
            SetLine(line);
    });
}

KqIniLine::KqIniLine(const char *key, const char *value)
{
    KqWithCallpath("Constructor(char *sKey, char *sValue)", kClass, [&] {
        SetKey(key);
        SetValue(value);
    });
}

KqIniLine::KqIniLine(const KqIniLine &other)
{
    KqWithCallpath("Constructor(KqIniLine &rhs)", kClass, [&] { Copy(other); });
}

KqIniLine &KqIniLine::operator=(const KqIniLine &other)
{
    KqWithCallpath("Assignment operator", kClass, [&] {
        if (this != &other)
            Copy(other);
    });
    return *this;
}

KqIniLine::~KqIniLine()
{
    KqFree(m_key);
    KqFree(m_value);
}

std::unique_ptr<KqIniLine> KqIniLine::Clone() const { return std::make_unique<KqIniLine>(*this); }

void KqIniLine::Copy(const KqIniLine &other)
{
    KqWithCallpath("Copy()", kClass, [&] {
        SetKey(other.m_key);
        SetValue(other.m_value);
    });
}

void KqIniLine::SetKey(const char *key)
{
    KqWithCallpath("SetKey()", kClass, [&] {
        KqCopyString(&m_key, key == nullptr ? "" : key);
        KqDeblank(m_key, true, true);
    });
}

void KqIniLine::SetValue(const char *value)
{
    KqWithCallpath("SetValue()", kClass,
                   [&] { KqCopyString(&m_value, value == nullptr ? "" : value); });
}

void KqIniLine::SetLine(const char *line)
{
    KqWithCallpath("SetLine()", kClass, [&] {
        if (line == nullptr)
            line = "";
        const char *equals = std::strchr(line, '=');
        if (equals == nullptr) {
            SetKey(line);
            return;
        }
        SetValue(equals + 1);
        // The key part is cut in a copy, since the given text is const. For "a = b=c" the key
        // becomes "a" and the value " b=c", with its leading space.
        KqString key;
        key.Append(line);
        key.Truncate(static_cast<uint32_t>(equals - line));
        SetKey(key.GetCString());
    });
}
