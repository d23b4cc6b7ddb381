// The progress window as code below the views sees it: the frame installs the maker of windows.

#pragma once

#include <QString>
#include <functional>
#include <memory>

// A progress bar with a percentage and a message line and no Cancel button. It is open while the
// object lives; the frame supplies the window, code below it sees only this interface.
class IPercentProgress {
public:
    virtual ~IPercentProgress() = default;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetMessage(const QString& text) = 0;
    virtual void SetPos(int position) = 0;
};

// Installs the maker of progress windows (none: progress goes nowhere).
using PercentProgressFactory = std::function<std::unique_ptr<IPercentProgress>(const QString& caption)>;
void SetPercentProgressFactory(PercentProgressFactory factory);
// Opens a progress window with the caption, or a silent one when no maker is installed.
std::unique_ptr<IPercentProgress> OpenPercentProgress(const QString& caption);
