// The memory-use page: module size, free pages and what each kind of record takes. It only reads;
// rows are counted without moving the program-wide recordsets.

#include "setup/TabNodeAdvanced.h"

#include "application/CVDoc.h"
#include "database/GlobalRecordsets.h"
#include "memory_image/TKConstants.h"
#include "platform/MessageBox.h"
#include "views/CommControlForm.h"
#include "views/FrameHelpers.h"
#include "views/ListCtrlEx.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shows how a controller's memory is used: module size, free pages, a usage bar, a table by kind
// of record, and the firmware version. All the work is done once, in the constructor, so the
// figures do not follow later changes while the page is open. ModuleTotal turns the size code into
// a number of pages, on which both the bar and FillUsageTable rest. FillUsageTable also uses
// m_nFreePages, which must therefore be read before it is called.
constexpr int kBlockNumbers = 474;   // numbers of one block page
constexpr int kRecordsPerPage = 127; // entry codes or cardholders of one page
// A fixed charge that also enters the sum compared in the test mode at the end of FillUsageTable.
constexpr int kSystemPages = 2;

// Rounds up to whole pages: at 127 a page, 127 records take 1 page, 128 take 2 and none take 0.
// perPage must not be 0.
int PagesFor(int count, int perPage) {
    return (count + perPage - 1) / perPage;
}

} // namespace

// Builds all controls first, then fills them from the document's image. Without a document it
// stops in between, leaving the value labels and the table empty.
CTabNodeAdvanced::CTabNodeAdvanced(CCVDoc* doc, QWidget* parent) : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabNodeAdvanced"));

    auto* status = new QGroupBox(QStringLiteral("Memory status"), this);
    m_stModuleSize = new QLabel(status);
    m_stModuleSize->setObjectName(QStringLiteral("m_stModuleSize"));
    m_stFreePages = new QLabel(status);
    m_stFreePages->setObjectName(QStringLiteral("m_stFreePages"));
    m_barMemory = new QProgressBar(status);
    m_barMemory->setObjectName(QStringLiteral("m_barMemory"));
    m_barMemory->setTextVisible(false);
    auto* rows = new QFormLayout(status);
    rows->addRow(QStringLiteral("Memory Module Size:"), m_stModuleSize);
    rows->addRow(QStringLiteral("Number of free pages:"), m_stFreePages);
    rows->addRow(QStringLiteral("Memory usage status:"), m_barMemory);

    m_lstUsage = new CListCtrlEx(this);
    m_lstUsage->setObjectName(QStringLiteral("m_lstUsage"));
    // The given widths, or what the texts need in this font, whichever is larger.
    const QFontMetrics metrics = m_lstUsage->fontMetrics();
    // Allows 16 pixels beyond the text: with a given width of 110, a text of 90 pixels keeps 110
    // and one of 100 gets 116.
    const auto fit = [&](const QString& text, int width) {
        return std::max(width, metrics.horizontalAdvance(text) + 16);
    };
    m_lstUsage->InsertColumn(0, QString(), CListCtrlEx::LVCFMT_LEFT,
                             fit(QStringLiteral("Used by System [kb]"), 110));
    // The three titles take columns 1 to 3, which leaves 4 for "Memory [kb]". FillUsageTable
    // writes its cells by these same numbers.
    int column = 1;
    for (const char* title : {"Available", "Assigned", "Total"})
        m_lstUsage->InsertColumn(column++, QString::fromLatin1(title), CListCtrlEx::LVCFMT_RIGHT,
                                 fit(QString::fromLatin1(title), 72));
    m_lstUsage->InsertColumn(column, QStringLiteral("Memory [kb]"), CListCtrlEx::LVCFMT_RIGHT,
                             fit(QStringLiteral("Memory [kb]"), 75));
    m_lstUsage->setEnabled(false);
    m_lstUsage->setMinimumHeight(200);
    auto* tableNote = new QLabel(
        QStringLiteral("Note: The memory information on this screen is updated when you press the \"Program "
                       "Networks\" button."),
        this);
    tableNote->setWordWrap(true);

    auto* version = new QGroupBox(QStringLiteral("Version"), this);
    m_stVersion = new QLabel(version);
    m_stVersion->setObjectName(QStringLiteral("m_stVersion"));
    m_stVersionNote = new QLabel(
        QStringLiteral(
            "Note: If the TK/II version number is unknown, then the panel was installed prior to "
            "upgrading Corvane.\n\nThe version number will be displayed the next time you initialize "
            "the memory module and reinstall the panel."),
        version);
    m_stVersionNote->setObjectName(QStringLiteral("m_stVersionNote"));
    m_stVersionNote->setWordWrap(true);
    auto* versionRows = new QVBoxLayout(version);
    versionRows->addWidget(new QLabel(QStringLiteral("Corvane: 1.54"), version));
    versionRows->addWidget(m_stVersion);
    versionRows->addWidget(m_stVersionNote);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(m_lstUsage);
    layout->addWidget(tableNote);
    layout->addWidget(version);
    layout->addStretch(1);

    // The base part of the page is complete here; everything below reads through the document.
    if (!m_pDoc)
        return;
    CTKNodeSettingsMemory& image = m_pDoc->m_nodeSettings;
    image.GetMemorySizeCode(&m_nSizeCode, true);
    m_nFreePages = image.GetFreePageCount();
    QString firmware;
    image.GetFirmwareVersion(&firmware);
    m_stVersion->setText(VersionText(firmware));
    // The note is shown only for an unknown version. The comparison is with the exact text that
    // VersionText returns, so the two must be changed together.
    m_stVersionNote->setVisible(m_stVersion->text() == QLatin1String("TK/II: Unknown"));

    // The document's used pages come off the image's free count: 40 free and 5 used are shown as
    // 35. The last row of the table shows m_nFreePages without this deduction.
    const int used = m_pDoc->AddUsedPages(0);
    m_stFreePages->setText(QString::number(m_nFreePages - used));
    QString sizeText;
    const int total = ModuleTotal(m_nSizeCode, &sizeText);
    // An unrecognised size code leaves the text empty, and the label then stays blank.
    if (!sizeText.isEmpty())
        m_stModuleSize->setText(sizeText);
    // With a total of 0 the range is 0 to 0, which Qt draws as a busy indicator instead of a
    // level.
    m_barMemory->setRange(0, total);
    // The bar shows the occupied part: a total of 64 with 40 free and 5 used gives 29. The clamp
    // keeps the value in range when the counts do not agree with the module size.
    m_barMemory->setValue(std::clamp(total - m_nFreePages + used, 0, total));
    FillUsageTable(total);
}

