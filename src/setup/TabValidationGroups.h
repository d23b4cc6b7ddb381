// The "Validation Groups" page of the global settings form: groups 1 to 15, each with up to four
// time zones, a door schedule, anti-passback and a name. What is shown is written into the
// document's settings image at once (name typed, group changed, Save); the day boxes and bars only
// show the time zones and are never read back.

#pragma once

#include <QWidget>
#include <array>

class CCVDoc;
class CNetworkSettingDlg;
class CReadOnlyButton;
class CTZ;
class QComboBox;
class QLineEdit;
class QSpinBox;

class CTabValidationGroups : public QWidget {
    Q_OBJECT
public:
    CTabValidationGroups(CCVDoc* doc, CNetworkSettingDlg* host, QWidget* parent = nullptr);

    // The host's save routine.
    void Save();
    void StoreGroup();
    void LoadGroup();
    int CurrentGroup() const { return m_nCurrentGroup; }

private:
    void OnInitDialog();
    void OnGroupChanged(int group);
    void OnZoneChanged(int row);
    void OnChangeName();
    void PaintZoneRow(int row);

    CCVDoc* m_pDoc;
    CNetworkSettingDlg* m_pHost;
    QSpinBox* m_spinGroup;
    std::array<QSpinBox*, 4> m_spinZone{};
    std::array<std::array<CReadOnlyButton*, 8>, 4> m_days{};
    std::array<CTZ*, 4> m_bars{};
    QComboBox* m_comboDoorSchedule;
    QComboBox* m_comboAntiPassback;
    QLineEdit* m_editName;
    int m_nCurrentGroup = 1;
    bool m_bFullDayShown = false;
    // Set while a group is being shown, so the controls' change signals store nothing.
    bool m_bLoading = false;
    std::array<int, 4> m_anShownZone{};
};
