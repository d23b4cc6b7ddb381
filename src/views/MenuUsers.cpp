// The cardholder tree (F5): sets and cardholders, created, deleted and suspended here. Media are
// freed before a cardholder's row is marked deleted, so deleting again finishes a failed delete.

#include "views/MenuUsers.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "communication/UserMessages.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "platform/Clock.h"
#include "platform/Codec1252.h"
#include "platform/MessageBox.h"
#include "views/DlgMoveCardholder.h"
#include "views/DoModal.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"
#include "views/ToolTipHelper.h"
#include "views/ViewClasses.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <new>
#include <unordered_map>

namespace {

// The key and kind of a tree item. kDataRole holds a set's UserGroupeID or a cardholder's UserID;
// the two number ranges can overlap, so kImageRole has to be asked first to know which one it is.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
// A QIcon can't tell which icon id it was drawn from, so SetButtonIcon leaves the id on the button
// under this property.
const char* const kIconIdProperty = "iconId";

enum {
    ICON_NEW_USER = 408,
    ICON_DELETE_USER = 409,
    ICON_SUSPEND = 410,
    ICON_NEW_SET = 411,
    ICON_DELETE_SET = 412,
    ICON_REACTIVATE = 415
};

// A person: head and shoulders in the colour.
void DrawPerson(QPainter& p, qreal w, const QColor& colour) {
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(w * 0.3, w * 0.04, w * 0.38, w * 0.38));
    // Angles count in sixteenths of a degree: from 0 over 180 * 16 is the upper half of the
    // ellipse, the shoulders. Its flat edge lies at 0.46 + 0.45 = 0.91 of the width, so it stays
    // inside the picture.
    p.drawChord(QRectF(w * 0.1, w * 0.46, w * 0.78, w * 0.9), 0, 180 * 16);
}

// A folder, the sign of a set.
void DrawFolder(QPainter& p, qreal w) {
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(w * 0.05, w * 0.15, w * 0.4, w * 0.2));
    p.drawRect(QRectF(w * 0.05, w * 0.3, w * 0.9, w * 0.6));
}

// A small mark in the lower right corner: plus, cross, pause bars or a start arrow.
void DrawMark(QPainter& p, qreal w, char mark) {
    // The mark's square runs from 0.52 to 0.96 of the side; on a 24 pixel button that is about
    // 12.5 to 23.
    const QRectF m(w * 0.52, w * 0.52, w * 0.44, w * 0.44);
    const QColor green(0, 140, 0);
    const QColor red(200, 0, 0);
    p.setBrush(Qt::NoBrush);
    switch (mark) {
    case '+':
        p.setPen(QPen(green, w / 8));
        p.drawLine(QPointF(m.center().x(), m.top()), QPointF(m.center().x(), m.bottom()));
        p.drawLine(QPointF(m.left(), m.center().y()), QPointF(m.right(), m.center().y()));
        break;
    case 'x':
        p.setPen(QPen(red, w / 8));
        p.drawLine(m.topLeft(), m.bottomRight());
        p.drawLine(m.topRight(), m.bottomLeft());
        break;
    case '|':
        p.setPen(QPen(red, w / 8));
        p.drawLine(QPointF(m.left() + m.width() * 0.25, m.top()),
                   QPointF(m.left() + m.width() * 0.25, m.bottom()));
        p.drawLine(QPointF(m.left() + m.width() * 0.75, m.top()),
                   QPointF(m.left() + m.width() * 0.75, m.bottom()));
        break;
    default:
        p.setPen(QPen(green, 1));
        p.setBrush(green);
        p.drawPolygon(QPolygonF({m.topLeft(), QPointF(m.right(), m.center().y()), m.bottomLeft()}));
        break;
    }
}

