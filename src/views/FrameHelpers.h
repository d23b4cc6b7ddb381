// How code that is not a view reaches the main window's panes and the communication control form.

#pragma once

#include <QString>

class CCommControlForm;
class QWidget;

// A control of a form or dialog, named by its number ("id<number>").
template <typename W>
W* NumberedControl(QWidget* parent, int id) {
    auto* widget = new W(parent);
    widget->setObjectName(QStringLiteral("id%1").arg(id));
    return widget;
}

// The panes of the main window and the communication control form, for code that is not itself a
// view. The open document is GetActiveDoc (CVDoc.h), which the main window sets.
// The view of a pane: (0,1) the right pane, (0,0) the left menu form, (1,0) the communication control
// form; nullptr for any other pair or while there is no main window.
QWidget* GetPaneWnd(int row, int column);
CCommControlForm* GetCommForm();

// True when the communication control form is on line; otherwise, when asked, says that the command
// needs a connection.
bool RequireOnline(bool showMessage);
// Takes the program off line before an operation, asking first when asked; with resetView the main
// window then shows its blank form and the navigation help. False when the operator declines.
bool GoOfflinePrompt(bool ask, bool resetView);
