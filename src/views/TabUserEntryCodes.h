// The entry-codes page of the cardholder editor: the keypad codes the cardholder holds, giving out a
// code (a new one, or one removed before), taking one back and each one's Suspended status.

#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CTabUserEntryCodes : public QWidget {
    Q_OBJECT
public:
    explicit CTabUserEntryCodes(QWidget* parent = nullptr);

    // Fills the list for m_nUserID; returns m_bHasMedia.
    bool LoadCardholderEntryCodes();
    // Loads, keeps the result and shows the editor's entry-codes icon exactly when it is TRUE.
    void Reload();

    void OnAdd();
    void OnSurrender();
    void OnSelchangeListAssignedEntryCodes();
    void OnCheckSuspended();

    QLineEdit* CodeEdit() const { return m_wndCode; }
    QListWidget* List() const { return m_wndList; }

    bool m_bHasMedia = false;
    int m_nUserID = 0;

signals:
    void hasMediaChanged(bool hasMedia);

private:
    void Refuse(const QString& text, bool selectAll);

    QGroupBox* m_grpSurrender = nullptr;
    QGroupBox* m_grpAssign = nullptr;
    QPushButton* m_btnSurrender = nullptr;
    QLineEdit* m_wndCode = nullptr;
    QCheckBox* m_chkSuspended = nullptr;
    QPushButton* m_btnAssign = nullptr;
    QListWidget* m_wndList = nullptr;
};