QPixmap Canvas(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The four item images, 16 pixels each, in image order.
const std::array<QIcon, 4>& ItemIcons() {
    // Built at the first call and shared by all items afterwards. Pixmaps need a running
    // QGuiApplication, so this can't be called from a static initializer.
    static const std::array<QIcon, 4> icons = [] {
        std::array<QIcon, 4> made;
        // Indexed by image number, so the order must follow the IMAGE_ constants. The set's image
        // is a folder and takes no colour from here.
        const QColor colours[4] = {QColor(), QColor(60, 140, 220), QColor(165, 165, 165),
                                   QColor(220, 70, 60)};
        for (int i = 0; i < 4; ++i) {
            QPixmap pixmap = Canvas(16);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            if (i == CMenuUsers::IMAGE_SET)
                DrawFolder(p, 16);
            else
                DrawPerson(p, 16, colours[i]);
            // The painter is closed before the pixmap is copied into the icon; a pixmap shouldn't
            // be copied while it is being painted on.
            p.end();
            made[size_t(i)] = QIcon(pixmap);
        }
        return made;
    }();
    return icons;
}

QIcon ButtonIconOf(int iconId) {
    QPixmap pixmap = Canvas(24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const bool set = iconId == ICON_NEW_SET || iconId == ICON_DELETE_SET;
    if (set)
        DrawFolder(p, 24);
    else
        DrawPerson(p, 24, QColor(60, 140, 220));
    switch (iconId) {
    case ICON_NEW_USER:
    case ICON_NEW_SET:
        DrawMark(p, 24, '+');
        break;
    case ICON_DELETE_USER:
    case ICON_DELETE_SET:
        DrawMark(p, 24, 'x');
        break;
    case ICON_SUSPEND:
        DrawMark(p, 24, '|');
        break;
    // What is left is ICON_REACTIVATE: a person with the start arrow.
    default:
        DrawMark(p, 24, '>');
        break;
    }
    p.end();
    return QIcon(pixmap);
}

// Tree items sort by text without regard to case, as they are inserted (the database's text order).
bool TextLess(const QString& a, const QString& b) {
    return CompareFolded1252(a, b) < 0;
}

// A binary search for the place after the last equal text; it needs siblings that are in TextLess
// order already. Putting "baker" into Adams, Baker, Baker, Cole looks at index 2 (equal, low = 3),
// then at index 3 (Cole, high = 3) and inserts at 3. A null parent means the top level.
void InsertSorted(QTreeWidget* tree, QTreeWidgetItem* parent, QTreeWidgetItem* item) {
    const QString text = item->text(0);
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    int low = 0;
    int high = count;
    while (low < high) {
        const int mid = (low + high) / 2;
        const QTreeWidgetItem* other = parent ? parent->child(mid) : tree->topLevelItem(mid);
        if (TextLess(text, other->text(0)))
            high = mid;
        else
            low = mid + 1;
    }
    if (parent)
        parent->insertChild(low, item);
    else
        tree->insertTopLevelItem(low, item);
}

// A tree item that keeps its text, image and key in members: a large installation fills the tree
// with tens of thousands of them, and the item's general role store costs allocations per role.
class CUsersTreeItem final : public QTreeWidgetItem {
public:
    CUsersTreeItem(QString text, int image, int data)
        : QTreeWidgetItem(UserType), m_text(std::move(text)), m_image(image), m_data(data) {}

    // The icon isn't kept in the item but looked up from m_image at each request, so changing the
    // image number is enough to change the picture. Roles not held in members, and other columns,
    // go to the base class.
    QVariant data(int column, int role) const override {
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return m_text;
            case Qt::DecorationRole:
                return ItemIcons()[size_t(m_image)];
            case kDataRole:
                return m_data;
            case kImageRole:
                return m_image;
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    // The base class isn't called for the roles held in members, so emitDataChanged has to tell
    // the tree to repaint.
    void setData(int column, int role, const QVariant& value) override {
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                m_text = value.toString();
                emitDataChanged();
                return;
            case kDataRole:
                m_data = value.toInt();
                emitDataChanged();
                return;
            case kImageRole:
                // m_image is an index into the four icons, so it is kept within 0 to 3: 7 becomes
                // 3 and -1 becomes 0. The constructor doesn't clamp, so MakeItem must be given a
                // valid image.
                m_image = std::clamp(value.toInt(), 0, 3);
                emitDataChanged();
                return;
            default:
                break;
            }
        }
        QTreeWidgetItem::setData(column, role, value);
    }

    // Gives the sort its text without wrapping it in a QVariant for each compare.
    const QString& Text() const { return m_text; }

private:
    QString m_text;
    int m_image;
    int m_data;
};

// The item belongs to no tree yet; the caller has to insert it or delete it.
QTreeWidgetItem* MakeItem(QString text, int image, int data) {
    return new CUsersTreeItem(std::move(text), image, data);
}

// The text of an item of the tree, every one of which MakeItem made.
const QString& ItemText(const QTreeWidgetItem* item) {
    return static_cast<const CUsersTreeItem*>(item)->Text();
}

void SetItemImage(QTreeWidgetItem* item, int image) {
    item->setData(0, kImageRole, image);
}

// The image of the cardholder row the recordset stands on, at the time now.
int CardholderImage(const CSetUsers2& row, const QDateTime& now) {
    // Expiry is tested before the active flag, so a suspended cardholder whose date has passed
    // shows as expired. The date is compared with <, so one that expires exactly at now isn't
    // expired yet.
    if (!row.m_NeverExpiers && row.m_ExpirationDate < now)
        return CMenuUsers::IMAGE_EXPIRED;
    return row.m_Active ? CMenuUsers::IMAGE_ACTIVE : CMenuUsers::IMAGE_SUSPENDED;
}

void SendToRightPane(unsigned int message, WPARAM wParam) {
    // Without a right pane the message is dropped.
    if (QWidget* pane = GetPaneWnd(0, 1))
        SendMessage(pane, message, wParam, 0);
}

// Runs body; a database or memory exception is shown and answers false.
template <class Body>
bool Guarded(Body body) {
    // What body did before the exception stays done, so callers check their own results, such as
    // an item pointer, and not just the answer. Exceptions of other types pass through.
    try {
        body();
        return true;
    } catch (const CDatabaseException& e) {
        e.ReportError();
    } catch (const std::bad_alloc&) {
        ReportGuardedMemoryError();
    }
    return false;
}

// Runs the writes of one database file in one transaction: they all land or none does.
template <class Set, class Body>
void InOneTransaction(Set& set, Body body) {
    // If body throws, Commit is never reached and the exception goes on to the caller once the
    // transaction object is gone.
    CTransaction transaction(set);
    body();
    transaction.Commit();
}

} // namespace

