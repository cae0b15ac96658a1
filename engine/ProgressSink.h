// Where long computations report their progress: the progress window of
// the application implements it and installs itself; until then, and in
// code that runs without a window, a sink that does nothing stands in.
#pragma once

class KqString;

class ProgressSink
{
public:
    virtual ~ProgressSink() = default;

    // Advances the bars by one; raises CancelException once the user has
    // pressed Cancel.
    virtual void Step() {}
    // Advances the total bar past the current combination's whole share.
    virtual void Skip() {}
    // The second status line and its colour (black when true, red when
    // false).
    virtual void SetSubLabel(const KqString &) {}
    virtual void SetSubLabelColor(bool) {}

    // The installed sink, or the do-nothing one.
    static ProgressSink &Current();
    // Installs a sink (null puts the do-nothing one back) and returns the
    // one installed before. The caller keeps ownership.
    static ProgressSink *Install(ProgressSink *sink);
};
