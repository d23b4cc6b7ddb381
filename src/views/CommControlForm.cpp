// The communication control form: buttons, lamps, queue count and the networks list over the
// engine. The engine does the work and runs without it; the form only shows and forwards.

#include "views/CommControlForm.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "communication/NetStates.h"
#include "communication/UserMessages.h"
#include "memory_image/TKMemory.h"
#include "platform/MessageBox.h"
#include "views/DlgNetRuns.h"
#include "views/DocCommands.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"
#include "views/ViewClasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace {
// Dialog units of the form's layout in pixels: a quarter of the font's average character width
// across, an eighth of its height down, so the layout grows with the font.
QSize g_base(6, 13);
// Multiplies before the integer division, so only the final fraction of a pixel is dropped: at the
// 6 x 13 base, Dlu(32, 1, 26, 26) gives x 48, y 1, width 39 and height 42.
QRect Dlu(int x, int y, int w, int h) {
    return QRect(x * g_base.width() / 4, y * g_base.height() / 8, w * g_base.width() / 4,
                 h * g_base.height() / 8);
}
// Averages the width of the 52 letters and rounds to the nearest pixel: an advance of 312 gives
// (12 + 1) / 2 = 6, one of 338 gives (13 + 1) / 2 = 7. The result is shared by every later Dlu
// call, so it must be taken before the first control is placed.
void TakeBaseUnits(const QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    g_base = QSize((metrics.horizontalAdvance(letters) / 26 + 1) / 2, metrics.height());
}

// A text control is never narrower than its text.
template <typename W>
void FitText(W* widget) {
    // Call it after the text is set, since the size hint depends on it. It only widens; position
    // and height stay as laid out.
    QRect rect = widget->geometry();
    rect.setWidth(std::max(rect.width(), widget->sizeHint().width()));
    widget->setGeometry(rect);
}

// The 8 x 8 lamp: a lit green dot.
QPixmap LampImage() {
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 200, 0));
    painter.setPen(QColor(0, 96, 0));
    // The half-pixel inset keeps the one-pixel outline inside the 8 x 8 pixmap instead of cutting
    // it at the edges.
    painter.drawEllipse(QRectF(0.5, 0.5, 7, 7));
    return pixmap;
}

// Makes a child control that the parent deletes, placed by fixed geometry and not by a layout. Its
// number survives only in the object name, so 1323 is found as "id1323".
template <typename W>
W* Control(QWidget* parent, int id, const QRect& rect) {
    auto* widget = new W(parent);
    widget->setObjectName(QStringLiteral("id%1").arg(id));
    widget->setGeometry(rect);
    return widget;
}

QPushButton* ImageButton(QWidget* parent, int id, const QRect& rect, QStyle::StandardPixmap image,
                         const QString& tip) {
    auto* button = Control<QPushButton>(parent, id, rect);
    button->setIcon(parent->style()->standardIcon(image));
    // Scales the icon with the button: 26 units are 42 pixels high at the 6 x 13 base, which gives
    // a 32 pixel icon, and a larger font enlarges both.
    button->setIconSize(QSize(32, 32) * rect.height() / 42);
    button->setToolTip(tip);
    return button;
}

// "Event logs: 12 records collected": what a collection has brought so far.
QString EventLogCollectedText(const CEventLogPoll& poll) {
    return QStringLiteral("Event logs: %1 records collected").arg(poll.m_nEventsRetrieved);
}

// Program is for operators who may change what the controllers hold.
bool MayProgram() {
    return AfxCanOperatorDo(0) || AfxCanOperatorDo(2) || AfxCanOperatorDo(5) || AfxCanOperatorDo(4);
}
} // namespace