CUsersTree::CUsersTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("id1567"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Dragging is enabled just so that Qt calls startDrag; with DragOnly the tree takes no drops.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

// Replaces Qt's own drag altogether: no QDrag is started and no data travels. The signal leads to
// OnBeginDrag, which opens the move dialog.
void CUsersTree::startDrag(Qt::DropActions) {
    emit dragStarted(currentItem());
}

CMenuUsers::CMenuUsers(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Cardholders:"), this);
    layout->addWidget(label);
    m_wndTree = new CUsersTree(this);
    layout->addWidget(m_wndTree, 1);
    auto* buttons = new QHBoxLayout;
    const auto makeButton = [&](int id, int icon) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("id%1").arg(id));
        button->setFixedSize(34, 30);
        button->setIconSize(QSize(24, 24));
        SetButtonIcon(button, icon);
        buttons->addWidget(button);
        return button;
    };
    m_btnNewUser = makeButton(1576, ICON_NEW_USER);
    m_btnDeleteUser = makeButton(1577, ICON_DELETE_USER);
    m_btnSuspendUser = makeButton(1578, ICON_SUSPEND);
    m_btnNewSet = makeButton(1579, ICON_NEW_SET);
    m_btnDeleteSet = makeButton(1580, ICON_DELETE_SET);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_btnNewSet->setDefault(true);
    // These four wait for a selection, and OnSelectionChanged enables them according to the kind
    // of item. A new set needs no selection, so its button stays enabled.
    m_btnNewUser->setEnabled(false);
    m_btnDeleteUser->setEnabled(false);
    m_btnSuspendUser->setEnabled(false);
    m_btnDeleteSet->setEnabled(false);

    m_toolTips = new CToolTipHelper(this);
    m_toolTips->AddTool(m_btnNewUser, QStringLiteral("Creates a new cardholder"));
    m_toolTips->AddTool(m_btnDeleteUser, QStringLiteral("Deletes a cardholder"));
    m_toolTips->AddTool(m_btnSuspendUser,
                        QStringLiteral("Switches cardholder between suspended and not suspended"));
    m_toolTips->AddTool(m_btnNewSet, QStringLiteral("Creates a new cardholder set"));
    m_toolTips->AddTool(m_btnDeleteSet, QStringLiteral("Deletes a cardholder set"));
    m_toolTips->Activate(true);

    // The buttons are shown only to an operator who may work with cardholders.
    const bool mayWork = AfxCanOperatorDo(0);
    // The right is read once here, while the handlers ask again at each click.
    for (QPushButton* button : {m_btnNewUser, m_btnDeleteUser, m_btnSuspendUser, m_btnNewSet, m_btnDeleteSet})
        button->setVisible(mayWork);

    connect(m_btnNewUser, &QPushButton::clicked, this, &CMenuUsers::OnNewCardholder);
    connect(m_btnDeleteUser, &QPushButton::clicked, this, &CMenuUsers::OnDeleteCardholder);
    connect(m_btnSuspendUser, &QPushButton::clicked, this, &CMenuUsers::OnSuspendCardholder);
    connect(m_btnNewSet, &QPushButton::clicked, this, &CMenuUsers::OnNewSet);
    connect(m_btnDeleteSet, &QPushButton::clicked, this, &CMenuUsers::OnDeleteSet);
    connect(m_wndTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnSelectionChanged(current); });
    connect(m_wndTree, &QTreeWidget::itemExpanded, this, &CMenuUsers::OnItemExpanded);
    connect(m_wndTree, &CUsersTree::dragStarted, this, &CMenuUsers::OnBeginDrag);

    FillTree();
}

// Answers -1 for no item, which matches none of the images, as those are indexes from 0 to 3.
int CMenuUsers::ItemImage(const QTreeWidgetItem* item) {
    return item ? item->data(0, kImageRole).toInt() : -1;
}

int CMenuUsers::ItemData(const QTreeWidgetItem* item) {
    return item ? item->data(0, kDataRole).toInt() : 0;
}

// Answers 0 for a button that SetButtonIcon never touched, since the missing property converts to
// 0.
int CMenuUsers::ButtonIcon(const QPushButton* button) {
    return button->property(kIconIdProperty).toInt();
}

// Picture and property change together; setting an icon past this method would make ButtonIcon
// answer the old id.
void CMenuUsers::SetButtonIcon(QPushButton* button, int iconId) {
    button->setIcon(ButtonIconOf(iconId));
    button->setProperty(kIconIdProperty, iconId);
}

