// One connection attempt and the loop over attempts: redialling a busy or silent line, the failed
// log-in's event row and question. An unattended run asks nobody; every wait ends by itself.

#include "engine/NetConnector.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/DocumentHost.h"
#include "communication/Communication.h"
#include "communication/Frame.h"
#include "communication/Modem.h"
#include "communication/NetStates.h"
#include "communication/UserMessages.h"
#include "database/Criteria.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "database/SetEventLog.h"
#include "database/SetTKNetworks.h"
#include "engine/Net.h"
#include "engine/NetOperations.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QEventLoop>
#include <cmath>

int g_nRetryCount = 0;

namespace {
char NetLetter(uint8_t net) {
    return char('A' + net - 1);
}

bool UnattendedConnect() {
    return g_bAutoUpdate || g_bAutoTimeSet;
}

// Waits of a person's time: ended by themselves, scaled like every protocol wait.
void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(CClock::ScaleMs(ms), &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

QString ConnectFailedReason(int reason) {
    switch (reason) {
    case 1:
        return QStringLiteral("is busy.");
    case 2:
        return QStringLiteral("-- No Answer");
    case 3:
        return QStringLiteral("-- No Dial Tone");
    default:
        return QString();
    }
}

// --- One attempt ---

CConnectAttempt::CConnectAttempt(CCommEngine& engine, uint8_t net, const QDateTime& lastDisconnect)
    : m_ucNet(net), m_timeLastDisconnect(lastDisconnect), m_engine(engine) {
    // Past the longest an attempt can take, nothing is coming: a run nobody watches ends it as a
    // connection time-out; a person has the Cancel button.
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_nResult < 0 && UnattendedConnect())
            OnNetError(NET_ERROR_TIMEOUT);
    });
    m_deadline.start(CClock::ScaleMs(CONNECT_ATTEMPT_DEADLINE_MS));
    // A stopped run dials and logs in no more.
    connect(&m_engine, &CCommEngine::Halted, this, [this] { End(0); });
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The wait before redialling shows in the same place; the connection time starts after it.
        if (m_redial.isActive())
            return;
        ++m_nSeconds;
        m_strTime = QString::asprintf("%d", m_nSeconds);
        emit Changed();
    });
    m_redial.setTimerType(Qt::PreciseTimer);
    connect(&m_redial, &QTimer::timeout, this, &CConnectAttempt::RedialWait);
}

CConnectAttempt::~CConnectAttempt() {
    if (g_pSerialComm && g_pSerialComm->m_hWnd == this)
        g_pSerialComm->m_hWnd = nullptr;
    if (g_pModem && g_pModem->m_hWnd == this)
        g_pModem->m_hWnd = nullptr;
}

LRESULT CConnectAttempt::OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) {
    if (m_nResult >= 0)
        return 0;
    switch (message) {
    case WM_COMM_CONNECT:
        OnCommConnect();
        break;
    case WM_COMM_STATUS:
        OnCommStatus(wParam, lParam);
        break;
    case WM_COMMAND_ACKED:
        OnCommandAcked();
        break;
    case WM_COMMAND_NAK:
        OnCommandNak(wParam);
        break;
    case WM_NET_ERROR:
        OnNetError(wParam);
        break;
    default:
        break;
    }
    return 0;
}

void CConnectAttempt::AddStatusLine(const QString& text) {
    m_listStatus << text;
    emit Changed();
}

