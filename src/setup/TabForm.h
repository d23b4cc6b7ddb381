// The tab-and-buttons frame that the global and the single-controller settings forms share.

#pragma once

// The frame of the setup forms that hold their pages in a tab widget with "Apply" and "Cancel" below.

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
