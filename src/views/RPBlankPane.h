// The empty form a pane shows when it has nothing else to show.

#pragma once

#include <QWidget>

// An empty form, shown in a pane when nothing else is to be shown.
class CRPBlankPane : public QWidget {
    Q_OBJECT
public:
    explicit CRPBlankPane(QWidget* parent = nullptr) : QWidget(parent) {}
};
