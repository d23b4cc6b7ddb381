// The "Telephone Directory" page of the global settings form: the telephone-entry panels' settings
// in the document's settings image (priority access password, talk time, brightness, postal key door,
// PBX digit, code length, where the directory begins), the size of the directory table and the 40
// display messages. Initialize and Reset write at once; the rest waits for Save.

#pragma once

#include <QWidget>

class CCVDoc;
class CIntEdit;
class CListCtrlEx;
class CNetworkSettingDlg;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CTabTelephoneEntry : public QWidget {
    Q_OBJECT
public:
    static constexpr int MESSAGES = 40;

    CTabTelephoneEntry(CCVDoc* doc, CNetworkSettingDlg* parentForm, QWidget* parent = nullptr);

    // The host's save routine.
    void SaveTelephoneEntry();
    void OnDblclkMessageList();
    void OnReset();
    void OnInitializeDirectory();

    CListCtrlEx* MessageList() const { return m_pMessages; }
    int CurrentDirectorySize() const { return m_nCurrentSize; }

private:
    void FillMessages();
    void OnChangeDirectorySize();

    CCVDoc* m_pDoc;
    CNetworkSettingDlg* m_pParentForm;
    QLineEdit* m_wndPassword = nullptr;
    QSpinBox* m_wndTalkTime = nullptr;
    QComboBox* m_cboBrightness = nullptr;
    QComboBox* m_cboPostalKey = nullptr;
    QComboBox* m_cboPbx = nullptr;
    QComboBox* m_cboCodeLength = nullptr;
    QComboBox* m_cboBegin = nullptr;
    CIntEdit* m_wndDirectorySize = nullptr;
    QPushButton* m_btnInitialize = nullptr;
    CListCtrlEx* m_pMessages = nullptr;
    QPushButton* m_btnReset = nullptr;

    int m_nPbx = -1;
    int m_nTalkTime = 0;
    int m_nPostalKey = -1;
    int m_nBrightness = -1;
    int m_nCodeLength = -1;
    int m_nBegin = -1;
    QString m_strPassword;
    int m_nRequestedSize = 0;
    int m_nCurrentSize = 0;
};
