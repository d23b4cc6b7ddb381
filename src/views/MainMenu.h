// The empty left form shown beside the network and global-settings views.

#pragma once

#include <QWidget>

// The empty left form of the network and global-settings views.
class CMainMenu : public QWidget {
    Q_OBJECT
public:
    explicit CMainMenu(QWidget* parent = nullptr) : QWidget(parent) {}
};