// Rebuilds the whole tree from two reads: the sets into rows, then all cardholders into one list
// per set, and only then the items go into the tree. Expanded sets and the selection are lost. The
// constructor and an accepted move dialog lead here.
void CMenuUsers::FillTree() {
    Guarded([&] {
        // Clearing the tree can announce selection changes; the flag makes OnSelectionChanged
        // ignore them, so the right pane isn't switched on the way.
        m_bFilling = true;
        m_wndTree->clear();
        m_bFilling = false;
        CSetUserGroups2& sets = g_setUserGroups2;
        sets.m_strSort = SortBy(QStringLiteral("UserGroupeName"));
        sets.Requery();
        struct SetRow {
            int id;
            QString name;
        };
        std::vector<SetRow> rows;
        std::unordered_map<int, size_t> setOf;
        for (; !sets.IsEOF(); sets.MoveNext()) {
            // Maps a set's number to its position in rows, which is also its position in children
            // below.
            setOf.emplace(sets.m_UserGroupeID, rows.size());
            rows.push_back({sets.m_UserGroupeID, sets.m_UserGroupeName});
        }
        // One pass over the whole table in name order puts every set's cardholders in the order a
        // query per set would: deleted rows (set 0) and rows of a set that is gone find no set.
        CSetUsers2& users = g_setUsers2;
        users.m_strSort = SortBy(QStringLiteral("LastName")).Then(QStringLiteral("FirstName"));
        users.m_strFilter.Clear();
        // Until AddCardholderItems hands them to a set item these items have no owner but this
        // vector.
        std::vector<QList<QTreeWidgetItem*>> children(rows.size());
        try {
            // One moment for the whole pass, so two cardholders with the same expiry date can't
            // get different images.
            const QDateTime now = CClock::Now();
            // The requery that leaves the table sorted and unfiltered reads the rows on the way.
            users.RequeryReadingEveryRow(
                [&] {
                    // This pass reads just the columns in the list that follows, so a further
                    // field used here needs its column added there.
                    const auto set = setOf.find(users.m_UserGroupeID);
                    if (set != setOf.end())
                        children[set->second].append(
                            MakeItem(users.GetFullName(), CardholderImage(users, now), users.m_UserID));
                },
                {QStringLiteral("UserID"), QStringLiteral("UserGroupeID"), QStringLiteral("LastName"),
                 QStringLiteral("FirstName"), QStringLiteral("Active"), QStringLiteral("NeverExpiers"),
                 QStringLiteral("ExpirationDate")});
        } catch (...) {
            // No tree item owns these yet, so they would leak. The exception then goes on to
            // Guarded, which shows it.
            for (QList<QTreeWidgetItem*>& items : children)
                qDeleteAll(items);
            users.Requery();
            throw;
        }
        // Each set gets its cardholders and its count before the next set is placed among them.
        for (size_t i = 0; i < rows.size(); ++i)
            AddCardholderItems(InsertSetItem(rows[i].id, rows[i].name), children[i]);
    });
}

QTreeWidgetItem* CMenuUsers::InsertSetItem(int userGroupeID, const QString& name) {
    QTreeWidgetItem* item = MakeItem(name, IMAGE_SET, userGroupeID);
    InsertSorted(m_wndTree, nullptr, item);
    return item;
}

// Wraps ReadSetCardholders so that its filter is taken off whether the read succeeds or throws.
// g_setUsers2 is shared with the other handlers, and a filter left behind would keep them to the
// cardholders of this one set.
void CMenuUsers::FillSetCardholders(int userGroupeID, QTreeWidgetItem* setItem) {
    CSetUsers2& users = g_setUsers2;
    try {
        ReadSetCardholders(userGroupeID, setItem);
    } catch (...) {
        users.m_strFilter.Clear();
        users.Requery();
        throw;
    }
    users.m_strFilter.Clear();
    users.Requery();
}

void CMenuUsers::ReadSetCardholders(int userGroupeID, QTreeWidgetItem* setItem) {
    // One ordered query for the set instead of a search of the whole table. The sort stays on the
    // recordset; the caller clears the filter and requeries.
    CSetUsers2& users = g_setUsers2;
    users.m_strSort = SortBy(QStringLiteral("LastName")).Then(QStringLiteral("FirstName"));
    users.m_strFilter = Crit("UserGroupeID") == userGroupeID;
    // Collected apart from the tree, so a read that fails halfway leaves no partial list under the
    // set.
    QList<QTreeWidgetItem*> items;
    try {
        const QDateTime now = CClock::Now();
        // One pass over the set's rows, reading only what an item shows.
        users.ReadEveryRow(
            [&] { items.append(MakeItem(users.GetFullName(), CardholderImage(users, now), users.m_UserID)); },
            {QStringLiteral("UserID"), QStringLiteral("LastName"), QStringLiteral("FirstName"),
             QStringLiteral("Active"), QStringLiteral("NeverExpiers"), QStringLiteral("ExpirationDate")});
    } catch (...) {
        qDeleteAll(items);
        throw;
    }
    AddCardholderItems(setItem, items);
}

// Takes over the items, which must not have a parent yet; afterwards the set item owns them. The
// query orders by last and first name, but the tree orders by the full text shown, so the two
// orders can differ.
void CMenuUsers::AddCardholderItems(QTreeWidgetItem* setItem, QList<QTreeWidgetItem*>& items) {
    // The names mostly come in order already; sorting a sorted list would only cost its compares.
    const auto less = [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return TextLess(ItemText(a), ItemText(b));
    };
    // The check costs at most one compare per neighbouring pair, 999 for 1000 names. The stable
    // sort keeps equal names in the order the query gave.
    if (!std::is_sorted(items.begin(), items.end(), less))
        std::stable_sort(items.begin(), items.end(), less);
    if (setItem->childCount() == 0) {
        // A set without children takes the finished list in one call; otherwise each item has to
        // search for its place among those already there.
        setItem->addChildren(items);
    } else {
        for (QTreeWidgetItem* item : items)
            InsertSorted(m_wndTree, setItem, item);
    }
    // The count follows each inserted cardholder; a set without any keeps its text.
    if (!items.isEmpty())
        UpdateSetItemCount(setItem);
}

