// The event-log poll, the node memory download and the network time-set. A log reply is
// acknowledged only once its records are stored; until then the controller keeps them.

#include "engine/NetRuns.h"

#include "application/AppFlags.h"
#include "application/CVDoc.h"
#include "communication/Frame.h"
#include "communication/UserMessages.h"
#include "database/DatabaseException.h"
#include "database/EventLogReply.h"
#include "database/GlobalRecordsets.h"
#include "engine/Net.h"
#include "platform/Clock.h"
#include "platform/DurableFiles.h"
#include "platform/MessageBox.h"

#include <QEventLoop>
#include <QFileInfo>
#include <algorithm>
#include <unistd.h>

namespace {

bool Unattended() {
    return g_bAutoUpdate || g_bAutoTimeSet;
}

// A run needs the link; a person is told so.
bool RequireConnected(const CCommEngine& engine) {
    if (engine.m_bConnected)
        return true;
    if (!Unattended())
        AfxMessageBox(QStringLiteral("Must be connected to the network to execute this command."),
                      MB_ICONINFORMATION);
    return false;
}

uint8_t LastCommandCode() {
    std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
    return g_lastCmdSent.ucCmd;
}

// Frame offsets of a memory reply: address, type, then the data; the CRC ends it.
constexpr int MEMORY_DATA = 2;
constexpr int MEMORY_FRAME_EXTRA = 4; // address, type and the CRC
constexpr int BANK_SIZE = 32768;
constexpr int BANK_BASE = 0x8000;

} // namespace

// --- Common ---

CNetRun::CNetRun(CCommEngine& engine) : m_engine(engine) {
    connect(&m_engine, &CCommEngine::WentOffLine, this, [this] {
        if (m_nResult == RUN_PENDING)
            OnOffLine();
    });
    // Stopped, the run ends as it stands: the installation may be closing under it.
    connect(&m_engine, &CCommEngine::Halted, this, [this] { End(RUN_CANCEL); });
    m_stepDeadline.setSingleShot(true);
    connect(&m_stepDeadline, &QTimer::timeout, this, [this] {
        if (m_nResult == RUN_PENDING)
            OnOffLine();
    });
}

int CNetRun::StepDeadlineMs(const CCommCommand& command) {
    constexpr int kPollRoundMs = 8 * (5 * 3000 + CCommEngine::SEND_COMMAND_EXTRA_MS);
    return command.nTimeout * std::max(1, int(command.cRetries)) + CCommEngine::SEND_COMMAND_EXTRA_MS +
           kPollRoundMs;
}

void CNetRun::End(int result) {
    if (m_nResult != RUN_PENDING)
        return;
    m_stepDeadline.stop();
    m_nResult = result;
    emit Changed();
    emit Finished(result);
}

void CNetRun::Queue(CCommCommand* command) {
    command->pWnd = this;
    if (!g_pNet) {
        delete command;
        return;
    }
    m_stepDeadline.start(CClock::ScaleMs(StepDeadlineMs(*command)));
    g_pNet->QueueCommand(command);
    m_engine.ProcessQueue();
}

int RunAlone(CNetRun& run) {
    run.OnInitDialog();
    if (run.Result() != RUN_PENDING)
        return run.Result();
    // A run that waits without a step under way would wait for ever.
    if (!run.StepHasClock())
        CCommEngine::NoteWaitWithoutClock("a run's first step");
    QEventLoop loop;
    QObject::connect(&run, &CNetRun::Finished, &loop, [&loop](int result) { loop.exit(result); });
    return loop.exec();
}

// --- Event-log poll ---

CEventLogPoll::CEventLogPoll(CCommEngine& engine) : CNetRun(engine) {}