// Uses the engine that already exists, or creates one as a child of this form. m_pEngine is then
// read from g_pCommEngine, so a new engine must have entered itself there by that time, and
// m_bConnected must be initialised before m_pEngine.
CCommControlForm::CCommControlForm(QWidget* parent)
    : QWidget(parent), m_bConnected((g_pCommEngine ? g_pCommEngine : new CCommEngine(this))->m_bConnected),
      m_pEngine(g_pCommEngine) {
    setObjectName(QStringLiteral("CCommControlForm"));
    // The engine gets a pointer to a member of this form, which the destructor has to take back.
    m_connector.SetUi(&m_dialogs);
    m_dialogs.SetEngine(m_pEngine);
    m_pEngine->SetConnector(&m_connector);
    m_pOperations = std::make_unique<CNetOperations>(*m_pEngine);
    m_pOperations->SetUi(this);
    // Must come before the first Dlu call below, or the layout would use the base units of an
    // earlier font.
    TakeBaseUnits(this);
    setMinimumSize(Dlu(0, 0, 135, 115).size());

    m_btnOnOffLine = ImageButton(this, 2500, Dlu(32, 1, 26, 26), QStyle::SP_DriveNetIcon,
                                 QStringLiteral("On/Off-line with installation"));
    m_btnOnOffLine->setCheckable(true);
    m_btnProgram =
        ImageButton(this, 1323, Dlu(62, 1, 26, 26), QStyle::SP_ArrowUp, QStringLiteral("Program networks"));
    m_btnEventlog = ImageButton(this, 1635, Dlu(88, 1, 26, 26), QStyle::SP_ArrowDown,
                                QStringLiteral("Collect all event logs"));
    m_stSendLabel = Control<QLabel>(this, 1647, Dlu(19, 1, 11, 8));
    m_stSendLabel->setText(QStringLiteral("SD"));
    m_stSendLamp = Control<QLabel>(this, 1475, Dlu(12, 3, 5, 5));
    m_stSendLamp->setPixmap(LampImage());
    m_stReceiveLabel = Control<QLabel>(this, 1646, Dlu(19, 19, 11, 8));
    m_stReceiveLabel->setText(QStringLiteral("RD"));
    m_stReceiveLamp = Control<QLabel>(this, 1474, Dlu(11, 20, 5, 5));
    m_stReceiveLamp->setPixmap(LampImage());
    m_stQueueCount = Control<QLabel>(this, 1319, Dlu(0, 10, 21, 8));
    m_stQueueCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stStatus = Control<QLabel>(this, 1305, Dlu(7, 34, 108, 9));
    m_stNetLabel = Control<QLabel>(this, 1644, Dlu(3, 49, 14, 8));
    m_stNetLabel->setText(QStringLiteral("Net:"));
    m_cbNet = Control<QComboBox>(this, 1558, Dlu(19, 47, 95, 12));
    m_chkDisconnectAfterProgramming = Control<QCheckBox>(this, 3068, Dlu(7, 65, 110, 10));
    m_chkDisconnectAfterProgramming->setText(QStringLiteral("Disconnect after programming"));
    m_stError = Control<QLabel>(this, 1686, Dlu(3, 81, 125, 12));
    m_stError->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); background-color: rgb(192, 192, 192);"));
    QFont errorFont = m_stError->font();
    errorFont.setBold(true);
    m_stError->setFont(errorFont);
    m_stRetransmit = Control<QLabel>(this, 1687, Dlu(3, 100, 115, 9));
    m_barWrites = Control<QProgressBar>(this, 0, Dlu(3, 94, 128, 5));
    // Replaces the name "id0" that Control gave it, as the bar has no number of its own.
    m_barWrites->setObjectName(QStringLiteral("progressWrites"));
    // A range of 0 to 0 would make Qt show a busy animation; 0 to 1 with value 0 is an empty bar.
    m_barWrites->setRange(0, 1);
    m_barWrites->setValue(0);
    m_barWrites->setTextVisible(false);
    FitText(m_stSendLabel);
    FitText(m_stReceiveLabel);
    FitText(m_stNetLabel);
    FitText(m_chkDisconnectAfterProgramming);
    // FitText may have pushed the check box past the minimum width set above, so the form widens
    // to keep its whole text visible.
    setMinimumWidth(std::max(minimumWidth(), m_chkDisconnectAfterProgramming->geometry().right() + 4));

    // The handlers hang on clicked and activated, which Qt emits for the operator's action only.
    // UpdateControls can therefore set the button and the combo box without starting a connection
    // or a change of network.
    connect(m_btnOnOffLine, &QPushButton::clicked, this, &CCommControlForm::OnOnOffLine);
    connect(m_btnProgram, &QPushButton::clicked, this, &CCommControlForm::OnProgram);
    connect(m_btnEventlog, &QPushButton::clicked, this, &CCommControlForm::OnEventlog);
    connect(m_chkDisconnectAfterProgramming, &QCheckBox::clicked, this,
            &CCommControlForm::OnDisconnectAfterProgramming);
    connect(m_cbNet, &QComboBox::activated, this, &CCommControlForm::OnSelChangeNet);
    connect(m_pEngine, &CCommEngine::StateChanged, this, &CCommControlForm::UpdateControls);
    // The right-hand pane follows the network the engine moved to.
    connect(m_pEngine, &CCommEngine::NetChanged, this,
            [](uint8_t net) { SendMessage(GetPaneWnd(0, 1), WM_NET_CHANGED, WPARAM(net)); });
    // Status replies and live events go to the right-hand pane while the handler waits.
    connect(m_pEngine, &CCommEngine::ReceivedStatus, this, [](int len, const uint8_t* frame) {
        SendMessage(GetPaneWnd(0, 1), WM_RECEIVED_STATUS, WPARAM(len), LPARAM(frame));
    });
    connect(m_pEngine, &CCommEngine::ReceivedEvent, this, [](CControllerEvent* event) {
        SendMessage(GetPaneWnd(0, 1), WM_RECEIVED_EVENT, 0, LPARAM(event));
    });
    connect(m_pEngine, &CCommEngine::StatusBarText, this, [](const QString& text) {
        if (CMainFrame* frame = GetMainFrame())
            frame->statusBar()->showMessage(text);
    });

    m_btnProgram->setVisible(MayProgram());
    ShowProgramImage(false);
    UpdateControls();
}

