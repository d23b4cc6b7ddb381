// The list report view: shows the rows of the document's report type (read by
// application/ListReports.h), keeps the widths the operator gives its columns, and prints what it
// shows page by page.

#include "views/RPListView.h"

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/ListReports.h"
#include "database/BusyCursor.h"
#include "database/GlobalRecordsets.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "views/DoModal.h"
#include "views/ListCtrlEx.h"
#include "views/ProgressDlg.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStyleOptionHeader>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// One column of one report: its place within the report, its unscaled width, its heading and the
// set it belongs to. A row's index in the table is also the key under which its width is stored in
// the program settings.
struct ColumnRow {
    int position;
    int width;
    const char* heading;
    int columnSet;
};

// The order is part of the stored data: moving or inserting a row gives the stored widths after it
// to other columns, and the row numbers in IsCentred would no longer fit.
const ColumnRow kColumns[CRPListView::COLUMN_TABLE_ROWS] = {
    {0, 80, "Block", 3},
    {1, 80, "Start", 3},
    {2, 80, "End", 3},
    {3, 200, "Name", 3},
    {0, 100, "Card Address", 4},
    {1, 150, "Cardholder", 4},
    {2, 80, "Status", 4},
    {0, 120, "Transmitter Address", 2},
    {1, 150, "Cardholder", 2},
    {2, 80, "Status", 2},
    {0, 80, "Block", 1},
    {1, 80, "Start", 1},
    {2, 80, "End", 1},
    {3, 200, "Name", 1},
    {0, 90, "Entry Code", 8},
    {1, 150, "Cardholder", 8},
    {2, 80, "Status", 8},
    {0, 80, "Number", 9},
    {1, 150, "Cardholder", 9},
    {2, 90, "Tenant Name", 9},
    {3, 100, "Telephone #", 9},
    {4, 120, "Extended Talk Time", 9},
    {5, 120, "Directory Subsets", 9},
    {0, 120, "Name", 5},
    {1, 55, "Status", 5},
    {2, 120, "Address", 5},
    {3, 100, "Phone #", 5},
    {4, 110, "Validation Group", 5},
    {5, 80, "Expiration", 5},
    {6, 120, "Directory Subsets", 5},
    {0, 120, "Date & Time", 10},
    {1, 120, "Door", 10},
    {2, 130, "Modifier", 10},
    {3, 250, "Event", 10},
    {0, 80, "Index", 11},
    {1, 120, "Cardholder", 11},
    {2, 120, "Cardholder Set", 11},
};

// The numbers are indexes into kColumns: 21 and 22 are "Extended Talk Time" and "Directory
// Subsets" of set 9, and 29 is "Directory Subsets" of set 5.
bool IsCentred(int tableRow) {
    return tableRow == 21 || tableRow == 22 || tableRow == 29;
}

struct ReportType {
    int type;
    const char* title;
    int columnSet;
};

// Both cardholder reports use set 5 and therefore share their stored column widths. The title is
// printed at the head of each page.
const ReportType kReports[] = {
    {CRPListView::TYPE_TRANSMITTER_BLOCKS, "Block transmitters", 1},
    {CRPListView::TYPE_ALL_TRANSMITTERS, "All transtitters", 2},
    {CRPListView::TYPE_CARD_BLOCKS, "Block cards", 3},
    {CRPListView::TYPE_ALL_CARDS, "All cards", 4},
    {CRPListView::TYPE_CARDHOLDERS_MEDIA, "Cardholders with media", 5},
    {CRPListView::TYPE_CARDHOLDERS, "Cardholders without media", 5},
    {CRPListView::TYPE_ENTRY_CODES, "Entry codes", 8},
    {CRPListView::TYPE_DIRECTORY_CODES, "Phone entry numbers", 9},
    {CRPListView::TYPE_EVENT_LOG, "Eventlog", 10},
    {CRPListView::TYPE_CARDHOLDER_INDEX, "Cardholder Index", 11},
};

// Dots per inch. Fixed distances in the printing code are counted in these dots: the 70 left free
// in OnPrint are a little under a quarter inch.
constexpr int kPrintResolution = 300;
constexpr qreal kLeastMarginPoints = 18.0; // a quarter inch
// Printed columns stand this many blanks apart, so that the last word of one cell and the first of
// the next do not read as one phrase.
constexpr int kColumnGapBlanks = 2;

} // namespace

// --- Model ---

CListReportModel::CListReportModel(QObject* parent) : QAbstractTableModel(parent) {}

// Counts the rows announced to the view, not those stored. During a fill the store runs ahead, and
// Qt must not see a row before beginInsertRows has named it.
int CListReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_nShownRows;
}

int CListReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant CListReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_nShownRows || index.column() >= m_headings.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int(m_alignments[index.column()] | Qt::AlignVCenter);
    return QVariant();
}

QVariant CListReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headings.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_headings[section];
    if (role == Qt::TextAlignmentRole)
        return int(m_alignments[section] | Qt::AlignVCenter);
    return QVariant();
}

