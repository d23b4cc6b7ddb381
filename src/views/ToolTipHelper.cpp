#include "views/ToolTipHelper.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

CToolTipHelper::CToolTipHelper(QObject* parent) : QObject(parent) {}

bool CToolTipHelper::AddTool(QWidget* control, const QString& text) {
    if (!control)
        return false;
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
    return true;
}
