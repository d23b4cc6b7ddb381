// The event-log menu: the log list, the five filter pages on a tab control, and the buttons that
// show the event-log list report in the right pane.

#include "views/MenuEventLog.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "database/EventLogFilter.h"
#include "platform/MessageBox.h"
#include "views/FoldedListItem.h"
#include "views/LogFilterPages.h"
#include "views/MainFrame.h"
#include "views/RPListView.h"
#include "views/ViewClasses.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Right 1, "Report Generation".
constexpr int kReportRight = 1;
// The text doubles as the entry's identity: OnDeleteLog compares against it to refuse deletion,
// and Generate passes it to the document as the log's name. It also stands in when no entry is
// current.
const QString kCurrentEventLog = QStringLiteral("Current event log");
// The file an entry of the log list came from.
constexpr int kFileRole = Qt::UserRole;

QPushButton* MakeButton(QWidget* parent, int id, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("id%1").arg(id));
    return b;
}

} // namespace

// OnInitialUpdate comes last because it fills the tab control, the print button and the log list
// created here.
CMenuEventLog::CMenuEventLog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CMenuEventLog"));
    m_wndTab = new QTabWidget(this);
    m_wndTab->setObjectName(QStringLiteral("id1489"));
    m_wndTab->setUsesScrollButtons(false);
    auto* uncheckAll = MakeButton(this, 1688, QStringLiteral("Uncheck All"));
    m_wndLogList = new QListWidget(this);
    m_wndLogList->setObjectName(QStringLiteral("id1521"));
    // With sorting on, a row number says nothing about the order of insertion, so entries are
    // reached through their item pointers or the current item.
    m_wndLogList->setSortingEnabled(true);
    m_wndLogList->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* generate = MakeButton(this, 1634, QStringLiteral("Generate Filtered Report"));
    m_wndPrint = MakeButton(this, 1548, QString());
    auto* allEvents = MakeButton(this, 1484, QStringLiteral("All Event Report"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_wndTab, 3);
    layout->addWidget(uncheckAll);
    layout->addWidget(m_wndLogList, 1);
    layout->addWidget(generate);
    layout->addWidget(m_wndPrint, 0, Qt::AlignHCenter);
    layout->addWidget(allEvents);

    connect(uncheckAll, &QPushButton::clicked, this, [this] { OnUncheckAll(); });
    connect(generate, &QPushButton::clicked, this, [this] { BuildFilter(); });
    connect(m_wndPrint, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(allEvents, &QPushButton::clicked, this, [this] { OnAllEventReport(); });
    // The item is not passed on. The double-click has already made it the current one, and
    // OnDeleteLog works on that.
    connect(m_wndLogList, &QListWidget::itemDoubleClicked, this, [this] { OnDeleteLog(); });
    OnInitialUpdate();
}

CMenuEventLog::~CMenuEventLog() {
    // A form destroyed without its close still keeps the selections.
    if (!m_bClosed) {
        // Destroying a widget sends no close event, so the handler is called by hand. The pages
        // still exist here, as child widgets are deleted later, in the base class destructor.
        QCloseEvent event;
        closeEvent(&event);
    }
}

void CMenuEventLog::OnInitialUpdate() {
    // The icon is null when the desktop's theme has none of that name, and the button then shows a
    // word instead.
    const QIcon print = QIcon::fromTheme(QStringLiteral("document-print"));
    if (print.isNull())
        m_wndPrint->setText(QStringLiteral("Print"));
    else
        m_wndPrint->setIcon(print);
    m_wndPrint->setToolTip(QStringLiteral("Print"));

    // The positions are fixed: the titles below, the arguments of JoinEventLogFilter and the
    // mapping in GetFilterPage all rely on this order. The pages are created without a parent
    // because addTab hands them to the tab control.
    m_apPages[0] = new CLogFilterDates;
    m_apPages[1] = new CLogFilterTypes;
    m_apPages[2] = new CLogFilterDoors;
    m_apPages[3] = new CLogFilterCardholders;
    m_apPages[4] = new CLogFilterSources;
    const char* titles[] = {"Dates", "Types", "Doors", "Cardholders", "Operators"};
    for (int k = 0; k < 5; ++k)
        m_wndTab->addTab(m_apPages[k], QString::fromLatin1(titles[k]));
    m_wndTab->setCurrentIndex(0);
    FillLogList();
}

// Rebuilds the list from the folder on each call. Without an active document it holds just the
// current log's entry.
void CMenuEventLog::FillLogList() {
    m_wndLogList->clear();
    if (CCVDoc* doc = GetActiveDoc()) {
        const QString folder = doc->BuildPath(PATH_EVENT_LOGS, QString());
        // The name filter ignores case, so "OLD.MDB" is found as well and listed as "OLD".
        const QFileInfoList files = QDir(folder).entryInfoList(
            {QStringLiteral("*.mdb")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& file : files) {
            // The whole name but its last ".mdb": "a.b.mdb" is "a.b", never "a".
            auto* item = new CFoldedListItem(file.fileName().chopped(4));
            // The visible text has lost its suffix, so the full file name is kept for OnDeleteLog.
            item->setData(kFileRole, file.fileName());
            m_wndLogList->addItem(item);
        }
    }
    auto* current = new CFoldedListItem(kCurrentEventLog);
    m_wndLogList->addItem(current);
    // Selected by pointer, since sorting may have put the entry in any row.
    m_wndLogList->setCurrentItem(current);
}

// Deletes the current entry's file after a confirmation. The running log is refused before the
// question is asked.
void CMenuEventLog::OnDeleteLog() {
    QListWidgetItem* item = m_wndLogList->currentItem();
    if (!item || item->text().isEmpty()) {
        AfxMessageBox(QStringLiteral("Error getting string from list box"), MB_OK);
        return;
    }
    if (item->text() == kCurrentEventLog) {
        AfxMessageBox(QStringLiteral("Cannot delete the Corvane Event Log."), MB_OK);
        return;
    }
    if (AfxMessageBox(QStringLiteral("Do you want to permanently delete this Event Log database."),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CCVDoc* doc = GetActiveDoc();
    // The name must survive unchanged as a bare file name: "sub/x.mdb" fails because its file name
    // is "x.mdb". The backslash has its own test, as it is not a path separator on every platform.
    const QString file = item->data(kFileRole).toString();
    // Only the plain file the list found in the folder.
    const bool plain = !file.isEmpty() && QFileInfo(file).fileName() == file && !file.contains(u'\\');
    // Evaluated from left to right, so nothing is removed unless a document exists and the name
    // passed the test.
    if (!doc || !plain || !QFile::remove(doc->BuildPath(PATH_EVENT_LOGS, file))) {
        AfxMessageBox(QStringLiteral("Error deleting the selected Eevent Log database."), MB_OK);
        return;
    }
    // Drops the deleted entry and makes the current event log the selected one again.
    FillLogList();
}

void CMenuEventLog::UpdatePages() {
    for (CLogFilterPage* page : m_apPages)
        page->UpdateData();
}

// The pages are updated before their filter strings are joined, so the report reflects what is set
// at this moment.
void CMenuEventLog::BuildFilter() {
    if (!AfxCanOperatorDo(kReportRight))
        return;
    CBusyCursor wait;
    UpdatePages();
    const CEventLogFilter filter =
        JoinEventLogFilter(m_apPages[0]->m_strFilter, m_apPages[1]->m_strFilter, m_apPages[2]->m_strFilter,
                           m_apPages[3]->m_strFilter, m_apPages[4]->m_strFilter);
    // An empty filter is refused here and not taken to mean everything; that report has its own
    // button.
    if (filter.IsEmpty()) {
        AfxMessageBox(QStringLiteral("Select the events you want to include in the report."), MB_OK);
        return;
    }
    Generate(filter.m_strText, filter.m_crit);
}

// Leaves the filter pages out entirely: their settings are neither read nor changed.
void CMenuEventLog::OnAllEventReport() {
    if (!AfxCanOperatorDo(kReportRight))
        return;
    CBusyCursor wait;
    const CEventLogFilter all = CEventLogFilter::AllEvents();
    Generate(all.m_strText, all.m_crit);
}

// SetReportType comes last because filter text, criterion and log name must already be in the
// document when it runs. The name passed is the visible one, without ".mdb".
void CMenuEventLog::Generate(const QString& text, const CCriteria& crit) {
    CCVDoc* doc = GetActiveDoc();
    if (!doc)
        return;
    ShowEventLogList(CRPListView::TYPE_EVENT_LOG);
    doc->m_strEventLogFilter = text;
    doc->m_critEventLog = crit;
    const QListWidgetItem* item = m_wndLogList->currentItem();
    doc->m_strEventLogName = item ? item->text() : kCurrentEventLog;
    doc->SetReportType(CRPListView::TYPE_EVENT_LOG);
}

// The type shown is remembered, so a second report keeps the existing pane and only the document's
// settings change.
void CMenuEventLog::ShowEventLogList(int type) {
    if (type == m_nListType || type != CRPListView::TYPE_EVENT_LOG)
        return;
    if (CMainFrame* frame = GetMainFrame())
        frame->SetRightPane(5, RUNTIME_CLASS(CRPListView));
    m_nListType = CRPListView::TYPE_EVENT_LOG;
}

// These four numbers cover every page except the dates, which keep their settings.
void CMenuEventLog::OnUncheckAll() {
    for (int number : {1, 2, 3, 4})
        GetFilterPage(number)->OnUncheckAll();
}

// The numbers match neither the tab order nor the array index: 1 gives the doors page at index 2,
// and 4 gives the types page at index 1. The dates page has no number.
CLogFilterPage* CMenuEventLog::GetFilterPage(int number) const {
    switch (number) {
    case 1:
        return m_apPages[2];
    case 2:
        return m_apPages[4];
    case 3:
        return m_apPages[3];
    case 4:
        return m_apPages[1];
    default:
        return nullptr;
    }
}

void CMenuEventLog::OnPrint() {
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    CBusyCursor wait;
    // The cast yields null when another kind of view is in the right pane, and nothing is printed
    // then.
    if (auto* view = qobject_cast<CRPListView*>(frame->GetPane(0, 1)))
        view->Print();
}

// The flag lets the pages' OnClose run once, whether the form is closed first and destroyed later
// or destroyed directly. The close itself is always accepted.
void CMenuEventLog::closeEvent(QCloseEvent* event) {
    if (!m_bClosed) {
        m_bClosed = true;
        for (CLogFilterPage* page : m_apPages) {
            if (page)
                page->OnClose();
        }
    }
    event->accept();
}
