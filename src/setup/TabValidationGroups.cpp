// The validation groups page. The group shown goes into the settings image as soon as it is left or
// renamed, so those edits outlive Cancel; without right 5 the groups are only browsed.

#include "setup/TabValidationGroups.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "setup/NetworkSettingDlg.h"
#include "setup/ZoneRows.h"
#include "views/ReadOnlyButton.h"
#include "views/TZ.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shows one validation group at a time and moves it between the controls and the document.
// m_nCurrentGroup names the group the controls belong to, and LoadGroup and StoreGroup both work
// on it, so it may change only between a store and a load. m_bLoading keeps the signals raised
// during a load from storing a half-filled page. Zone numbers are what gets stored; PaintZoneRow
// derives the day boxes and bars from them and from the time zones in the document.
constexpr int kZoneSpinIds[4] = {1188, 1155, 1159, 1162};
constexpr int kNameLength = 100;

// The range also sets the starting value: a spinner from 1 to 15 begins at 1. With wrapping, a
// step up from 15 leads to 1 for the group and to 0, no zone, for a time zone.
QSpinBox* MakeSpin(QWidget* parent, int id, int low, int high) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QStringLiteral("id%1").arg(id));
    spin->setRange(low, high);
    spin->setWrapping(true);
    return spin;
}

} // namespace

CTabValidationGroups::CTabValidationGroups(CCVDoc* doc, CNetworkSettingDlg* host, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_pHost(host) {
    setObjectName(QStringLiteral("CTabValidationGroups"));
    if (m_pHost)
        m_pHost->EnableApply(true);

    m_spinGroup = MakeSpin(this, 1021, 1, 15);
    m_editName = new QLineEdit(this);
    m_editName->setObjectName(QStringLiteral("id1114"));
    m_editName->setMaxLength(kNameLength);
    m_comboDoorSchedule = new QComboBox(this);
    m_comboDoorSchedule->setObjectName(QStringLiteral("id1101"));
    // The items run from 0 to 15 so that the index is the schedule number, which lets the index be
    // loaded and stored directly.
    for (int i = 0; i <= 15; ++i)
        m_comboDoorSchedule->addItem(QString::number(i));
    m_comboAntiPassback = new QComboBox(this);
    m_comboAntiPassback->setObjectName(QStringLiteral("id1092"));
    m_comboAntiPassback->addItems({QStringLiteral("None"), QStringLiteral("Timed")});

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Validation Group:"), this));
    top->addWidget(m_spinGroup);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("Name:"), this));
    top->addWidget(m_editName, 1);

    auto* zones = new QGroupBox(QStringLiteral("Time Zone"), this);
    auto* grid = new QGridLayout(zones);
    AddDayLetters(grid, zones, 1);
    for (int r = 0; r < 4; ++r) {
        m_spinZone[size_t(r)] = MakeSpin(zones, kZoneSpinIds[r], 0, 15);
        grid->addWidget(m_spinZone[size_t(r)], 1 + r, 0);
        m_days[size_t(r)] = AddDayBoxes(grid, zones, r + 1, 1);
        auto* bar = new CTZ(zones);
        bar->setObjectName(QStringLiteral("id%1").arg(1445 + r));
        bar->setMinimumWidth(300);
        m_bars[size_t(r)] = bar;
        grid->addWidget(bar, 1 + r, 9);
    }
    grid->setColumnStretch(9, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Door Schedule:"), this));
    bottom->addWidget(m_comboDoorSchedule);
    bottom->addSpacing(16);
    bottom->addWidget(new QLabel(QStringLiteral("Anti-passback:"), this));
    bottom->addWidget(m_comboAntiPassback);
    bottom->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(zones);
    layout->addLayout(bottom);
    layout->addStretch(1);

    // The first group is loaded before the signals are connected, so filling the page triggers
    // none of the handlers.
    OnInitDialog();

    connect(m_spinGroup, &QSpinBox::valueChanged, this, &CTabValidationGroups::OnGroupChanged);
    for (int r = 0; r < 4; ++r)
        connect(m_spinZone[size_t(r)], &QSpinBox::valueChanged, this, [this, r] { OnZoneChanged(r); });
    connect(m_editName, &QLineEdit::textChanged, this, &CTabValidationGroups::OnChangeName);
}

// Shows group 1 and applies the operator's right. The group spinner is left enabled so that groups
// can be browsed without the right.
void CTabValidationGroups::OnInitDialog() {
    m_bars[0]->SetTopBar(true);
    m_bLoading = true;
    m_spinGroup->setValue(1);
    m_bLoading = false;
    LoadGroup();
    const bool canEdit = AfxCanOperatorDo(5);
    for (QSpinBox* spin : m_spinZone)
        spin->setEnabled(canEdit);
    m_comboDoorSchedule->setEnabled(canEdit);
    m_comboAntiPassback->setEnabled(canEdit);
    m_editName->setEnabled(canEdit);
}

