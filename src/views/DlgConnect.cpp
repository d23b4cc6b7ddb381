// The connection dialogs over the engine's attempt: they show its lines, time and retries, and the
// 15-second countdown after a failed call. Only Cancel gives up; the work stays the engine's.

#include "views/DlgConnect.h"

#include "platform/Clock.h"
#include "views/DoModal.h"
#include "views/FrameHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Puts two modal dialogs between a connection attempt and the operator. RunConnectDialog prepares
// the attempt and runs CDlgConnectViaModem, whose first showEvent starts the work; from then on
// the attempt's Changed signal refreshes the controls through UpdateControls and its Finished
// signal closes the dialog. The outcome lives in the attempt, not in the dialog: a result below 0
// means none yet, and 1 counts as success. CDlgConnectFailed is independent of the attempt and
// holds just a timer and a count; its Accepted result means call again.
QLabel* Text(QWidget* parent, int id, const QString& text) {
    auto* label = NumberedControl<QLabel>(parent, id);
    label->setText(text);
    return label;
}
} // namespace

// The attempt is held by reference, so it must outlive the dialog. Its signals are connected here,
// before showEvent calls Start, so that no report made from Start onwards is missed.
CDlgConnectViaModem::CDlgConnectViaModem(CConnectAttempt& attempt, QWidget* parent)
    : QDialog(parent), m_attempt(attempt) {
    setObjectName(QStringLiteral("CDlgConnectViaModem"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_stAttempt = new QLabel(this);
    m_stAttempt->setObjectName(QStringLiteral("labelAttempt"));
    layout->addWidget(m_stAttempt);
    m_listStatus = NumberedControl<QListWidget>(this, 1521);
    m_listStatus->setMinimumSize(340, 150);
    layout->addWidget(m_listStatus);
    auto* row = new QHBoxLayout;
    row->addWidget(Text(this, 1319, QStringLiteral("Connection time:")));
    m_stTime = Text(this, 1320, QString());
    m_stTime->setMinimumWidth(200);
    row->addWidget(m_stTime, 1);
    layout->addLayout(row);
    auto* retry = new QHBoxLayout;
    m_stRetryLabel = Text(this, 1705, QStringLiteral("Retry count:"));
    m_stRetry = Text(this, 1706, QString());
    m_stOf = Text(this, 1710, QStringLiteral("of"));
    m_stRetryMax = Text(this, 1709, QString());
    for (QLabel* label : {m_stRetryLabel, m_stRetry, m_stOf, m_stRetryMax})
        retry->addWidget(label);
    retry->addStretch(1);
    auto* cancel = NumberedControl<QPushButton>(this, 2);
    cancel->setText(QStringLiteral("Cancel"));
    retry->addWidget(cancel);
    layout->addLayout(retry);
    connect(cancel, &QPushButton::clicked, this, &CDlgConnectViaModem::reject);
    connect(&m_attempt, &CConnectAttempt::Changed, this, &CDlgConnectViaModem::UpdateControls);
    // Calls done() directly, because the overridden reject() would turn back to the attempt for as
    // long as it has no result.
    connect(&m_attempt, &CConnectAttempt::Finished, this,
            [this](int result) { done(result == 1 ? QDialog::Accepted : QDialog::Rejected); });
    // Shows the state the attempt already has, since Changed only tells of later changes.
    UpdateControls();
}

QString ConnectingText(const CConnectAttempt& attempt) {
    return QStringLiteral("%1 Attempt %2.").arg(attempt.m_strCaption).arg(attempt.m_nAttempt);
}

void CDlgConnectViaModem::UpdateControls() {
    setWindowTitle(m_attempt.m_strCaption);
    // The caption may be cut by the window's frame: the line says it whole, with the attempt.
    m_stAttempt->setText(ConnectingText(m_attempt));
    while (m_listStatus->count() < m_attempt.m_listStatus.size())
        m_listStatus->addItem(m_attempt.m_listStatus[m_listStatus->count()]);
    // Making the newest row current keeps it in view as the list grows.
    if (m_listStatus->count() > 0)
        m_listStatus->setCurrentRow(m_listStatus->count() - 1);
    m_stTime->setText(m_attempt.m_strTime);
    m_stRetry->setText(m_attempt.m_strRetry);
    m_stRetryMax->setText(m_attempt.m_strRetryMax);
    for (QLabel* label : {m_stRetryLabel, m_stRetry, m_stOf, m_stRetryMax})
        label->setVisible(m_attempt.m_bShowRetry);
}

// Starts the attempt on the first showing only; the flag keeps a dialog that is hidden and shown
// again from starting it twice.
void CDlgConnectViaModem::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_bFirstTimePaint) {
        m_bFirstTimePaint = false;
        m_attempt.Start();
    }
}