// Shows the row g_setUsers2 stands on, so the caller has to position the recordset first, as
// OnNewCardholder does with the bookmark.
QTreeWidgetItem* CMenuUsers::InsertCardholderItem(QTreeWidgetItem* setItem) {
    const CSetUsers2& row = g_setUsers2;
    QTreeWidgetItem* item = MakeItem(row.GetFullName(), CardholderImage(row, CClock::Now()), row.m_UserID);
    InsertSorted(m_wndTree, setItem, item);
    UpdateSetItemCount(setItem);
    return item;
}

// Takes the old count off the text and puts the current one on. "Staff [3]" with a fourth child is
// cut to "Staff " at the bracket, loses the blank and becomes "Staff [4]"; with no children left
// it is plain "Staff".
void CMenuUsers::UpdateSetItemCount(QTreeWidgetItem* setItem) {
    if (!setItem)
        return;
    const int n = setItem->childCount();
    QString text = setItem->text(0);
    if (text.isEmpty())
        return;
    const qsizetype bracket = text.lastIndexOf(u'[');
    // A bracket at position 0 belongs to the name, as a count always follows some text, so "[A]"
    // isn't cut to nothing.
    if (bracket > 0)
        text.truncate(bracket);
    while (text.endsWith(u' '))
        text.chop(1);
    setItem->setText(0, n != 0 ? QStringLiteral("%1 [%2]").arg(text).arg(n) : text);
}

// The text changes only while the selected item still carries the given key, so a call for a
// record that is no longer selected does nothing.
void CMenuUsers::SetSelectedItemText(int data, const QString& text) {
    QTreeWidgetItem* item = m_wndTree->currentItem();
    if (item && ItemData(item) == data)
        item->setText(0, text);
}

// Chooses the right pane by the kind of item, set or cardholder, and then sends that view the key.
// Clearing the selection arrives here as null and changes nothing, buttons included.
void CMenuUsers::OnSelectionChanged(QTreeWidgetItem* item) {
    if (m_bFilling || !item)
        return;
    const int image = ItemImage(item);
    const bool set = image == IMAGE_SET;
    // Enabled for a cardholder as well, since OnNewCardholder then uses the set that cardholder is
    // in.
    m_btnNewUser->setEnabled(true);
    m_btnDeleteSet->setEnabled(set);
    m_btnDeleteUser->setEnabled(!set);
    m_btnSuspendUser->setEnabled(!set);
    CMainFrame* frame = GetMainFrame();
    if (set) {
        // The view is replaced only when the other kind stands there, or when neither does, which
        // m_bFirstTime tells: at the start and after a set was deleted. Moving from set to set
        // keeps the view and just sends the new key.
        if ((m_bSecoundPaneIsUser || m_bFirstTime) && frame) {
            frame->SetRightPane(12, RUNTIME_CLASS(CRPUserGroups));
            m_bSecoundPaneIsUser = false;
            m_bFirstTime = false;
        }
        // Sent after the switch, so it reaches the view just put in and not the one it replaced.
        SendToRightPane(WM_SELECT_CARDHOLDER_SET, WPARAM(ItemData(item)));
    } else {
        if ((!m_bSecoundPaneIsUser || m_bFirstTime) && frame) {
            frame->SetRightPane(11, RUNTIME_CLASS(CRPUser));
            m_bSecoundPaneIsUser = true;
            m_bFirstTime = false;
        }
        SendToRightPane(WM_SELECT_CARDHOLDER, WPARAM(ItemData(item)));
        if (image == IMAGE_ACTIVE) {
            // The button shows what a click would do, not the present state: pause bars for an
            // active cardholder, the start arrow for a suspended one.
            SetButtonIcon(m_btnSuspendUser, ICON_SUSPEND);
            SendToRightPane(WM_FOCUS_DIRECTORY_CODE, WPARAM(ItemData(item)));
        } else if (image == IMAGE_SUSPENDED) {
            SetButtonIcon(m_btnSuspendUser, ICON_REACTIVATE);
        }
    }
    // Brings the focus back from the right pane, so the arrow keys go on moving through the tree.
    m_wndTree->setFocus();
}

// Opening a set reads its cardholders from the database again in place of the items it had. The
// set becomes the selection first.
void CMenuUsers::OnItemExpanded(QTreeWidgetItem* item) {
    if (m_bFilling || !item || ItemImage(item) != IMAGE_SET)
        return;
    // Selecting one of its cardholders opens the set on the way to showing it: that item is about
    // to be announced as the selection, so the set keeps the rows it has.
    if (QTreeWidgetItem* current = m_wndTree->currentItem(); current && current->parent() == item)
        return;
    // Done while the old children still exist: the selection moves to the set, so none of the
    // items deleted next is the current one.
    m_wndTree->setCurrentItem(item);
    Guarded([&] {
        m_bFilling = true;
        // The children are detached in one step and then deleted, with the flag up to keep
        // selection changes out of the right pane.
        qDeleteAll(item->takeChildren());
        m_bFilling = false;
        FillSetCardholders(ItemData(item), item);
    });
    // Lowered once more in case an exception skipped the line above; left up, it would make the
    // tree ignore every later selection.
    m_bFilling = false;
}

