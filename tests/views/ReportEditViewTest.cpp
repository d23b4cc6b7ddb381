// The report view: the built report shown read-only, printing its pages to a printer or PDF, and
// long pages broken.
#include "document/ReportFixture.h"
#include "platform/Clock.h"
#include "support/ReportHelpers.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "support/ViewHostsScope.h"
#include "views/MainFrame.h"
#include "views/RPReportEditView.h"
#include "views/ViewClasses.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QTextCursor>
#include <memory>

namespace {

// Shows the report view in a real main frame over the report fixture's document. The tests either
// build the system report or write numbered lines, and then read the view's text or the text of
// the printed PDF pages.
class ReportViewTest : public ReportTest {
protected:
    CScopedProgramViews m_programViews{CScopedProgramViews::KeepDocumentHost};
    void SetUp() override {
        ReportTest::SetUp();
        // Installed after the base class has set up and removed before it tears down, so this host
        // is in force while the frame exists and lies within the base class's own set-up.
        m_frameHostScope = std::make_unique<CScopedHost<IDocumentHost>>(&m_frameHost);
        // A fixed time makes the page heading predictable: 15:04 on 17 December 2026 prints as
        // "12/17/26 03:04 PM".
        CClock::SetNow(QDateTime(QDate(2026, 12, 17), QTime(15, 4)));
        m_frame = new CMainFrame(&m_doc);
        m_frame->SetRightPane(13, RUNTIME_CLASS(CRPReportEditView));
        m_view = qobject_cast<CRPReportEditView*>(m_frame->GetPane(0, 1));
        ASSERT_NE(m_view, nullptr);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the frame and its view go while the host and the
        // document still exist, then the host, the clock and the base class.
        delete m_frame;
        m_frameHostScope.reset();
        CClock::SetNow(QDateTime());
        ReportTest::TearDown();
    }

    // Prints the report into a PDF and answers its pages' text.
    QStringList PrintToPdf(const QString& name, QPageSize::PageSizeId size = QPageSize::Letter) {
        // The PDF is read back after PrintReport has returned, when the file has been finished. A
        // failed print is reported but does not stop the calling test.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(size));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_folder.File(name));
        EXPECT_TRUE(m_view->PrintReport(printer));
        return PdfPages(m_folder.File(name));
    }

    // A report of numbered lines, its pages marked as the document marks them.
    void SetLines(int count, bool lastLineFeed = true) {
        m_doc.m_strReport.clear();
        for (int i = 1; i <= count; ++i) {
            m_doc.m_strReport += QStringLiteral("line %1").arg(i);
            if (i < count || lastLineFeed)
                m_doc.m_strReport += u'\n';
        }
        m_doc.ReportUnderline(0, nullptr, 0, 0);
        // The page marks are made from the new text and before the view is updated, so that text
        // and marks belong together when printing reads them.
        m_doc.ReportPageBreaks(0, 0, 0);
        m_doc.ReportPageBreaks(5, 0, 0);
        // The text was written straight into the document, so the view is told of it here.
        m_view->OnUpdate();
    }

