#pragma once
// A click where a list has no line (its blank part below the last one)
// changes nothing: Qt's lists would clear the user's choice there. Only the
// window layer's sources include this.
class QAbstractItemView;

// Makes the view's presses off its items, and the rest of their clicks
// (moves with the button held, the release, a double click), do nothing.
void IgnoreClicksOffItems(QAbstractItemView *View);