LRESULT CEventLogPoll::OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_RECEIVED_LOG:
        return OnReceivedLog(int(wParam), reinterpret_cast<const uint8_t*>(lParam)) ? LOG_REPLY_STORED : 1;
    case WM_COMMAND_ACKED:
        // The controller has dropped the records of the reply acknowledged; after its last reply its
        // log has been read.
        if (m_bAckPending) {
            EventLogReplyAcknowledged(g_setEventLog, m_ucAckAddress);
            if (m_bNextAfterAck)
                NoteLogRead();
        }
        AfterAcknowledgement();
        return 1;
    case WM_NET_ERROR:
    case WM_COMMAND_NAK:
        // The read was given up; the engine finishes its own handling of that first.
        if (LastCommandCode() == READ_LOG_COMMAND && !m_bGivenUpPending) {
            m_bGivenUpPending = true;
            PostMessage(this, WM_RECEIVED_LOG, 0, 0);
        } else if (LastCommandCode() == ACK_COMMAND) {
            // The controller may still hold the records it was told to drop.
            if (m_bAckPending)
                NoteLogNotRead();
            AfterAcknowledgement();
        }
        return 1;
    default:
        return 0;
    }
}

void CEventLogPoll::OnInitDialog() {
    if (!RequireConnected(m_engine)) {
        End(RUN_CANCEL);
        return;
    }
    m_nUpperRange = 10000;
    m_nProgressMax = 34464;
    m_nProgress = 0;
    if (!PollForLog(true)) {
        if (!Unattended())
            AfxMessageBox(QStringLiteral("Error polling for events."));
        End(RUN_OK);
    }
}

void CEventLogPoll::OnCancel() {
    m_bUserCancelled = true;
    // Without the link no reply will end the command in flight.
    if (!m_engine.m_bConnected)
        End(RUN_OK);
}

bool CEventLogPoll::PollForLog(bool next) {
    if (!g_pNet)
        return false;
    const uint8_t net = g_pNet->GetCurrentNet();
    if (next) {
        ++m_nProgress;
        for (;;) {
            uint8_t node = uint8_t(m_cCurrentNode);
            if (!g_pNet->GetNextActiveNode(node)) {
                if (IsScheduledRun())
                    RunLedger().SetNetDone(net, true);
                m_bReachedEnd = true;
                emit Changed();
                return false;
            }
            m_cCurrentNode = int8_t(node);
            m_bCurrentRead = false;
            // A node known not to answer would never be sent its request, and one without its
            // controller row has no label: both are passed over, so the poll still reaches the end.
            // A controller passed over has not had its log read.
            const CNode* pNode = g_pNet->GetNode(net, node);
            bool found = false;
            try {
                found = pNode && pNode->CanProgram() && g_setTarviks2.IsOpen() &&
                        g_setTarviks2.FindTarvik(net, node);
            } catch (const CDatabaseException& e) {
                e.ReportError();
            }
            if (found) {
                m_strCurrent = g_setTarviks2.GetNodeLabel();
                break;
            }
            if (pNode && pNode->IsActive())
                NoteLogNotRead();
        }
        emit Changed();
    }
    SendPollCommand();
    return true;
}

void CEventLogPoll::SendPollCommand() {
    Queue(new CCommCommand(READ_LOG_COMMAND, g_pNet->GetCurrentNet(), uint8_t(m_cCurrentNode), 0, 0, 0, 0, 0,
                           0, 0));
}

