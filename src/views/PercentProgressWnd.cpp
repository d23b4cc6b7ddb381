#include "views/PercentProgressWnd.h"

#include "views/MainFrame.h"

#include <QCoreApplication>
#include <QProgressDialog>

CPercentProgressWnd::CPercentProgressWnd(const QString& caption) {
    m_pDialog = new QProgressDialog(GetMainFrame());
    m_pDialog->setObjectName(QStringLiteral("percentProgress"));
    m_pDialog->setWindowTitle(caption);
    m_pDialog->setCancelButton(nullptr);
    m_pDialog->setMinimumDuration(0);
    m_pDialog->setAutoClose(false);
    m_pDialog->setAutoReset(false);
    m_pDialog->setMinimumWidth(360);
    m_pDialog->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

CPercentProgressWnd::~CPercentProgressWnd() {
    m_pDialog->close();
    delete m_pDialog;
}

void CPercentProgressWnd::SetRange(int lower, int upper) {
    // An empty range would show a busy bar; the work then counts as done.
    m_pDialog->setRange(lower, upper > lower ? upper : lower + 1);
}

void CPercentProgressWnd::SetMessage(const QString& text) {
    m_pDialog->setLabelText(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CPercentProgressWnd::SetPos(int position) {
    if (position == m_pDialog->value())
        return;
    m_pDialog->setValue(position);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::unique_ptr<IPercentProgress> CPercentProgressWnd::Open(const QString& caption) {
    // Without a main window (an unattended run, the tests of the layers below) nobody watches.
    if (!GetMainFrame())
        return nullptr;
    return std::make_unique<CPercentProgressWnd>(caption);
}
