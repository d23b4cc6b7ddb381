// The cards and transmitters pages of the cardholder editor: the media a cardholder holds, the free
// ones to assign, and each one's Suspended and Lost status. One class serves both media, which differ
// only in their table, texts and in whether loading the list empties the pool.

#pragma once

#include <QWidget>

class CRecordset;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class CTabUserMedia : public QWidget {
    Q_OBJECT
public:
    enum class EMedium { Cards, Transmitters };

    CTabUserMedia(EMedium medium, QWidget* parent = nullptr);

    // Fills the list for m_nUserID; returns m_bHasMedia.
    bool LoadCardholderMedia();
    // Loads, keeps the result and shows the editor's icon of this medium exactly when it is TRUE.
    void Reload();

    void OnAssign();
    void OnSurrender();
    void OnSelchangeList();
    void OnDropdownPool();
    void OnStatusClicked();

    // The number a pool text stands for, read as C's strtol reads it (0 when it holds none).
    static long LeadingNumber(const QString& text);

    EMedium Medium() const { return m_eMedium; }
    QComboBox* Pool() const { return m_wndPool; }
    QListWidget* List() const { return m_wndList; }

    bool m_bHasMedia = false;
    int m_nUserID = 0;
    bool m_bPoolLoaded = false;

signals:
    // The editor shows or hides its icon of this medium.
    void hasMediaChanged(bool hasMedia);

private:
    struct SRow;
    SRow Row() const;
    void ClearPool();
    void Refuse(const QString& text);

    EMedium m_eMedium;
    QPushButton* m_btnAssign = nullptr;
    QPushButton* m_btnSurrender = nullptr;
    QGroupBox* m_grpSurrender = nullptr;
    QGroupBox* m_grpAssign = nullptr;
    QCheckBox* m_chkLost = nullptr;
    QComboBox* m_wndPool = nullptr;
    QCheckBox* m_chkSuspended = nullptr;
    QListWidget* m_wndList = nullptr;
    QString m_strPool;
};