bool CEventLogPoll::OnReceivedLog(int len, const uint8_t* frame) {
    if (Result() != RUN_PENDING)
        return false;
    if (!frame) {
        m_bGivenUpPending = false;
        NoteLogNotRead();
        m_engine.SetErrorText(QStringLiteral(" "));
        if (m_bUserCancelled || !m_engine.m_bConnected || !PollForLog(true))
            End(RUN_OK);
        return false;
    }
    int directoryCodeLength = 0;
    if (CCVDoc* doc = GetOpenDoc())
        doc->GetSetDirectoryCodeLength(&directoryCodeLength, true);
    const int count = len > 2 ? frame[2] : 0;
    m_nUpperRange = count;
    m_nProgressMax = count;
    m_nProgress = 0;
    const CLogReplyResult result =
        StoreEventLogReply(g_setEventLog, frame, len, directoryCodeLength, [this](int) {
            ++m_nEventsRetrieved;
            ++m_nProgress;
            m_strEvents = QString::number(m_nEventsRetrieved);
            emit Changed();
        });
    if (result.stored && result.records > 0) {
        try {
            g_setEventLog.Requery();
        } catch (const CDatabaseException& e) {
            e.ReportError();
        }
    }
    // Records the database did not take stay with the controller for the next poll (nothing is
    // acknowledged); asking this node again now would only meet the same failure. Its log is not read.
    const bool next = !result.stored || !result.askAgain;
    if (!result.stored)
        NoteLogNotRead();
    if (result.stored) {
        m_ucAckAddress = frame[0];
        // The engine acknowledges the stored reply on return; the poll goes on, or ends and lets the
        // network go, only once that acknowledgement has been answered: until then the controller
        // keeps records that are stored already.
        m_bAckPending = true;
        m_bNextAfterAck = next;
        return true;
    }
    QMetaObject::invokeMethod(
        this,
        [this, next] {
            if (Result() == RUN_PENDING && (m_bUserCancelled || !PollForLog(next)))
                End(RUN_OK);
        },
        Qt::QueuedConnection);
    return false;
}

void CEventLogPoll::OnOffLine() {
    // The poll had not reached its last controller: the one it was reading was not read.
    if (!m_bReachedEnd && !m_bCurrentRead)
        NoteLogNotRead();
    End(RUN_OK);
}

void CEventLogPoll::NoteLogNotRead() {
    // An operator's collection passes over a controller that does not answer; a scheduled run fails
    // its network and the task log names it.
    if (g_bAutoUpdate && g_pNet && m_cCurrentNode > 0)
        RunLedger().LogNotRead(g_pNet->GetCurrentNet(), uint8_t(m_cCurrentNode));
}

void CEventLogPoll::NoteLogRead() {
    m_bCurrentRead = true;
    if (g_bAutoUpdate && g_pNet && m_cCurrentNode > 0)
        RunLedger().LogRead(g_pNet->GetCurrentNet(), uint8_t(m_cCurrentNode));
}

void CEventLogPoll::AfterAcknowledgement() {
    if (!m_bAckPending)
        return;
    m_bAckPending = false;
    // After the engine's own handling of the acknowledgement's end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (Result() == RUN_PENDING &&
                (m_bUserCancelled || !m_engine.m_bConnected || !PollForLog(m_bNextAfterAck)))
                End(RUN_OK);
        },
        Qt::QueuedConnection);
}

// --- Node memory download ---

int MemoryModuleSize(uint8_t type, QString* text) {
    struct Module {
        uint8_t type;
        const char* text;
        int size;
    };
    static constexpr Module kModules[] = {{0x40, "X-Large-256K", 262144},
                                          {0x50, "Large-128K", 131072},
                                          {0x60, "Medium-64K", 65536},
                                          {0x70, "Small-16K", 16384}};
    for (const Module& module : kModules) {
        if (module.type == type) {
            if (text)
                *text = QString::fromLatin1(module.text);
            return module.size;
        }
    }
    if (text)
        *text = QStringLiteral("non supported");
    return 0;
}

CNodeDownload::CNodeDownload(CCommEngine& engine, uint8_t net, uint8_t node, const QString& fileName)
    : CNetRun(engine), m_strFileName(fileName), m_cNet(net), m_cNode(node) {}

LRESULT CNodeDownload::OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_RECEIVED_MEMORY:
        OnReceivedMemory(int(wParam), reinterpret_cast<const uint8_t*>(lParam));
        return 1;
    case WM_COMMAND_NAK:
        OnCommandNak(wParam);
        return 1;
    case WM_NET_ERROR:
        // The engine gave the read up: nothing more will arrive.
        Fail(QStringLiteral("Timeout."));
        return 1;
    default:
        return 0;
    }
}

