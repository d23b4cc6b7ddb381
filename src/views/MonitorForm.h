// The live door monitor (F3, right pane): the events the controllers of the connected network
// report as they happen, filtered by kind, and the monitored doors with their last known state and
// the buttons that lock, unlock or trigger them or ask for their state.

#pragma once

#include "platform/WindowMessage.h"

#include <QIcon>
#include <QList>
#include <QWidget>
#include <cstdint>
#include <functional>

class CControllerEvent;
class CListCtrlEx;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CMonitorForm : public QWidget, public CMessageReceiver {
    Q_OBJECT
public:
    explicit CMonitorForm(QWidget* parent = nullptr);

    static constexpr int FILTER_COUNT = 11;
    static constexpr int DOOR_IMAGE_COUNT = 9;
    // The door-state image of a state byte; -1 for a state that leaves the image as it is.
    static int DoorImage(uint8_t state);
    // The key of a monitored door.
    static uint32_t DoorKey(int net, int node, int door) {
        return uint32_t(net) << 16 | uint32_t(node) << 8 | uint32_t(door);
    }
    // The image a doors-list entry shows.
    static int EntryImage(const QListWidgetItem* item);
    static uint32_t EntryKey(const QListWidgetItem* item);

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;

    // Whether an event of the type word passes the unchecked filter entries.
    bool PassesFilter(uint32_t type) const;
    // Unlock 1, lock open 2, lock close 4, trigger 8 to every selected door.
    void OnDoorCommand(uint8_t code);
    void OnUpdateState();
    void OnRemoveDoors();
    void OnClearMonitor();
    // Saves the listed doors (emptying the list), then lists those stored for the current network.
    void LoadMonitoredDoors();
    void SaveMonitoredDoors();

    CListCtrlEx* m_wndEvents;
    QListWidget* m_wndFilter;
    QListWidget* m_wndDoors;
    QPushButton* m_btnStart;
    QPushButton* m_btnStop;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LRESULT OnAddMonitorDoor(uint32_t key, const QString& label);
    void OnReceivedEvent(const CControllerEvent& event);
    void OnReceivedStatus(int length, const uint8_t* frame);
    void UpdateDoorImages(uint8_t address, uint8_t door, uint8_t state);
    void SetEntryImage(QListWidgetItem* item, int image);
    // With right 3 and on line, for every selected door in list order.
    void ForSelectedDoors(const std::function<void(uint32_t key)>& send);
    void SaveFilter();

    QList<QIcon> m_doorImages;
    bool m_bClosed = false;
};
