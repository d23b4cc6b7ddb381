// The left-hand menu form of the monitor (F3): the controllers of the network selected in the
// communication form and, for the selected ones, their doors; selecting doors adds them to the
// monitor in the right pane.

#pragma once

#include <QWidget>

class QListWidget;

class CMenuMonitorDlg : public QWidget {
    Q_OBJECT
public:
    explicit CMenuMonitorDlg(QWidget* parent = nullptr);

    void FillNodeList();
    void ReloadDoorList();
    // Sends every selected door to the right pane; the monitor ignores those it lists already.
    void SendSelectedDoors();

    QListWidget* m_wndNodes;
    QListWidget* m_wndDoors;
};
