// The left-hand menu form of the reports: one button per list report, the system report, and a
// Print button for the report the right pane shows.

#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;

class CMenuReports : public QWidget {
    Q_OBJECT
public:
    explicit CMenuReports(QWidget* parent = nullptr);

    void OnTransmitterBlocks();
    void OnAllTransmitters();
    void OnCardBlocks();
    void OnAllCards();
    void OnCardholders();
    void OnReference();
    void OnEntryCodes();
    void OnDirectoryCodes();
    void OnSystemReport();
    void OnPrint();

    // Which view this form last put into the right pane: 0 none, 1 the list report view, 2 the
    // system report view.
    signed char ShownView() const { return m_nShownView; }

private:
    void DoDataExchange();
    void OnInitialUpdate();
    // Puts the list report view (1) or the system report view (2) into the right pane unless this form
    // put it there already.
    void ShowReportView(int kind);
    void ShowListReport(int reportType);

    QPushButton* m_wndPrint = nullptr;
    QCheckBox* m_wndIncludeMedia = nullptr;
    bool m_bIncludeMedia = false;
    signed char m_nShownView = 0;
};
