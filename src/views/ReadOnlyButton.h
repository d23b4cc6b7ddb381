// A check box that shows a state the mouse may not change (the day boxes of the schedules): presses
// and double clicks of the left button are dropped, and a click does not take the focus. The form sets
// the check state; the keyboard keeps its ordinary handling.

#pragma once

#include <QCheckBox>

class CReadOnlyButton : public QCheckBox {
    Q_OBJECT
public:
    explicit CReadOnlyButton(QWidget* parent = nullptr);
    explicit CReadOnlyButton(const QString& text, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
