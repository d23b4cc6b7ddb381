// The left-hand menu form of the cardholder view (F5): the tree of cardholder sets with their
// cardholders, and the buttons that create, delete and suspend them. A selection shows the set editor
// or the cardholder editor in the right pane; starting to drag a cardholder opens the move dialog.

#pragma once

#include <QTreeWidget>
#include <QWidget>

class CToolTipHelper;
class QPushButton;

// The tree of the form: a drag only asks the form to move the cardholder; no item is dragged.
class CUsersTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CUsersTree(QWidget* parent = nullptr);

signals:
    void dragStarted(QTreeWidgetItem* item);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

class CMenuUsers : public QWidget {
    Q_OBJECT
public:
    explicit CMenuUsers(QWidget* parent = nullptr);

    // Item images, which are also the item kinds.
    enum EImage { IMAGE_SET = 0, IMAGE_ACTIVE = 1, IMAGE_EXPIRED = 2, IMAGE_SUSPENDED = 3 };
    // What releasing a cardholder came to.
    enum class EReleased { Released, NotFound, Failed };

    static int ItemImage(const QTreeWidgetItem* item);
    static int ItemData(const QTreeWidgetItem* item);

    CUsersTree* Tree() const { return m_wndTree; }
    // The icon resource a button shows (the suspend button switches between two).
    static int ButtonIcon(const QPushButton* button);

    void FillTree();
    void FillSetCardholders(int userGroupeID, QTreeWidgetItem* setItem);
    void UpdateSetItemCount(QTreeWidgetItem* setItem);
    // The selected item's text becomes text when its data is data.
    void SetSelectedItemText(int data, const QString& text);
    // Frees the cardholder's media, then marks the row deleted for reuse.
    EReleased ReleaseCardholder(int userID);

    void OnNewCardholder();
    void OnDeleteCardholder();
    void OnSuspendCardholder();
    void OnNewSet();
    void OnDeleteSet();
    void OnBeginDrag(QTreeWidgetItem* item);

    bool m_bFirstTime = true;
    bool m_bSecoundPaneIsUser = false;

private:
    // Adds the set's cardholders, read with the recordset filtered on the set.
    void ReadSetCardholders(int userGroupeID, QTreeWidgetItem* setItem);
    // Puts the set's cardholder items, read in name order, under it in the tree's order.
    void AddCardholderItems(QTreeWidgetItem* setItem, QList<QTreeWidgetItem*>& items);
    // Inserts a cardholder item for the current row of the cardholder table under the set item.
    QTreeWidgetItem* InsertCardholderItem(QTreeWidgetItem* setItem);
    QTreeWidgetItem* InsertSetItem(int userGroupeID, const QString& name);
    void OnSelectionChanged(QTreeWidgetItem* item);
    void OnItemExpanded(QTreeWidgetItem* item);
    void SetButtonIcon(QPushButton* button, int iconId);

    QPushButton* m_btnNewUser = nullptr;
    QPushButton* m_btnDeleteUser = nullptr;
    QPushButton* m_btnSuspendUser = nullptr;
    QPushButton* m_btnNewSet = nullptr;
    QPushButton* m_btnDeleteSet = nullptr;
    CUsersTree* m_wndTree = nullptr;
    CToolTipHelper* m_toolTips = nullptr;
    bool m_bFilling = false;
};
