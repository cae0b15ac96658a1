/*
 * Exercises registering filter prototypes, looking them up, saving them to INI sections and
 * reading them back. A filter class reaches the registry through a registered instance, and
 * lookups by registry index then give the caller an object of that class. Sections name their
 * filter by index or by type number, and the index takes precedence. The registry is static state
 * of KqFilter, so the fixture fills it before a test and empties it afterwards. The small filter
 * classes below exist to pass or fail particular registration checks, while a recording progress
 * object captures the order of progress calls.
 */
#include "tests/support/KqMessage.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqFilter.h"
#include "kq/file/KqFilterRegistryException.h"
#include "kq/file/KqNumberFilter.h"
#include "kq/file/KqStringFilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every test starts from the registry as the library's start-up leaves it.
class KqFilterRegistry : public ::testing::Test
{
protected:
    // The registry outlives a single test, so filters added by one, such as AppNumberFilter, would
    // still be there in the next without this pair of calls. The Registration test finalizes the
    // registry itself before TearDown does so again, which means finalizing an empty registry has
    // to work.
    void SetUp() override { KqFilter::InitializeRegistry(); }
    void TearDown() override { KqFilter::FinalizeRegistry(); }
};

// A filter class of an application, for the registry's checks.
class NamedFilter : public KqFilter
{
public:
    // Stores the pointer and not a copy of the text, so the name must outlive the filter and its
    // clones. The string literals used below do.
    NamedFilter(int8_t type, const char *name) : m_type(type), m_name(name) {}
    std::unique_ptr<KqFilter> Clone() const override
    {
        return std::make_unique<NamedFilter>(*this);
    }
    const char *GetClassnameCString() const override { return m_name; }
    // Returns whatever the constructor was given, so a test can claim a type that does not fit the
    // class, such as kNumberFilter on a class that does not derive from KqNumberFilter.
    int8_t GetFilterType() const override { return m_type; }
    using KqFilter::Read;
    using KqFilter::Write;
    // The bodies can stay empty because the tests hand this class to Register and do not read or
    // write it. The using declarations above keep the base class's other overloads visible, which
    // these overrides would otherwise hide.
    void Read(KqIniSection &, KqProgressInterface &) override {}
    void Read(KqInputStreamInterface &, KqProgressInterface &) override {}
    void Write(KqIniSection &, KqProgressInterface &) const override {}
    void Write(KqOutputStreamInterface &, KqProgressInterface &) const override {}

private:
    int8_t m_type;
    const char *m_name;
};

// A number filter under a name of its own.
class AppNumberFilter : public KqNumberFilter
{
public:
    // Without this override a clone would be made by the base class and lose the derived type, and
    // the cast to AppNumberFilter in the Registration test would fail.
    std::unique_ptr<KqFilter> Clone() const override
    {
        return std::make_unique<AppNumberFilter>(*this);
    }
    // Changing the class name is enough to get a separate registry entry: the test finds this
    // filter under "AppNumberFilter" without GetRegistryIndex being overridden.
    const char *GetClassnameCString() const override { return "AppNumberFilter"; }
};

// A number filter registered under a name given to it.
class AppNumberFilterNamed : public KqNumberFilter
{
public:
    explicit AppNumberFilterNamed(const char *index) : m_index(index) {}
    std::unique_ptr<KqFilter> Clone() const override
    {
        return std::make_unique<AppNumberFilterNamed>(*this);
    }
    // Overrides the index alone, so the checks on an empty or already taken index can be reached
    // with a filter whose type and ancestry agree.
    const char *GetRegistryIndex() const override { return m_index; }

private:
    const char *m_index;
};

