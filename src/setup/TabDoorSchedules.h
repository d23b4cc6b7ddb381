// The "Door Schedules" page of the global settings form: for each door schedule 1 to 15, the relay
// channels of every controller that belong to it. The check marks of all schedules are kept per
// entry while the page lives; the controller rows are compared on Apply and written when the form
// is left (not after Cancel).

#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

class CNetworkSettingDlg;
class CToolTipHelper;
class QComboBox;
class QListWidget;

class CTabDoorSchedules : public QWidget {
    Q_OBJECT
public:
    explicit CTabDoorSchedules(CNetworkSettingDlg* host, QWidget* parent = nullptr);

    // One list entry: a relay channel of a controller and its sixteen door-schedule bits.
    struct Entry {
        long tarvikID = 0;
        int channel = 0; // 0 to 3 for A to D
        uint16_t schedules = 0;
    };

    // The host's save routine: the schedules are compared and written by SaveDoorSchedules.
    void Save() {}
    // With write false only compares the page with the controller rows; with write true stores it.
    // True when a row differed in this call.
    bool SaveDoorSchedules(bool write);
    void FillDoorList();
    void OnSelChangeSchedule();

    const std::vector<Entry>& Entries() const { return m_entries; }

    bool m_bChanged = false;
    bool m_bDiscard = false;

private:
    void OnInitDialog();
    void ApplyChecks();
    bool WriteDoorSchedules(bool write);

    CNetworkSettingDlg* m_pHost;
    QComboBox* m_comboSchedule;
    QListWidget* m_listDoors;
    CToolTipHelper* m_pToolTips;
    int m_nCurrent = 0;
    int m_nPrevious = 0;
    std::vector<Entry> m_entries;
};