// The text is written only when a code matches, so the caller's string must start empty if it is
// to tell the cases apart. The pointer is used without a check and must not be null.
int CTabNodeAdvanced::ModuleTotal(int sizeCode, QString* text) {
    struct Module {
        int code;
        const char* text;
        int pages;
    };
    static const Module modules[] = {{TK_SIZE_16K, "Small, 16K", 16},
                                     {TK_SIZE_64K, "Medium, 64K", 64},
                                     {TK_SIZE_128K, "Large, 128K", 128},
                                     {TK_SIZE_256K, "X-Large, 256K", 256}};
    for (const Module& m : modules) {
        if (m.code == sizeCode) {
            *text = QString::fromLatin1(m.text);
            return m.pages;
        }
    }
    return 0;
}

// A known version starts with a digit from 1 to 9 and is not "5.0e": "2.1" gives "TK/II: 2.1",
// while "0.9" and an empty text give the unknown form. The empty test must stand before the first
// character is read.
QString CTabNodeAdvanced::VersionText(const QString& firmware) {
    const bool known = firmware != QLatin1String("5.0e") && !firmware.isEmpty() &&
                       firmware[0] >= QLatin1Char('1') && firmware[0] <= QLatin1Char('9');
    return known ? QStringLiteral("TK/II: ") + firmware : QStringLiteral("TK/II: Unknown");
}