TEST_F(KqFilterRegistry, SectionsDescribeTheirFilter)
{
    // A section with neither key simply has no filter. That gives null even with the second
    // argument true, which makes an unregistered name throw further down.
    KqIniSection none("Field0");
    EXPECT_EQ(KqFilter::ReadRegisteredFilterFromIniSection(none, true, KqGlobalNullProgress),
              nullptr);

    KqIniSection byType("Field1");
    // Type 3 selects the number filter, which then takes its own settings from the same section.
    // Four places differs from the registered prototype's two, so the value must have come from
    // the section.
    byType.SetInt("FilterType", 3);
    byType.SetInt("Number of Decimal Places", 4);
    std::unique_ptr<KqFilter> number(
        KqFilter::ReadRegisteredFilterFromIniSection(byType, true, KqGlobalNullProgress));
    ASSERT_NE(dynamic_cast<KqNumberFilter *>(number.get()), nullptr);
    EXPECT_EQ(static_cast<KqNumberFilter &>(*number).GetDecimalPlaces(), 4);

    // The registry index decides, whatever the type key says.
    KqIniSection byName("Field2");
    // The two keys disagree on purpose: 2 is the type number of a string filter, while the index
    // names the number filter.
    byName.SetInt("FilterType", 2);
    byName.SetString("KqFilter.RegistryIndex", "KqNumberFilter");
    std::unique_ptr<KqFilter> named(
        KqFilter::ReadRegisteredFilterFromIniSection(byName, true, KqGlobalNullProgress));
    EXPECT_EQ(named->GetFilterType(), KqFilter::kNumberFilter);

    KqIniSection unknown("Field3");
    unknown.SetString("KqFilter.RegistryIndex", "KqColourFilter");
    EXPECT_EQ(MessageOf([&] {
                  KqFilter::ReadRegisteredFilterFromIniSection(unknown, true, KqGlobalNullProgress);
              }),
              "The application has not registered the following filter: \"KqColourFilter\".");
    EXPECT_EQ(KqFilter::ReadRegisteredFilterFromIniSection(unknown, false, KqGlobalNullProgress),
              nullptr);

    // An explicit 0 is refused just like the unknown 7, whereas leaving the key out altogether, as
    // in the first section, is accepted.
    for (int type : {0, 7}) {
        KqIniSection badType("Field4");
        badType.SetInt("FilterType", type);
        EXPECT_EQ(MessageOf([&] {
                      KqFilter::ReadRegisteredFilterFromIniSection(badType, true,
                                                                   KqGlobalNullProgress);
                  }),
                  "Unknown filter type " + std::to_string(type));
    }
}