CCommControlForm::~CCommControlForm() {
    // The engine may be this form's child: it lets go of what the form lent it first.
    m_pOperations.reset();
    // Members are destroyed before child objects, so an engine owned by this form would otherwise
    // still point to the connector after it has gone. When the global no longer names this engine,
    // the pointer is not used.
    if (g_pCommEngine == m_pEngine)
        m_pEngine->SetConnector(nullptr);
}

// Runs after each installation is opened or created, so it can run many times for one form. It
// ties the form to the document, loads the stored option and resets the engine's texts. A null
// document is accepted and shows nothing to program.
void CCommControlForm::OnInitialUpdate(CCVDoc* document) {
    m_pDoc = document;
    // The flag's own change drives the picture, so no caller that sets or clears it can miss it.
    disconnect(m_docConnection);
    if (m_pDoc)
        m_docConnection =
            connect(m_pDoc, &CCVDoc::DataToProgramChanged, this, &CCommControlForm::ShowProgramImage);
    m_bDisconnectAfterProgramming = theApp.m_acbProgramSetting.m_bDisconnectAfterUpload != 0;
    // setChecked does not emit clicked, so loading the setting does not write it back.
    m_chkDisconnectAfterProgramming->setChecked(m_bDisconnectAfterProgramming);
    ShowProgramImage(m_pDoc && m_pDoc->GetDataToProgram());
    m_pEngine->SetStatusText(QStringLiteral("Not Connected"));
    m_btnProgram->setVisible(MayProgram());
    m_pEngine->m_strError = QString(8, QLatin1Char(' '));
    m_pEngine->m_strRetransmit = QString(9, QLatin1Char(' '));
    // With memory error reporting on, the NAK count takes the place of the blank retransmit text.
    if (g_bReportMemoryErrors)
        m_pEngine->m_strRetransmit = QString::asprintf("NAK count: %d", g_nNakCount);
    FillNetCombo();
    UpdateQueueCount();
    // The notice asks an operator to go online by hand, so a scheduled run leaves it out.
    if (!IsScheduledRun() && m_pDoc && m_pDoc->GetNetCommandCount() > 0)
        AfxMessageBox(QStringLiteral("There are items in the Net queue that need to be sent to the "
                                     "network.\n\nGo Online with the network."),
                      MB_ICONINFORMATION);
}

