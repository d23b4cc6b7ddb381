// The connection dialogs: the progress of one connection attempt (its status lines, the time it
// has taken, the retry count) and, after a busy, unanswered or silent call, the 15-second countdown
// before the next call. Both end by themselves; the attempt's work is the engine's.

#pragma once

#include "engine/NetConnector.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QListWidget;
class QPushButton;

class CDlgConnectViaModem : public QDialog {
    Q_OBJECT
public:
    explicit CDlgConnectViaModem(CConnectAttempt& attempt, QWidget* parent = nullptr);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateControls();

    CConnectAttempt& m_attempt;
    bool m_bFirstTimePaint = true;
    QLabel* m_stAttempt;
    QListWidget* m_listStatus;
    QLabel* m_stTime;
    QLabel* m_stRetryLabel;
    QLabel* m_stRetry;
    QLabel* m_stOf;
    QLabel* m_stRetryMax;
};

class CDlgConnectFailed : public QDialog {
    Q_OBJECT
public:
    CDlgConnectFailed(uint8_t net, int reason, QWidget* parent = nullptr);

    // Closing and the Escape key retry as the countdown's end does; only Cancel gives up.
    void reject() override;
    void accept() override;
    void GiveUp();

    QString m_strCountdown = QStringLiteral("15");
    QString m_strNet;
    QString m_strReason;
    int m_nCountdown = CONNECT_FAILED_COUNTDOWN;

private:
    void OnTimer();

    QTimer m_timer; // 2
    QLabel* m_stCountdown;
};

// The connection loop's dialogs, for the communication form.
class CConnectDialogs : public IConnectUi {
public:
    int RunConnectDialog(CConnectAttempt& attempt) override;
    bool RunConnectFailed(uint8_t net, int reason) override;
    // The engine whose status line says which network is being reached.
    void SetEngine(CCommEngine* engine) { m_pEngine = engine; }

private:
    CCommEngine* m_pEngine = nullptr;
};

// "Connecting to [A] Harbour... Attempt 2.": which network, which attempt.
QString ConnectingText(const CConnectAttempt& attempt);
