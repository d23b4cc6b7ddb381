// The shared report list: full-row selection to the right edge, our own "..." cut so every font and
// locale shows the same text, row colours by image, and the list-control operations the forms call.

#include "views/ListCtrlEx.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>

namespace {

// Paints a flat report list and keeps its data in the items of a QTreeWidget. drawRow fills the
// whole row and then hands each column that is not hidden to the delegate's paint, which draws the
// images and the cut text; both apply the same test of selection and focus. A row's image, state
// and user number live in roles of column 0, so paint looks there whichever column it draws. The
// look settings are plain fields of the delegate, which the list's setters change before asking
// for a repaint.
const QString kEllipsis = QStringLiteral("...");
constexpr int kIconSize = 16;
// The offsets are what ShortenText and CellWidth add to a text's width, the margins what paint
// trims from either side. An offset must stay twice its margin (4 = 2 + 2, 12 = 6 + 6), or a text
// judged to fit would not have that room when drawn.
constexpr int kFirstColumnOffset = 4;
constexpr int kFirstColumnMargin = 2;
constexpr int kColumnOffset = 12;
constexpr int kColumnMargin = 6;

// A default-constructed QColor is invalid, so a colour that was never set falls through to the
// palette.
QColor Or(const QColor& color, const QColor& fallback) {
    return color.isValid() ? color : fallback;
}

// Without a widget the answer is no: a view that leaves option.widget empty gets highlighted rows
// only through m_bShowSelectionAlways.
bool ViewHasFocus(const QWidget* widget) {
    return widget && widget->hasFocus();
}

} // namespace

CListCtrlExDelegate::CListCtrlExDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Drops one character at a time from the end and measures again, since characters differ in width.
// With characters of 8 pixels, dots of 24, an offset of 12 and a width of 100, a text of 12
// characters needs 108 and is cut to 8: 64 + 12 + 24 = 100.
QString CListCtrlExDelegate::ShortenText(const QFontMetrics& metrics, const QString& text, int width,
                                         int offset) {
    if (text.isEmpty() || metrics.horizontalAdvance(text) + offset <= width)
        return text;
    const int dots = metrics.horizontalAdvance(kEllipsis);
    qsizetype length = text.size() - 1;
    while (length > 1 && metrics.horizontalAdvance(text.left(length)) + offset + dots > width)
        --length;
    // A text of one character arrives here with length 0; the lower bound keeps that character,
    // and the result may then be wider than the column.
    return text.left(qMax<qsizetype>(length, 1)) + kEllipsis;
}

// Uses the same offsets as paint, so a text given this width just passes the first test of
// ShortenText. The room that state images and icons take in column 0 is not counted.
int CListCtrlExDelegate::CellWidth(const QFontMetrics& metrics, const QString& text, int column) {
    return metrics.horizontalAdvance(text) + (column == 0 ? kFirstColumnOffset : kColumnOffset);
}

// Indexes outside 1 to 4, negative ones included, keep the given colour.
QColor CListCtrlExDelegate::ImageColor(int image, const QColor& textColor) {
    switch (image) {
    case 1:
        return QColor(255, 0, 0);
    case 2:
        return QColor(0, 128, 0);
    case 3:
        return QColor(0, 0, 255);
    case 4:
        return QColor(255, 0, 255);
    default:
        return textColor;
    }
}

