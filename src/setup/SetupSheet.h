// The program setup sheet ("Corvane Setup"): the pages an operator may use, chosen by right. The
// pages do their own work while the sheet is shown; on OK the sheet takes back the chosen modem and
// the custom field labels.

#pragma once

#include <QDialog>

class CCVDoc;
class CTabCVDatabase;
class CTabCVModemProberties;
class CTabCVOperators;
class CTabCvAcountHolderFields;
class CTabCvAdvance;
class QTabWidget;

class CSetupSheet : public QDialog {
    Q_OBJECT
public:
    explicit CSetupSheet(QWidget* parent = nullptr);

    // Builds the pages for the logged-in operator: an administrator gets Operators, Dialing,
    // Database, Account Holder Fields and Advanced; any other operator the middle three.
    void AddPages(CCVDoc* doc);
    void accept() override;

    QTabWidget* Tabs() const { return m_tabs; }
    CTabCVOperators* m_pOperators = nullptr;
    CTabCVModemProberties* m_pDialing = nullptr;
    CTabCVDatabase* m_pDatabase = nullptr;
    CTabCvAcountHolderFields* m_pAccountHolderFields = nullptr;
    CTabCvAdvance* m_pAdvanced = nullptr;

    // The Setup > Corvane command of the document.
    static void OnSetup(CCVDoc* doc, QWidget* parent);

private:
    QTabWidget* m_tabs;
};