TEST_F(KqFilterRegistry, WrittenFilterReadsBack)
{
    KqStringFilter filter;
    filter.SetPictureString("(###) ###-####");
    KqIniSection section("Field1");
    KqFilter::WriteRegisteredFilterToIniSection(section, filter, KqGlobalNullProgress);
    EXPECT_EQ(section.GetInt("FilterType", 0), 2);
    EXPECT_STREQ(section.GetString("KqFilter.RegistryIndex", ""), "KqStringFilter");

    std::unique_ptr<KqFilter> read(
        KqFilter::ReadRegisteredFilterFromIniSection(section, true, KqGlobalNullProgress));
    auto *picture = dynamic_cast<KqStringFilter *>(read.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_STREQ(picture->GetPictureString(), "(###) ###-####");
}

TEST_F(KqFilterRegistry, Registration)
{
    // Remembers the count instead of a fixed number, so the test keeps working when the library
    // gains built-in filters.
    const int32_t builtIn = KqFilter::GetRegistrySize();
    KqFilter::InitializeRegistry();
    EXPECT_EQ(KqFilter::GetRegistrySize(), builtIn) << "a second start-up adds nothing";

    // A second filter of a registered class keeps the first prototype.
    KqNumberFilter changed;
    // Five places marks this instance. The lookup still reports 2, so registering it was accepted
    // quietly but did not replace the stored prototype.
    changed.SetDecimalPlaces(5);
    KqFilter::Register(changed);
    std::unique_ptr<KqFilter> prototype(KqFilter::GetFilterFromRegistry("KqNumberFilter"));
    EXPECT_EQ(static_cast<KqNumberFilter &>(*prototype).GetDecimalPlaces(), 2);

    AppNumberFilter app;
    KqFilter::Register(app);
    EXPECT_EQ(KqFilter::GetRegistrySize(), builtIn + 1);
    std::unique_ptr<KqFilter> appCopy(KqFilter::GetFilterFromRegistry("AppNumberFilter"));
    EXPECT_NE(dynamic_cast<AppNumberFilter *>(appCopy.get()), nullptr);

    struct Case
    {
        const char *name;
        // Holds the call back until MessageOf runs it, so the exception arises there and not while
        // the table is being built.
        std::function<void()> registration;
        const char *message;
    };
    // The last row contrasts with the changed number filter above: an index already in use is
    // accepted from the same class but refused from a different one, here AppNumberFilterNamed
    // posing as KqNumberFilter.
    const Case cases[] = {
        {"no filter", [] { KqFilter::Register(NamedFilter(KqFilter::kNoFilter, "X")); },
         "Cannot register a filter of type, \"NoFilter\""},
        {"type of another class",
         [] { KqFilter::Register(NamedFilter(KqFilter::kNumberFilter, "X")); },
         "Filter has a FilterType of \"NumberFilter\" but is not a descendant of "
         "\"KqNumberFilter\"."},
        {"unknown type", [] { KqFilter::Register(NamedFilter(9, "X")); },
         "An unknown FilterType (value=9) is not compatible with any inheritance path"},
        {"empty name", [] { KqFilter::Register(AppNumberFilterNamed("")); },
         "Cannot register a filter whose RegistryIndex is an empty string."},
        {"name of another class",
         [] { KqFilter::Register(AppNumberFilterNamed("KqNumberFilter")); },
         "The filter's RegistryIndex (value: \"KqNumberFilter\") is not unique.\nDeveloper: "
         "check to make sure that the filter's GetRegistryIndex function has been redefined "
         "to return the name of this filter object's actual type."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageOf(c.registration), c.message);
    }

    KqFilter::FinalizeRegistry();
    EXPECT_EQ(KqFilter::GetRegistrySize(), 0);
    EXPECT_THROW(KqFilter::GetFilterFromRegistry("KqNumberFilter"), KqFilterRegistryException);
}

TEST(KqFilter, InstantiateByType)
{
    // Asking for no filter is a valid request answered with null, while a number that stands for
    // no type, such as -3 below, throws.
    EXPECT_EQ(KqFilter::Instantiate(KqFilter::kNoFilter), nullptr);
    std::unique_ptr<KqFilter> picture(KqFilter::Instantiate(KqFilter::kStringFilter));
    EXPECT_STREQ(picture->GetClassnameCString(), "KqStringFilter");
    std::unique_ptr<KqFilter> number(KqFilter::Instantiate(KqFilter::kNumberFilter));
    EXPECT_STREQ(number->GetClassnameCString(), "KqNumberFilter");
    EXPECT_EQ(MessageOf([] { KqFilter::Instantiate(-3); }), "Unknown filter type -3");

    KqNumberFilter filter;
    // The cast picks the overload that takes a section pointer, which must refuse null with a
    // message naming the parameter.
    EXPECT_EQ(MessageOf([&] { filter.Read(static_cast<KqIniSection *>(nullptr)); }),
              "null pointer: pIniSection");
}

// Records the progress calls of a filter's Read and Write.
class ProgressLog : public KqNullProgress
{
public:
    // Calls of all kinds go into one list, so a test can compare their order as well as their
    // presence.
    std::vector<std::string> calls;
    void OperationStarting() override { calls.push_back("starting"); }
    void OperationDone() override { calls.push_back("done"); }
    void OperationFailed() override { calls.push_back("failed"); }
    void SetPosition(int32_t position) override
    {
        calls.push_back("position " + std::to_string(position));
    }
};

TEST(KqFilter, ReadAndWriteReportProgress)
{
    KqNumberFilter number;
    KqIniSection section("Field1");
    ProgressLog written;
    number.Write(section, written);
    EXPECT_EQ(written.calls, (std::vector<std::string>{"starting", "position 1", "done"}));

    KqStringFilter picture;
    KqIniSection empty("Field2");
    ProgressLog failed;
    // The empty section holds no picture to read. The failure has to be both thrown and reported,
    // and "failed" takes the place of "done" so that a progress display is not left open.
    EXPECT_THROW(picture.Read(empty, failed), KqException);
    EXPECT_EQ(failed.calls, (std::vector<std::string>{"starting", "failed"}));
}

} // namespace