// Fills the engine's list only; the visible combo box is copied from that list in UpdateControls.
void CCommControlForm::FillNetCombo() {
    m_pEngine->FillNetCombo();
}

// Sets the flag on the document, not the picture: the document's DataToProgramChanged signal leads
// to ShowProgramImage.
void CCommControlForm::MarkDataChanged() {
    if (m_pDoc)
        m_pDoc->SetDataToProgram(true);
}

// Looks only at the selected network. Networks count from 1 and the state table from 0, so network
// 3 is row 2; a number outside 1 to 8 has no row and gives false.
bool CCommControlForm::IsBadNodePresent() const {
    const uint8_t net = GetSelectedNet();
    if (net < 1 || net > 8)
        return false;
    for (int node = 0; node < MAX_NODES; ++node)
        if (g_ucNodeState[net - 1][node] == NODE_STATE_NOT_RESPONDING)
            return true;
    return false;
}

// An up arrow means changes wait to be programmed, a check mark that none do. m_bDataToProgram is
// the form's copy of the document's flag, so change the flag through the document.
void CCommControlForm::ShowProgramImage(bool dataToProgram) {
    m_bDataToProgram = dataToProgram;
    m_btnProgram->setIcon(
        style()->standardIcon(dataToProgram ? QStyle::SP_ArrowUp : QStyle::SP_DialogApplyButton));
}

// Going offline is open to every operator, while going online needs a right to program.
void CCommControlForm::OnOnOffLine() {
    if (m_pEngine->m_bConnected)
        m_pEngine->DisconnectFromNet();
    else if (MayProgram())
        m_pOperations->OnOnOffLine();
    // The click has already toggled the checkable button. This puts it back to the engine's real
    // state, also when the operator had no right or the connection failed.
    UpdateControls();
}

void CCommControlForm::OnProgram() {
    // The button's visibility is set only at construction and in OnInitialUpdate, so the right is
    // checked again when the command runs.
    if (!MayProgram())
        return;
    m_pOperations->OnProgram();
}

void CCommControlForm::OnEventlog() {
    // Right 1 alone is enough to collect event logs, and so is any right that allows programming.
    // The button is not hidden from others, so this check is what stops them.
    if (!AfxCanOperatorDo(1) && !MayProgram())
        return;
    m_pOperations->OnEventlog();
}

void CCommControlForm::OnSelChangeNet(int index) {
    m_pOperations->OnSelChangeNet(index);
    // Sets the combo box back to the engine's selection, in case the change did not take place.
    UpdateControls();
}

void CCommControlForm::PrepareProgramming() {
    if (CMainFrame* frame = GetMainFrame())
        frame->OnCommand(ID_VIEW_MENU);
}

// Tells the right-hand pane first. Only when the monitor menu is on the left are both panes set
// again, so any other view keeps its place.
void CCommControlForm::NetChanged(uint8_t net) {
    SendMessage(GetPaneWnd(0, 1), WM_NET_CHANGED, WPARAM(net));
    CMainFrame* frame = GetMainFrame();
    QWidget* left = GetPaneWnd(0, 0);
    if (frame && left && left->objectName() == RUNTIME_CLASS(CMenuMonitorDlg)) {
        frame->SetLeftPane(RUNTIME_CLASS(CMenuMonitorDlg));
        frame->SetRightPane(10, RUNTIME_CLASS(CMonitorForm));
    }
}