// Collects the rows in a list, summing their pages on the way, and then copies them to the table.
// In the test mode the sum is compared with the pages the image reports as taken.
void CTabNodeAdvanced::FillUsageTable(int total) {
    struct Row {
        const char* title;
        QString available, assigned, total, memory;
    };
    std::vector<Row> rows;
    const auto number = [](int n) { return QString::number(n); };
    const QString dash = QStringLiteral("-");
    int memorySum = 0;
    // Every row added this way counts in memorySum. The closing "Memory [kb]" row is pushed
    // directly because it is itself a total and would be counted on top of its parts.
    const auto addRow = [&](const char* title, const QString& available, int assigned, int sum, int memory) {
        rows.push_back({title, available, number(assigned), number(sum), number(memory)});
        memorySum += memory;
    };
    // Counted by the engine with bound conditions; the program-wide recordsets keep their rows.
    const CCriteria free = Crit("UserID") == 0 && Crit("Suspended") == true;
    // The exact opposite of the condition above, so a row with both fields set is counted in one
    // of the two and not in both.
    const CCriteria taken = Crit("UserID") != 0 || Crit("Suspended") == false;
    // A database error skips the remaining record rows, but those already collected are kept, and
    // the event log, system and memory rows still follow. memorySum then covers only the rows that
    // were added.
    try {
        int available = g_setTransmitters.CountRows(free);
        int assigned = g_setTransmitters.CountRows(taken);
        // The larger of two figures is charged: the pages the count needs and the number of block
        // rows. 475 transmitters need 2 pages by count, but with 3 block rows the row shows 3.
        addRow("Transmitters", number(available), assigned, available + assigned,
               std::max(PagesFor(available + assigned, kBlockNumbers), g_setTransmitterBlocks.CountRows()));
        available = g_setCards.CountRows(free);
        assigned = g_setCards.CountRows(taken);
        addRow("Cards", number(available), assigned, available + assigned,
               std::max(PagesFor(available + assigned, kBlockNumbers), g_setCardBlocks.CountRows()));
        // Entry codes have no free rows to count, so "Available" is a dash and the total equals
        // the assigned number; cardholders are treated alike.
        const int codes = g_setEntryCodes.CountRows();
        addRow("Entry Codes", dash, codes, codes, PagesFor(codes, kRecordsPerPage));
        bool accessEntry = false;
        m_pDoc->GetSetAccessEntry(&accessEntry, true);
        // Directory entries are counted only for an access entry controller. For others both
        // counts are 0.
        available = accessEntry ? g_setPhoneEntries2.CountRows(Crit("UserID") == 0) : 0;
        assigned = accessEntry ? g_setPhoneEntries2.CountRows(Crit("UserID") != 0) : 0;
        // One page is charged on top of those for the entries, so even an empty directory takes 1.
        addRow("Directory Codes", number(available), assigned, available + assigned,
               PagesFor(available + assigned, TK_DIRECTORY_ENTRIES_PER_PAGE) + 1);
        const int cardholders = g_setUsers2.CountRows();
        addRow("Cardholders", dash, cardholders, cardholders, PagesFor(cardholders, kRecordsPerPage));
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
    int slotCount = 0;
    m_pDoc->m_nodeSettings.GetEventSlotCount(&slotCount);
    // All slots of the log count as both available and assigned, since the log's pages are taken
    // whether or not events fill them.
    addRow("Event Log", number(slotCount), slotCount, slotCount, PagesFor(slotCount, TK_EVENTS_PER_PAGE));
    addRow("Used by System [kb]", dash, kSystemPages, kSystemPages, kSystemPages);
    rows.push_back({"Memory [kb]", number(m_nFreePages), number(total - m_nFreePages), number(total), dash});

    // Each row is added at the end, so the table keeps the order in which the rows were collected.
    for (const Row& row : rows) {
        const int item = m_lstUsage->InsertItem(m_lstUsage->GetItemCount(), QString::fromLatin1(row.title));
        m_lstUsage->SetItemText(item, 1, row.available);
        m_lstUsage->SetItemText(item, 2, row.assigned);
        m_lstUsage->SetItemText(item, 3, row.total);
        m_lstUsage->SetItemText(item, 4, row.memory);
    }

    // The F9 test mode checks the allocator against what the tables ask for, once all is sent.
    if (!g_bReportMemoryErrors)
        return;
    // What the Program button shows, and the document's flag it follows.
    CCommControlForm* comm = GetCommForm();
    // The form may be absent, so it is tested before it is asked; the document's own flag is
    // enough to count as waiting.
    const bool waiting = m_pDoc->GetDataToProgram() || (comm && comm->IsProgramNeeded());
    const int usedPages = total - m_nFreePages;
    // A difference of one page is tolerated: a sum of 50 against 51 used pages passes, against 52
    // it is reported. While data waits to be programmed nothing is reported, as the image may not
    // match the tables yet.
    if (std::abs(memorySum - usedPages) > 1 && !waiting)
        AfxMessageBox(
            QString::asprintf("INVALID FREE PAGE COUNT CALCULATION\n\nThe total pages used should be "
                              "%d.\n\nBut total pages used is %d.",
                              memorySum, usedPages));
}
