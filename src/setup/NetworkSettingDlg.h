// The global settings form (F7): the settings that hold for the whole installation, on tab pages.
// The pages work on the document's settings image; Apply writes it to GlobalSettings.dat and the
// next Program carries it into every controller. The door schedules live in the controller rows.

#pragma once

#include <QWidget>

class QPushButton;
class QTabWidget;
class CTabValidationGroups;
class CTabTimeZones;
class CTabDoorSchedules;
class CTabButtonSchedule;
class CTabFacilityCodes;
class CTabTelephoneEntry;
class CTabBrightfobTransmitters;
class CTabHolidays;

class CNetworkSettingDlg : public QWidget {
    Q_OBJECT
public:
    explicit CNetworkSettingDlg(QWidget* parent = nullptr);
    ~CNetworkSettingDlg() override;

    void EnableApply(bool enable);
    // Every page's save routine, in the fixed order the settings depend on.
    void SaveAllTabs();
    void OnApply();
    void OnCancel();

    CTabValidationGroups* m_pTabValidationGroups = nullptr;
    CTabTimeZones* m_pTabTimeZones = nullptr;
    CTabDoorSchedules* m_pTabDoorSchedules = nullptr;
    CTabButtonSchedule* m_pTabButtonSchedule = nullptr;
    CTabFacilityCodes* m_pTabFacilityCodes = nullptr;
    CTabTelephoneEntry* m_pTabTelephoneEntry = nullptr;
    CTabBrightfobTransmitters* m_pTabBrightfobTransmitters = nullptr;
    CTabHolidays* m_pTabHolidays = nullptr;
    // Set by the telephone directory page when its display messages change; never cleared.
    int m_bTelephoneEntryChanged = 0;

protected:
    // The frame closes a replaced pane and deletes it later: the door schedules are stored here,
    // before a rebuild or the closing of the installation can follow.
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitialUpdate();

    QTabWidget* m_tabs = nullptr;
    QPushButton* m_buttonApply = nullptr;
    QPushButton* m_buttonCancel = nullptr;
};
