/*
 * Keeps a process-wide map of filter prototypes and a fixed table of the built-in filter classes,
 * and creates filters from either. The table drives the filling of the registry, creation by type
 * number and the check that a filter's type number agrees with its class. Reading a filter from an
 * ini section picks the object by registry name, or by type number when no name is stored, and
 * then lets that object read its own settings. Writing stores the type and name first and then
 * hands the section to the filter. Callers receive copies, so changing a filter they were given
 * leaves its prototype as it was.
 */
#include "kq/file/KqFilter.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqString.h"
#include "kq/core/KqSubProgress.h"
#include "kq/file/KqFilterException.h"
#include "kq/file/KqFilterRegistryException.h"
#include "kq/file/KqDateFilter.h"
#include "kq/file/KqNumberFilter.h"
#include "kq/file/KqStringFilter.h"
#include "kq/file/KqTimeFilter.h"
#include "kq/file/KqTimestampFilter.h"

#include <map>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

const char *const kClassName = "KqFilter";

// The built-in filter classes: the type each is built with, the name of the
// type in messages, and how to make one and to recognise one.
struct FilterKind
{
    int8_t type;
    const char *typeName;
    const char *className;
    KqFilter *(*create)();
    bool (*isKind)(const KqFilter &filter);
};

template <class T> KqFilter *Create() { return new T; }
// The cast also succeeds for classes derived from T, so a specialised filter may keep the type
// number of the built-in class it extends.
template <class T> bool IsKind(const KqFilter &filter)
{
    return dynamic_cast<const T *>(&filter) != nullptr;
}

// In the order the registry is filled.
const FilterKind kFilterKinds[] = {
    {KqFilter::kStringFilter, "StringFilter", "KqStringFilter", Create<KqStringFilter>,
     IsKind<KqStringFilter>},
    {KqFilter::kNumberFilter, "NumberFilter", "KqNumberFilter", Create<KqNumberFilter>,
     IsKind<KqNumberFilter>},
    {KqFilter::kTimestampFilter, "TimestampFilter", "KqTimestampFilter", Create<KqTimestampFilter>,
     IsKind<KqTimestampFilter>},
    {KqFilter::kDateFilter, "DateFilter", "KqDateFilter", Create<KqDateFilter>,
     IsKind<KqDateFilter>},
    {KqFilter::kTimeFilter, "TimeFilter", "KqTimeFilter", Create<KqTimeFilter>,
     IsKind<KqTimeFilter>},
};