namespace {
// Rows are packed into blocks of one mebibyte, so a long report does not need a separate
// allocation for every cell.
constexpr size_t kBlockSize = size_t(1) << 20;

// A text's length and bytes: a 16-bit length, and the UTF-8 bytes (ASCII is copied as it is).
size_t EncodedSize(const QString& text) {
    // The first character outside ASCII settles it: the whole text is converted to count its
    // bytes. The result must agree exactly with what Encode writes, since StoreRow reserves just
    // that much.
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return 2 + size_t(text.toUtf8().size());
    }
    return 2 + size_t(text.size());
}

// Writes the length with its low byte first, then the bytes, and returns the place after them for
// the next text. A text of 300 bytes starts with 0x2C, 0x01. The size must fit 16 bits, which
// StoreRow ensures by cutting long texts.
char* Encode(const QString& text, char* out) {
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    const QByteArray utf8 = ascii ? QByteArray() : text.toUtf8();
    const size_t size = ascii ? size_t(text.size()) : size_t(utf8.size());
    out[0] = char(size & 0xFF);
    out[1] = char(size >> 8);
    out += 2;
    if (ascii) {
        for (QChar c : text)
            *out++ = char(c.unicode());
    } else {
        std::memcpy(out, utf8.constData(), size);
        out += size;
    }
    return out;
}

// The casts to uchar keep bytes from 0x80 up from turning negative where char is signed. 0x2C and
// 0x01 give 44 + 256 = 300.
size_t EncodedLength(const char* at) {
    return size_t(uchar(at[0])) | size_t(uchar(at[1])) << 8;
}
} // namespace

// Hands out the next bytes of the last block. A request that does not fit starts a new block and
// leaves the old one's tail unused; one larger than kBlockSize gets a block of its own size.
// Growing m_blocks moves the owning pointers and not the arrays, so the row pointers in m_rows
// stay valid.
char* CListReportModel::Reserve(size_t size) {
    if (m_blocks.empty() || m_nBlockUsed + size > m_nBlockSize) {
        m_nBlockSize = std::max(kBlockSize, size);
        m_blocks.push_back(std::make_unique<char[]>(m_nBlockSize));
        m_nBlockUsed = 0;
    }
    char* at = m_blocks.back().get() + m_nBlockUsed;
    m_nBlockUsed += size;
    return at;
}

void CListReportModel::StoreRow(const CRowTexts& texts) {
    // The columns stored: up to the last text that is not empty.
    size_t columns = 0;
    // Trailing empty texts are dropped, and Text() answers an empty string for them. The texts
    // "A", "", "B", "" are stored as three columns in 1 + 3 + 2 + 3 = 9 bytes, the first byte
    // being the column count.
    for (size_t c = 0; c < texts.size(); ++c) {
        if (!texts[c].isEmpty())
            columns = c + 1;
    }
    std::array<QString, MAX_COLUMNS> cut;
    size_t size = 1;
    for (size_t c = 0; c < columns; ++c) {
        // A text longer than the length field holds is cut, as a list cell would never show it.
        cut[c] = texts[c].size() > 0x3FFF ? texts[c].left(0x3FFF) : texts[c];
        size += EncodedSize(cut[c]);
    }
    char* at = Reserve(size);
    m_rows.push_back(at);
    *at++ = char(columns);
    for (size_t c = 0; c < columns; ++c)
        at = Encode(cut[c], at);
}

// The reverse of StoreRow: columns that were not stored come back as empty strings.
CListReportModel::CRowTexts CListReportModel::LoadRow(int row) const {
    CRowTexts texts;
    const char* at = m_rows[size_t(row)];
    const size_t columns = size_t(uchar(*at++));
    for (size_t c = 0; c < columns && c < texts.size(); ++c) {
        const size_t length = EncodedLength(at);
        texts[c] = QString::fromUtf8(at + 2, qsizetype(length));
        at += 2 + length;
    }
    return texts;
}

// The rows are decoded into memory of their own before the blocks are freed, because m_rows points
// into those blocks. The number of rows stays the same, so the callers need to announce nothing
// but the column change. It costs a full copy of the report, which is why columns are best changed
// while the list is empty.
void CListReportModel::Rewrite(const std::function<void(CRowTexts&)>& change) {
    std::vector<CRowTexts> rows;
    rows.reserve(m_rows.size());
    for (int r = 0; r < int(m_rows.size()); ++r)
        rows.push_back(LoadRow(r));
    m_rows.clear();
    m_blocks.clear();
    m_nBlockUsed = 0;
    for (CRowTexts& row : rows) {
        change(row);
        StoreRow(row);
    }
}

