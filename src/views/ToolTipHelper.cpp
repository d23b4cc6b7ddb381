// Tool tips attached control by control, shown only while the helper is active and after its own
// delay when it has one.

#include "views/ToolTipHelper.h"

#include <QCursor>
#include <QEvent>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

// Shows texts for attached controls, which it watches as an event filter and looks up in one map
// keyed by control. With a delay set, mouse movement restarts a single-shot timer shared by the
// controls, and its timeout shows the pending control's text. ToolTip events are answered from the
// same map, and the active flag governs both ways.
CToolTipHelper::CToolTipHelper(QObject* parent) : QObject(parent), m_pDelay(new QTimer(this)) {
    m_pDelay->setSingleShot(true);
    connect(m_pDelay, &QTimer::timeout, this, &CToolTipHelper::ShowPending);
}

void CToolTipHelper::SetDelayTime(int milliseconds) {
    m_nDelayMs = milliseconds;
}

void CToolTipHelper::ShowPending() {
    // Checked again at the timeout, since the helper may have been deactivated or the mouse may
    // have left during the wait.
    if (!m_bActive || !m_pPending || !m_pPending->underMouse())
        return;
    const QString text = m_texts.value(m_pPending.data());
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text, m_pPending.data());
}

bool CToolTipHelper::AddTool(QWidget* control, const QString& text) {
    if (!control)
        return false;
    // The filter and the clean-up are set up once per control; adding it again only replaces the
    // text. Removing a destroyed control keeps its address from standing for a later one.
    if (!m_texts.contains(control)) {
        control->installEventFilter(this);
        connect(control, &QObject::destroyed, this, [this](QObject* gone) { m_texts.remove(gone); });
    }
    m_texts.insert(control, text);
    return true;
}

void CToolTipHelper::Activate(bool active) {
    m_bActive = active;
    if (!active)
        QToolTip::hideText();
}

QString CToolTipHelper::GetText(const QWidget* control) const {
    return m_texts.value(control);
}

bool CToolTipHelper::eventFilter(QObject* watched, QEvent* event) {
    // With a delay of our own the tip follows the resting mouse rather than the platform's wake-up.
    if (m_nDelayMs > 0 && m_texts.contains(watched)) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            m_pPending = static_cast<QWidget*>(watched);
            // Each move restarts the wait: with a delay of 500, moves at 0 and 300 ms bring the
            // tip at 800 ms.
            m_pDelay->start(m_nDelayMs);
            return false;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
            m_pDelay->stop();
            return false;
        default:
            break;
        }
    }
    if (event->type() != QEvent::ToolTip)
        return false;
    const auto it = m_texts.constFind(watched);
    if (it == m_texts.constEnd())
        return false;
    if (m_bActive && !it->isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), *it, static_cast<QWidget*>(watched));
    } else {
        QToolTip::hideText();
    }
    // Consuming the event keeps the control from showing a tip of its own, even when this one is
    // empty or inactive.
    return true;
}
