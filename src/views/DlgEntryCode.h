// The "Entry Code..." dialog of the entry codes view.

#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

// "Entry Code...": adds one entry code (m_nEntryCodeID 0), or gives the edited code without a
// cardholder its text again. OK stores the code itself.
class CDlgEntryCode : public QDialog {
    Q_OBJECT
public:
    explicit CDlgEntryCode(QWidget* parent = nullptr);

    QString m_strCode;
    int m_nGroup = 0;
    // The code as the dialog opened (empty when adding), and the row being edited (0 when adding).
    QString m_strOpenedCode;
    qint32 m_nEntryCodeID = 0;

    // Fills the controls from the members and runs the dialog modally.
    int DoModal();
    void OnInitDialog();
    void OnOK();
    void accept() override { OnOK(); }

private:
    QLineEdit* m_pCode;
    QComboBox* m_pGroup;
};
