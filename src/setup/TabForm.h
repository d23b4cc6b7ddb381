// The frame of the setup forms that hold their pages in a tab widget with "Apply" and "Cancel" below.

#pragma once

#include <QString>

class QPushButton;
class QTabWidget;
class QWidget;

struct CTabFormParts {
    QTabWidget* tabs;
    QPushButton* apply;
    QPushButton* cancel;
};

// Lays out the tab widget and the two buttons in form, with the object names given. Neither button
// is a default button, so Enter on a page presses nothing.
CTabFormParts BuildTabForm(QWidget* form, const QString& tabsName, const QString& applyName,
                           const QString& cancelName);
