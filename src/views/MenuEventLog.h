// The left-hand menu form of the event log: chooses the log, composes the report filter on five
// pages and shows the event-log list in the right pane.

#pragma once

#include "database/Criteria.h"

#include <QWidget>

class CLogFilterPage;
class QListWidget;
class QPushButton;
class QTabWidget;

class CMenuEventLog : public QWidget {
    Q_OBJECT
public:
    explicit CMenuEventLog(QWidget* parent = nullptr);
    ~CMenuEventLog() override;

    // The logs of the "Event Logs" folder and "Current event log", which is selected.
    void FillLogList();
    void OnDeleteLog();
    void BuildFilter();
    void OnAllEventReport();
    void OnUncheckAll();
    void OnPrint();
    // 1 Doors, 2 Sources, 3 Cardholders, 4 Types; nullptr for any other number.
    CLogFilterPage* GetFilterPage(int number) const;

    QTabWidget* m_wndTab;
    QListWidget* m_wndLogList;
    QPushButton* m_wndPrint;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitialUpdate();
    void UpdatePages();
    void ShowEventLogList(int type);
    // Hands the log and filter to the document and shows the list.
    void Generate(const QString& text, const CCriteria& crit);

    CLogFilterPage* m_apPages[5] = {};
    signed char m_nListType = 0;
    bool m_bClosed = false;
};
