// The progress object that shows nothing and always lets the work go on; the
// default that the library and the application pass wherever nobody watches.
#pragma once

#include "kq/core/KqProgressInterface.h"

class KqNullProgress : public KqProgressInterface
{
public:
    constexpr KqNullProgress() = default;
    ~KqNullProgress() override = default;

    KqProgressInterface &GetInterface() override { return *this; }
    const KqProgressInterface &GetInterface() const override { return *this; }
    void Refresh() override {}
    KqProgressInterface &GetSubProgress() override { return *this; }
    void SetStyle(int16_t) override {}
    void SetStepSize(int32_t) override {}
    int32_t GetPosition() override { return 0; }
    int32_t GetPercent() override { return 0; }
    bool GetContinue() override { return true; }
    int32_t GetMaximum() override { return GetMinimum() + 1; }
    int32_t GetMinimum() override { return 0; }
    int32_t GetStepSize() override { return 0; }
    int32_t GetSubPosition() override { return GetSubMinimum(); }
    int32_t GetSubStepSize() override { return 1; }
    int32_t GetSubMaximum() override { return GetSubMinimum() + 1; }
    int32_t GetSubMinimum() override { return 0; }
    int32_t GetSubPercent() override { return 0; }
    void OperationFailed() override {}
    void OperationDone() override {}
    void Cancel() override {}
    void ReleaseSubProgress(KqProgressInterface &) override {}
    void OperationStarting() override {}
    void Setup(int32_t, int32_t, int32_t, bool) override {}
    void SetStatus(const char *, int16_t) override {}
    void SetCaption(const char *) override {}
    void SetMaximum(int32_t) override {}
    void SetMinimum(int32_t) override {}
    void SetDetail(const char *) override {}
    bool SetPercent(int16_t) override { return true; }
    void SetPosition(int32_t) override {}
    void SetPass(int32_t) override {}
    void SetCounting(bool) override {}
    void SetSubMaximum(int32_t) override {}
    void SetSubMinimum(int32_t) override {}
    void SetSubPosition(int32_t) override {}
    void Increment(int32_t) override {}
    void Step() override {}
};

// The one do-nothing progress object of the process. It holds no data and is
// built at compile time, so it is usable by any other static object.
extern constinit KqNullProgress KqGlobalNullProgress;
