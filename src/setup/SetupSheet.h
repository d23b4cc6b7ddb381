#pragma once

// The program setup sheet ("Corvane Setup"): the pages an operator may use, chosen by right. The
// pages do their own work on OK; the sheet takes back the custom field labels.

#include <QDialog>

class CCVDoc;
class CTabCVOperators;
class CTabCvAcountHolderFields;
class QTabWidget;

class CSetupSheet : public QDialog {
    Q_OBJECT
public:
    explicit CSetupSheet(QWidget* parent = nullptr);

    // Builds the pages for the logged-in operator: an administrator gets the operators page first.
    void AddPages(CCVDoc* doc);
    void accept() override;

    QTabWidget* Tabs() const { return m_tabs; }
    CTabCVOperators* m_pOperators = nullptr;
    CTabCvAcountHolderFields* m_pAccountHolderFields = nullptr;

    // The Setup > Corvane command of the document.
    static void OnSetup(CCVDoc* doc, QWidget* parent);

private:
    QTabWidget* m_tabs;
};
