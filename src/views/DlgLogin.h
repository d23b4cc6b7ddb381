// The operator log-in at start-up.

#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;

// The operator log-in at start-up: every account that may do something, and its password. When no
// listed account is an administrator nobody has to log in, and the dialog has ended with OK before
// it is shown (IsSkipped).
class CDlgLogin : public QDialog {
    Q_OBJECT
public:
    explicit CDlgLogin(QWidget* parent = nullptr);

    bool IsSkipped() const { return m_bSkipped; }
    void accept() override;

private:
    QListWidget* m_listOperators;
    QLineEdit* m_editPassword;
    bool m_bSkipped = false;
};
