// Lays out a settings form's tab widget above Apply and Cancel, neither of them a default button.

#include "setup/TabForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Creates the tab widget and both buttons as children of form, which owns them, and returns plain
// pointers through which the caller can add pages and connect the buttons.
CTabFormParts BuildTabForm(QWidget* form, const QString& tabsName, const QString& applyName,
                           const QString& cancelName) {
    CTabFormParts parts{new QTabWidget(form), new QPushButton(QStringLiteral("Apply"), form),
                        new QPushButton(QStringLiteral("Cancel"), form)};
    parts.tabs->setObjectName(tabsName);
    parts.apply->setObjectName(applyName);
    parts.cancel->setObjectName(cancelName);
    parts.apply->setAutoDefault(false);
    parts.cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(parts.apply);
    buttons->addWidget(parts.cancel);
    // The stretch keeps the buttons at their natural size on the left.
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(form);
    // Stretch 1 gives the pages the spare height.
    layout->addWidget(parts.tabs, 1);
    layout->addLayout(buttons);
    return parts;
}
