/*
 * Tests the contract of progress objects: the null object that ignores what it is told, the order
 * in which a range is changed, the sub-range object that forwards to its parent's sub-progress,
 * and the length limit of caption and detail texts. RecordingProgress writes calls down as
 * strings, and the tests compare that list, so order matters as much as arguments. RecordingSub
 * extends it to stand in for the object a parent hands out for its sub-range.
 */
#include "kq/core/KqException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSubProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A progress object that keeps a range and writes down every call that
// changes something, so that tests can see the order of the calls.
class RecordingProgress : public KqNullProgress
{
public:
    std::vector<std::string> calls;
    // The range fields are public so that a test can set the state a call starts from without a
    // setter call appearing in the list.
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t subMinimum = 0;
    int32_t subMaximum = 0;
    KqNullProgress sub;

    int32_t GetMaximum() override { return maximum; }
    int32_t GetMinimum() override { return minimum; }
    int32_t GetSubMaximum() override { return subMaximum; }
    int32_t GetSubMinimum() override { return subMinimum; }
    void SetMaximum(int32_t value) override
    {
        Record("SetMaximum", value);
        maximum = value;
    }
    void SetMinimum(int32_t value) override
    {
        Record("SetMinimum", value);
        minimum = value;
    }
    void SetSubMaximum(int32_t value) override
    {
        Record("SetSubMaximum", value);
        subMaximum = value;
    }
    void SetSubMinimum(int32_t value) override
    {
        Record("SetSubMinimum", value);
        subMinimum = value;
    }
    KqProgressInterface &GetSubProgress() override
    {
        calls.push_back("GetSubProgress");
        return sub;
    }
    void ReleaseSubProgress(KqProgressInterface &released) override
    {
        // The address is compared so that a KqSubProgress that gives back some other object than
        // it was handed leaves a different entry.
        calls.push_back(&released == &sub ? "ReleaseSubProgress(sub)" : "ReleaseSubProgress(?)");
    }
    void SetCaption(const char *text) override { calls.push_back(std::string("Caption ") + text); }
    void SetDetail(const char *text) override { calls.push_back(std::string("Detail ") + text); }

private:
    void Record(const char *name, int32_t value)
    {
        calls.push_back(std::string(name) + " " + std::to_string(value));
    }
};

// A sub-range object whose every call is recorded by name and argument.
class RecordingSub : public RecordingProgress
{
public:
    bool keepGoing = true;
    bool GetContinue() override { return keepGoing; }
    void SetPosition(int32_t position) override
    {
        calls.push_back("SetPosition " + std::to_string(position));
    }
    void Step() override { calls.push_back("Step"); }
    void OperationDone() override { calls.push_back("OperationDone"); }
};

TEST(KqNullProgress, AnswersTheSameWhateverItWasTold)
{
    KqProgressInterface &progress = KqGlobalNullProgress;
    // The setters must have no effect. After this call the maximum is still 1 and not 10, which
    // lets unrelated code share the one global object.
    progress.SetRange(5, 10);
    progress.SetSubRange(20, 30);
    progress.SetPosition(7);
    EXPECT_TRUE(progress.GetContinue());
    EXPECT_EQ(progress.GetMinimum(), 0);
    EXPECT_EQ(progress.GetMaximum(), 1);
    EXPECT_EQ(progress.GetSubMinimum(), 0);
    EXPECT_EQ(progress.GetSubMaximum(), 1);
    EXPECT_EQ(&progress.GetSubProgress(), &progress);
    EXPECT_EQ(&progress.GetInterface(), &progress);
    EXPECT_TRUE(progress.SetPercent(50));
}

