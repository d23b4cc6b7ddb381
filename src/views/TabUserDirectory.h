// The "Directory Codes" page of the cardholder editor: the telephone-directory codes a cardholder
// holds, assigning and surrendering them, and each code's tenant name, telephone number, extended
// talk time and subsets. Edits of the shown code are written when the selection changes, the editor
// saves or the page closes; Assign and Surrender write at once.

#pragma once

#include <QWidget>

#include <array>

class CCVDoc;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CTabUserDirectory : public QWidget {
    Q_OBJECT
public:
    explicit CTabUserDirectory(QWidget* parent = nullptr);

    // Fills the page for m_nUserID and selects the first code beginning with code (else the first);
    // returns m_bHasCodes.
    bool LoadCardholderCodes(const QString& code);
    // Saves the shown entry, then shows the selected one.
    void OnSelchangeCodeList();
    // Writes the shown entry's edits when its fields are loaded (and the operator may).
    void SaveShownEntry();
    // Loads, keeps the result and shows the editor's icon exactly when the cardholder has codes.
    void Reload(const QString& code);
    void SuggestFreeCode();
    void OnAssign();
    void OnSurrender();
    // Puts the focus into the code edit with its text selected, the focus-moving flag on meanwhile.
    void FocusCodeEdit();

    QLineEdit* CodeEdit() const { return m_wndCode; }
    QListWidget* List() const { return m_wndList; }

    CCVDoc* m_pDoc = nullptr;
    int m_nUserID = 0;
    bool m_bHasCodes = false;
    bool m_bFieldsLoaded = false;
    // 1 while the focus is being moved into the code edit: the editor must not save meanwhile.
    int m_nFocusMoving = 0;

signals:
    void hasCodesChanged(bool hasCodes);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateData(bool saveAndValidate);
    void EnableFields(bool enable);
    void Refuse(const QString& text);
    void OnChangeCode(const QString& text);
    void OnChangePhone(const QString& text);

    QGroupBox* m_grpAssign = nullptr;
    QGroupBox* m_grpSurrender = nullptr;
    QLineEdit* m_wndCode = nullptr;
    QPushButton* m_btnAssign = nullptr;
    QPushButton* m_btnSurrender = nullptr;
    QListWidget* m_wndList = nullptr;
    QLineEdit* m_wndTenant = nullptr;
    QLineEdit* m_wndPhone = nullptr;
    QCheckBox* m_chkExtended = nullptr;
    std::array<QCheckBox*, 4> m_chkSubsets{};

    QString m_strCode;
    QString m_strPreviousCode; // the code edit's text before the last keystroke
    QString m_strTenant;
    QString m_strPhone;
    bool m_bExtended = false;
    std::array<bool, 4> m_abSubsets{true, false, false, false};
    int m_nEntryID = 0;
    bool m_bReportExhaustion = false;
};
