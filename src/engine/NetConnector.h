// Connecting a network: each attempt opens the link (a serial port, or a modem call), starts the
// I/O threads and logs in, and the loop around the attempts decides what a failure leads to: the
// countdown before redialling a busy, unanswered or silent line (five calls at most), the event-log
// row and the Retry/Cancel question of a failed log-in, and the question that clears a network's
// queue. The attempt holds no widget: the connection dialogs of the views show it, and without them
// (an unattended run, a test) it runs alone and every wait ends by itself.

#pragma once

#include "communication/Modem.h"
#include "engine/CommEngine.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Busy, unanswered and dial-tone-less calls of the current connection.
extern int g_nRetryCount;

inline constexpr int CONNECT_RETRIES_MAX = 4;
inline constexpr int CONNECT_FAILED_COUNTDOWN = 15;
// The longest one attempt takes when every wait of it runs out: the pause before redialling, the
// modem's set-up and dial, the log-in sent as often as it may be (the first with the extra wait),
// the pause that keeps the last line readable, and a margin.
inline constexpr int CONNECT_ATTEMPT_DEADLINE_MS =
    4000 + CModem::CALL_SETUP_MS + 5 * 3000 + CCommEngine::SEND_COMMAND_EXTRA_MS + 2000 + 5000;

// One connection attempt: what the connection dialog shows and does.
class CConnectAttempt : public QObject, public CMessageReceiver {
    Q_OBJECT
public:
    CConnectAttempt(CCommEngine& engine, uint8_t net, const QDateTime& lastDisconnect);
    ~CConnectAttempt() override;

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;

    // Readies the link; the attempt stays open (to be cancelled) when it cannot go on.
    void OnInitDialog();
    // The first paint: opens the port or dials.
    void Start();
    void OnCommConnect();
    void OnCommStatus(WPARAM code, LPARAM lParam);
    void OnNetError(WPARAM code);
    void OnCommandNak(WPARAM reason);
    void OnCommandAcked();
    void OnClose();
    void OnCancel();
    void AddStatusLine(const QString& text);

    // 1 on line (OK), 0 cancelled; -1 while running.
    int Result() const { return m_nResult; }

    uint8_t m_ucNet;
    QDateTime m_timeLastDisconnect;
    QString m_strCaption;
    QStringList m_listStatus;
    QString m_strTime = QStringLiteral("0");
    QString m_strRetry;
    QString m_strRetryMax;
    bool m_bShowRetry = false;
    int m_nSeconds = 0;
    bool m_bRetry = false;
    // Which attempt of this connection it is, counted from 1 (retries and redials included).
    int m_nAttempt = 1;

signals:
    void Changed();
    void Finished(int result);

private:
    void End(int result);
    void CloseLater(int pauseMs);
    void RedialWait();

    CCommEngine& m_engine;
    QTimer m_timer; // 1: connection time
    QTimer m_redial;
    QTimer m_deadline; // the whole attempt
    bool m_bStarted = false;
    int m_nResult = -1;
};

// What the connection shows a person; without views each step runs alone.
class IConnectUi {
public:
    virtual ~IConnectUi() = default;
    // Runs the attempt until it ends; answers its result.
    virtual int RunConnectDialog(CConnectAttempt& attempt);
    // The 15-second countdown after a busy, unanswered or silent call: true retries, false gives up.
    virtual bool RunConnectFailed(uint8_t net, int reason);
};

// The connection loop over attempts, installed as the engine's connector.
class CNetConnector : public INetConnector {
public:
    bool ConnectToNet(CCommEngine& engine) override;
    void CloseLink(CCommEngine& engine) override;
    void SetUi(IConnectUi* ui) { m_pUi = ui; }

private:
    IConnectUi* Ui();
    IConnectUi* m_pUi = nullptr;
};

// The text of the countdown dialog's reason, by g_nDisconnectReason.
QString ConnectFailedReason(int reason);
