// The dialogs of collecting event logs, downloading a node and setting the network time, and the
// daylight-saving notices. Each shows its run and ends when the run ends; the work is the engine's.

#include "views/DlgNetRuns.h"

#include "platform/MessageBox.h"
#include "views/DoModal.h"
#include "views/FrameHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows a network run while it goes on and passes the operator's wish to stop back to it. RunModal
// starts the run, whose Changed signal refreshes the controls and whose Finished signal closes the
// dialog. Stop and Cancel go through reject(), which asks a pending run to end instead of closing
// the window. The derived dialogs add their own controls and fill them from the fields of their
// run. The notices at the end stand apart from this and only tell that daylight saving time has
// changed.
QPushButton* Button(QWidget* parent, int id, const QString& text) {
    auto* button = NumberedControl<QPushButton>(parent, id);
    button->setText(text);
    return button;
}

// A row of buttons at the right.
void AddButtons(QVBoxLayout* layout, std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    layout->addLayout(row);
}

constexpr const char* kDstDetected =
    "The application has detected Daylight Saving Time change in your installation.";
} // namespace

// --- The run dialogs ---

CDlgNetRun::CDlgNetRun(CNetRun& run, QWidget* parent) : QDialog(parent), m_run(run) {
    setModal(true);
    // The call is virtual and made when the signal arrives, so it reaches the derived dialog's
    // controls, which do not exist yet while this constructor runs.
    connect(&m_run, &CNetRun::Changed, this, [this] { UpdateControls(); });
    // Calls done() directly, because reject() is overridden here to talk to the run. Results other
    // than RUN_OK count as rejected.
    connect(&m_run, &CNetRun::Finished, this,
            [this](int result) { done(result == RUN_OK ? QDialog::Accepted : QDialog::Rejected); });
}

// The controls are filled once before the run starts, so the window does not open blank. Call it
// after construction is complete, as it uses the derived UpdateControls().
int CDlgNetRun::RunModal() {
    UpdateControls();
    m_run.OnInitDialog();
    // A run can end while it is being started; then the window is not shown and its result is
    // returned as it stands.
    if (m_run.Result() != RUN_PENDING)
        return m_run.Result();
    DoModal(*this);
    // A dialog closed from outside (its window's close box) leaves the run to stop.
    if (m_run.Result() == RUN_PENDING)
        m_run.OnCancel();
    // After the window was shown, callers see only two outcomes: a result other than RUN_OK, even
    // one still pending, becomes RUN_CANCEL.
    return m_run.Result() == RUN_OK ? RUN_OK : RUN_CANCEL;
}

void CDlgNetRun::reject() {
    // Stop or Cancel: the run decides when the dialog ends.
    if (m_run.Result() == RUN_PENDING)
        m_run.OnCancel();
    else
        QDialog::reject();
}

