// Helpers of the report tests: pages printed to PDF and read back as text, and a host that updates
// the frame.
#pragma once

#include "document/DocumentFixture.h"
#include "support/ScriptedDialogs.h"
#include "views/MainFrame.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

// The text of each page of a PDF, in page order (pdftotext, layout kept).
inline QStringList PdfPages(const QString& pdf) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(pdftotext.waitForFinished(60000));
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The next dialog, which must be the print dialog, is accepted with a PDF file as the printer.
inline void PrintNextToPdf(ScriptedDialogs& dialogs, const QString& pdf) {
    dialogs.Then([pdf](QObject* dialog, const std::function<int()>&) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        EXPECT_NE(print, nullptr);
        if (!print)
            return int(QDialog::Rejected);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
}

// The program's document host hands the update of the views to the main window.
struct FrameUpdatingHost : TestDocumentHost {
    void UpdateAllViews() override {
        if (CMainFrame* frame = GetMainFrame())
            frame->UpdateAllViews();
    }
};