TEST(KqProgressInterface, SetRangeNeverPutsTheMinimumAboveTheMaximum)
{
    struct Case
    {
        int32_t currentMaximum;
        int32_t minimum, maximum;
        std::vector<std::string> calls;
    };
    // The current maximum decides the order. With 3 and a new range of 5 to 10, setting the
    // minimum first would give 5 to 3 for a moment, so the maximum goes first; with 20 the minimum
    // can go first. An equal maximum also takes the first order. A reversed range such as 5 to 4
    // is passed on unchanged.
    const Case cases[] = {
        {3, 5, 10, {"SetMaximum 10", "SetMinimum 5"}},
        {3, 5, 4, {"SetMaximum 4", "SetMinimum 5"}},
        {20, 5, 10, {"SetMinimum 5", "SetMaximum 10"}},
        {5, 5, 10, {"SetMaximum 10", "SetMinimum 5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.currentMaximum);
        RecordingProgress progress;
        progress.maximum = c.currentMaximum;
        progress.SetRange(c.minimum, c.maximum);
        EXPECT_EQ(progress.calls, c.calls);

        RecordingProgress sub;
        sub.subMaximum = c.currentMaximum;
        sub.SetSubRange(c.minimum, c.maximum);
        std::vector<std::string> subCalls;
        // Turns the expected call into its sub-range twin: "SetMaximum 10" loses "Set" and becomes
        // "SetSubMaximum 10".
        for (const std::string &call : c.calls)
            subCalls.push_back("SetSub" + call.substr(3));
        EXPECT_EQ(sub.calls, subCalls);
    }
}

TEST(KqSubProgress, TakesTheParentsSubRangeAndGivesItBack)
{
    RecordingProgress parent;
    {
        KqSubProgress sub(parent, 5, 99);
        EXPECT_EQ(parent.calls, (std::vector<std::string>{"SetSubMaximum 99", "SetSubMinimum 5",
                                                          "GetSubProgress"}))
            << "the new minimum lies above the old maximum 0, so the maximum goes first";
        EXPECT_EQ(&sub.GetInterface(), &sub);
        // Clears the constructor's calls, so that what is compared after the scope comes from the
        // destructor.
        parent.calls.clear();
    }
    EXPECT_EQ(parent.calls, std::vector<std::string>{"ReleaseSubProgress(sub)"});
}

TEST(KqSubProgress, ForwardsToTheSubRangeObject)
{
    // A parent whose sub-range object records what reaches it.
    class Parent : public RecordingProgress
    {
    public:
        // GetSubProgress is overridden without recording, so parent.calls holds just the two calls
        // that set the sub-range.
        RecordingSub target;
        KqProgressInterface &GetSubProgress() override { return target; }
        void ReleaseSubProgress(KqProgressInterface &) override {}
    } parent;

    KqSubProgress sub(parent, 0, 50);
    sub.SetRange(0, 10);
    sub.SetPosition(4);
    sub.Step();
    sub.SetCaption("Copying files...");
    // Changed after construction, so GetContinue has to ask the target at the time of the call and
    // cannot use an answer it stored earlier.
    parent.target.keepGoing = false;
    EXPECT_FALSE(sub.GetContinue());
    // The 10 comes from the target, which stored it in SetMaximum. Getters are forwarded too but
    // leave no entry in the list.
    EXPECT_EQ(sub.GetMaximum(), 10);
    sub.OperationDone();
    EXPECT_EQ(parent.target.calls,
              (std::vector<std::string>{"SetMaximum 10", "SetMinimum 0", "SetPosition 4", "Step",
                                        "Caption Copying files...", "OperationDone"}));
    EXPECT_TRUE(parent.calls.size() == 2) << "only the sub-range reached the parent";

    KqSubProgress overNull(KqGlobalNullProgress, 1, 2);
    EXPECT_TRUE(overNull.GetContinue());
    // The null parent hands out itself as sub-progress, so its fixed maximum of 1 shows through
    // and the range of 1 to 2 is ignored.
    EXPECT_EQ(overNull.GetMaximum(), 1);
}

TEST(KqSubProgress, ConstructorFailureNamesItself)
{
    class Failing : public KqNullProgress
    {
    public:
        // Setting the parent's sub-range is part of the KqSubProgress constructor, so the
        // exception leaves from inside it.
        void SetSubMinimum(int32_t) override { KqGenerateException("refused", "Failing"); }
    } failing;
    try {
        KqSubProgress sub(failing, 1, 2);
        FAIL() << "the failure was lost";
    } catch (const KqException &e) {
        EXPECT_STREQ(e.GetCallpath(),
                     "constructor(KqProgressInterface &, int, int) of KqSubProgress");
    }
}

TEST(KqProgressText, KeepsAtMostTheLimit)
{
    struct Case
    {
        int32_t limit;
        size_t expectedLength;
    };
    const std::string longText(3000, 'x');
    // A limit of 5000 still gives 1023 characters, so there is a ceiling above the caller's limit.
    // With a limit of 0 the call is still made, with an empty text.
    const Case cases[] = {{5000, 1023}, {10, 10}, {0, 0}, {1023, 1023}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        RecordingProgress progress;
        KqSetProgressCaption(progress, c.limit, "%s", longText.c_str());
        KqSetProgressDetail(progress, c.limit, "%s", longText.c_str());
        // An ASSERT, because the lines below index the list and must not run on a shorter one.
        ASSERT_EQ(progress.calls.size(), 2u);
        EXPECT_EQ(progress.calls[0], "Caption " + longText.substr(0, c.expectedLength));
        EXPECT_EQ(progress.calls[1], "Detail " + longText.substr(0, c.expectedLength));
    }

    RecordingProgress progress;
    KqSetProgressDetail(progress, 100, "%s -> %s", "a.txd", "b.txd");
    EXPECT_EQ(progress.calls[0], "Detail a.txd -> b.txd");
}

} // namespace
