// The number edit: leaving it with a text that is no whole number in range says so and takes the
// focus back, as the forms' data exchange did. Leaving for Cancel is never checked.

#include "views/IntEdit.h"

#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>

namespace {

// Focus that goes to a Cancel button leaves the form without its values.
bool IsCancelButton(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (!button)
        return false;
    if (button->objectName() == QLatin1String("id2"))
        return true;
    const auto* box = qobject_cast<const QDialogButtonBox*>(button->parentWidget());
    if (!box)
        return false;
    const QDialogButtonBox::ButtonRole role = box->buttonRole(const_cast<QAbstractButton*>(button));
    return role == QDialogButtonBox::RejectRole;
}

} // namespace

CIntEdit::CIntEdit(QWidget* parent) : QLineEdit(parent) {}

void CIntEdit::SetRange(int minimum, int maximum) {
    m_bRange = true;
    m_nMin = minimum;
    m_nMax = maximum;
}

void CIntEdit::ClearRange() {
    m_bRange = false;
}

void CIntEdit::SetValue(int value) {
    setText(QString::number(value));
}

bool CIntEdit::ParseInt(const QString& text, int* value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    qsizetype i = 0;
    if (trimmed[0] == QLatin1Char('+') || trimmed[0] == QLatin1Char('-'))
        ++i;
    if (i == trimmed.size())
        return false;
    for (qsizetype k = i; k < trimmed.size(); ++k) {
        if (trimmed[k] < QLatin1Char('0') || trimmed[k] > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    const int parsed = trimmed.toInt(&ok);
    if (!ok)
        return false;
    if (value)
        *value = parsed;
    return true;
}

bool CIntEdit::GetValue(int* value) const {
    int parsed = 0;
    if (!ParseInt(text(), &parsed))
        return false;
    if (m_bRange && (parsed < m_nMin || parsed > m_nMax))
        return false;
    if (value)
        *value = parsed;
    return true;
}

int CIntEdit::Value() const {
    int parsed = 0;
    return ParseInt(text(), &parsed) ? parsed : 0;
}

QString CIntEdit::Fault() const {
    int parsed = 0;
    if (!ParseInt(text(), &parsed))
        return QStringLiteral("Please enter an integer.");
    if (m_bRange && (parsed < m_nMin || parsed > m_nMax))
        return QString::asprintf("Please enter an integer between %d and %d.", m_nMin, m_nMax);
    return QString();
}

bool CIntEdit::Validate() {
    const QString fault = Fault();
    if (fault.isEmpty())
        return true;
    m_bChecking = true;
    AfxMessageBox(fault, MB_ICONEXCLAMATION);
    setFocus(Qt::OtherFocusReason);
    selectAll();
    m_bChecking = false;
    return false;
}

void CIntEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Only a move of the operator within the form is checked: not a menu or another window taking
    // the focus, nor the box this check shows.
    const Qt::FocusReason reason = event->reason();
    if (m_bChecking || !isVisible() || !isEnabled() || isReadOnly())
        return;
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::MouseFocusReason &&
        reason != Qt::ShortcutFocusReason && reason != Qt::OtherFocusReason)
        return;
    QWidget* next = QApplication::focusWidget();
    if (next && next->window() != window())
        return;
    if (IsCancelButton(next))
        return;
    Validate();
}
