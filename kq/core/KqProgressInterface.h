// The progress object that every long operation of the library reports to:
// a caption, a detail line, a range with a position, and a sub-range handed to
// a nested operation. Its slots keep a fixed order; several of them are only
// declared so that every implementation answers them alike.
#pragma once

#include <cstdint>

class KqProgressInterface
{
public:
    virtual ~KqProgressInterface() = default;

    virtual KqProgressInterface &GetInterface() = 0;
    virtual const KqProgressInterface &GetInterface() const = 0;
    virtual void Refresh() = 0;
    // The object that reports the current sub-range; give it back with
    // ReleaseSubProgress.
    virtual KqProgressInterface &GetSubProgress() = 0;
    virtual void SetStyle(int16_t style) = 0;
    virtual void SetStepSize(int32_t size) = 0;
    virtual int32_t GetPosition() = 0;
    virtual int32_t GetPercent() = 0;
    // False once the user asked to cancel the operation.
    // True once the user asked to cancel: by default, when the answer to
    // GetContinue is no.
    virtual bool GetCanceled();
    virtual bool GetContinue() = 0;
    virtual int32_t GetMaximum() = 0;
    virtual int32_t GetMinimum() = 0;
    virtual int32_t GetStepSize() = 0;
    virtual int32_t GetSubPosition() = 0;
    virtual int32_t GetSubStepSize() = 0;
    virtual int32_t GetSubMaximum() = 0;
    virtual int32_t GetSubMinimum() = 0;
    virtual int32_t GetSubPercent() = 0;
    // Called in a handler before the exception travels on.
    virtual void OperationFailed() = 0;
    // Called at the successful end, after the position reached the maximum.
    virtual void OperationDone() = 0;
    virtual void Cancel() = 0;
    virtual void ReleaseSubProgress(KqProgressInterface &subProgress) = 0;
    // Called at the start, after the range is set.
    virtual void OperationStarting() = 0;
    virtual void Setup(int32_t minimum, int32_t maximum, int32_t position, bool showPercent) = 0;
    virtual void SetStatus(const char *text, int16_t number) = 0;
    virtual void SetCaption(const char *text) = 0;
    virtual void SetMaximum(int32_t maximum) = 0;
    virtual void SetMinimum(int32_t minimum) = 0;
    virtual void SetDetail(const char *text) = 0;
    virtual bool SetPercent(int16_t percent) = 0;
    virtual void SetPosition(int32_t position) = 0;
    // Sets both ends so that the minimum never stands above the maximum
    // between the two calls.
    virtual void SetRange(int32_t minimum, int32_t maximum);
    virtual void SetPass(int32_t pass) = 0;
    virtual void SetSubRange(int32_t minimum, int32_t maximum);
    // Shows or hides the second bar of the sub-range; a progress without one
    // has nothing to show.
    virtual void SetSubEnabled(bool enabled);
    virtual void SetCounting(bool counting) = 0;
    virtual void SetSubMaximum(int32_t maximum) = 0;
    virtual void SetSubMinimum(int32_t minimum) = 0;
    virtual void SetSubPosition(int32_t position) = 0;
    virtual void Increment(int32_t count) = 0;
    virtual void Step() = 0;
};

// Format a caption or a detail line, keeping at most `limit` characters (and
// never more than 1023), and hand it to the progress object.
void KqSetProgressCaption(KqProgressInterface &progress, int32_t limit, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void KqSetProgressDetail(KqProgressInterface &progress, int32_t limit, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
