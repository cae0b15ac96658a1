// What the database manager asks of the user: whether to upgrade an old
// descriptor file, and an alert it shows without waiting for a choice. The
// shell answers through its message boxes; without one, every question is
// answered No and alerts are not shown.
#pragma once

class KqString;

class DbQuestions
{
public:
    virtual ~DbQuestions() = default;

    // A question with Yes and No buttons; true for Yes.
    virtual bool AskYesNo(const KqString &text, const KqString &caption) = 0;
    // A message with an OK button.
    virtual void Alert(const KqString &text, const KqString &caption) = 0;
};