// The same run is held twice: the base knows it as a CNetRun to control it, and m_poll gives
// access to the texts and counts of this kind of run.
CDlgPollEventLogs::CDlgPollEventLogs(CEventLogPoll& poll, QWidget* parent)
    : CDlgNetRun(poll, parent), m_poll(poll) {
    setObjectName(QStringLiteral("CDlgPollEventLogs"));
    setWindowTitle(QStringLiteral("Polling network for new events..."));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Current TK/II:"), this), 0, 0);
    m_stCurrent = NumberedControl<QLabel>(this, 1479);
    m_stCurrent->setMinimumWidth(260);
    grid->addWidget(m_stCurrent, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of events retrieved:"), this), 1, 0);
    m_stEvents = NumberedControl<QLabel>(this, 1481);
    grid->addWidget(m_stEvents, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    m_progress = NumberedControl<QProgressBar>(this, 1480);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    auto* stop = Button(this, 2, QStringLiteral("Stop"));
    connect(stop, &QPushButton::clicked, this, &CDlgPollEventLogs::reject);
    AddButtons(layout, {stop});
}

void CDlgPollEventLogs::UpdateControls() {
    m_stCurrent->setText(m_poll.m_strCurrent);
    m_stEvents->setText(m_poll.m_strEvents);
    // At least 1, because a QProgressBar with the range 0 to 0 shows a busy animation instead of a
    // position.
    m_progress->setRange(0, std::max(m_poll.m_nProgressMax, 1));
    // QProgressBar ignores a value above its maximum, so the value is cut to it: 12 of 10 shows a
    // full bar. The range has to be set first, since maximum() is read here.
    m_progress->setValue(std::min(m_poll.m_nProgress, m_progress->maximum()));
}

CDlgDownloadNode::CDlgDownloadNode(CNodeDownload& download, QWidget* parent)
    : CDlgNetRun(download, parent), m_download(download) {
    setObjectName(QStringLiteral("CDlgDownloadNode"));
    auto* layout = new QVBoxLayout(this);
    m_progress = NumberedControl<QProgressBar>(this, 1471);
    m_progress->setTextVisible(false);
    m_progress->setMinimumWidth(320);
    layout->addWidget(m_progress);
    m_stStatus = NumberedControl<QLabel>(this, 1305);
    layout->addWidget(m_stStatus);
    auto* cancel = Button(this, 2, QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &CDlgDownloadNode::reject);
    AddButtons(layout, {cancel});
}

// The caption is refreshed along with the status, so the run can change the window title as it
// goes. The bar is kept in range as in the event log dialog.
void CDlgDownloadNode::UpdateControls() {
    setWindowTitle(m_download.m_strCaption);
    m_stStatus->setText(m_download.m_strStatus);
    m_progress->setRange(0, std::max(m_download.m_nProgressMax, 1));
    m_progress->setValue(std::min(m_download.m_nProgress, m_progress->maximum()));
}

CDlgSetNetTime::CDlgSetNetTime(CSetNetTimeRun& run, QWidget* parent) : CDlgNetRun(run, parent) {
    setObjectName(QStringLiteral("CDlgSetNetTime"));
    setWindowTitle(QStringLiteral("Set Network Time"));
    // Wide enough for its caption.
    setMinimumWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Setting Network Time ..."), this));
    auto* stop = Button(this, 1712, QStringLiteral("Stop"));
    // The button's number differs from the other run dialogs, but it takes the same way through
    // reject().
    connect(stop, &QPushButton::clicked, this, &CDlgSetNetTime::reject);
    AddButtons(layout, {stop});
}

// --- Daylight-saving notices ---

namespace {
// Gives both notices their shared form, with one label for each line of text and a single OK
// button.
void BuildNotice(QDialog& dialog, const QString& name, const QString& title, const QStringList& lines) {
    dialog.setObjectName(name);
    dialog.setWindowTitle(title);
    // The dialog deletes itself when closed, so it has to be created with new and its pointer not
    // used after that.
    dialog.setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(&dialog);
    for (const QString& line : lines)
        layout->addWidget(new QLabel(line, &dialog));
    auto* ok = Button(&dialog, 1, QStringLiteral("OK"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    AddButtons(layout, {ok});
}
} // namespace

CDlgTimeSet::CDlgTimeSet(QWidget* parent) : QDialog(parent) {
    BuildNotice(*this, QStringLiteral("CDlgTimeSet"), QStringLiteral("Installation Time Set"),
                {QString::fromLatin1(kDstDetected),
                 QStringLiteral("Updated date and time has been sent to the networks.")});
}

// The counterpart of CDlgTimeSet for when the time has not been sent yet: it asks the operator to
// connect. The sentence is split over two labels to break the line.
CDlgDstChanged::CDlgDstChanged(QWidget* parent) : QDialog(parent) {
    BuildNotice(*this, QStringLiteral("CDlgDstChanged"), QStringLiteral("DST changed, please connect"),
                {QString::fromLatin1(kDstDetected),
                 QStringLiteral("Updated date and time will be sent to the networks automatically after the"),
                 QStringLiteral("networks are connected. Please connect to the networks.")});
}

// At start-up a message box holds the program until it is answered, and timeSent plays no part.
// Later the notice is modeless, so this returns at once while the operator goes on working.
void NotifyDstChange(bool atStartup, bool timeSent, QWidget* parent) {
    if (atStartup) {
        AfxMessageBox(
            QStringLiteral("Daylight Saving Time has changed since the last time the application was run.") +
                QStringLiteral(
                    "\n\rUpdated date and time will be sent to the networks automatically after the") +
                QStringLiteral("\n\rnetworks are connected. Please connect to the networks."),
            MB_ICONEXCLAMATION);
        return;
    }
    // The cast gives both branches a common type; the two dialog classes have only their base in
    // common.
    QDialog* notice = timeSent ? static_cast<QDialog*>(new CDlgTimeSet(parent)) : new CDlgDstChanged(parent);
    notice->setModal(false);
    notice->show();
}
