// The list report view of the right pane: every list report of the program (media, directory,
// cardholders, event log) in one report list whose report the document's report type chooses; the
// rows are read by application/ListReports.h. They live in a plain row model, so a list of hundreds
// of thousands of rows costs no widget per cell, and a table view of equal row heights keeps nothing
// per row.

#pragma once

#include "application/ListReports.h"
#include "views/ViewClasses.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTableView>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CCVDoc;
class QFontMetrics;
class QPaintDevice;
class QPainter;
class QResizeEvent;
class QPrinter;

// The rows and columns of the list report view.
class CListReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int MAX_COLUMNS = 10;

    explicit CListReportModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Inserts a column at position (at most at the end); answers the position it took, -1 when full.
    int InsertColumn(int position, const QString& heading, Qt::Alignment alignment);
    void RemoveLastColumn();
    void DeleteAllItems();
    void AppendRow(const CListRowTexts& texts);
    // Many rows at once: rows appended between the two calls reach the view in one step.
    void BeginFill();
    void EndFill();

    QString Text(int row, int column) const;
    QString Heading(int column) const { return m_headings.value(column); }

    // Rows appended during a fill reach the view now rather than at its end.
    void ShowFilled();
    // Rows appended during a fill that the view does not have yet.
    int PendingRows() const { return int(m_rows.size()) - m_nShownRows; }

private:
    using CRowTexts = std::array<QString, MAX_COLUMNS>;
    // A row is kept as its texts in UTF-8 with their lengths, in large blocks: a list of hundreds
    // of thousands of rows held as strings would take several times the memory of its texts.
    void StoreRow(const CRowTexts& texts);
    CRowTexts LoadRow(int row) const;
    void Rewrite(const std::function<void(CRowTexts&)>& change);
    char* Reserve(size_t size);

    QStringList m_headings;
    QList<Qt::Alignment> m_alignments;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_nBlockUsed = 0;
    size_t m_nBlockSize = 0;
    std::vector<const char*> m_rows;
    int m_nShownRows = 0;
    bool m_bFilling = false;
};

class CRPListView : public QTableView, public CUpdatableView {
    Q_OBJECT
public:
    explicit CRPListView(QWidget* parent = nullptr);
    ~CRPListView() override;

    // Report types of the document.
    enum {
        TYPE_NONE = 0,
        TYPE_TRANSMITTER_BLOCKS = 1,
        TYPE_ALL_TRANSMITTERS = 2,
        TYPE_CARD_BLOCKS = 3,
        TYPE_ALL_CARDS = 4,
        TYPE_CARDHOLDERS_MEDIA = 6,
        TYPE_CARDHOLDERS = 7,
        TYPE_ENTRY_CODES = 8,
        TYPE_DIRECTORY_CODES = 9,
        TYPE_EVENT_LOG = 10,
        TYPE_CARDHOLDER_INDEX = 11,
    };
    static constexpr int COLUMN_TABLE_ROWS = 37;

    void OnInitialUpdate();
    // Rebuilds the list for the document's report type.
    void OnUpdate() override;

    void SetupColumns(int columnSet);
    void AddColumn(int tableRow);
    // Empties the list and takes its columns away, keeping each column's width under its table row.
    void ClearColumns();
    // Appends a row unless its first text is empty.
    void AddRow(const CListRowTexts& texts);
    void OnColumnClick(int column);
    // The print command: the print dialog, then the pages.
    void Print();

    // True while the event-log search runs under its progress dialog.
    bool IsSearching() const { return m_bSearching; }
    // A close or replacement that arrives during the search: the search stops as on Cancel and the
    // action runs once it has ended. Answers false when no search runs (the caller acts now).
    bool DeferUntilSearchEnds(std::function<void()> action);
    // The list view searching now, if any.
    static CRPListView* SearchingView();

    CListReportModel* Model() const { return m_pModel; }
    // A column's own width: stored, dragged or fitted, without the pane's spare width.
    int ColumnOwnWidth(int column) const {
        return column >= 0 && column < m_nColumns ? m_aColumnOwn[column] : 0;
    }
    // The column headings, as the list control's header.
    QHeaderView* header() const { return horizontalHeader(); }
    const QString& ReportTitle() const { return m_strReportTitle; }
    // The column table: heading, default width and column set of a row.
    static QString ColumnHeading(int tableRow);
    static int ColumnDefaultWidth(int tableRow);
    // The width a column of that row starts with in this view's font while none is stored.
    int DefaultColumnWidth(int tableRow) const;
    // The width that shows the row's heading whole.
    int HeadingWidth(int tableRow) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnClose();
    // Columns without a stored width grow to their heading and the texts of the first rows; the
    // last column takes the pane's spare width, which is not its own and is not stored.
    void FitColumns();
    void StretchLastColumn();
    void OnSectionResized(int column, int newSize);
    // The sink the report reads hand their rows to: AddRow.
    CListRowSink RowSink();
    // The event log's rows under the search's progress dialog.
    void FillEventLog();

    // Printing, in the order the page loop calls them.
    bool OnPreparePrinting(QPrinter& printer);
    void OnBeginPrinting(QPrinter& printer);
    // The printed columns' left edges and widths, and the print font's size, for the page's width.
    void LayOutPrintColumns(QPaintDevice& device);
    QString PrintedCell(const QFontMetrics& metrics, const QString& text, int column) const;
    void OnPrint(QPainter& painter, const QRect& page, int pageNumber);
    void PrintPageHeader(QPainter& painter, const QRect& page, int pageNumber, int& y);
    bool PrintRows(QPainter& painter, const QRect& page, int y);
    void PrintRow(QPainter& painter, int row, int y);
    int LineHeight(QPainter& painter) const;

    CCVDoc* m_pDoc = nullptr;
    bool m_bMorePages = false;
    int m_aColumnRow[CListReportModel::MAX_COLUMNS] = {};
    int m_nColumns = 0;
    int m_nNextPrintRow = 0;
    int m_nPrintRows = 0;
    int m_aColumnX[CListReportModel::MAX_COLUMNS] = {};
    int m_aColumnWidth[CListReportModel::MAX_COLUMNS] = {};
    // On screen: each column's own width (without the spare width of the pane), and whether it is
    // stored or the operator gave it.
    int m_aColumnOwn[CListReportModel::MAX_COLUMNS] = {};
    bool m_aColumnKept[CListReportModel::MAX_COLUMNS] = {};
    int m_nFittedRows = 0;
    bool m_bSizingColumns = false;
    QString m_strReportTitle;
    QFont m_fontPrint;

    CListReportModel* m_pModel;

    bool m_bSearching = false;
    bool m_bStopSearch = false;
    std::vector<std::function<void()>> m_afterSearch;
};