// In column 0 the state image and the icon each push the left edge on, and the text gets what
// remains. With both image lists set, a column of 100 leaves 100 - 16 - 18 - 16 = 50 for the
// label, of which 4 are margins.
void CListCtrlExDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QPalette& palette = option.palette;
    // Image and state are stored in column 0 only; reading them there gives the whole row one
    // colour.
    const QModelIndex first = index.siblingAtColumn(0);
    const int image = first.data(ImageRole).toInt();
    QColor text = Or(m_crText, palette.color(QPalette::Text));
    if (m_bColorByImage)
        text = ImageColor(image, text);
    // Must stay the same test as in drawRow, or the cells would differ from the strip drawn beside
    // them.
    const bool highlighted =
        (option.state & QStyle::State_Selected) && (ViewHasFocus(option.widget) || m_bShowSelectionAlways);

    painter->save();
    if (highlighted) {
        // Replaces the image colour too, so a selected row stays readable on the highlight.
        text = palette.color(QPalette::HighlightedText);
        painter->fillRect(option.rect, palette.color(QPalette::Highlight));
    } else {
        painter->fillRect(option.rect, Or(m_crTextBk, palette.color(QPalette::Base)));
    }

    QRect cell = option.rect;
    const QFontMetrics metrics(option.font);
    const QString full = index.data(Qt::DisplayRole).toString();
    // TextDontClip lets a text that is still too wide after the cut run past its cell.
    int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::TextDontClip;
    QString shown;
    if (index.column() == 0) {
        const int state = first.data(StateRole).toInt();
        if (!m_stateImageList.isEmpty()) {
            const QRect stateRect(cell.left(), cell.top() + (cell.height() - kIconSize) / 2, kIconSize,
                                  kIconSize);
            // States count from 1, so state 1 shows image 0; a state with no image draws nothing.
            if (state > 0 && state <= m_stateImageList.size())
                m_stateImageList[state - 1].paint(painter, stateRect);
            // The room is taken even when this row has no state image, which keeps the labels of
            // all rows aligned.
            cell.setLeft(cell.left() + kIconSize);
        }
        if (!m_imageList.isEmpty()) {
            const QRect iconRect(cell.left(), cell.top() + (cell.height() - kIconSize) / 2, kIconSize,
                                 kIconSize);
            // Images count from 0, unlike states, so a row without an explicit image shows the
            // first one.
            if (image >= 0 && image < m_imageList.size())
                m_imageList[image].paint(painter, iconRect, Qt::AlignCenter,
                                         highlighted ? QIcon::Selected : QIcon::Normal);
            cell.setLeft(cell.left() + kIconSize + kFirstColumnMargin);
        }
        cell.setRight(cell.right() - m_nStateOffset);
        // The text is cut before the margins are trimmed because the offset already contains them;
        // the other way round they would count twice.
        shown = ShortenText(metrics, full, cell.width(), kFirstColumnOffset);
        cell.adjust(kFirstColumnMargin, 0, -kFirstColumnMargin, 0);
        flags |= Qt::AlignLeft;
    } else {
        shown = ShortenText(metrics, full, cell.width(), kColumnOffset);
        cell.adjust(kColumnMargin, 0, -kColumnMargin, 0);
        // The alignment comes from the header, where InsertColumn stores it, and not from the
        // cell's own data.
        const auto format = Qt::Alignment(
            index.model()->headerData(index.column(), Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        // A cut text reads from its start whatever the column's alignment.
        if (shown != full || !(format & (Qt::AlignRight | Qt::AlignHCenter)))
            flags |= Qt::AlignLeft;
        else
            flags |= (format & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignHCenter;
    }
    painter->setPen(text);
    painter->setFont(option.font);
    painter->drawText(cell, flags, shown);
    painter->restore();
}

// The delegate is a child of the list and goes with it; setItemDelegate does not take ownership.
CListCtrlEx::CListCtrlEx(QWidget* parent) : QTreeWidget(parent), m_pDelegate(new CListCtrlExDelegate(this)) {
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // As a list control without the single-selection style; a form sets SingleSelection when it has it.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt's own shortening stays off because ShortenText does the cutting.
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(m_pDelegate);
    // A QTreeWidget starts with one column; without this the first InsertColumn would leave a
    // second, unwanted one.
    setColumnCount(0);
    // A stretched last section would override the width given for the last column.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

// The delegate's fields send no signal when they change, so this and the other look setters
// request the repaint themselves.
void CListCtrlEx::SetColorByImage(bool on) {
    m_pDelegate->m_bColorByImage = on;
    viewport()->update();
}

void CListCtrlEx::SetTextColor(const QColor& color) {
    m_pDelegate->m_crText = color;
    viewport()->update();
}

void CListCtrlEx::SetTextBkColor(const QColor& color) {
    m_pDelegate->m_crTextBk = color;
    viewport()->update();
}

// The palette is copied, changed and set back so that its other roles survive.
void CListCtrlEx::SetBkColor(const QColor& color) {
    m_pDelegate->m_crBk = color;
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, color);
    viewport()->setPalette(p);
    viewport()->update();
}

QColor CListCtrlEx::GetTextColor() const {
    return Or(m_pDelegate->m_crText, palette().color(QPalette::Text));
}

void CListCtrlEx::SetImageList(const QList<QIcon>& images) {
    m_pDelegate->m_imageList = images;
    viewport()->update();
}

void CListCtrlEx::SetShowSelectionAlways(bool on) {
    m_pDelegate->m_bShowSelectionAlways = on;
    viewport()->update();
}

// Sets the images and the label's right-hand offset together; filling the delegate's list directly
// would leave the offset at its old value.
void CListCtrlEx::SetStateImageList(const QList<QIcon>& images) {
    m_pDelegate->m_stateImageList = images;
    m_pDelegate->m_nStateOffset = images.isEmpty() ? 0 : kIconSize;
    viewport()->update();
}

// The state is stored unchecked, even before there are state images; paint decides whether it has
// a picture.
bool CListCtrlEx::SetItemState(int row, int state) {
    QTreeWidgetItem* item = Row(row);
    if (!item)
        return false;
    item->setData(0, CListCtrlExDelegate::StateRole, state);
    return true;
}

int CListCtrlEx::GetItemState(int row) const {
    const QTreeWidgetItem* item = Row(row);
    return item ? item->data(0, CListCtrlExDelegate::StateRole).toInt() : 0;
}

// The range check behind the row operations: a bad row gives null, which the callers turn into
// false, 0 or an empty text.
QTreeWidgetItem* CListCtrlEx::Row(int row) const {
    return row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
}

// Notes the headings, widths and alignments, slips the new column into those lists and applies
// them again by position. The position is clamped, so asking for 99 in a list of three columns
// appends and returns 3. A format other than right or center counts as left.
int CListCtrlEx::InsertColumn(int column, const QString& heading, int format, int width) {
    const int count = columnCount();
    column = qBound(0, column, count);
    QStringList headings;
    QList<int> widths;
    QList<QVariant> alignments;
    for (int c = 0; c < count; ++c) {
        headings << headerItem()->text(c);
        widths << columnWidth(c);
        alignments << headerItem()->data(c, Qt::TextAlignmentRole);
    }
    const Qt::Alignment align = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    headings.insert(column, heading);
    widths.insert(column, width);
    alignments.insert(column, int(align | Qt::AlignVCenter));
    // Existing rows keep their texts in the columns they had.
    for (int r = 0; r < topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = topLevelItem(r);
        // Goes from the right so that a text is copied before it is overwritten: A, B, C with a
        // new column 1 becomes A, empty, B, C. Only texts move; image, state and user number stay
        // in column 0.
        for (int c = count; c > column; --c)
            item->setText(c, item->text(c - 1));
        item->setText(column, QString());
    }
    setColumnCount(count + 1);
    setHeaderLabels(headings);
    for (int c = 0; c <= count; ++c) {
        headerItem()->setData(c, Qt::TextAlignmentRole, alignments[c]);
        setColumnWidth(c, widths[c]);
    }
    return column;
}

// The reverse of InsertColumn. Deleting column 0 moves the next column's texts into it, while the
// row keeps its image, state and user number, which are not part of the text.
bool CListCtrlEx::DeleteColumn(int column) {
    const int count = columnCount();
    if (column < 0 || column >= count)
        return false;
    QStringList headings;
    QList<int> widths;
    QList<QVariant> alignments;
    for (int c = 0; c < count; ++c) {
        if (c == column)
            continue;
        headings << headerItem()->text(c);
        widths << columnWidth(c);
        alignments << headerItem()->data(c, Qt::TextAlignmentRole);
    }
    for (int r = 0; r < topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = topLevelItem(r);
        // Goes from the left here, for the same reason; for the last column there is nothing to
        // shift.
        for (int c = column; c < count - 1; ++c)
            item->setText(c, item->text(c + 1));
    }
    setColumnCount(count - 1);
    setHeaderLabels(headings);
    for (int c = 0; c < count - 1; ++c) {
        headerItem()->setData(c, Qt::TextAlignmentRole, alignments[c]);
        setColumnWidth(c, widths[c]);
    }
    return true;
}

int CListCtrlEx::GetColumnCount() const {
    return columnCount();
}

int CListCtrlEx::GetColumnWidth(int column) const {
    return column >= 0 && column < columnCount() ? columnWidth(column) : 0;
}

void CListCtrlEx::SetColumnWidth(int column, int width) {
    if (column >= 0 && column < columnCount())
        setColumnWidth(column, width);
}

// The row is clamped as in InsertColumn, so a large number appends; callers should go on with the
// returned row. The item is filled before it joins the list, which then sees one insertion and no
// separate changes.
int CListCtrlEx::InsertItem(int row, const QString& text, int image) {
    row = qBound(0, row, topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, CListCtrlExDelegate::ImageRole, image);
    insertTopLevelItem(row, item);
    return row;
}

bool CListCtrlEx::SetItemText(int row, int column, const QString& text) {
    QTreeWidgetItem* item = Row(row);
    if (!item || column < 0 || column >= columnCount())
        return false;
    item->setText(column, text);
    return true;
}

QString CListCtrlEx::GetItemText(int row, int column) const {
    const QTreeWidgetItem* item = Row(row);
    return item && column >= 0 && column < columnCount() ? item->text(column) : QString();
}

bool CListCtrlEx::SetItemImage(int row, int image) {
    QTreeWidgetItem* item = Row(row);
    if (!item)
        return false;
    item->setData(0, CListCtrlExDelegate::ImageRole, image);
    return true;
}

int CListCtrlEx::GetItemImage(int row) const {
    const QTreeWidgetItem* item = Row(row);
    return item ? item->data(0, CListCtrlExDelegate::ImageRole).toInt() : 0;
}

// Kept under Qt::UserRole, apart from the delegate's image and state roles, so the three do not
// overwrite each other.
bool CListCtrlEx::SetItemData(int row, qint64 data) {
    QTreeWidgetItem* item = Row(row);
    if (!item)
        return false;
    item->setData(0, Qt::UserRole, data);
    return true;
}

qint64 CListCtrlEx::GetItemData(int row) const {
    const QTreeWidgetItem* item = Row(row);
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

// takeTopLevelItem hands the item over to the caller, hence the delete. Later rows move up by one,
// so a loop over the selection should continue from row - 1.
bool CListCtrlEx::DeleteItem(int row) {
    QTreeWidgetItem* item = Row(row);
    if (!item)
        return false;
    delete takeTopLevelItem(row);
    return true;
}

// Removes the rows only; columns and headings stay.
void CListCtrlEx::DeleteAllItems() {
    clear();
}

int CListCtrlEx::GetItemCount() const {
    return topLevelItemCount();
}

// Feeding each result back in walks the selection: with rows 2 and 5 selected, -1 gives 2, 2 gives
// 5 and 5 gives -1.
int CListCtrlEx::GetNextSelectedItem(int after) const {
    for (int r = qMax(0, after + 1); r < topLevelItemCount(); ++r) {
        if (topLevelItem(r)->isSelected())
            return r;
    }
    return -1;
}

int CListCtrlEx::GetSelectedCount() const {
    return int(selectedItems().size());
}

// A selected row also becomes the current one, but with NoUpdate, since the default command would
// clear the other selected rows. Deselecting leaves the current row where it is.
void CListCtrlEx::SetItemSelected(int row, bool selected) {
    if (QTreeWidgetItem* item = Row(row)) {
        item->setSelected(selected);
        if (selected)
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
}

bool CListCtrlEx::EnsureVisible(int row) {
    QTreeWidgetItem* item = Row(row);
    if (!item)
        return false;
    scrollToItem(item);
    return true;
}

// Rows that were never given a number read as 0, so a search for 0 can stop at one of them.
int CListCtrlEx::FindItemByData(qint64 data) const {
    for (int r = 0; r < topLevelItemCount(); ++r) {
        if (topLevelItem(r)->data(0, Qt::UserRole).toLongLong() == data)
            return r;
    }
    return -1;
}

// Replaces the tree's own row drawing. The strip goes down first, then the cells over it, and the
// focus frame last, because the cells' backgrounds would cover it.
void CListCtrlEx::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const bool selected = selectionModel()->isSelected(index);
    const bool highlighted = selected && (hasFocus() || m_pDelegate->m_bShowSelectionAlways);
    // The row reaches the right edge of the list even when its columns end before it.
    const QHeaderView* head = header();
    // Starts with the edges swapped so that the first visible section sets both.
    int left = option.rect.right();
    int right = option.rect.left();
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        if (head->isSectionHidden(logical))
            continue;
        const int x = head->sectionViewportPosition(logical);
        left = qMin(left, x);
        right = qMax(right, x + head->sectionSize(logical));
    }
    // With columns 300 wide, scrolled by 50 in a viewport of 400, left is -50 and right 250; the
    // strip is then 450 wide and ends at 400.
    const QRect rowRect(left, option.rect.top(), qMax(right, viewport()->width()) - left,
                        option.rect.height());
    painter->fillRect(rowRect, highlighted
                                   ? option.palette.color(QPalette::Highlight)
                                   : Or(m_pDelegate->m_crTextBk, option.palette.color(QPalette::Base)));
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        if (head->isSectionHidden(logical))
            continue;
        QStyleOptionViewItem cell = option;
        // paint asks this widget for the focus, so it has to be the list itself.
        cell.widget = this;
        cell.rect = QRect(head->sectionViewportPosition(logical), option.rect.top(),
                          head->sectionSize(logical), option.rect.height());
        cell.state = option.state;
        cell.state.setFlag(QStyle::State_Selected, selected);
        const QModelIndex at = index.siblingAtColumn(logical);
        itemDelegateForIndex(at)->paint(painter, cell, at);
    }
    // Compares row and parent but not the column, since any cell of the row may be the current
    // one.
    if (hasFocus() && currentIndex().row() == index.row() && currentIndex().parent() == index.parent()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rowRect;
        focus.backgroundColor = option.palette.color(highlighted ? QPalette::Highlight : QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
}

// Selected rows change colour with the focus, so all of them need painting again, not just the
// current one.
void CListCtrlEx::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    viewport()->update();
}

void CListCtrlEx::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}
