// A display filter turns a field's stored value into the text shown to a
// user and, where its kind allows, such text back into a value. This is what
// all filters share: their type numbers, the process-wide registry of
// prototypes keyed by name, and the way a filter is named in a field's ini
// section ("FilterType" and "KqFilter.RegistryIndex", then the filter's own
// keys).
#pragma once

#include "kq/core/KqProgressInterface.h"

#include <cstdint>
#include <memory>

class KqIniSection;
class KqInputStreamInterface;
class KqOutputStreamInterface;
class KqString;

class KqFilter
{
public:
    // The filter types; a filter of each type must be of the class named.
    enum Type : int8_t {
        kNoFilter = 1,        // no filter object at all
        kStringFilter = 2,    // KqStringFilter
        kNumberFilter = 3,    // KqNumberFilter
        kDateFilter = 4,      // KqDateFilter
        kTimeFilter = 5,      // KqTimeFilter
        kTimestampFilter = 6, // KqTimestampFilter
    };

    // The name under which this filter's class is registered: its class
    // name.
    virtual const char *GetRegistryIndex() const;
    virtual ~KqFilter();
    virtual std::unique_ptr<KqFilter> Clone() const = 0;
    virtual const char *GetClassnameCString() const;
    virtual int8_t GetFilterType() const = 0;
    // The settings as keys of an ini section, or in a stream that opens with
    // a library header of the filter tag. Each reports to the progress
    // object: OperationStarting, then OperationDone at the maximum, or
    // OperationFailed when an exception passes.
    virtual void Read(KqIniSection &section, KqProgressInterface &progress) = 0;
    virtual void Read(KqInputStreamInterface &stream, KqProgressInterface &progress) = 0;
    virtual void Write(KqIniSection &section, KqProgressInterface &progress) const = 0;
    virtual void Write(KqOutputStreamInterface &stream, KqProgressInterface &progress) const = 0;
    // The same with the do-nothing progress object; a null section is
    // refused.
    virtual void Read(KqIniSection *section);
    virtual void Write(KqIniSection *section) const;

    // Raises unless the filter is of the class its type requires.
    void CheckCompatibilityBetweenFilterTypeAndInheritancePath() const;

    // The registry: one prototype per registry index (case counts).
    // Empties it, then registers one default filter of each built-in class.
    static void InitializeRegistry();
    static void FinalizeRegistry();
    // Registers a copy of the filter; a second filter of a registered class
    // changes nothing.
    static void Register(const KqFilter &filter);
    // A new copy of the prototype registered under the name, owned by the
    // caller.
    static std::unique_ptr<KqFilter> GetFilterFromRegistry(const KqString &name);
    static int32_t GetRegistrySize();
    // A new default filter of a type, owned by the caller; null for
    // kNoFilter.
    static std::unique_ptr<KqFilter> Instantiate(int8_t type);
    // The filter a field's section describes, or null for none; owned by the
    // caller. A registry index nobody registered raises when raiseIfUnregistered,
    // else gives null.
    static std::unique_ptr<KqFilter>
    ReadRegisteredFilterFromIniSection(KqIniSection &section, bool raiseIfUnregistered,
                                       KqProgressInterface &progress);
    static void WriteRegisteredFilterToIniSection(KqIniSection &section, const KqFilter &filter,
                                                  KqProgressInterface &progress);

protected:
    KqFilter() = default;
    KqFilter(const KqFilter &) = default;
    KqFilter &operator=(const KqFilter &) = default;

    // Runs body under the progress protocol of Read and Write.
    template <class Body> static void WithProgress(KqProgressInterface &progress, Body &&body);
};

template <class Body> void KqFilter::WithProgress(KqProgressInterface &progress, Body &&body)
{
    progress.OperationStarting();
    try {
        body();
    } catch (...) {
        progress.OperationFailed();
        throw;
    }
    progress.SetPosition(progress.GetMaximum());
    progress.OperationDone();
}
