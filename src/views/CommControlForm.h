#pragma once

#include <QWidget>

// Retransmissions counted since start-up; shown in test mode.
extern int g_nNakCount;

// The communication control form in the lower left pane. It is created once with the main window and
// never replaced. For now it is an empty form that is never on line; the communication engine
// brings its controls and handlers.
class CCommControlForm : public QWidget {
    Q_OBJECT
public:
    explicit CCommControlForm(QWidget* parent = nullptr);

    // On line with a network.
    int m_bConnected = 0;

    void DisconnectFromNet();
    void ProcessQueue();
    void ShowNakCount(int count);
    void ClearNakCount();
};