// Takes over a row marked deleted if there is one and adds a row otherwise. The new item is then
// selected, which opens the cardholder view, and the focus goes to its first field.
void CMenuUsers::OnNewCardholder() {
    if (!AfxCanOperatorDo(0))
        return;
    QTreeWidgetItem* selected = m_wndTree->currentItem();
    if (!selected) {
        AfxMessageBox(QStringLiteral("Select the cardholder set to add the new user to."));
        return;
    }
    if (!selected->data(0, kDataRole).isValid()) {
        AfxMessageBox(QStringLiteral("Error getting data for cardholder set."));
        return;
    }
    QTreeWidgetItem* setItem = ItemImage(selected) == IMAGE_SET ? selected : selected->parent();
    if (!setItem)
        return;
    setItem->setExpanded(true);
    QTreeWidgetItem* newItem = nullptr;
    const bool done = Guarded([&] {
        CSetUsers2& users = g_setUsers2;
        // Such a row exists already, so the memory check is passed over, and ReleaseCardholder has
        // left the starting values in it.
        if (users.FindFirst(Crit("Deleted") == true)) {
            users.Edit();
        } else {
            CCVDoc* doc = GetActiveDoc();
            // What is left of the smallest memory: 64 less 60 used pages leaves 4 and a row may be
            // added, 64 less 64 leaves 0 and it may not. Without a document the result is 0 as
            // well. The -1 of an unknown memory also ends up at or below 0, so the branch below
            // tells the two cases apart.
            const int freePages = doc ? doc->m_nSmallestEE - doc->AddUsedPages(0) : 0;
            if (freePages <= 0) {
                // Without a learnt controller the memory is not known yet, as for the media blocks.
                if (doc && doc->m_nSmallestEE == -1)
                    AfxMessageBox(QStringLiteral(
                        "Please learn an TK/II into the installation before setting up any media."));
                else
                    AfxMessageBox(QStringLiteral("Network is out of memory."));
                // Leaves just the lambda, so Guarded still answers true. It is the null newItem
                // that stops the method further down.
                return;
            }
            users.AddNew();
            // The table has no column defaults; a new row starts as a released one is left.
            users.m_FirstName = QStringLiteral("First Name");
            users.m_LastName = QStringLiteral("Last Name");
            users.m_Active = true;
            users.m_NeverExpiers = true;
            users.m_ValGrp1 = 0;
            users.m_ValGrp2 = users.m_ValGrp3 = users.m_ValGrp4 = 0;
        }
        users.m_UserGroupeID = ItemData(setItem);
        users.m_Deleted = false;
        users.Update();
        // InsertCardholderItem reads the current row, so the recordset is moved to the one just
        // written; the item's key comes from it.
        users.SetBookmark(users.GetLastModifiedBookmark());
        newItem = InsertCardholderItem(setItem);
    });
    // Covers both a lack of memory and an exception before the item was made.
    if (!newItem)
        return;
    m_wndTree->setCurrentItem(newItem);
    if (m_wndTree->currentItem() != newItem)
        AfxMessageBox(QStringLiteral("Error selecting the new cardholder."));
    MarkDataChanged();
    // The focus moves to the first field only if the insert went through and the recordset could
    // be read again.
    if (done && Guarded([] { g_setUsers2.Requery(); }))
        SendToRightPane(WM_FOCUS_FIRST_FIELD, 0);
}

