// The entry codes view of the media menu.

#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class CListCtrlEx;
class QPushButton;

// The right-hand form of the media menu's "Entry codes": the installation's live keypad codes with
// their cardholder, validation group and status; adding, editing and deleting one code at a time.
class CRPEntryCodes : public QWidget {
    Q_OBJECT
public:
    explicit CRPEntryCodes(QWidget* parent = nullptr);

    void FillList();
    void OnAddEntryCode();
    void OnEditEntryCode();
    void OnDeleteEntryCode();

    CListCtrlEx* List() const { return m_pList; }

private:
    void OnInitialUpdate();
    // The key of the selected code; with none, the text is shown and 0 answered.
    qint32 SelectedCode(const QString& noneText) const;

    QList<QIcon> m_imageList;
    QPushButton* m_pAdd;
    QPushButton* m_pEdit;
    QPushButton* m_pDelete;
    CListCtrlEx* m_pList;
};
