// The "Telephone Directory" form of the media menu: every used slot of the installation's telephone
// directory, the cardholders' codes and the entries without cardholder, with adding, editing and
// freeing an entry.

#pragma once

#include <QWidget>

class CCVDoc;
class CListCtrlEx;
class QPushButton;

class CRPPhoneEntryNumbers : public QWidget {
    Q_OBJECT
public:
    explicit CRPPhoneEntryNumbers(QWidget* parent = nullptr);

    void FillList();
    void OnAddEntry();
    void OnEditEntry();
    void OnDeleteEntry();
    void OnDblclkList();
    // The code offered for a new entry: the next free one, four blanks when every code is used.
    QString FindFreeCode();

    CListCtrlEx* List() const { return m_pList; }

private:
    // Frees the slot of the entry: its owner's flag when it held no other code, then the row.
    void FreeSlot(int entryID);
    int SelectedEntry() const;

    CListCtrlEx* m_pList = nullptr;
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pEdit = nullptr;
    QPushButton* m_pDelete = nullptr;
    CCVDoc* m_pDoc = nullptr;
};