QFile& CNodeDownload::File() {
    // The open document keeps the download file with its node image, where the compare finds it.
    if (CCVDoc* doc = GetOpenDoc())
        return doc->m_nodeSettings.m_downloadFile;
    return m_ownFile;
}

QString CNodeDownload::PartialName(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".partial");
}

bool CNodeDownload::OpenFile() {
    QFile& file = File();
    if (file.isOpen())
        file.close();
    if (CCVDoc* doc = GetOpenDoc())
        doc->m_nodeSettings.m_downloadPath = m_strFileName;
    file.setFileName(PartialName(m_strFileName));
    // The memory holds the controller's passwords: for the owner only, also a file there before.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner) &&
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return true;
    file.close();
    AfxMessageBox(QStringLiteral("Error opening file [%1] to download to.").arg(m_strFileName));
    return false;
}

bool CNodeDownload::Complete() {
    QFile& file = File();
    const QString partial = file.fileName();
    const bool durable = file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!durable ||
        ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(m_strFileName).constData()) != 0 ||
        !SyncFolder(QFileInfo(m_strFileName).path())) {
        QFile::remove(partial);
        AfxMessageBox(QStringLiteral("Error writing to download file."));
        return false;
    }
    return true;
}

bool CNodeDownload::AcceptShortReply() {
    // As many as the sends of a read that gets no answer at all.
    constexpr int SHORT_REPLY_LIMIT = 5;
    if (++m_nShortReplies < SHORT_REPLY_LIMIT)
        return true;
    Fail(QStringLiteral("Incomplete reply."));
    return false;
}

void CNodeDownload::Fail(const QString& status) {
    if (Result() != RUN_PENDING)
        return;
    if (!status.isEmpty())
        m_strStatus = status;
    // A part of a memory is no download: the one there before stays as it was.
    QFile& file = File();
    if (file.isOpen()) {
        file.close();
        QFile::remove(file.fileName());
    }
    End(RUN_CANCEL);
}

void CNodeDownload::OnInitDialog() {
    if (!RequireConnected(m_engine)) {
        End(RUN_CANCEL);
        return;
    }
    // The file comes first: a download with nowhere to go is not started.
    if (!OpenFile()) {
        End(RUN_CANCEL);
        return;
    }
    Queue(new CCommCommand(READ_MEMORY_COMMAND, m_cNet, m_cNode, 0, 0, 0x80, 0x02, 0, 1, 0));
}

void CNodeDownload::OnCancel() {
    if (m_pCancelledFlag)
        *m_pCancelledFlag = true;
    Fail(QString());
}

void CNodeDownload::ReadNextBlock() {
    const int bank = m_nOffset / BANK_SIZE;
    const int address = BANK_BASE + m_nOffset % BANK_SIZE;
    Queue(new CCommCommand(READ_MEMORY_COMMAND, m_cNet, m_cNode, 0, uint8_t(bank), uint8_t(address >> 8),
                           uint8_t(address & 0xFF), uint8_t(m_nBlockSize >> 8), uint8_t(m_nBlockSize & 0xFF),
                           0));
}