// Returns the place the column really got, after the position was brought into range, or -1 when
// MAX_COLUMNS are in use. AddColumn relies on that to keep its own arrays in step.
int CListReportModel::InsertColumn(int position, const QString& heading, Qt::Alignment alignment) {
    if (m_headings.size() >= MAX_COLUMNS)
        return -1;
    position = qBound(0, position, int(m_headings.size()));
    beginInsertColumns(QModelIndex(), position, position);
    m_headings.insert(position, heading);
    m_alignments.insert(position, alignment);
    if (!m_rows.empty()) {
        Rewrite([position](CRowTexts& row) {
            // Moves the texts from the position on one place to the right and empties the gap:
            // with position 1, a, b, c becomes a, "", b, c. The last place that is overwritten was
            // empty, since there were fewer headings than MAX_COLUMNS.
            std::move_backward(row.begin() + position, row.end() - 1, row.end());
            row[size_t(position)].clear();
        });
    }
    endInsertColumns();
    return position;
}

void CListReportModel::RemoveLastColumn() {
    if (m_headings.isEmpty())
        return;
    const int last = int(m_headings.size()) - 1;
    beginRemoveColumns(QModelIndex(), last, last);
    m_headings.removeLast();
    m_alignments.removeLast();
    // The texts are wiped along with the heading, so that a column added later does not show the
    // old ones.
    if (!m_rows.empty())
        Rewrite([last](CRowTexts& row) { row[size_t(last)].clear(); });
    endRemoveColumns();
}

// An empty model sends no reset. The row pointers and the blocks they point into are dropped
// together, and Reserve starts a new block when it finds none.
void CListReportModel::DeleteAllItems() {
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_blocks.clear();
    m_nBlockUsed = 0;
    m_nShownRows = 0;
    endResetModel();
}

// Texts beyond the present headings are dropped, so the columns must be set up before the rows
// arrive. During a fill the row is just stored and waits for ShowFilled; otherwise it is announced
// to the view at once.
void CListReportModel::AppendRow(const CListRowTexts& texts) {
    CRowTexts row;
    for (size_t c = 0; c < texts.size() && c < size_t(m_headings.size()); ++c)
        row[c] = texts[c];
    if (m_bFilling) {
        StoreRow(row);
        return;
    }
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at);
    StoreRow(row);
    m_nShownRows = int(m_rows.size());
    endInsertRows();
}

void CListReportModel::BeginFill() {
    m_bFilling = true;
}

// Announces the stored rows the view has not seen as one insertion: with 200 shown and 450 stored,
// rows 200 to 449. It may be called repeatedly during a fill.
void CListReportModel::ShowFilled() {
    if (m_nShownRows == int(m_rows.size()))
        return;
    beginInsertRows(QModelIndex(), m_nShownRows, int(m_rows.size()) - 1);
    m_nShownRows = int(m_rows.size());
    endInsertRows();
}

void CListReportModel::EndFill() {
    if (!m_bFilling)
        return;
    // The flag is lowered first, so rows appended by whatever the insertion sets off are announced
    // one by one again.
    m_bFilling = false;
    ShowFilled();
}

// Steps over the texts before the wanted one by their lengths, as a row has no index of its
// columns. The row is checked against the stored rows, not the shown ones.
QString CListReportModel::Text(int row, int column) const {
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= MAX_COLUMNS)
        return QString();
    const char* at = m_rows[size_t(row)];
    const int columns = uchar(*at++);
    for (int c = 0; c < column && c < columns; ++c)
        at += 2 + EncodedLength(at);
    if (column >= columns)
        return QString();
    return QString::fromUtf8(at + 2, qsizetype(EncodedLength(at)));
}

// --- View ---

CRPListView::CRPListView(QWidget* parent) : QTableView(parent), m_pModel(new CListReportModel(this)) {
    setModel(m_pModel);
    setItemDelegate(new CListCtrlExDelegate(this));
    // A report list: no grid, no row numbers, every row one line high.
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The minimum is lowered so that the row height set next is not raised by the style's own
    // least size.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    header()->setHighlightSections(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
    // The signal also comes for widths set by the program; OnSectionResized tells them apart by
    // m_bSizingColumns.
    connect(header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { OnSectionResized(column, newSize); });
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, &CRPListView::FitColumns);
    OnInitialUpdate();
}

CRPListView::~CRPListView() = default;

void CRPListView::OnInitialUpdate() {
    m_pDoc = GetActiveDoc();
    // A new view starts without a report, whatever type the document had before.
    if (m_pDoc)
        m_pDoc->SetReportType(TYPE_NONE);
    OnUpdate();
}

QString CRPListView::ColumnHeading(int tableRow) {
    return tableRow >= 0 && tableRow < COLUMN_TABLE_ROWS ? QString::fromLatin1(kColumns[tableRow].heading)
                                                         : QString();
}

int CRPListView::ColumnDefaultWidth(int tableRow) {
    return tableRow >= 0 && tableRow < COLUMN_TABLE_ROWS ? kColumns[tableRow].width : 0;
}

