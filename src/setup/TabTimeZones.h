// The "Time Zones" page of the global settings form: for zones 1 to 15 the valid days (check boxes)
// and four periods (period bars). Save writes them into the document's settings image; a zone that
// differs from the one the page opened with resets every controller after its next programming.

#pragma once

#include "application/CVDoc.h"

#include <QWidget>
#include <array>

class CCVDoc;
class CToolTipHelper;
class CTZ;
class QCheckBox;

class CTabTimeZones : public QWidget {
    Q_OBJECT
public:
    static constexpr int ZONES = 15;

    explicit CTabTimeZones(CCVDoc* doc, QWidget* parent = nullptr);

    // The host's save routine.
    void Save();
    void StoreZones();

    // The check box of zone z (1 to 15) and day column k (0 Monday ... 6 Sunday, 7 holidays).
    QCheckBox* DayBox(int zone, int column) const { return m_days[size_t(zone - 1)][size_t(column)]; }
    CTZ* Bar(int zone) const { return m_bars[size_t(zone - 1)]; }
    CToolTipHelper* ToolTips() const { return m_pToolTips; }

private:
    void OnInitDialog();

    CCVDoc* m_pDoc;
    std::array<CTZ*, ZONES> m_bars{};
    std::array<std::array<QCheckBox*, 8>, ZONES> m_days{};
    CToolTipHelper* m_pToolTips;
    std::array<CCVDoc::TimeZoneRow, ZONES> m_loadedRows{};
};
