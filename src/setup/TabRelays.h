// The "Relays" page of the single-controller form: for each relay channel A to D its activation
// time, telephone digit, timing mode, operation and four auto-open time zones, kept in the relay
// records of the node image. The zones are shown with their days and periods from the installation's
// GlobalSettings.dat, which the page loads for itself and never writes.

#pragma once

#include "memory_image/TKGlobalSettingsMemory.h"

#include <QWidget>
#include <array>

class CCVDoc;
class CReadOnlyButton;
class CSingleTKSettingForm;
class CTZ;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;

class CTabRelays : public QWidget {
    Q_OBJECT
public:
    CTabRelays(CCVDoc* doc, CSingleTKSettingForm* form, QWidget* parent = nullptr);
    ~CTabRelays() override;

    // The form's save routine: stores the relay shown.
    void Save();
    // False, with the operator told and nothing stored, when the activation time is not a number.
    bool StoreRelay();
    void LoadRelay();
    int CurrentRelay() const { return m_nCurrentRelay; }

    // The last position each zone spin box showed, for the program's whole run.
    static std::array<int, 4> s_anLastZonePosition;

private:
    void OnRelayChanged();
    void OnZoneChanged(int row);
    void RefreshZoneRow(int row);

    CCVDoc* m_pDoc;
    CSingleTKSettingForm* m_pForm;
    CTKGlobalSettingsMemory m_globalSettings;
    bool m_bGlobalSettingsLoaded = false;
    int m_nCurrentRelay = 0;
    bool m_bLoading = false;

    QListWidget* m_listRelay;
    QSpinBox* m_spinActivation;
    QComboBox* m_comboTelephoneDigit;
    QComboBox* m_comboTimingMode;
    QComboBox* m_comboOperation;
    std::array<QSpinBox*, 4> m_spinZone{};
    std::array<std::array<CReadOnlyButton*, 8>, 4> m_days{};
    std::array<CTZ*, 4> m_bars{};
};