// The added 3 rounds to the nearest pixel: a table width of 80 with an average character of 7
// gives (560 + 3) / 6 = 93. A table width of 0 means the row number is out of range.
int CRPListView::DefaultColumnWidth(int tableRow) const {
    const int tableWidth = ColumnDefaultWidth(tableRow);
    if (tableWidth == 0)
        return 0;
    // The table's widths suit a font whose characters average 6 pixels: they grow with this one's.
    const int scaled = (tableWidth * fontMetrics().averageCharWidth() + 3) / 6;
    // And the heading is never cut.
    return std::max(scaled, HeadingWidth(tableRow));
}

int CRPListView::HeadingWidth(int tableRow) const {
    QStyleOptionHeader option;
    option.initFrom(header());
    option.text = ColumnHeading(tableRow);
    option.fontMetrics = header()->fontMetrics();
    // The style is asked for the whole section, because the space around the text differs from
    // style to style.
    const QSize heading =
        header()->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header());
    return heading.width();
}

void CRPListView::SetupColumns(int columnSet) {
    for (int row = 0; row < COLUMN_TABLE_ROWS; ++row) {
        if (kColumns[row].columnSet == columnSet)
            AddColumn(row);
    }
}

void CRPListView::AddColumn(int tableRow) {
    if (tableRow < 0 || tableRow >= COLUMN_TABLE_ROWS)
        return;
    const ColumnRow& c = kColumns[tableRow];
    // A stored width of 0 means there is none, and the default is used. A stored one also marks
    // the column as kept, so FitColumns leaves it alone.
    const int stored = theApp.m_acbProgramSetting.GetColumnWidth(tableRow);
    const int width = stored != 0 ? stored : DefaultColumnWidth(tableRow);
    // Inserting and resizing sections makes the header report new sizes; while the flag is set
    // they are not taken for the operator's. The previous value comes back on every way out, which
    // lets these guarded methods call one another.
    const QScopedValueRollback sizing(m_bSizingColumns, true);
    const int at = m_pModel->InsertColumn(c.position, QString::fromLatin1(c.heading),
                                          IsCentred(tableRow) ? Qt::AlignHCenter : Qt::AlignLeft);
    if (at < 0)
        return;
    // The three arrays run parallel to the model's columns, so their entries from the new place on
    // move up by one, last first so that none is overwritten.
    for (int i = m_nColumns; i > at; --i) {
        m_aColumnRow[i] = m_aColumnRow[i - 1];
        m_aColumnOwn[i] = m_aColumnOwn[i - 1];
        m_aColumnKept[i] = m_aColumnKept[i - 1];
    }
    m_aColumnRow[at] = tableRow;
    m_aColumnOwn[at] = width;
    m_aColumnKept[at] = stored != 0;
    ++m_nColumns;
    header()->resizeSection(at, width);
    // With a new column nothing counts as measured, so the next rows inserted are fitted from the
    // first one again.
    m_nFittedRows = 0;
    StretchLastColumn();
}

void CRPListView::FitColumns() {
    // The rows shown first decide; later rows (a long log still being read) move nothing.
    constexpr int kFitRows = 100;
    const int rows = std::min(m_pModel->rowCount(), kFitRows);
    // Runs for every batch of rows but measures the new ones among the first hundred. If 10 rows
    // come and then 1000, the second call looks at rows 10 to 99, and later calls return here.
    if (rows <= m_nFittedRows || m_nColumns == 0)
        return;
    const QFontMetrics metrics = fontMetrics();
    // A long text does not take the whole pane: it is cut as before.
    const int widest = 45 * metrics.averageCharWidth();
    for (int c = 0; c < m_nColumns; ++c) {
        if (m_aColumnKept[c])
            continue;
        // The first measurement starts from 0, so a default width wider than the contents can
        // shrink. Later ones start from the width reached so far.
        int width = m_nFittedRows == 0 ? 0 : m_aColumnOwn[c];
        for (int row = m_nFittedRows; row < rows; ++row)
            width = std::max(width, CListCtrlExDelegate::CellWidth(metrics, m_pModel->Text(row, c), c));
        // Never narrower than the heading.
        width = std::max(std::min(width, widest), HeadingWidth(m_aColumnRow[c]));
        m_aColumnOwn[c] = width;
    }
    m_nFittedRows = rows;
    const QScopedValueRollback sizing(m_bSizingColumns, true);
    for (int c = 0; c < m_nColumns; ++c)
        header()->resizeSection(c, m_aColumnOwn[c]);
    StretchLastColumn();
}

// Lets the last column take what the others leave, without changing its own width. With own widths
// of 100, 150 and 80 in a viewport of 600, it is shown 600 - 250 = 350 wide; in a viewport of 300
// it keeps its 80 and the table scrolls.
void CRPListView::StretchLastColumn() {
    if (m_nColumns == 0)
        return;
    const QScopedValueRollback sizing(m_bSizingColumns, true);
    // A column that was last before another came after it has its own width again.
    int others = 0;
    for (int c = 0; c + 1 < m_nColumns; ++c) {
        if (header()->sectionSize(c) != m_aColumnOwn[c])
            header()->resizeSection(c, m_aColumnOwn[c]);
        others += m_aColumnOwn[c];
    }
    const int last = m_nColumns - 1;
    const int width = std::max(m_aColumnOwn[last], viewport()->width() - others);
    if (header()->sectionSize(last) != width)
        header()->resizeSection(last, width);
}