    // Declared before the scope that points to it, so it is destroyed after that scope.
    FrameUpdatingHost m_frameHost;
    std::unique_ptr<CScopedHost<IDocumentHost>> m_frameHostScope;
    // Deleted by hand in TearDown, before the host and the base class's document go.
    CMainFrame* m_frame = nullptr;
    // Belongs to the frame and is set once in SetUp. Putting another view in the pane does not
    // change this pointer, so it must not be used after that.
    CRPReportEditView* m_view = nullptr;
    TempFolder m_folder;
};

TEST_F(ReportViewTest, ShowsTheBuiltReportReadOnlyWithItsHeadingsUnderlined) {
    EXPECT_EQ(m_view->objectName(), QStringLiteral("CRPReportEditView"));
    EXPECT_TRUE(m_view->toPlainText().isEmpty());
    EXPECT_TRUE(m_view->isReadOnly());
    EXPECT_EQ(m_view->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_TRUE(m_view->font().fixedPitch());

    // The document's update of its views shows the new text.
    m_doc.BuildSystemReport();
    ASSERT_FALSE(m_doc.m_strReport.isEmpty());
    EXPECT_EQ(m_view->toPlainText(), m_doc.m_strReport);
    // Uses a cursor of its own on the document, so asking for a format does not move the view's
    // cursor, whose position is checked further down.
    const auto underlined = [&](int position) {
        QTextCursor cursor(m_view->document());
        cursor.setPosition(position + 1); // the format of the character before the cursor
        return cursor.charFormat().fontUnderline();
    };
    for (size_t i = 0; i < m_doc.m_anUnderlineStart.size(); ++i) {
        const int start = m_doc.m_anUnderlineStart[i];
        // The end is exclusive: it is the first position that must not be underlined.
        const int end = m_doc.m_anUnderlineEnd[i];
        EXPECT_TRUE(underlined(start)) << i;
        // A line feed at the end of a heading shows nothing, so the character before it is
        // checked. For a range of 10 to 31 with the feed at 30, that is position 29.
        const int lastShown = m_doc.m_strReport[end - 1] == u'\n' ? end - 2 : end - 1;
        EXPECT_TRUE(underlined(lastShown)) << i;
        EXPECT_FALSE(underlined(end)) << i;
    }
    EXPECT_FALSE(underlined(int(m_doc.m_strReport.indexOf(QLatin1String("Group        Name")))));
    // The cursor stays at the start after the text is filled in, so the operator sees the top of
    // the report.
    EXPECT_EQ(m_view->textCursor().position(), 0);
    EXPECT_FALSE(m_view->document()->isModified());

    // The control cannot be edited.
    const QString shown = m_view->toPlainText();
    // Keys are sent with the focus in the view, so that its being read-only is what keeps the text
    // unchanged.
    m_view->setFocus();
    QTest::keyClicks(m_view, QStringLiteral("xyz"));
    QTest::keyClick(m_view, Qt::Key_Delete);
    EXPECT_EQ(m_view->toPlainText(), shown);

    // A new view starts empty: its initial update empties the report.
    m_frame->SetRightPane(13, RUNTIME_CLASS(CRPReportEditView));
    EXPECT_TRUE(m_doc.m_strReport.isEmpty());
}

TEST_F(ReportViewTest, PrintsThePagesTheDocumentMarks) {
    m_doc.BuildSystemReport();
    const QStringList pages = PrintToPdf(QStringLiteral("report.pdf"));
    // The document counts one mark more than there are printed pages: seven pages go with eight
    // marks.
    ASSERT_EQ(pages.size(), m_doc.ReportPageBreaks(10, 0, 0) - 1) << "the last mark holds only a line feed";
    for (int i = 0; i < pages.size(); ++i) {
        const QString& page = pages[i];
        // Page numbers have two digits: index 0 is "Page 01".
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1").arg(i + 1, 2, 10, QLatin1Char('0')))) << i;
        EXPECT_TRUE(page.contains(QLatin1String("System Report - Installation: Harbour View"))) << i;
        EXPECT_TRUE(page.contains(QLatin1String("12/17/26 03:04 PM"))) << i;
        EXPECT_TRUE(page.contains(QLatin1String("Network Settings"))) << i;
        // The secrets stored in the installation must not reach paper, so they are looked for on
        // each printed page.
        for (const char* secret : {"246813", "netsecret", "4321", "8765", "opsecret", "guestpw"})
            EXPECT_FALSE(page.contains(QLatin1String(secret))) << secret;
    }
    EXPECT_TRUE(pages[0].contains(QLatin1String("Validation Groups")));
    EXPECT_FALSE(pages[0].contains(QLatin1String("System Operators")));
    EXPECT_TRUE(pages[1].contains(QLatin1String("System Operators")));
    // pdftotext gives runs of blanks as one.
    EXPECT_TRUE(pages[5].contains(QLatin1String("Settings for TK/II: [A1] Lobby")));
    EXPECT_TRUE(pages[6].contains(QLatin1String("Settings for TK/II: [B3] Garage")));

    // The same report printed again gives the same pages.
    EXPECT_EQ(PrintToPdf(QStringLiteral("again.pdf")), pages);
}

TEST_F(ReportViewTest, PrintCommandTakesThePrinterOrPdfFileOfThePrintDialog) {
    m_doc.BuildSystemReport();
    ScriptedDialogs dialogs;
    const QString pdf = m_folder.File(QStringLiteral("dialog.pdf"));
    // The step is set before Print is called because the dialog holds Print until it is answered.
    // What the step returns is the dialog's result.
    dialogs.Then([&](QObject* dialog, const std::function<int()>&) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        EXPECT_NE(print, nullptr);
        // Without a print dialog there is no printer to set, so the step cancels and the test goes
        // on to report its failures.
        if (!print)
            return int(QDialog::Rejected);
        EXPECT_EQ(print->minPage(), 1);
        EXPECT_EQ(print->maxPage(), m_doc.ReportPageBreaks(10, 0, 0));
        // Read in points, so the expected values do not depend on the unit in which the layout was
        // set.
        const QMarginsF margins = print->printer()->pageLayout().margins(QPageLayout::Point);
        EXPECT_DOUBLE_EQ(margins.left(), 37.5);
        EXPECT_DOUBLE_EQ(margins.top(), 37.5);
        // Changed on the dialog's own printer, so the file appears only if Print uses the printer
        // the dialog hands back.
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    m_view->Print();
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 7);
    EXPECT_TRUE(pages[0].contains(QLatin1String("Page 01")));
    EXPECT_TRUE(pages[6].contains(QLatin1String("Page 07")));

    // Cancelled: nothing printed.
    const QString none = m_folder.File(QStringLiteral("cancelled.pdf"));
    dialogs.Then([&](QObject* dialog, const std::function<int()>&) {
        // Qt turns a printer to PDF when its file name ends in .pdf, so printing in spite of the
        // cancel would leave this file behind.
        qobject_cast<QPrintDialog*>(dialog)->printer()->setOutputFileName(none);
        return int(QDialog::Rejected);
    });
    m_view->Print();
    EXPECT_FALSE(QFile::exists(none));
}

TEST_F(ReportViewTest, LongPagesBreakAfterTheirSixtySixthLine) {
    // Whatever font stands in for the print font, and on the shorter paper sizes, every line of a
    // full page reaches the paper.
    QStringList families{QString()};
    // At most three runs: the empty name, which changes nothing, and the first two installed
    // families that are not private to the system.
    for (const QString& family : QFontDatabase::families()) {
        if (families.size() < 3 && !QFontDatabase::isPrivateFamily(family))
            families << family;
    }
    // Two full pages, as 2 x 66 is 132. A page holding one line too few or too many would move a
    // line to the wrong page or add a third.
    SetLines(132);
    for (const QString& family : families) {
        // Substitutions apply to the whole program, so each is removed after its run and does not
        // reach the next family or test.
        if (!family.isEmpty())
            QFont::insertSubstitution(QStringLiteral("Courier New"), family);
        for (const QPageSize::PageSizeId size : {QPageSize::Letter, QPageSize::A4}) {
            SCOPED_TRACE(family.toStdString() + " " + QPageSize::name(size).toStdString());
            const QStringList pages = PrintToPdf(QStringLiteral("long.pdf"), size);
            ASSERT_EQ(pages.size(), 2);
            EXPECT_TRUE(pages[0].contains(QLatin1String("Page 01")));
            EXPECT_TRUE(pages[1].contains(QLatin1String("Page 02")));
            for (int line = 1; line <= 132; ++line) {
                const QString text = QStringLiteral("line %1\n").arg(line);
                EXPECT_EQ(pages[0].contains(text), line <= 66) << line;
                EXPECT_EQ(pages[1].contains(text), line > 66) << line;
            }
        }
        if (!family.isEmpty())
            QFont::removeSubstitutions(QStringLiteral("Courier New"));
    }

    // One page, its last line without a line feed, printed twice alike.
    SetLines(3, false);
    const QStringList one = PrintToPdf(QStringLiteral("short.pdf"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].contains(QLatin1String("line 3")));
    EXPECT_EQ(PrintToPdf(QStringLiteral("short2.pdf")), one);

    // The printer's page range prints only those pages.
    SetLines(200);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_folder.File(QStringLiteral("range.pdf")));
    // Qt keeps the print range apart from the from and to pages, so both are set.
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    ASSERT_TRUE(m_view->PrintReport(printer));
    const QStringList range = PdfPages(m_folder.File(QStringLiteral("range.pdf")));
    ASSERT_EQ(range.size(), 2);
    // The pages keep their numbers in the whole report; the first one printed is still "Page 02".
    EXPECT_TRUE(range[0].contains(QLatin1String("Page 02")));
    EXPECT_TRUE(range[1].contains(QLatin1String("Page 03")));
    EXPECT_TRUE(range[1].contains(QLatin1String("line 198")));
}

TEST_F(ReportViewTest, NothingToPrintWithoutAReport) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_folder.File(QStringLiteral("none.pdf")));
    // No report was built, so the view has no text. PrintReport has to refuse before it starts a
    // print job, since starting one would already create the file.
    EXPECT_FALSE(m_view->PrintReport(printer));
    EXPECT_FALSE(QFile::exists(m_folder.File(QStringLiteral("none.pdf"))));
}

} // namespace
