// The reminder to back up that start-up shows.

#pragma once

#include <QDialog>

// The start-up reminder to back up. Only OK ends it; it hands the check box to the application.
class CDlgStartup : public QDialog {
    Q_OBJECT
public:
    explicit CDlgStartup(QWidget* parent = nullptr);

    int m_bDontShowAgain = 0;

    void accept() override;
    // Escape and the close box do nothing.
    void reject() override {}
};