// Shows the collection in a modal dialog and returns when that ends; the caller keeps ownership of
// poll. The status bar reads "Event logs: 12 records collected so far (...)" meanwhile and "Event
// logs: 12 records collected." at the end.
void CCommControlForm::RunPollEventLogs(CEventLogPoll& poll) {
    // The status bar keeps the count after the dialog has gone, which a short collection soon does.
    auto showCount = [&poll](const QString& suffix) {
        if (CMainFrame* frame = GetMainFrame())
            frame->statusBar()->showMessage(EventLogCollectedText(poll) + suffix);
    };
    const QMetaObject::Connection counting = connect(&poll, &CNetRun::Changed, this, [&poll, showCount] {
        showCount(QStringLiteral(" so far (%1)").arg(poll.m_strCurrent.trimmed()));
    });
    CDlgPollEventLogs dialog(poll, GetMainFrame());
    dialog.RunModal();
    // Comes before the last count, so that a later Changed cannot put "so far" back, and ends the
    // lambda's use of its reference to poll.
    disconnect(counting);
    showCount(QStringLiteral("."));
}

void CCommControlForm::RunSetNetTime(CSetNetTimeRun& run) {
    CDlgSetNetTime dialog(run, GetMainFrame());
    dialog.RunModal();
}

void CCommControlForm::RunBackup() {
    CDocCommands::RunBackup();
}

void CCommControlForm::OnDisconnectAfterProgramming() {
    m_bDisconnectAfterProgramming = m_chkDisconnectAfterProgramming->isChecked();
    theApp.m_acbProgramSetting.m_bDisconnectAfterUpload = m_bDisconnectAfterProgramming ? 1 : 0;
}

// Redraws every control from the engine's state, so the form keeps no second truth. It runs on
// each StateChanged and after the form's own commands, and must be safe to repeat with nothing
// changed.
void CCommControlForm::UpdateControls() {
    const CCommEngine& engine = *m_pEngine;
    m_btnOnOffLine->setChecked(engine.m_bConnected);
    m_stSendLamp->setVisible(engine.m_bSendLamp);
    m_stReceiveLamp->setVisible(engine.m_bReceiveLamp);
    m_stQueueCount->setText(engine.m_strQueueCount);
    m_stStatus->setText(engine.m_strStatus);
    m_stError->setText(engine.m_strError);
    m_stRetransmit->setText(engine.m_strRetransmit);
    // A batch of writes starts when the queue fills from empty and grows while more are queued;
    // the bar stays full once it is sent, until the next batch.
    const int queued = std::max(engine.m_nQueueCount, 0);
    // Example: the queue goes 0, 3, 2, 4, 0. The batch starts at 3, one sent shows 1 of 3, two
    // more make it 1 of 5, and the empty queue shows 5 of 5. The next write then starts a new
    // batch from its own count.
    if (queued > 0 && m_nLastQueueCount == 0)
        m_nWritesQueued = queued;
    else if (queued > m_nLastQueueCount)
        m_nWritesQueued += queued - m_nLastQueueCount;
    // Stored only after the comparison above, which needs the count of the previous call.
    m_nLastQueueCount = queued;
    m_barWrites->setRange(0, std::max(m_nWritesQueued, 1));
    m_barWrites->setValue(m_nWritesQueued - queued);
    m_barWrites->setToolTip(
        m_nWritesQueued > 0
            ? QStringLiteral("%1 of %2 writes sent").arg(m_nWritesQueued - queued).arg(m_nWritesQueued)
            : QString());
    // The list is rebuilt on each update; blocked signals keep the clearing and refilling from
    // looking like a change of selection.
    const QSignalBlocker block(m_cbNet);
    m_cbNet->clear();
    // Rows must keep the engine's order, because OnSelChangeNet passes on the row index and not
    // the network number.
    for (const CNetEntry& entry : engine.Nets())
        m_cbNet->addItem(entry.label, int(entry.net));
    m_cbNet->setCurrentIndex(engine.SelectedIndex());
    // With fewer than two networks there is nothing to choose.
    m_cbNet->setEnabled(engine.NetCount() >= 2);
}