// Cancel, Escape and the window's close button arrive here. While the attempt has no result the
// dialog stays open and just passes the wish on; the Finished signal then closes it.
void CDlgConnectViaModem::reject() {
    if (m_attempt.Result() < 0)
        m_attempt.OnClose();
    else
        QDialog::reject();
}

// The network number counts from 1: net 1 gives "A", net 3 gives "C".
CDlgConnectFailed::CDlgConnectFailed(uint8_t net, int reason, QWidget* parent)
    : QDialog(parent), m_strNet(QChar('A' + net - 1)), m_strReason(ConnectFailedReason(reason)) {
    setObjectName(QStringLiteral("CDlgConnectFailed"));
    setWindowTitle(QStringLiteral("Network Connection Failed"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("Network"), this));
    first->addWidget(Text(this, 1708, m_strNet));
    first->addWidget(Text(this, 1711, m_strReason));
    first->addStretch(1);
    layout->addLayout(first);
    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("A retry will occur in"), this));
    m_stCountdown = Text(this, 1707, m_strCountdown);
    second->addWidget(m_stCountdown);
    second->addWidget(new QLabel(QStringLiteral("seconds."), this));
    second->addStretch(1);
    layout->addLayout(second);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* retry = NumberedControl<QPushButton>(this, 1);
    retry->setText(QStringLiteral("Retry"));
    retry->setDefault(true);
    auto* cancel = NumberedControl<QPushButton>(this, 2);
    cancel->setText(QStringLiteral("Cancel"));
    buttons->addWidget(retry);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(retry, &QPushButton::clicked, this, &CDlgConnectFailed::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgConnectFailed::GiveUp);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CDlgConnectFailed::OnTimer);
    // The second goes through the program's clock scale, so the countdown follows that scale and
    // not always real time.
    m_timer.start(CClock::ScaleMs(1000));
}

// Counts before it shows: from 15 the first tick displays 14, and the fifteenth reaches 0 and
// accepts, which the caller takes as a retry.
void CDlgConnectFailed::OnTimer() {
    --m_nCountdown;
    m_strCountdown = QString::asprintf("%d", m_nCountdown);
    m_stCountdown->setText(m_strCountdown);
    if (m_nCountdown <= 0) {
        m_timer.stop();
        accept();
    }
}

// Stops the timer first, so that no tick can accept a second time once Retry has closed the
// dialog.
void CDlgConnectFailed::accept() {
    m_timer.stop();
    QDialog::accept();
}

void CDlgConnectFailed::reject() {
    accept();
}

// Must call QDialog::reject by its qualified name: this class's own reject() accepts, and Cancel
// would become a retry.
void CDlgConnectFailed::GiveUp() {
    m_timer.stop();
    QDialog::reject();
}

// OnInitDialog must come first, as it may settle the attempt at once; then no dialog is opened and
// that result goes straight back.
int CConnectDialogs::RunConnectDialog(CConnectAttempt& attempt) {
    attempt.OnInitDialog();
    if (attempt.Result() >= 0)
        return attempt.Result();
    // The form's status line and the status bar say it too, as the dialog may open behind a box.
    if (m_pEngine) {
        m_pEngine->SetStatusText(ConnectingText(attempt));
        emit m_pEngine->StatusBarText(ConnectingText(attempt));
    }
    CDlgConnectViaModem dialog(attempt);
    DoModal(dialog);
    // The modal loop ended without a result, so the attempt is cancelled here and not left running
    // without its dialog.
    if (attempt.Result() < 0)
        attempt.OnCancel();
    // The last status line stays in the status bar after the dialog has gone. The emptiness test
    // is needed because last() must not be called on an empty list.
    if (m_pEngine && !attempt.m_listStatus.isEmpty())
        emit m_pEngine->StatusBarText(attempt.m_listStatus.last());
    return attempt.Result() == 1 ? 1 : 0;
}

bool CConnectDialogs::RunConnectFailed(uint8_t net, int reason) {
    CDlgConnectFailed dialog(net, reason);
    return DoModal(dialog) == QDialog::Accepted;
}
