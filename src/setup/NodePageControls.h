// Small pieces the pages of the single-controller form share: the up-down beside a number box, the
// reset of a number typed beyond its range, and the building of labelled boxes.

#pragma once

#include <QStringList>
#include <QWidget>

class CIntEdit;
class QComboBox;
class QLineEdit;
class QToolButton;

// Two arrow buttons that step a value; the owner decides what a step does.
class CUpDown : public QWidget {
    Q_OBJECT
public:
    explicit CUpDown(QWidget* parent = nullptr);
    QToolButton* Up() const { return m_up; }
    QToolButton* Down() const { return m_down; }

signals:
    // +1 for up, -1 for down.
    void Stepped(int delta);

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

// A number box of the range minimum to maximum: a number above the maximum becomes 0 at once, with
// the focus and its whole text selected, as the pages' data exchange did while typing.
CIntEdit* MakeRangeEdit(QWidget* parent, const QString& name, int maximum);

// Steps a range box by delta, wrapping at both ends of its range.
void StepWrapping(CIntEdit* edit, int delta);

QComboBox* MakeCombo(QWidget* parent, const QString& name, const QStringList& items);
QLineEdit* MakeTextEdit(QWidget* parent, const QString& name, int maxLength);