// Records a width the operator dragged. If the last column is dragged narrower than the free
// space, its own width is remembered while StretchLastColumn shows it filling the space again.
void CRPListView::OnSectionResized(int column, int newSize) {
    if (m_bSizingColumns || column < 0 || column >= m_nColumns)
        return;
    // The operator's width is the column's own from now on.
    m_aColumnOwn[column] = newSize;
    m_aColumnKept[column] = true;
    StretchLastColumn();
}

void CRPListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    StretchLastColumn();
}

void CRPListView::ClearColumns() {
    CBusyCursor wait;
    const QScopedValueRollback sizing(m_bSizingColumns, true);
    // Emptying the rows first spares RemoveLastColumn from rewriting them for each column it takes
    // away.
    m_pModel->DeleteAllItems();
    m_nFittedRows = 0;
    while (m_nColumns != 0) {
        --m_nColumns;
        const int tableRow = m_aColumnRow[m_nColumns];
        // The column's own width is stored and not the section's size, since the last section may
        // be stretched to fill the pane.
        theApp.m_acbProgramSetting.SetColumnWidth(tableRow, m_aColumnOwn[m_nColumns]);
        m_pModel->RemoveLastColumn();
    }
}

void CRPListView::AddRow(const CListRowTexts& texts) {
    // A row whose first text is empty is left out of the report.
    if (texts[0].isEmpty())
        return;
    m_pModel->AppendRow(texts);
}

void CRPListView::OnUpdate() {
    m_pModel->DeleteAllItems();
    ClearColumns();
    if (!m_pDoc)
        return;
    // An update during the search (the dialog lets events through) would empty the list under it.
    if (m_bSearching) {
        DeferUntilSearchEnds([self = QPointer<CRPListView>(this)] {
            if (self)
                self->OnUpdate();
        });
        return;
    }
    const auto type = static_cast<signed char>(m_pDoc->GetReportType());
    if (type == TYPE_NONE) {
        m_strReportTitle.clear();
        return;
    }
    const ReportType* report = nullptr;
    for (const ReportType& r : kReports) {
        if (r.type == type)
            report = &r;
    }
    // A type without an entry in kReports leaves the list without columns.
    if (!report)
        return;
    m_strReportTitle = QString::fromLatin1(report->title);
    // The headings come before the rows because AppendRow drops texts that have no column.
    SetupColumns(report->columnSet);
    // Without an open installation there are no tables to read: the headings alone.
    if (!GlobalRecordsetsOpen())
        return;
    CBusyCursor wait;
    // From here to EndFill the rows are only stored, so the view takes them in one insertion. The
    // event log is the exception: it calls ShowFilled in between.
    m_pModel->BeginFill();
    const CListRowSink add = RowSink();
    switch (type) {
    case TYPE_TRANSMITTER_BLOCKS:
        ListTransmitterBlocks(add);
        break;
    case TYPE_ALL_TRANSMITTERS:
        ListAllTransmitters(add);
        break;
    case TYPE_CARD_BLOCKS:
        ListCardBlocks(add);
        break;
    case TYPE_ALL_CARDS:
        ListAllCards(add);
        break;
    case TYPE_CARDHOLDERS_MEDIA:
        ListCardholders(*m_pDoc, true, add);
        break;
    case TYPE_CARDHOLDERS:
        ListCardholders(*m_pDoc, false, add);
        break;
    case TYPE_ENTRY_CODES:
        ListEntryCodes(EEntryCodeOrder::Key, add);
        break;
    case TYPE_DIRECTORY_CODES:
        ListDirectoryCodes(*m_pDoc, add);
        break;
    case TYPE_CARDHOLDER_INDEX:
        ListCardholderIndex(add);
        break;
    case TYPE_EVENT_LOG:
        FillEventLog();
        break;
    default:
        break;
    }
    m_pModel->EndFill();
}

// In the entry code report a click on any heading lists the codes again by their text, while
// OnUpdate lists them by key. Other reports are simply built anew after SortListReportColumn has
// been told the column.
void CRPListView::OnColumnClick(int column) {
    SortListReportColumn(column, m_pDoc && m_pDoc->GetReportType() == TYPE_ENTRY_CODES);
    viewport()->update();
    if (m_pDoc && m_pDoc->GetReportType() == TYPE_ENTRY_CODES) {
        m_pModel->DeleteAllItems();
        ClearColumns();
        m_strReportTitle = QStringLiteral("Entry codes");
        SetupColumns(8);
        CBusyCursor wait;
        m_pModel->BeginFill();
        ListEntryCodes(EEntryCodeOrder::CodeText, RowSink());
        m_pModel->EndFill();
    } else {
        OnUpdate();
    }
}

