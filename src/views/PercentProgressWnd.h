#pragma once

#include "platform/PercentProgress.h"

#include <memory>

class QProgressDialog;

// The frame's progress window behind IPercentProgress: a bar with its percentage and a message
// line, no Cancel button, shown at once over the main window and kept painted while the work runs.
class CPercentProgressWnd : public IPercentProgress {
public:
    explicit CPercentProgressWnd(const QString& caption);
    ~CPercentProgressWnd() override;
    void SetRange(int lower, int upper) override;
    void SetMessage(const QString& text) override;
    void SetPos(int position) override;

    // The maker the wiring point installs.
    static std::unique_ptr<IPercentProgress> Open(const QString& caption);

private:
    QProgressDialog* m_pDialog = nullptr;
};
