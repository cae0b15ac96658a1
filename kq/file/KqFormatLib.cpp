#include "kq/file/KqFormatLib.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIOInterface.h"
#include "kq/file/KqFormat.h"

#include <cstring>
#include <memory>
#include <strings.h>

namespace {

const char *const kClassName = "KqFormatLib";

// Whether name is one of the NUL-ended names of a list that ends with an
// empty name, compared without regard to case.
bool IsListed(const char *names, const char *name)
{
    for (const char *listed = names; *listed != '\0'; listed += std::strlen(listed) + 1) {
        if (strcasecmp(listed, name) == 0)
            return true;
    }
    return false;
}

} // namespace

KqFormatLib::KqFormatLib(const char *dictName, bool earlierWins)
{
    KqWithCallpath("Constructor(char *sDictName)", kClassName, [&] {
        Init();
        m_earlierWins = earlierWins;
        if (dictName != nullptr)
            AddDictionary(dictName, false, 'A');
    });
}

KqFormatLib::~KqFormatLib() = default;

void KqFormatLib::Init() { m_earlierWins = true; }

bool KqFormatLib::AddDictionary(const char *dictName, bool loadAll, char defaultDataType)
{
    return KqWithStdCallpath("AddDictionary(char *sDictName)", kClassName, [&] {
        KqFileName fileName(dictName);
        const char *path = fileName.GetFullPath();
        if (!KqIOInterface::Exists(path)) {
            // Named only: the file is not made until a lookup opens it.
            auto dictionary = std::make_unique<KqFormatDict>();
            dictionary->SetName(path);
            m_dictionaries.push_back(dictionary.get());
            dictionary.release();
            return false;
        }
        RemoveDictionary(path);
        auto dictionary = std::make_unique<KqFormatDict>(path, loadAll, defaultDataType);
        if (!m_earlierWins && !m_dictionaries.empty()) {
            // The new dictionary takes over its names from every other one.
            char *names = nullptr;
            std::unique_ptr<char, void (*)(void *)> owner(nullptr, KqFree);
            dictionary->GetAllFormatNames(&names);
            owner.reset(names);
            for (KqFormatDict *other : m_dictionaries) {
                for (int32_t i = other->GetNumLoadedFormats() - 1; i >= 0; --i) {
                    if (IsListed(names, other->GetFormatName(i)))
                        other->UnloadFormat(i);
                }
            }
        }
        m_dictionaries.push_back(dictionary.get());
        dictionary.release();
        return true;
    });
}

KqFormatDict *KqFormatLib::GetDictionary(int32_t index)
{
    return KqWithCallpath("GetDictionary()", kClassName, [&] { return m_dictionaries[index]; });
}

const char *KqFormatLib::GetDictionaryName(int32_t index)
{
    return KqWithCallpath("GetDictionaryName()", kClassName,
                          [&] { return m_dictionaries[index]->GetName(); });
}

void KqFormatLib::RemoveDictionary(const char *unloadName)
{
    KqWithCallpath("RemoveDictionary(char *sUnloadName)", kClassName, [&] {
        if (unloadName == nullptr)
            return;
        for (int32_t i = 0; i < GetNumDictionaries(); ++i) {
            if (std::strcmp(m_dictionaries[i]->GetName(), unloadName) == 0) {
                RemoveDictionary(i);
                return;
            }
        }
    });
}

void KqFormatLib::RemoveDictionary(int32_t dictIndex)
{
    KqWithCallpath("RemoveDictionary(long lDictIndex)", kClassName, [&] {
        (void)m_dictionaries[dictIndex]; // refuses an index outside the list
        m_dictionaries.Erase(m_dictionaries.begin() + dictIndex,
                             m_dictionaries.begin() + dictIndex + 1);
    });
}

template <class Lookup> KqFormat *KqFormatLib::Find(const char *formatName, Lookup lookup)
{
    int32_t count = GetNumDictionaries();
    if (m_earlierWins) {
        // Asked in order, even when a later dictionary already holds the
        // name loaded: a later dictionary must not win over an earlier one
        // just because it loaded all its formats at once.
        for (int32_t i = 0; i < count; ++i) {
            if (KqFormat *format = lookup(*m_dictionaries[i]))
                return format;
        }
        return nullptr;
    }
    // Adding a dictionary unloaded its names from the others, so a loaded
    // format is the one that wins.
    for (int32_t i = 0; i < count; ++i) {
        if (m_dictionaries[i]->GetLoadedFormatIndex(formatName) >= 0)
            return lookup(*m_dictionaries[i]);
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        if (KqFormat *format = lookup(*m_dictionaries[i]))
            return format;
    }
    return nullptr;
}

KqFormat *KqFormatLib::GetFormat(const char *formatName)
{
    return KqWithCallpath("GetFormat()", kClassName, [&] {
        return Find(formatName,
                    [&](KqFormatDict &dictionary) { return dictionary.GetFormat(formatName); });
    });
}

KqFormat *KqFormatLib::GetFormat(const char *formatName, char dataType)
{
    return KqWithCallpath("GetFormat()", kClassName, [&] {
        return Find(formatName, [&](KqFormatDict &dictionary) {
            return dictionary.GetFormat(formatName, dataType);
        });
    });
}
