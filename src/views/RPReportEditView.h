// The system report view of the right pane.

#pragma once

#include "application/CVDoc.h"
#include "views/ViewClasses.h"

#include <QFont>
#include <QTextCharFormat>
#include <QTextEdit>

class QPainter;
class QPrinter;

// The system report in the right pane: the document's report text, read-only, monospaced, its
// headings underlined; printed page by page as the document's page starts say, each page under a
// header of its own.
class CRPReportEditView : public QTextEdit, public CUpdatableView, public CReportTextControl {
    Q_OBJECT
public:
    explicit CRPReportEditView(QWidget* parent = nullptr);

    void OnInitialUpdate();
    // Shows the document's report text again, with its underlines.
    void OnUpdate() override;

    // The print command: the print dialog (pages 1 to the report's page count), then the pages.
    void Print();
    // Prints the report onto printer: the pages the printer's range names, all when it names none.
    // False when there is nothing to print.
    bool PrintReport(QPrinter& printer);

    // Page margins of the print, in twips.
    static constexpr int kMarginTwips = 750;

    void BeginUnderlining() override;
    void UnderlineRange(int start, int end) override;
    void EndUnderlining() override;

protected:
    // The frame deletes the view when it replaces the pane; closing changes nothing.
    void closeEvent(QCloseEvent* event) override;

private:
    enum class LineEnd { Line, Page, Text };

    void OnPreparePrinting(QPrinter& printer);
    void OnBeginPrinting(QPrinter& printer);
    void PrintPageHeader(QPainter& painter, int page, int& y);
    // Prints one page; false when the text ended on it.
    bool PrintPageBody(QPainter& painter, int page, int y);
    LineEnd PrintLine(QPainter& painter, int page, int& y);
    int TextPos(int pagePos, int page);

    CCVDoc* m_pDoc = nullptr;
    int m_nPagePos = 0;
    QFont m_fontScreen;
    QFont m_fontPrintUnderline;
    QFont m_fontPrint;
    QTextCharFormat m_formatBeforeUnderline;
};