void CRPListView::closeEvent(QCloseEvent* event) {
    // Closing during a search would clear the columns while rows are still being added. The close
    // is put off and the search told to stop; the QPointer covers a view that is gone when the
    // deferred action runs.
    if (DeferUntilSearchEnds([self = QPointer<CRPListView>(this)] {
            if (self)
                self->close();
        })) {
        event->ignore();
        return;
    }
    OnClose();
    event->accept();
}

void CRPListView::OnClose() {
    m_fontPrint = QFont();
    // Clearing the columns is also what stores their widths, so they are kept for the next time.
    ClearColumns();
}

// --- Rows ---

CListRowSink CRPListView::RowSink() {
    // The sink holds a plain pointer to this view, so it must not be used after the view is gone.
    return [this](const CListRowTexts& texts) { AddRow(texts); };
}

// --- Printing ---

void CRPListView::Print() {
    QPrinter printer;
    printer.setResolution(kPrintResolution);
    if (!OnPreparePrinting(printer))
        return;
    // A printer or file that offers the paper to its edge gets a quarter inch all round, so nothing
    // is cut off by a printer that cannot reach the edge; larger margins of the printer stay.
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Point);
    // Each side is raised by itself: a margin of 12 points becomes 18, one of 30 stays 30.
    const QMarginsF least(
        std::max(margins.left(), kLeastMarginPoints), std::max(margins.top(), kLeastMarginPoints),
        std::max(margins.right(), kLeastMarginPoints), std::max(margins.bottom(), kLeastMarginPoints));
    if (least != margins)
        printer.setPageMargins(least, QPageLayout::Point);
    OnBeginPrinting(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // Taken after the margins are set: the painter's device measures the area inside them, with
    // its origin at the corner of that area.
    const QRect page(0, 0, painter.device()->width(), painter.device()->height());
    // The first page is printed before m_bMorePages is looked at, so a report without rows still
    // gives one page with its headings.
    for (int pageNumber = 1;; ++pageNumber) {
        if (pageNumber > 1)
            printer.newPage();
        OnPrint(painter, page, pageNumber);
        if (!m_bMorePages)
            break;
    }
    painter.end();
}

bool CRPListView::OnPreparePrinting(QPrinter& printer) {
    // The number of rows is fixed for the whole printout before the dialog opens, so that every
    // page works towards the same end.
    m_nPrintRows = m_pModel->rowCount();
    m_nNextPrintRow = 0;
    m_bMorePages = true;
    QPrintDialog dialog(&printer, this);
    return DoModal(dialog) == QDialog::Accepted;
}

void CRPListView::OnBeginPrinting(QPrinter& printer) {
    // "Courier New" where it is installed, else the system's monospaced face; 10 points at the
    // printer's resolution.
    m_fontPrint = QFont(QStringLiteral("Courier New"));
    m_fontPrint.setStyleHint(QFont::TypeWriter);
    m_fontPrint.setFixedPitch(true);
    m_fontPrint.setPointSize(10);
    m_fontPrint.setWeight(QFont::Normal);
    LayOutPrintColumns(printer);
}

