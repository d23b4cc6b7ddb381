// The progress dialogs of the network runs (collecting event logs, downloading a node's memory,
// setting the network time) and the two notices of a daylight-saving change. The runs' work is the
// engine's; each dialog shows its run and ends when the run ends.

#pragma once

#include "engine/NetRuns.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// Shows a run and forwards Stop or Cancel to it; ends with the run's result.
class CDlgNetRun : public QDialog {
    Q_OBJECT
public:
    CDlgNetRun(CNetRun& run, QWidget* parent);
    // Starts the run; runs the dialog unless the run ended at once.
    int RunModal();
    void reject() override;

protected:
    virtual void UpdateControls() = 0;
    QProgressBar* m_progress = nullptr;

private:
    CNetRun& m_run;
};

class CDlgPollEventLogs : public CDlgNetRun {
    Q_OBJECT
public:
    explicit CDlgPollEventLogs(CEventLogPoll& poll, QWidget* parent = nullptr);

private:
    void UpdateControls() override;
    CEventLogPoll& m_poll;
    QLabel* m_stEvents;
    QLabel* m_stCurrent;
};

class CDlgDownloadNode : public CDlgNetRun {
    Q_OBJECT
public:
    explicit CDlgDownloadNode(CNodeDownload& download, QWidget* parent = nullptr);

private:
    void UpdateControls() override;
    CNodeDownload& m_download;
    QLabel* m_stStatus;
};

class CDlgSetNetTime : public CDlgNetRun {
    Q_OBJECT
public:
    explicit CDlgSetNetTime(CSetNetTimeRun& run, QWidget* parent = nullptr);

private:
    void UpdateControls() override {}
};

// The modeless notices of a daylight-saving change; they only show until dismissed.
class CDlgTimeSet : public QDialog {
    Q_OBJECT
public:
    explicit CDlgTimeSet(QWidget* parent = nullptr);
};

class CDlgDstChanged : public QDialog {
    Q_OBJECT
public:
    explicit CDlgDstChanged(QWidget* parent = nullptr);
};

// Tells the operator that daylight saving changed, after the set-time commands were queued: at
// start-up a message box, otherwise one of the two notices (timeSent: the form is on line).
void NotifyDstChange(bool atStartup, bool timeSent, QWidget* parent = nullptr);
