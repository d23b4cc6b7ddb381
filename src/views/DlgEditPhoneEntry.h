// The modal dialog of the telephone directory view in which one directory entry is added or edited:
// code, tenant name, telephone number and extended talk time. Subsets are only shown: a cardholder's
// subsets are set on the cardholder's directory page.

#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDlgEditPhoneEntry : public QDialog {
    Q_OBJECT
public:
    enum EMode { MODE_ADD = 0, MODE_EDIT = 1 };

    explicit CDlgEditPhoneEntry(int mode, QWidget* parent = nullptr);

    // Filled by the caller before the dialog runs, read back after OK.
    QString m_strCode;
    QString m_strTenant;
    QString m_strPhone;
    bool m_bExtended = false;
    int m_nUserID = 0;
    // The entry's subsets as stored (shown for a cardholder's entry).
    std::array<bool, 4> m_abSubsets{true, false, false, false};
    bool m_bDelete = false;

    void OnOK();
    void OnDeleteEntry();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void UpdateData(bool saveAndValidate);
    void OnChangeDirectoryCode(const QString& text);

    int m_nMode;
    int m_nLength = 4;
    QString m_strStartCode;
    QString m_strPreviousCode;
    bool m_bInitialised = false;
    QLineEdit* m_wndCode = nullptr;
    QLineEdit* m_wndTenant = nullptr;
    QLineEdit* m_wndPhone = nullptr;
    QCheckBox* m_chkExtended = nullptr;
    std::array<QCheckBox*, 4> m_chkSubsets{};
    QLabel* m_wndNote = nullptr;
    QPushButton* m_btnDelete = nullptr;
};