// Gives null for a number without a row in the table. That includes kNoFilter, so callers that
// treat it specially test for it before they look here.
const FilterKind *FindKind(int8_t type)
{
    for (const FilterKind &kind : kFilterKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

// The prototypes by registry index. Built on first use and gone only when
// the program ends, so it is there for whatever starts the library.
std::map<std::string, std::unique_ptr<KqFilter>> &Registry()
{
    // A function-local static is constructed on the first call, so a static object in another
    // source file can register a filter during its own construction.
    static std::map<std::string, std::unique_ptr<KqFilter>> registry;
    return registry;
}

// These keys are used for both reading and writing a section; changing either text would leave
// filters already stored under the old key unfound.
const char *const kFilterTypeKey = "FilterType";
const char *const kRegistryIndexKey = "KqFilter.RegistryIndex";

} // namespace

KqFilter::~KqFilter() = default;

// The call is virtual, so a class that overrides GetClassnameCString gets its own registry index
// without overriding this method too.
const char *KqFilter::GetRegistryIndex() const { return GetClassnameCString(); }

const char *KqFilter::GetClassnameCString() const { return kClassName; }

void KqFilter::Read(KqIniSection *section)
{
    if (section == nullptr)
        KqGenerateException("null pointer: pIniSection", GetClassnameCString());
    Read(*section, KqGlobalNullProgress);
}

void KqFilter::Write(KqIniSection *section) const
{
    if (section == nullptr)
        KqGenerateException("null pointer: pIniSection", GetClassnameCString());
    Write(*section, KqGlobalNullProgress);
}

void KqFilter::CheckCompatibilityBetweenFilterTypeAndInheritancePath() const
{
    KqWithCallpath("CheckCompatibilityBetweenFilterTypeAndInheritancePath", kClassName, [&] {
        int8_t type = GetFilterType();
        // kNoFilter has no row in the table, so without this test it would be reported as an
        // unknown type.
        if (type == kNoFilter)
            KqThrowFilterException(
                "FilterType of \"NoFilter\" is not compatible with any inheritance path",
                kClassName);
        const FilterKind *kind = FindKind(type);
        if (kind == nullptr)
            KqThrowFilterException("An unknown FilterType (value=%d) is not compatible with any "
                                   "inheritance path",
                                   kClassName, type);
        // For example, a filter that reports type 4 passes only if it is a KqDateFilter or derives
        // from it.
        if (!kind->isKind(*this))
            KqThrowFilterException("Filter has a FilterType of \"%s\" but is not a descendant of "
                                   "\"%s\".",
                                   kClassName, kind->typeName, kind->className);
    });
}

void KqFilter::InitializeRegistry()
{
    KqWithStdCallpath("InitializeRegistry()", kClassName, [] {
        // Clearing first also drops filters registered by others, so additional filters must be
        // registered after this call, not before.
        Registry().clear();
        for (const FilterKind &kind : kFilterKinds) {
            std::unique_ptr<KqFilter> prototype(kind.create());
            // Register stores a clone, so this object can be destroyed at the end of each pass.
            Register(*prototype);
        }
    });
}

void KqFilter::FinalizeRegistry()
{
    // Only the entries go; the map itself remains, and the registry can be filled again
    // afterwards.
    KqWithStdCallpath("FinalizeRegistry()", kClassName, [] { Registry().clear(); });
}

void KqFilter::Register(const KqFilter &filter)
{
    KqWithStdCallpath("Register()", kClassName, [&] {
        if (filter.GetFilterType() == kNoFilter)
            KqThrowFilterException("Cannot register a filter of type, \"NoFilter\"", kClassName);
        // Checked before the map is touched, so a refused filter leaves the registry unchanged.
        filter.CheckCompatibilityBetweenFilterTypeAndInheritancePath();
        std::string index = filter.GetRegistryIndex();
        if (index.empty())
            KqThrowFilterRegistryException(
                "Cannot register a filter whose RegistryIndex is an empty string.", kClassName);
        auto found = Registry().find(index);
        if (found == Registry().end()) {
            Registry().emplace(index, filter.Clone());
            return;
        }
        // A second filter of a registered class leaves the first prototype;
        // another class under the same name is a programming error.
        const KqFilter &registered = *found->second;
        // typeid compares the exact dynamic classes, so a subclass that inherits its parent's
        // index is refused here once the parent is registered.
        if (typeid(registered) != typeid(filter))
            KqThrowFilterRegistryException(
                "The filter's RegistryIndex (value: \"%s\") is not unique.\nDeveloper: check to "
                "make sure that the filter's GetRegistryIndex function has been redefined to "
                "return the name of this filter object's actual type.",
                kClassName, index.c_str());
    });
}

std::unique_ptr<KqFilter> KqFilter::GetFilterFromRegistry(const KqString &name)
{
    return KqWithStdCallpath("GetFilterFromRegistry()", kClassName, [&] {
        auto found = Registry().find(name.GetCString());
        if (found == Registry().end())
            KqThrowFilterRegistryException(
                "The application has not registered the following filter: \"%s\".", kClassName,
                name.GetCString());
        // The copy carries whatever settings the prototype had when it was registered, not
        // necessarily the class defaults.
        return found->second->Clone();
    });
}

int32_t KqFilter::GetRegistrySize() { return static_cast<int32_t>(Registry().size()); }

std::unique_ptr<KqFilter> KqFilter::Instantiate(int8_t type)
{
    return KqWithCallpath("Instantiate()", kClassName, [&]() -> std::unique_ptr<KqFilter> {
        if (type == kNoFilter)
            return nullptr;
        const FilterKind *kind = FindKind(type);
        if (kind == nullptr)
            KqGenerateException("Unknown filter type %d", kClassName, type);
        // Builds a fresh object from the table without consulting the registry, so this works even
        // while the registry is empty.
        return std::unique_ptr<KqFilter>(kind->create());
    });
}

std::unique_ptr<KqFilter>
KqFilter::ReadRegisteredFilterFromIniSection(KqIniSection &section, bool raiseIfUnregistered,
                                             KqProgressInterface &progress)
{
    return KqWithCallpath("ReadRegisteredFilterFromIniSection()", kClassName, [&] {
        // A section without the type key counts as kNoFilter; with no registry index either, the
        // result is a null filter.
        int8_t type = static_cast<int8_t>(section.GetInt(kFilterTypeKey, kNoFilter));
        KqString index(section.GetString(kRegistryIndexKey, ""));
        std::unique_ptr<KqFilter> filter;
        if (!index.GetIsEmpty()) {
            // A named filter is what it is registered as, whatever its type
            // key says.
            try {
                filter = GetFilterFromRegistry(index);
            } catch (KqFilterRegistryException &) {
                // When not raising, the exception ends here and filter stays null, so the
                // section's settings are not read. Other kinds of exception still pass.
                if (raiseIfUnregistered)
                    throw;
            }
        } else {
            // With no index and type 3 this makes a KqNumberFilter. An unknown type such as 9
            // raises here even when raiseIfUnregistered is false, because that flag covers only
            // unregistered names.
            filter = Instantiate(type);
        }
        if (filter)
            filter->Read(section, progress);
        return filter;
    });
}

void KqFilter::WriteRegisteredFilterToIniSection(KqIniSection &section, const KqFilter &filter,
                                                 KqProgressInterface &progress)
{
    KqWithCallpath("WriteRegisteredFilterToIniSection()", kClassName, [&] {
        // The range is set before WithProgress starts, because WithProgress finishes by moving to
        // the maximum, here 100.
        progress.SetRange(0, 100);
        WithProgress(progress, [&] {
            section.SetInt(kFilterTypeKey, filter.GetFilterType());
            section.SetString(kRegistryIndexKey, filter.GetRegistryIndex());
            // The filter's own writing reports within 5 to 99 of the range, leaving the last step
            // to WithProgress once everything has succeeded.
            KqSubProgress sub(progress, 5, 99);
            filter.Write(section, sub.GetInterface());
        });
    });
}
