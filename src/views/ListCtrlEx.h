// The list control of the list forms (monitor events, media views, network status, telephone
// entries): a report list that paints its rows itself so that the selection covers the whole row up
// to the right edge, texts that do not fit end in "..." (our own cut, so every font and locale gives
// the same text), and a row's text can take a colour from its image index.
//
// Two pieces: CListCtrlExDelegate paints one cell and can serve any item view; CListCtrlEx is the
// list itself (a QTreeWidget without a tree) with the list-control operations the forms call.

#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QStyledItemDelegate>
#include <QTreeWidget>

class QFontMetrics;

class CListCtrlExDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The image index of a row is kept in this role of its first column (an int).
    static constexpr int ImageRole = Qt::UserRole + 100;
    // The state image of a row (1-based index into the state images; 0: none), first column.
    static constexpr int StateRole = Qt::UserRole + 101;

    explicit CListCtrlExDelegate(QObject* parent = nullptr);

    // The text shown for a column of the width: unchanged when it fits with the offset, otherwise as
    // many leading characters as fit (at least one) followed by "...".
    static QString ShortenText(const QFontMetrics& metrics, const QString& text, int width, int offset);
    // The width a cell of the column needs to show the text whole.
    static int CellWidth(const QFontMetrics& metrics, const QString& text, int column);
    // Text colour of a row by its image index (0: the ordinary text colour).
    static QColor ImageColor(int image, const QColor& textColor);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The colours the list takes from its owner; invalid colours mean the palette's.
    QColor m_crText;
    QColor m_crTextBk;
    QColor m_crBk;
    bool m_bColorByImage = false;
    // Highlight rows while the view lacks the focus.
    bool m_bShowSelectionAlways = false;
    // Small images by image index; empty: no images are drawn.
    QList<QIcon> m_imageList;
    // State images (a row's state n shows image n - 1); empty: none.
    QList<QIcon> m_stateImageList;
    // Width of one state image, kept off the right of the first column's label.
    int m_nStateOffset = 0;
};

class CListCtrlEx : public QTreeWidget {
    Q_OBJECT
public:
    enum Format { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

    explicit CListCtrlEx(QWidget* parent = nullptr);

    // Colouring of row texts by image index; call it before rows are drawn.
    void SetColorByImage(bool on);
    void SetTextColor(const QColor& color);
    void SetTextBkColor(const QColor& color);
    void SetBkColor(const QColor& color);
    QColor GetTextColor() const;
    // The small images, by image index.
    void SetImageList(const QList<QIcon>& images);
    // The state images (16 by 16) and each row's state (0: none, n: image n - 1).
    void SetStateImageList(const QList<QIcon>& images);
    bool SetItemState(int row, int state);
    int GetItemState(int row) const;
    // Keep the selection highlighted while the list lacks the focus.
    void SetShowSelectionAlways(bool on);

    // The list-control operations of the forms. Rows and columns count from 0; a row or column that
    // does not exist reads as empty and is not written.
    int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = 80);
    bool DeleteColumn(int column);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    int InsertItem(int row, const QString& text, int image = 0);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool SetItemImage(int row, int image);
    int GetItemImage(int row) const;
    bool SetItemData(int row, qint64 data);
    qint64 GetItemData(int row) const;
    bool DeleteItem(int row);
    void DeleteAllItems();
    int GetItemCount() const;
    // The first selected row after the given one (-1: from the start); -1 when none.
    int GetNextSelectedItem(int after = -1) const;
    int GetSelectedCount() const;
    void SetItemSelected(int row, bool selected);
    bool EnsureVisible(int row);
    // The row with the data, or -1.
    int FindItemByData(qint64 data) const;

    CListCtrlExDelegate* Delegate() const { return m_pDelegate; }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QTreeWidgetItem* Row(int row) const;

    CListCtrlExDelegate* m_pDelegate;
};