// Works out m_aColumnX and m_aColumnWidth, which the heading line and the rows both use, and may
// make m_fontPrint smaller. It must therefore run before the first page and with the printer's
// final margins.
void CRPListView::LayOutPrintColumns(QPaintDevice& device) {
    const int columns = std::min(m_pModel->columnCount(), int(CListReportModel::MAX_COLUMNS));
    const int left = 10;
    const int room = device.width() - left;
    // Each column is as wide as its heading and its widest printed cell, and two blanks apart from
    // the next. A row wider than the page makes the font smaller, down to 6 points (small, but still
    // read on paper) before any cell is cut short.
    constexpr qreal kSmallestPoints = 6.0;
    std::vector<int> need(static_cast<size_t>(columns)), least(static_cast<size_t>(columns));
    int total = 0;
    const bool fixed = QFontInfo(m_fontPrint).fixedPitch();
    // Text widths do not follow the point size exactly, so the columns are measured again after
    // each change, at most eight times. A total of 3000 in a room of 2400 takes 10 points to 10 *
    // 0.8 * 0.995 = 7.96; the factor goes slightly below the goal to save further rounds.
    for (int tries = 0; tries < 8; ++tries) {
        const QFontMetrics metrics(m_fontPrint, &device);
        const int gap = kColumnGapBlanks * metrics.horizontalAdvance(QLatin1Char(' '));
        total = 0;
        for (int c = 0; c < columns; ++c) {
            least[size_t(c)] = metrics.horizontalAdvance(m_pModel->Heading(c)) + gap;
            // In a font of fixed pitch the longest plain text is the widest: it alone is measured.
            int widest = 0;
            QString longest;
            for (int row = 0; row < m_nPrintRows; ++row) {
                const QString text = m_pModel->Text(row, c);
                bool plain = fixed;
                // Printable ASCII alone counts as plain. Other characters may be drawn from
                // another font with other widths, so such texts are measured one by one.
                for (qsizetype i = 0; plain && i < text.size(); ++i)
                    plain = text[i].unicode() >= 0x20 && text[i].unicode() < 0x7F;
                if (!plain)
                    widest = std::max(widest, metrics.horizontalAdvance(text));
                else if (text.size() > longest.size())
                    longest = text;
            }
            widest = std::max(widest, metrics.horizontalAdvance(longest));
            need[size_t(c)] = std::max(least[size_t(c)], widest + gap);
            total += need[size_t(c)];
        }
        if (total <= room || m_fontPrint.pointSizeF() <= kSmallestPoints)
            break;
        m_fontPrint.setPointSizeF(
            std::max(kSmallestPoints, m_fontPrint.pointSizeF() * qreal(room) / qreal(total) * 0.995));
    }
    // Still too wide: every column keeps its heading and the rest of the page is shared by what the
    // columns need beyond it; a cell that does not fit is elided within its column.
    std::vector<int> width = need;
    if (total > room) {
        int leastTotal = 0;
        for (int w : least)
            leastTotal += w;
        // Example with a room of 1000, headings of 600 and a full need of 1400: 400 are spare and
        // 800 wanted, so a column with a heading of 100 and a need of 300 gets 100 + 200 * 400 /
        // 800 = 200. If the headings alone are too wide, each shrinks in proportion: 100 out of
        // 1500 becomes 66.
        const int spare = std::max(0, room - leastTotal);
        const int wanted = total - leastTotal;
        for (int c = 0; c < columns; ++c) {
            if (leastTotal > room)
                width[size_t(c)] = int(qint64(least[size_t(c)]) * room / leastTotal);
            else
                width[size_t(c)] = least[size_t(c)] + int(qint64(need[size_t(c)] - least[size_t(c)]) * spare /
                                                          std::max(1, wanted));
        }
    }
    int x = left;
    for (int c = 0; c < columns; ++c) {
        m_aColumnX[c] = x;
        m_aColumnWidth[c] = width[size_t(c)];
        x += width[size_t(c)];
    }
}

QString CRPListView::PrintedCell(const QFontMetrics& metrics, const QString& text, int column) const {
    // The blanks that part a column from the next are not the cell's.
    const int room = m_aColumnWidth[column] - kColumnGapBlanks * metrics.horizontalAdvance(QLatin1Char(' '));
    return metrics.horizontalAdvance(text) <= room ? text : metrics.elidedText(text, Qt::ElideRight, room);
}

int CRPListView::LineHeight(QPainter& painter) const {
    // Measured with the print font: the painter's own font is the application's, often smaller, and
    // rows of the print font would overlap.
    return QFontMetrics(m_fontPrint, painter.device()).height();
}

void CRPListView::OnPrint(QPainter& painter, const QRect& page, int pageNumber) {
    // The free 70 dots below matter to PrintRows, whose last row may start just above the bottom
    // of this rectangle and run on past it.
    const QRect rect = page.adjusted(0, 70, 0, -70);
    int y = rect.top();
    PrintPageHeader(painter, rect, pageNumber, y);
    m_bMorePages = PrintRows(painter, rect, y);
}

// Moves y down past the heading block, so PrintRows can start where it ends. With a line height of
// 40 and q of 10, the first rule is at 100, the headings start at 160, the second rule is at 210
// and the rows begin at 220. drawText places the baseline, hence the ascent added to y.
void CRPListView::PrintPageHeader(QPainter& painter, const QRect& rect, int pageNumber, int& y) {
    const int h = LineHeight(painter);
    const int q = h / 4;
    const QFont previous = painter.font();
    painter.setFont(m_fontPrint);
    const QFontMetrics metrics(m_fontPrint, painter.device());
    const QString installation = m_pDoc ? m_pDoc->m_strInstallationName : QString();
    const QString date = CClock::Now().toString(QStringLiteral("MM/dd/yy hh:mm AP"));
    const int dateWidth = metrics.horizontalAdvance(date);
    // A long installation name is elided before the date rather than written over it.
    painter.drawText(
        rect.left(), y + metrics.ascent(),
        metrics.elidedText(QStringLiteral("%1 Report - Installation: %2").arg(m_strReportTitle, installation),
                           Qt::ElideRight, rect.width() - dateWidth - 2 * metrics.horizontalAdvance(u' ')));
    painter.drawText(rect.right() - dateWidth, y + metrics.ascent(), date);
    y += h + q;
    const QString pageText = QString::asprintf("Page %02d", pageNumber);
    painter.drawText(rect.right() - metrics.horizontalAdvance(pageText), y + metrics.ascent(), pageText);
    y += h + q;
    painter.drawLine(rect.left(), y, rect.right(), y);
    y += q;
    y += h + q;
    for (int c = 0; c < m_pModel->columnCount() && c < CListReportModel::MAX_COLUMNS; ++c)
        painter.drawText(m_aColumnX[c], y + metrics.ascent(), PrintedCell(metrics, m_pModel->Heading(c), c));
    y += h + q;
    painter.drawLine(rect.left(), y, rect.right(), y);
    y += q;
    painter.setFont(previous);
}

