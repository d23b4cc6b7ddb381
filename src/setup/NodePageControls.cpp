// The up-down, range boxes, lists and text boxes of the single-controller pages; a number typed
// beyond a range box's maximum becomes 0 at once.

#include "setup/NodePageControls.h"

#include "views/IntEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the small input widgets of the setup pages, each owned by its Qt parent. The arrows hold
// no value: they only emit a direction through Stepped, which a page can hand to StepWrapping to
// move a range box. Typed numbers take another path, the handler that MakeRangeEdit attaches to
// the box's own text.
CUpDown::CUpDown(QWidget* parent) : QWidget(parent) {
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        // A click on an arrow leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { emit Stepped(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit Stepped(-1); });
}

CIntEdit* MakeRangeEdit(QWidget* parent, const QString& name, int maximum) {
    auto* edit = new CIntEdit(parent);
    edit->setObjectName(name);
    edit->SetRange(0, maximum);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, maximum](const QString& text) {
        bool number = false;
        const qlonglong value = text.trimmed().toLongLong(&number);
        // Text that does not parse, such as an empty box, is left as typed.
        if (!number || value <= maximum)
            return;
        // This fires textChanged again; the nested call sees 0, within the range, and returns.
        edit->setText(QStringLiteral("0"));
        edit->setFocus();
        edit->selectAll();
    });
    return edit;
}

void StepWrapping(CIntEdit* edit, int delta) {
    const int span = edit->Maximum() - edit->Minimum() + 1;
    const int value = edit->Value() - edit->Minimum() + delta;
    // The remainder of a negative number is negative in C++, so span is added before the second
    // modulo: in 0 to 59, stepping 0 by -1 gives -1, then 59.
    edit->SetValue(edit->Minimum() + ((value % span) + span) % span);
}

QComboBox* MakeCombo(QWidget* parent, const QString& name, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

QLineEdit* MakeTextEdit(QWidget* parent, const QString& name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}