void CNodeDownload::OnReceivedMemory(int len, const uint8_t* frame) {
    if (Result() != RUN_PENDING || !frame)
        return;
    const int dataLength = len - MEMORY_FRAME_EXTRA;
    const uint8_t* data = frame + MEMORY_DATA;
    if (m_bTypePending) {
        if (dataLength < 1) {
            if (AcceptShortReply())
                Queue(new CCommCommand(READ_MEMORY_COMMAND, m_cNet, m_cNode, 0, 0, 0x80, 0x02, 0, 1, 0));
            return;
        }
        QString text;
        m_nModuleSize = MemoryModuleSize(data[0], &text);
        m_nProgressMax = m_nModuleSize / m_nBlockSize;
        m_strCaption = QStringLiteral("Downloading node (%1)...").arg(text);
        emit Changed();
        if (m_nModuleSize == 0) {
            AfxMessageBox(QStringLiteral("Non-supported memory module"));
            Fail(QString());
            return;
        }
        m_bTypePending = false;
        m_nShortReplies = 0;
        m_nOffset = 0;
        ReadNextBlock();
        return;
    }
    // A short reply is asked for again: the file takes whole blocks in order only.
    if (dataLength < m_nBlockSize) {
        if (AcceptShortReply())
            ReadNextBlock();
        return;
    }
    m_nShortReplies = 0;
    m_nOffset += m_nBlockSize;
    QFile& file = File();
    if (!file.isOpen() && !OpenFile()) {
        Fail(QString());
        return;
    }
    if (file.write(reinterpret_cast<const char*>(data), m_nBlockSize) != m_nBlockSize || !file.flush()) {
        AfxMessageBox(QStringLiteral("Error writing to download file."));
        Fail(QString());
        return;
    }
    ++m_nProgress;
    m_strStatus = QStringLiteral("%1 bytes downloaded.").arg(m_nOffset);
    emit Changed();
    if (m_nOffset >= m_nModuleSize) {
        if (!Complete()) {
            Fail(QString());
            return;
        }
        End(RUN_OK);
        return;
    }
    ReadNextBlock();
}

void CNodeDownload::OnCommandNak(WPARAM reason) {
    switch (reason) {
    case NAK_CRC:
        // The engine has already given the block up and goes off line: asking again would wait for ever.
        Fail(QStringLiteral("CRC error."));
        break;
    case NAK_WRONG_PASSWORD:
        Fail(QStringLiteral("Wrong password."));
        break;
    case NAK_TIMEOUT:
        Fail(QStringLiteral("Timeout."));
        break;
    default:
        break;
    }
}

// --- Network time ---

CSetNetTimeRun::CSetNetTimeRun(CCommEngine& engine) : CNetRun(engine) {}

LRESULT CSetNetTimeRun::OnMessage(unsigned int message, WPARAM, LPARAM) {
    switch (message) {
    case WM_COMMAND_ACKED:
        Outcome(1);
        return 1;
    case WM_COMMAND_NAK:
    case WM_NET_ERROR:
        // A refusal, a controller's time-out or no reply at all: the network failed.
        Outcome(2);
        return 1;
    default:
        return 0;
    }
}

void CSetNetTimeRun::OnInitDialog() {
    if (!SendSetTime())
        Outcome(2);
}

bool CSetNetTimeRun::SendSetTime() {
    m_ucNet = g_pNet ? g_pNet->GetCurrentNet() : 0;
    if (m_ucNet < 1 || m_ucNet > 8)
        return false;
    CSetTKNetworks& set = g_setTKNetworks;
    try {
        if (!set.IsOpen() || !set.FindFirst(Crit("Net") == m_ucNet))
            return false;
        auto* command = new CCommCommand(SET_TIME_COMMAND, m_ucNet, 1, 0, 0, 0, 0, 0, 0, 0);
        command->Data()[0] = set.m_DaylightSavings ? 0x81 : 0x80;
        command->Data()[1] = uint8_t(set.m_HoursOffset & 0xFF);
        Queue(command);
        return true;
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
}

void CSetNetTimeRun::Outcome(int result) {
    if (Result() != RUN_PENDING)
        return;
    if (IsScheduledRun() && m_ucNet >= 1 && m_ucNet <= 8) {
        if (result == 1)
            RunLedger().TimeSet(m_ucNet);
        else
            RunLedger().TimeNotSet(m_ucNet);
        RunLedger().SetNetDone(m_ucNet, true);
    }
    End(result == 1 ? RUN_OK : RUN_CANCEL);
}

void CSetNetTimeRun::OnCancel() {
    if (IsScheduledRun())
        for (uint8_t net = 1; net <= 8; ++net)
            RunLedger().SetNetDone(net, true);
    End(RUN_CANCEL);
}