// The item leaves the tree only after the database part is through. A cardholder whose row can't
// be found loses its item too, as there is nothing left to delete.
void CMenuUsers::OnDeleteCardholder() {
    if (!AfxCanOperatorDo(0))
        return;
    QTreeWidgetItem* item = m_wndTree->currentItem();
    if (!item) {
        AfxMessageBox(QStringLiteral("Select the cardholder to delete."));
        return;
    }
    if (!item->data(0, kDataRole).isValid()) {
        AfxMessageBox(QStringLiteral("Error getting data for cardholder to delete."));
        return;
    }
    const int image = ItemImage(item);
    // A suspended cardholder is turned away just like a set; it has to be reactivated before it
    // can be deleted.
    if (image != IMAGE_ACTIVE && image != IMAGE_EXPIRED) {
        AfxMessageBox(QStringLiteral("Select the cardholder to delete."));
        return;
    }
    if (AfxMessageBox(QStringLiteral("Are you sure you want to remove this cardholder?"),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A release that failed part of the way keeps the item, so deleting again finishes it.
    if (ReleaseCardholder(ItemData(item)) == EReleased::Failed)
        return;
    // Fetched before the delete, since the parent can't be asked for afterwards. The destructor
    // takes the item off its set, so the count that follows is already the lower one.
    QTreeWidgetItem* setItem = item->parent();
    delete item;
    UpdateSetItemCount(setItem);
    MarkDataChanged();
}

// Runs four transactions, one per media table, and then writes the cardholder row. If the third
// fails, the first two stay done; a second run finds no rows for the user there, as their UserID
// is 0 by then, and carries on with the rest.
CMenuUsers::EReleased CMenuUsers::ReleaseCardholder(int userID) {
    const CCriteria ofUser = Crit("UserID") == userID;
    try {
        if (!g_setUsers2.FindFirst(ofUser))
            return EReleased::NotFound;
        // The media first, each file as a whole; the cardholder row is marked only when they are all
        // free, so a failure leaves a cardholder that can be deleted again.
        InOneTransaction(g_setTransmitters, [&] {
            CSetTransmitters& set = g_setTransmitters;
            // An edited row no longer matches, because its UserID is 0, and FindNext goes on
            // behind it. A cardholder without transmitters passes through with no writes.
            for (bool found = set.FindFirst(ofUser); found; found = set.FindNext(ofUser)) {
                set.Edit();
                set.m_UserID = 0;
                set.m_Suspended = true;
                set.m_Dirty = true;
                set.Update();
            }
        });
        InOneTransaction(g_setEntryCodes, [&] {
            CSetEntryCodes& set = g_setEntryCodes;
            for (bool found = set.FindFirst(ofUser); found; found = set.FindNext(ofUser)) {
                set.Edit();
                set.m_Suspended = true;
                // Entry codes are marked deleted as well, while transmitters and cards stay as
                // suspended rows of no cardholder.
                set.m_Deleted = true;
                set.m_UserID = 0;
                set.Update();
            }
        });
        InOneTransaction(g_setPhoneEntries2, [&] {
            CSetPhoneEntries2& set = g_setPhoneEntries2;
            for (bool found = set.FindFirst(ofUser); found; found = set.FindNext(ofUser)) {
                set.Edit();
                set.m_UserID = 0;
                set.m_TenentName.clear();
                set.m_PhoneNumber.clear();
                set.m_ExtendedTalkTime = false;
                // A freed code is free everywhere: the rebuild keeps rows of no cardholder with
                // their data, so the old code would stay in every controller.
                set.m_UserDirectoryCode = QStringLiteral("0000");
                set.Update();
            }
        });
        InOneTransaction(g_setCards, [&] {
            CSetCards& set = g_setCards;
            for (bool found = set.FindFirst(ofUser); found; found = set.FindNext(ofUser)) {
                set.Edit();
                set.m_UserID = 0;
                set.m_Suspended = true;
                set.m_Dirty = true;
                set.Update();
            }
        });
        CSetUsers2& users = g_setUsers2;
        // Looked up anew at this point. If the row has gone since the first search, the media are
        // free all the same and the answer is NotFound.
        if (!users.FindFirst(ofUser))
            return EReleased::NotFound;
        users.Edit();
        // The mark OnNewCardholder searches for. As the row will be used again, the fields below
        // are emptied or set to the values a new row gets, so nothing of this cardholder shows up
        // in the next one.
        users.m_Deleted = true;
        // No set has the number 0, so FillTree finds no place for the row and OnDeleteSet doesn't
        // count it as a cardholder of the set.
        users.m_UserGroupeID = 0;
        users.m_FirstName = QStringLiteral("First Name");
        users.m_LastName = QStringLiteral("Last Name");
        for (QString* text : {&users.m_MiddleName, &users.m_Street, &users.m_City, &users.m_State,
                              &users.m_HomePhone, &users.m_WorkPhone, &users.m_Zip, &users.m_CustomType1,
                              &users.m_CustomType2, &users.m_CustomType3, &users.m_CustomType4})
            text->clear();
        users.m_LastEventLog = 0;
        users.m_ValGrp1 = 0;
        users.m_ValGrp2 = users.m_ValGrp3 = users.m_ValGrp4 = 0;
        users.m_NeverExpiers = true;
        users.m_Active = true;
        users.m_GotTransmitters = users.m_GotCards = users.m_GotEntryCodes = users.m_GotPhoneEntryNumbers =
            false;
        users.Update();
        users.Requery();
        return EReleased::Released;
    } catch (const std::bad_alloc&) {
        ReportGuardedMemoryError();
    } catch (const CDatabaseException& e) {
        ReportGuardedDatabaseError(e);
    }
    // A rolled-back file may have left the recordsets' positions on rows that changed back.
    Guarded([] {
        // Reads all five tables again, whichever of them failed. It has its own guard, so an error
        // here is shown too and the answer is still Failed.
        for (CRecordset* set : std::initializer_list<CRecordset*>{
                 &g_setTransmitters, &g_setEntryCodes, &g_setPhoneEntries2, &g_setCards, &g_setUsers2})
            set->Requery();
    });
    return EReleased::Failed;
}

// The direction comes from the image of the item, not from the Active field of the row. Record,
// item image and button icon change together.
void CMenuUsers::OnSuspendCardholder() {
    if (!AfxCanOperatorDo(0))
        return;
    QTreeWidgetItem* item = m_wndTree->currentItem();
    if (!item)
        return;
    const int image = ItemImage(item);
    CSetUsers2& users = g_setUsers2;
    Guarded([&] {
        // Narrows the shared recordset to this one row; if it no longer exists, the recordset is
        // empty and nothing is written.
        users.m_strFilter = Crit("UserID") == ItemData(item);
        users.Requery();
        if (!users.IsEOF()) {
            users.Edit();
            if (image == IMAGE_ACTIVE) {
                SetButtonIcon(m_btnSuspendUser, ICON_REACTIVATE);
                users.m_Active = false;
                SetItemImage(item, IMAGE_SUSPENDED);
            } else if (image == IMAGE_SUSPENDED) {
                SetButtonIcon(m_btnSuspendUser, ICON_SUSPEND);
                users.m_Active = true;
                SetItemImage(item, IMAGE_ACTIVE);
            }
            users.Update();
            MarkDataChanged();
        }
    });
    // Outside the guarded block, so the filter comes off after an exception too. The requery has
    // its own guard and puts the whole table back.
    users.m_strFilter.Clear();
    Guarded([&] { users.Requery(); });
}

void CMenuUsers::OnNewSet() {
    if (!AfxCanOperatorDo(0))
        return;
    QTreeWidgetItem* item = nullptr;
    Guarded([&] {
        CSetUserGroups2& sets = g_setUserGroups2;
        sets.AddNew();
        sets.m_UserGroupeName = QStringLiteral("New Cardholder set");
        sets.m_Description.clear();
        sets.Update();
        // Moves to the row just added, so that the item gets the number of the new set and not
        // that of the row current before.
        sets.SetBookmark(sets.GetLastModifiedBookmark());
        item = InsertSetItem(sets.m_UserGroupeID, sets.m_UserGroupeName);
        FillSetCardholders(sets.m_UserGroupeID, item);
    });
    // The item is set before its cardholders are read, so if that read fails the new set is still
    // selected; only a failure before it ends here.
    if (!item)
        return;
    m_wndTree->setCurrentItem(item);
    // Selecting the item has put the set view into the right pane, so the message goes to that
    // view.
    SendToRightPane(WM_FOCUS_FIRST_FIELD, 0);
}

// Only an empty set can be deleted. The check looks at the table and not at the tree, whose items
// may be older than the data.
void CMenuUsers::OnDeleteSet() {
    if (!AfxCanOperatorDo(0))
        return;
    QTreeWidgetItem* item = m_wndTree->currentItem();
    if (!item) {
        AfxMessageBox(QStringLiteral("Select the cardholder set to delete."));
        return;
    }
    if (!item->data(0, kDataRole).isValid()) {
        AfxMessageBox(QStringLiteral("Error in getting data for cardholder set to delete."));
        return;
    }
    if (ItemImage(item) != IMAGE_SET) {
        AfxMessageBox(QStringLiteral("Select the cardholder set to delete."));
        return;
    }
    // Both tables name the column UserGroupeID, so one criterion finds the set's cardholders and
    // later the set itself.
    const CCriteria ofSet = Crit("UserGroupeID") == ItemData(item);
    bool holdsCardholders = false;
    // A search that fails ends the method; it must not pass for a set without cardholders.
    if (!Guarded([&] { holdsCardholders = g_setUsers2.FindFirst(ofSet); }))
        return;
    if (holdsCardholders) {
        AfxMessageBox(QStringLiteral(
            "You must delete all Cardholders in this Cardholder set before the set can be deleted."));
        return;
    }
    if (AfxMessageBox(QStringLiteral("Are you sure you want to remove this cardholder group?"),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The blank pane goes in before the row is deleted, so no view is left showing the set.
    if (CMainFrame* frame = GetMainFrame())
        frame->SetRightPane(11, RUNTIME_CLASS(CRPBlankPane));
    const bool deleted = Guarded([&] {
        CSetUserGroups2& sets = g_setUserGroups2;
        // A set that is no longer in the table counts as deleted, and its item is removed all the
        // same.
        if (sets.FindFirst(ofSet)) {
            sets.Delete();
            sets.Requery();
        }
    });
    if (!deleted)
        return;
    // The right pane is blank now, but m_bSecoundPaneIsUser still says that the set view is there.
    // Without this flag, selecting another set would leave the pane blank.
    m_bFirstTime = true;
    // Nothing is selected afterwards, so the blank pane stays.
    m_wndTree->setCurrentItem(nullptr);
    delete item;
    // OnSelectionChanged does nothing for an empty selection, so the buttons are disabled by hand.
    // New cardholder stays enabled; with nothing selected, its handler asks for a set.
    m_btnDeleteSet->setEnabled(false);
    m_btnDeleteUser->setEnabled(false);
    m_btnSuspendUser->setEnabled(false);
}

// A drag serves just as the gesture that opens the move dialog; where the mouse is released
// doesn't matter. Sets and suspended cardholders can't be moved this way.
void CMenuUsers::OnBeginDrag(QTreeWidgetItem* item) {
    if (!item || !AfxCanOperatorDo(0))
        return;
    const int image = ItemImage(item);
    if (image != IMAGE_ACTIVE && image != IMAGE_EXPIRED)
        return;
    CDlgMoveCardholder dialog(this);
    dialog.m_nUserID = ItemData(item);
    dialog.m_strCardholderName = item->text(0);
    // After an accepted move the cardholder may belong to another set, so the whole tree is read
    // again, which also renews the counts of both sets.
    if (DoModal(dialog) == QDialog::Accepted)
        FillTree();
}