void CConnectAttempt::OnInitDialog() {
    m_strRetryMax = QString::number(CONNECT_RETRIES_MAX);
    m_strRetry = QString::number(g_nRetryCount);
    m_bShowRetry = g_nRetryCount > 0;
    // What the previous attempt left open goes first, its threads before its line.
    m_engine.ReleaseLink();
    g_ucComPort = COM_PORT_NONE;
    try {
        CSetTKNetworks& set = g_setTKNetworks;
        if (!set.IsOpen() || !set.FindFirst(Crit("Net") == m_ucNet && Crit("Active") == true)) {
            AddStatusLine(QStringLiteral("Connection error: No network enabled."));
            m_engine.m_bConnectFailed = true;
            // Nobody cancels an unattended run's dialog: it ends as the failure it is.
            if (UnattendedConnect())
                CloseLater(0);
            return;
        }
        m_timer.start(CClock::ScaleMs(1000));
        m_strCaption = QString::asprintf(
            "Connecting to %s...",
            qUtf8Printable(QString::asprintf("[%c] %s", NetLetter(m_ucNet), qUtf8Printable(set.m_NodeName))));
        g_ucComPort = static_cast<signed char>(set.m_ConnectUsing);
        if (g_ucComPort == COM_PORT_MODEM) {
            const bool ready = g_pModem && g_pModem->Init() && g_pModem->InitTapi() &&
                               g_pModem->TranslateNumber(set.m_CountryAndAreaCode, set.m_strCountyCode,
                                                         set.m_AreaCode, set.m_PhoneNo);
            if (!ready) {
                g_ucComPort = COM_PORT_NONE;
                m_timer.stop();
                AddStatusLine(QStringLiteral("Could not connect to network."));
                m_engine.m_bConnectFailed = true;
                if (UnattendedConnect())
                    CloseLater(0);
            }
        } else if (g_pSerialComm) {
            g_pSerialComm->Init();
        }
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
    emit Changed();
}

void CConnectAttempt::Start() {
    if (m_bStarted || g_ucComPort == COM_PORT_NONE)
        return;
    m_bStarted = true;
    PostMessage(this, WM_COMM_CONNECT);
}

void CConnectAttempt::RedialWait() {
    // Whole seconds since the last disconnect, on the scaled clock of the protocol's waits.
    const qint64 elapsedMs = m_timeLastDisconnect.msecsTo(CClock::Now());
    const int second = std::max(1, CClock::ScaleMs(1000));
    const int seconds = int(std::lround(double(elapsedMs) / second));
    if (seconds <= 3) {
        m_strTime = QString::asprintf("Waiting before re-dialing...%d", 3 - seconds);
        emit Changed();
        if (!m_redial.isActive())
            m_redial.start(std::max(1, second / 4));
        return;
    }
    m_redial.stop();
    g_pModem->m_hWnd = this;
    if (!g_pModem->Dial(g_pModem->m_strDialable, theApp.m_acbProgramSetting.m_nSelectedModem)) {
        m_engine.m_bConnectFailed = true;
        if (UnattendedConnect())
            OnCancel();
        else
            AfxMessageBox(QStringLiteral("Error dialing the net."));
    }
}

void CConnectAttempt::OnCommConnect() {
    if (g_ucComPort == COM_PORT_MODEM) {
        if (!g_pModem)
            return;
        m_strTime = QStringLiteral(" ");
        RedialWait();
        return;
    }
    if (!g_pSerialComm)
        return;
    g_pSerialComm->m_hWnd = this;
    if (g_pSerialComm->OpenPort(g_hComm))
        PostMessage(this, WM_COMM_STATUS, POLL_NET);
    else
        PostMessage(this, WM_COMM_STATUS, CONNECTION_ERROR);
}

void CConnectAttempt::OnCommStatus(WPARAM code, LPARAM lParam) {
    switch (code) {
    case OPEN_COMM_HANDLE_PORT:
        AddStatusLine(QString::asprintf("COM%d opened.", int(lParam)));
        break;
    case POLL_NET:
        AddStatusLine(QStringLiteral("Polling network"));
        // Without threads no log-in goes out and nothing would end the attempt.
        if (!m_engine.StartCommThreads(this))
            PostMessage(this, WM_COMM_STATUS, CONNECTION_ERROR);
        break;
    case CONNECTION_ERROR:
        m_engine.m_bConnectFailed = true;
        AddStatusLine(QStringLiteral("Attempt to connect to network failed."));
        if (UnattendedConnect())
            CloseLater(0);
        break;
    case RS_LINECALLSTATE_IDLE:
        AddStatusLine(QStringLiteral("Line idle"));
        if (g_nDisconnectReason != 0) {
            m_bRetry = true;
            CloseLater(2000);
        } else {
            // The call is over for a reason a redial would not mend (no answer to the set-up, an
            // unknown end, the device gone): nothing more comes, the attempt has failed.
            m_engine.m_bConnectFailed = true;
            CloseLater(2000);
        }
        break;
    case RS_LINECALLSTATE_DIALTONE:
        AddStatusLine(QStringLiteral("Got a dial tone"));
        break;
    case RS_LINECALLSTATE_DIALING:
        AddStatusLine(QString::asprintf("Dialing %s using %s", qUtf8Printable(g_pModem->m_strDisplayable),
                                        qUtf8Printable(g_pModem->m_strLineName)));
        break;
    case RS_LINECALLSTATE_BUSY:
        AddStatusLine(QStringLiteral("Line is busy"));
        break;
    case RS_LINECALLSTATE_PROCEEDING:
        AddStatusLine(QStringLiteral("Waiting for answer"));
        break;
    case RS_LINECALLSTATE_CONNECTED:
        AddStatusLine(QStringLiteral("Connected"));
        if (g_pModem && g_pModem->GetCommHandle(g_hComm) && g_pModem->ConfigurePort(g_hComm))
            PostMessage(this, WM_COMM_STATUS, POLL_NET);
        else
            PostMessage(this, WM_COMM_STATUS, CONNECTION_ERROR);
        break;
    case RS_LINECALLSTATE_DISCONNECTED:
        m_timer.stop();
        AddStatusLine(QStringLiteral("Disconnected"));
        break;
    case TEXT_TO_DISPLAY:
        if (lParam)
            AddStatusLine(*reinterpret_cast<const QString*>(lParam));
        break;
    default:
        break;
    }
}

void CConnectAttempt::OnNetError(WPARAM code) {
    m_timer.stop();
    if (code == NET_ERROR_TIMEOUT) {
        AddStatusLine(QStringLiteral("Connection timeout."));
        g_nDisconnectReason = 4;
        m_bRetry = true;
        CloseLater(2000);
    } else if (code == NET_ERROR_OPEN_PORT) {
        AddStatusLine(QStringLiteral("Could not open the COM-port."));
        AddStatusLine(QStringLiteral("Make sure the communication resource is not used by another device."));
    } else if (code == LINEERR_OPERATIONFAILED) {
        AddStatusLine(QStringLiteral("Line operation failed."));
    }
    m_engine.m_bConnectFailed = true;
    if (UnattendedConnect() && code != NET_ERROR_TIMEOUT)
        CloseLater(0);
}

void CConnectAttempt::OnCommandNak(WPARAM reason) {
    m_timer.stop();
    if (reason == NAK_CRC)
        AddStatusLine(QStringLiteral("CRC error."));
    else if (reason == NAK_WRONG_PASSWORD)
        AddStatusLine(QStringLiteral("Wrong password."));
    else if (reason == NAK_TIMEOUT)
        AddStatusLine(QStringLiteral("Timeout."));
    m_engine.m_bConnectFailed = true;
    if (UnattendedConnect())
        CloseLater(0);
}

void CConnectAttempt::OnCommandAcked() {
    m_timer.stop();
    AddStatusLine(QStringLiteral("Connected to network."));
    m_engine.StartPollRound(0);
    End(1);
}

void CConnectAttempt::OnClose() {
    m_timer.stop();
    OnCancel();
}

void CConnectAttempt::OnCancel() {
    if (m_nResult >= 0)
        return;
    if (!m_bRetry)
        g_nDisconnectReason = 0;
    m_timer.stop();
    m_redial.stop();
    m_engine.DisconnectFromNet();
    End(0);
}

void CConnectAttempt::CloseLater(int pauseMs) {
    // The last line stays readable for a moment before the dialog closes.
    QTimer::singleShot(CClock::ScaleMs(pauseMs), this, [this] {
        if (m_nResult < 0)
            OnClose();
    });
}

void CConnectAttempt::End(int result) {
    if (m_nResult >= 0)
        return;
    m_nResult = result;
    m_timer.stop();
    m_redial.stop();
    m_deadline.stop();
    emit Finished(result);
}

// --- Without views ---

int IConnectUi::RunConnectDialog(CConnectAttempt& attempt) {
    attempt.OnInitDialog();
    if (attempt.Result() >= 0)
        return attempt.Result();
    QEventLoop loop;
    QObject::connect(&attempt, &CConnectAttempt::Finished, &loop, [&loop](int result) { loop.exit(result); });
    attempt.Start();
    return loop.exec();
}

bool IConnectUi::RunConnectFailed(uint8_t, int) {
    Pause(CONNECT_FAILED_COUNTDOWN * 1000);
    return true;
}

// --- The loop ---

IConnectUi* CNetConnector::Ui() {
    static IConnectUi alone;
    return m_pUi ? m_pUi : &alone;
}

void CNetConnector::CloseLink(CCommEngine&) {
    if (g_ucComPort == COM_PORT_MODEM && g_pModem)
        g_pModem->HangUp();
}

namespace {
// A scheduled step does not wait for a network that cannot be reached.
void MarkNetDone(uint8_t net) {
    if (!g_bAutoUpdate && !g_bAutoTimeSet)
        return;
    CRunLedger& ledger = RunLedger();
    ledger.SetNetDone(net, true);
    ledger.EndStepIfAllDone(g_bAutoUpdate ? RunStep::EventLog : RunStep::SetTime);
}

// The connection attempts have ended without the network: a scheduled step records it failed and
// goes on. Only here, never between attempts, or the step would end while a redial is still due.
void EndUnattendedAttempts(uint8_t net) {
    if (UnattendedConnect())
        RunLedger().NotReached(net);
    MarkNetDone(net);
}

int QueuedCount() {
    if (!g_pNet || !g_pNet->m_fnQueue)
        return 0;
    auto queue = g_pNet->m_fnQueue();
    return queue ? queue->GetNetCommandCount() : 0;
}

void ShowOnLine(CCommEngine& engine, bool on) {
    engine.m_bConnected = on;
    emit engine.StateChanged();
}

// No modem chosen yet while modem networks wait for their commands: true when the connection must
// not be tried (the operator told, or the unattended run records the network as failed).
bool StopForMissingModem(CCommEngine& engine, uint8_t net) {
    if (theApp.m_acbProgramSetting.m_nFirstLaunch == 1 && QueuedCount() > 0 &&
        theApp.m_acbProgramSetting.m_nSelectedModem < 0) {
        QString name;
        if (engine.FindModemController(name)) {
            const QString please =
                QStringLiteral("Please go to the Corvane Setup dialog and specify the modem to use.");
            const QString text =
                name.isEmpty() ? QStringLiteral("No modem is selected for your installation.\n") + please
                               : QString::asprintf("%s %s.\n\n%s", "No modem is selected for",
                                                   qUtf8Printable(name), qUtf8Printable(please));
            if (UnattendedConnect()) {
                RunLedger().NotReached(net);
                MarkNetDone(net);
            } else {
                AfxMessageBox(text);
            }
            ShowOnLine(engine, false);
            return true;
        }
    }
    return false;
}

// Before each attempt: the net is selected, and a "cleared" net state whose nodes all answered again
// is forgotten.
void PrepareAttempt(uint8_t net) {
    if (g_pNet->GetCurrentNet() != net)
        g_pNet->ChangeNet(net);
    // The run's result for the network is what each of its controllers then confirms.
    if (IsScheduledRun()) {
        unsigned controllers = 0;
        for (uint8_t node = 1; node <= 8; ++node)
            if (const CNode* pNode = g_pNet->GetNode(net, node); pNode && pNode->IsActive())
                controllers |= 1u << (node - 1);
        RunLedger().NetTried(net, controllers);
    }
    bool bad = false;
    for (uint8_t node = 1; node <= 8; ++node)
        bad = bad || (g_pNet->NodeExists(net, node) &&
                      g_ucNodeState[net - 1][node - 1] == NODE_STATE_NOT_RESPONDING);
    if (!bad && g_ucNetState[net - 1] == 2)
        g_ucNetState[net - 1] = 0;
    g_bConnectCancelled = 0;
}

void RecordConnected(CCommEngine& engine, uint8_t net) {
    g_bNetConnectable[net - 1] = 1;
    g_ucReconnectCount[net - 1] = 0;
    g_ucNetState[net - 1] = 0;
    ShowOnLine(engine, true);
}

void RecordCancelled(CCommEngine& engine, uint8_t net) {
    g_bConnectCancelled = 1;
    engine.m_bConnectGivenUp = true;
    g_bNetConnectable[net - 1] = 0;
    g_ucNetState[net - 1] = 0;
    ShowOnLine(engine, false);
    MarkNetDone(net);
}

// A busy, unanswered or silent call: the countdown offers a retry until the retries run out. True
// when the attempt is tried again.
bool RetryAfterCallFailed(CCommEngine& engine, IConnectUi& ui, uint8_t net, int reason) {
    ++g_nRetryCount;
    if (g_nRetryCount <= CONNECT_RETRIES_MAX) {
        const bool retry = ui.RunConnectFailed(net, reason);
        if (engine.IsHalted())
            return false;
        if (retry) {
            g_bNetConnectable[net - 1] = 1;
            engine.m_bConnectGivenUp = false;
            return true;
        }
        g_bConnectCancelled = 1;
        g_bNetConnectable[net - 1] = 1;
        g_ucNetState[net - 1] = 0;
        g_nRetryCount = 0;
        g_nDisconnectReason = 0;
        engine.m_bConnectGivenUp = true;
        ShowOnLine(engine, false);
        EndUnattendedAttempts(net);
        return false;
    }
    g_bNetConnectable[net - 1] = 0;
    g_ucNetState[net - 1] = 0;
    g_nRetryCount = 0;
    g_nDisconnectReason = 0;
    engine.m_bConnectGivenUp = false;
    ++g_ucGiveUpCount[net - 1];
    ShowOnLine(engine, false);
    EndUnattendedAttempts(net);
    return false;
}

// Every node of the net is marked not responding and, when the net has its first node, its
// programming and command queue are dropped: the whole net is reprogrammed.
void ClearNetQueue(CCommEngine& engine, uint8_t net) {
    g_ucNetState[net - 1] = 2;
    for (uint8_t node = 8; node >= 1; --node) {
        if (g_pNet->NodeExists(net, node)) {
            g_pNet->GetNode(net, node)->SetState(NODE_STATE_NOT_RESPONDING);
            g_ucNodeState[net - 1][node - 1] = NODE_STATE_NOT_RESPONDING;
        }
    }
    if (g_pNet->NodeExists(net, 1)) {
        ForgetNetProgramming(net);
        engine.DeleteNetQueue();
    }
    engine.FillNetCombo();
    ShowOnLine(engine, false);
    DocumentHost().ShowNetworkStatus();
}

// Any other failure: logged, then the operator may retry or, the second time round with other nets
// waiting, clear this net's queue. True when the attempt is tried again.
bool RetryAfterConnectError(CCommEngine& engine, uint8_t net) {
    g_setEventLog.AddEvent(20, net, 0, 0, 0, 1, 5, 0, uint8_t(net * 16), 0, 6, CClock::Now());
    ShowOnLine(engine, false);
    if (UnattendedConnect()) {
        EndUnattendedAttempts(net);
        return false;
    }
    const int answer = MessageBoxCaption(
        QString::asprintf("An error has occurred while connecting to network %c.", NetLetter(net)),
        QStringLiteral("Error"), MB_RETRYCANCEL | MB_ICONSTOP);
    if (answer == IDRETRY)
        return true;
    const bool programmingData = g_pNet->CheckForProgrammingData(net, 1);
    if (engine.NetCount() <= 1 || QueuedCount() == 0 || !programmingData)
        return false;
    if (g_ucNetState[net - 1] == 0) {
        g_ucNetState[net - 1] = 1;
        return false;
    }
    if (g_ucNetState[net - 1] == 2)
        return false;
    const int clear =
        AfxMessageBox(QString::asprintf("%s%s%s%s", "Corvane will now clear the command queue.\n\n",
                                        "Clearing the command queue will require a reprogram\n",
                                        "of the entire network.\n\n", "Do you want to continue?"),
                      MB_YESNO | MB_ICONQUESTION);
    if (clear != IDYES)
        return true;
    ClearNetQueue(engine, net);
    return false;
}
} // namespace

bool CNetConnector::ConnectToNet(CCommEngine& engine) {
    g_nDisconnectReason = 0;
    g_nRetryCount = 0;
    engine.m_bConnectGivenUp = false;
    const uint8_t net = engine.GetSelectedNet();
    if (net < 1 || net > 8 || !g_pNet)
        return false;
    if (StopForMissingModem(engine, net))
        return false;

    engine.m_bConnectFailed = false;
    int attempts = 0;
    for (;;) {
        CConnectAttempt attempt(engine, net, engine.m_timeLastDisconnect);
        attempt.m_nAttempt = ++attempts;
        PrepareAttempt(net);

        const int result = Ui()->RunConnectDialog(attempt);
        if (engine.IsHalted()) {
            ShowOnLine(engine, false);
            return false;
        }
        if (result == 1) {
            RecordConnected(engine, net);
            return true;
        }
        if (!engine.m_bConnectFailed) {
            // The operator cancelled.
            RecordCancelled(engine, net);
            return false;
        }
        g_bNetConnectable[net - 1] = 0;
        engine.m_bConnectGivenUp = true;
        const int reason = g_nDisconnectReason;
        const bool again = reason >= 1 && reason <= 3 ? RetryAfterCallFailed(engine, *Ui(), net, reason)
                                                      : RetryAfterConnectError(engine, net);
        if (!again)
            return false;
    }
}
