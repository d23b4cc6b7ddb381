// The read-only check box of the schedules' day boxes: mouse presses are dropped and a click does
// not take the focus; the form sets the state.

#include "views/ReadOnlyButton.h"

#include <QMouseEvent>

CReadOnlyButton::CReadOnlyButton(QWidget* parent) : CReadOnlyButton(QString(), parent) {}

CReadOnlyButton::CReadOnlyButton(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    // Focus by the keyboard only: a click must not move it here.
    setFocusPolicy(Qt::TabFocus);
}

void CReadOnlyButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        return;
    QCheckBox::mousePressEvent(event);
}

void CReadOnlyButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        return;
    QCheckBox::mouseDoubleClickEvent(event);
}

void CReadOnlyButton::mouseReleaseEvent(QMouseEvent* event) {
    // Without its press the release has nothing to finish.
    if (event->button() == Qt::LeftButton)
        return;
    QCheckBox::mouseReleaseEvent(event);
}
