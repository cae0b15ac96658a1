// A progress object that stands for a sub-range of another one: a long
// operation hands it to a nested operation, which then reports as if the
// sub-range were its whole range.
#pragma once

#include "kq/core/KqProgressInterface.h"

// Apart from GetInterface and the destructor, each override here passes its call to m_sub, so this
// object keeps no position, limits or texts of its own.
class KqSubProgress : public KqProgressInterface
{
public:
    // Sets the parent's sub-range to start..end and takes the object that
    // reports it; the destructor gives that object back.
    KqSubProgress(KqProgressInterface &parent, int32_t start, int32_t end);
    // Calls the parent to give m_sub back, so the parent must outlive this object.
    ~KqSubProgress() override;

    // A copy would hold the same m_sub, and the two destructors would release it twice.
    KqSubProgress(const KqSubProgress &) = delete;
    KqSubProgress &operator=(const KqSubProgress &) = delete;

    // Returns this object, not m_sub, so a caller that asks for the interface still goes through
    // the forwarding here.
    KqProgressInterface &GetInterface() override { return *this; }
    const KqProgressInterface &GetInterface() const override { return *this; }
    void Refresh() override { m_sub->Refresh(); }
    // A KqSubProgress built with this object as its parent gets m_sub's own sub-object here, so
    // sub-ranges can nest further.
    KqProgressInterface &GetSubProgress() override { return m_sub->GetSubProgress(); }
    void SetStyle(int16_t style) override { m_sub->SetStyle(style); }
    void SetStepSize(int32_t size) override { m_sub->SetStepSize(size); }
    int32_t GetPosition() override { return m_sub->GetPosition(); }
    int32_t GetPercent() override { return m_sub->GetPercent(); }
    bool GetContinue() override { return m_sub->GetContinue(); }
    int32_t GetMaximum() override { return m_sub->GetMaximum(); }
    int32_t GetMinimum() override { return m_sub->GetMinimum(); }
    int32_t GetStepSize() override { return m_sub->GetStepSize(); }
    int32_t GetSubPosition() override { return m_sub->GetSubPosition(); }
    int32_t GetSubStepSize() override { return m_sub->GetSubStepSize(); }
    int32_t GetSubMaximum() override { return m_sub->GetSubMaximum(); }
    int32_t GetSubMinimum() override { return m_sub->GetSubMinimum(); }
    int32_t GetSubPercent() override { return m_sub->GetSubPercent(); }
    void OperationFailed() override { m_sub->OperationFailed(); }
    // Reports the end to m_sub only; the sub-range stays taken until the destructor releases it.
    void OperationDone() override { m_sub->OperationDone(); }
    // Goes to m_sub alone: this class does not tell m_parent of a cancel itself.
    void Cancel() override { m_sub->Cancel(); }
    // Takes back what GetSubProgress handed out. That object came from m_sub, so it must return to
    // m_sub and not to m_parent.
    void ReleaseSubProgress(KqProgressInterface &subProgress) override
    {
        m_sub->ReleaseSubProgress(subProgress);
    }
    void OperationStarting() override { m_sub->OperationStarting(); }
    void Setup(int32_t minimum, int32_t maximum, int32_t position, bool showPercent) override
    {
        m_sub->Setup(minimum, maximum, position, showPercent);
    }
    void SetStatus(const char *text, int16_t number) override { m_sub->SetStatus(text, number); }
    void SetCaption(const char *text) override { m_sub->SetCaption(text); }
    void SetMaximum(int32_t maximum) override { m_sub->SetMaximum(maximum); }
    void SetMinimum(int32_t minimum) override { m_sub->SetMinimum(minimum); }
    void SetDetail(const char *text) override { m_sub->SetDetail(text); }
    bool SetPercent(int16_t percent) override { return m_sub->SetPercent(percent); }
    void SetPosition(int32_t position) override { m_sub->SetPosition(position); }
    void SetPass(int32_t pass) override { m_sub->SetPass(pass); }
    void SetCounting(bool counting) override { m_sub->SetCounting(counting); }
    void SetSubMaximum(int32_t maximum) override { m_sub->SetSubMaximum(maximum); }
    void SetSubMinimum(int32_t minimum) override { m_sub->SetSubMinimum(minimum); }
    void SetSubPosition(int32_t position) override { m_sub->SetSubPosition(position); }
    void Increment(int32_t count) override { m_sub->Increment(count); }
    void Step() override { m_sub->Step(); }

private:
    // Null only until the constructor has set the parent's range and fetched the object; the
    // forwarding methods use it without a test.
    KqProgressInterface *m_sub;    // the parent's object for the sub-range, not owned
    // Kept after construction only for the destructor's release call.
    KqProgressInterface *m_parent; // not owned
};
