#pragma once
// The Qt widget under a control: it hands every event to its control first.
#include <QWidget>

class TControl;

class TControlWidget : public QWidget
{
public:
    explicit TControlWidget(TControl *AControl);
    TControl *Control() const { return FControl; }
    // The control is going away: events after this are Qt's alone.
    void Detach() { FControl = nullptr; }

protected:
    bool event(QEvent *Event) override;

private:
    TControl *FControl;
};
