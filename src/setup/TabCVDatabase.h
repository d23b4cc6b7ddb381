// The setup page for the upkeep of an installation's databases and its event log.

#pragma once

#include <QWidget>

class CCVDoc;
class QLineEdit;
class QPushButton;

// The "Database" page of the program setup: compacting the installation's databases, clearing the
// event log and splitting its older events into an archive. Every operation needs right 4.
class CTabCVDatabase : public QWidget {
    Q_OBJECT
public:
    explicit CTabCVDatabase(CCVDoc* doc, QWidget* parent = nullptr);

    void OnOptimize();
    void OnClearEventLog();
    void OnSplitEventLog();

private:
    void OnInitDialog();
    // The document whose installation is open, after the right is checked again; nullptr otherwise.
    CCVDoc* ActionDoc() const;

    CCVDoc* m_pDoc;
    QLineEdit* m_pDate = nullptr;
    QPushButton* m_pOptimize = nullptr;
    QPushButton* m_pClear = nullptr;
    QPushButton* m_pSplit = nullptr;
};