// Prints from m_nNextPrintRow, which carries over from page to page, and returns whether rows are
// left.
bool CRPListView::PrintRows(QPainter& painter, const QRect& rect, int y) {
    const int h = LineHeight(painter);
    // Rows stand a little closer than the font's line height: 40 gives a step of 35.
    const int step = int(h * 0.88);
    const QFont previous = painter.font();
    painter.setFont(m_fontPrint);
    if (m_pModel->rowCount() > 0) {
        while (m_nNextPrintRow < m_nPrintRows) {
            PrintRow(painter, m_nNextPrintRow, y);
            ++m_nNextPrintRow;
            y += step;
            // Checked after a row is drawn, so a page takes at least one row while any remain.
            // Without that, a very small page would make Print's loop endless.
            if (y >= rect.bottom())
                break;
        }
    }
    painter.setFont(previous);
    return m_nNextPrintRow < m_nPrintRows;
}

void CRPListView::PrintRow(QPainter& painter, int row, int y) {
    // Measures with the painter's present font, so PrintRows must have set the print font before
    // calling.
    const QFontMetrics metrics(painter.font(), painter.device());
    for (int c = 0; c < m_pModel->columnCount() && c < CListReportModel::MAX_COLUMNS; ++c)
        painter.drawText(m_aColumnX[c], y + metrics.ascent(),
                         PrintedCell(metrics, m_pModel->Text(row, c), c));
}

// --- Event log ---

namespace {
// Searches nest when an update arrives at another list during one; the innermost is last.
std::vector<CRPListView*> g_searchingViews;
} // namespace

CRPListView* CRPListView::SearchingView() {
    return g_searchingViews.empty() ? nullptr : g_searchingViews.back();
}

// Returns false when no search runs, and the caller then does its work at once. Otherwise the
// action is queued and the search is asked to stop, which takes effect the next time ListEventLog
// calls back.
bool CRPListView::DeferUntilSearchEnds(std::function<void()> action) {
    if (!m_bSearching)
        return false;
    m_bStopSearch = true;
    m_afterSearch.push_back(std::move(action));
    return true;
}

void CRPListView::FillEventLog() {
    CCancelProgressDlg dlg(107);
    dlg.Create(this);
    // The number of matching records is not known beforehand, so the count in the message takes
    // the place of the bar.
    dlg.m_wndProgress->hide();
    m_bSearching = true;
    // A stop request left from an earlier search would end this one at its first record.
    m_bStopSearch = false;
    g_searchingViews.push_back(this);
    // The first rows show their progress every ten rows; after those, every tenth row once a
    // moment has passed, so that a long log is not held up by its own progress.
    constexpr int kEveryRowFrom = 100;
    constexpr qint64 kProgressMs = 50;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    const int count = ListEventLog(*m_pDoc, RowSink(), [&](int read) {
        bool cancel = false;
        // Records 10, 20 and so on up to 90 report every time. From 100 on, a tenth record reports
        // when 50 milliseconds have passed since the last report.
        if (read % 10 == 0 && (read < kEveryRowFrom || sinceProgress.elapsed() >= kProgressMs)) {
            // The first screens fill as the rows come; later rows reach the view once they are as
            // many as it has, so that it takes a long log in a few steps.
            if (m_pModel->rowCount() < kEveryRowFrom * 10 || m_pModel->PendingRows() >= m_pModel->rowCount())
                m_pModel->ShowFilled();
            dlg.SetMessage(QStringLiteral("                        %1 records found.").arg(read));
            cancel = dlg.CheckCancelButton();
            sinceProgress.restart();
        }
        // Returning false ends the reading. m_bStopSearch is tested at every record, also between
        // two progress reports, while Cancel is noticed when a report is due.
        return !cancel && !m_bStopSearch;
    });
    if (count == 0)
        AfxMessageBox(QStringLiteral("No records found."), MB_OK);
    const bool reportCount = count > 0;
    // Closed before the count is announced, so that the window behind the message box is enabled
    // again.
    dlg.DestroyWindow();
    m_bSearching = false;
    // Removed by value and not from the end, so the list stays right whichever of the nested
    // searches ends first.
    std::erase(g_searchingViews, this);
    if (reportCount) {
        AfxMessageBox(count == 1 ? QStringLiteral("1 record found.")
                                 : QStringLiteral("%1 records found.").arg(count),
                      MB_ICONINFORMATION);
    }
    // What arrived during the search runs once this update has returned.
    std::vector<std::function<void()>> after;
    // The swap leaves m_afterSearch empty, so a search started by one of these actions collects
    // its own. The zero timers run them from the event loop, after OnUpdate has finished its fill.
    after.swap(m_afterSearch);
    for (auto& action : after)
        QTimer::singleShot(0, std::move(action));
}