// Fills the controls from m_nCurrentGroup, then paints the zone rows once all four zone numbers
// are in place, since painting one row looks at all of them.
void CTabValidationGroups::LoadGroup() {
    if (!m_pDoc)
        return;
    // Setting the name raises textChanged, which leads to StoreGroup. Without this flag the zones
    // of the previous group, still in the spinners at that moment, would be written into the new
    // one.
    m_bLoading = true;
    const int g = m_nCurrentGroup;
    m_comboAntiPassback->setCurrentIndex(m_pDoc->GetSetVGroupAntiPassback(g, true));
    m_comboDoorSchedule->setCurrentIndex(m_pDoc->GetSetVGroupDoorSchedule(g, true));
    m_editName->setText(m_pDoc->GetSetValidationGroupName(g, true));
    for (int r = 0; r < 4; ++r) {
        m_spinZone[size_t(r)]->setValue(m_pDoc->GetSetVGroupTimeZone(g, r, true));
        // OnZoneChanged returns early during a load, so the shown zone must be recorded here for
        // its later comparison.
        m_anShownZone[size_t(r)] = m_spinZone[size_t(r)]->value();
    }
    m_bLoading = false;
    // Must be cleared before painting, or a group without zones would find the full-day row
    // already taken and show four blank rows.
    m_bFullDayShown = false;
    for (int r = 0; r < 4; ++r)
        PaintZoneRow(r);
}

// Writes under m_nCurrentGroup, not under the spinner's value, which is already the new number
// when the group changes.
void CTabValidationGroups::StoreGroup() {
    // Without the right the groups are only browsed.
    if (!m_pDoc || m_bLoading || !AfxCanOperatorDo(5))
        return;
    const int g = m_nCurrentGroup;
    m_pDoc->GetSetVGroupAntiPassback(g, false, m_comboAntiPassback->currentIndex());
    m_pDoc->GetSetVGroupDoorSchedule(g, false, m_comboDoorSchedule->currentIndex());
    for (int r = 0; r < 4; ++r)
        m_pDoc->GetSetVGroupTimeZone(g, r, false, m_spinZone[size_t(r)]->value());
    m_pDoc->GetSetValidationGroupName(g, false, m_editName->text());
}

void CTabValidationGroups::Save() {
    StoreGroup();
}

// When the spinner goes from 3 to 4, m_nCurrentGroup is still 3, so the controls are stored into
// group 3 before 4 is loaded. Swapping these steps would copy group 3 over group 4.
void CTabValidationGroups::OnGroupChanged(int group) {
    if (m_bLoading)
        return;
    CBusyCursor wait;
    // The group still shown is stored before the new one is shown.
    StoreGroup();
    m_nCurrentGroup = group;
    LoadGroup();
}

// Repaints the page without storing; the new zone reaches the document with the next StoreGroup.
void CTabValidationGroups::OnZoneChanged(int row) {
    if (m_bLoading || m_spinZone[size_t(row)]->value() == m_anShownZone[size_t(row)])
        return;
    m_anShownZone[size_t(row)] = m_spinZone[size_t(row)]->value();
    // The changed row goes first, so when the last zone is set to 0 the full-day display appears
    // on that row. The others follow because they may have to give that display up: with all rows
    // at 0 and row 0 showing it, choosing zone 3 in row 2 clears row 0.
    PaintZoneRow(row);
    for (int r = 0; r < 4; ++r)
        if (r != row)
            PaintZoneRow(r);
}

// Runs on each change of the text and stores the whole group, so zone and schedule choices still
// waiting are written along with the name.
void CTabValidationGroups::OnChangeName() {
    StoreGroup();
}

void CTabValidationGroups::PaintZoneRow(int row) {
    // Looks at the spinners and not the document, so choices not yet stored count too.
    const bool noZones = std::all_of(m_spinZone.begin(), m_spinZone.end(),
                                     [](const QSpinBox* spin) { return spin->value() == 0; });
    const int zone = m_spinZone[size_t(row)]->value();
    CTZ* bar = m_bars[size_t(row)];
    auto& days = m_days[size_t(row)];
    if (noZones && !m_bFullDayShown) {
        // A group without time zones is valid every day, all day: shown on one row.
        m_bFullDayShown = true;
        for (CReadOnlyButton* box : days) {
            box->setEnabled(true);
            box->setChecked(true);
        }
        bar->SetPeriods({CTZ::MINUTES_PER_DAY, 0, 0, 0, 0, 0, 0, 0});
    } else if (zone == 0) {
        // Covers unused rows, including the remaining three of a group without zones once one row
        // has taken the full-day display.
        for (CReadOnlyButton* box : days) {
            box->setChecked(false);
            box->setEnabled(false);
        }
        bar->SetPeriods({});
    } else {
        // A row with a real zone ends the full-day state, so that display can appear again if all
        // zones later return to 0.
        m_bFullDayShown = false;
        for (int k = 0; k < 8; ++k) {
            days[size_t(k)]->setEnabled(true);
            // The stored day flag is inverted: 0 means the zone is valid that day and checks the
            // box, 1 leaves it unchecked. Without a document the box stays unchecked.
            days[size_t(k)]->setChecked(m_pDoc && !m_pDoc->GetSetTimeZoneDay(zone, kZoneDayBits[k], true));
        }
        std::array<int, 8> minutes{};
        if (m_pDoc)
            m_pDoc->TimeZoneToControl(minutes, zone, true);
        bar->SetPeriods(minutes);
    }
}
