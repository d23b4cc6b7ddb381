// The Relays page. A relay's record goes into the node image when another relay is chosen or on
// save; moving an auto-open zone resets every controller after its next programming.

#include "setup/TabRelays.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "engine/CommEngine.h"
#include "memory_image/TKConstants.h"
#include "platform/MessageBox.h"
#include "setup/NodePageControls.h"
#include "setup/SingleTKSettingForm.h"
#include "setup/ZoneRows.h"
#include "views/CommControlForm.h"
#include "views/FrameHelpers.h"
#include "views/ReadOnlyButton.h"
#include "views/TZ.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Shows one relay at a time: LoadRelay fills the controls from the node image, StoreRelay writes
// them back, and m_nCurrentRelay tells which record they belong to. Choosing another row stores
// the old relay before loading the new one, and Save stores the one still shown. m_bLoading
// silences both signal handlers while LoadRelay changes the controls. A zone change by the
// operator goes through OnZoneChanged, which may ask the communication engine for a reset and then
// redraws the rows. Days and periods come from m_globalSettings, not from the node image.
constexpr int kMaxActivation = 65535;
// Place of the day mask within a time zone record. RefreshZoneRow reads the periods from byte 4
// on, as two hour-and-minute pairs for each of the four periods, so they take bytes 4 to 19.
constexpr int kZoneDayMask = 1;
constexpr int kZonePeriods = 4;

QSpinBox* MakeSpin(QWidget* parent, const QString& name, int maximum) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(0, maximum);
    // Wrapping joins the ends of the range: one step up from 15 in a zone box gives 0, and one
    // step down from 0 gives 15.
    spin->setWrapping(true);
    return spin;
}

} // namespace

// No zone box can show -10, since their range is 0 to 15, so the first change in each row during a
// run counts as a move. Being static, the values outlive the page and are shared by every instance
// of it.
std::array<int, 4> CTabRelays::s_anLastZonePosition = {-10, -10, -10, -10};

CTabRelays::CTabRelays(CCVDoc* doc, CSingleTKSettingForm* form, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_pForm(form) {
    setObjectName(QStringLiteral("CTabRelays"));
    if (m_pForm)
        m_pForm->EnableApply(true);
    // Without the file the zone rows stay empty.
    if (m_pDoc)
        m_bGlobalSettingsLoaded = m_globalSettings.OpenImage(
            m_pDoc->BuildPath(PATH_TARVIKS, QStringLiteral("GlobalSettings.dat")), false, 0, 0, nullptr);

    m_listRelay = new QListWidget(this);
    m_listRelay->setObjectName(QStringLiteral("m_lstRelay"));
    m_listRelay->setMaximumHeight(80);
    m_spinActivation = MakeSpin(this, QStringLiteral("m_nActivationTime"), kMaxActivation);
    // "None" takes index 0, so each index equals its digit and can be stored without conversion.
    QStringList digits{QStringLiteral("None")};
    for (int i = 1; i <= 9; ++i)
        digits << QString::number(i);
    m_comboTelephoneDigit = MakeCombo(this, QStringLiteral("m_nTelephoneDigit"), digits);
    m_comboTimingMode = MakeCombo(
        this, QStringLiteral("m_nTimingMode"),
        {QStringLiteral("Time"), QStringLiteral("Pulse"), QStringLiteral("Toggle"), QStringLiteral("Latch")});
    m_comboOperation = MakeCombo(this, QStringLiteral("m_nOperation"),
                                 {QStringLiteral("Control"), QStringLiteral("Shunt"), QStringLiteral("Alarm"),
                                  QStringLiteral("Obstacle"), QStringLiteral("CCTV")});

    auto* activation = new QHBoxLayout;
    activation->addWidget(m_spinActivation);
    activation->addWidget(new QLabel(QStringLiteral("seconds"), this));
    activation->addStretch(1);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Select Relay:"), this), 0, 0, Qt::AlignTop);
    fields->addWidget(m_listRelay, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Activation Time:"), this), 1, 0);
    fields->addLayout(activation, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Telephone Digit:"), this), 2, 0);
    fields->addWidget(m_comboTelephoneDigit, 2, 1, Qt::AlignLeft);
    fields->addWidget(new QLabel(QStringLiteral("Timing Mode:"), this), 3, 0);
    fields->addWidget(m_comboTimingMode, 3, 1, Qt::AlignLeft);
    fields->addWidget(new QLabel(QStringLiteral("Operation:"), this), 4, 0);
    fields->addWidget(m_comboOperation, 4, 1, Qt::AlignLeft);
    fields->setColumnStretch(2, 1);

    auto* zones = new QGroupBox(QStringLiteral("Assign auto-open time zones"), this);
    auto* grid = new QGridLayout(zones);
    AddDayLetters(grid, zones, 2);
    // Grid row 0 holds the day letters, hence 1 + r. Column 0 has the row number, 1 the zone box,
    // 2 to 9 the eight day boxes and 10 the bar, which takes the spare width.
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(new QLabel(QString::number(r + 1), zones), 1 + r, 0);
        m_spinZone[size_t(r)] = MakeSpin(zones, QStringLiteral("m_nZone%1").arg(r + 1), 15);
        grid->addWidget(m_spinZone[size_t(r)], 1 + r, 1);
        m_days[size_t(r)] = AddDayBoxes(grid, zones, r + 1, 2);
        auto* bar = new CTZ(zones);
        bar->setObjectName(QStringLiteral("bar%1").arg(r + 1));
        bar->setMinimumWidth(300);
        bar->SetEditable(false);
        m_bars[size_t(r)] = bar;
        grid->addWidget(bar, 1 + r, 10);
    }
    grid->setColumnStretch(10, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(zones);
    layout->addStretch(1);

    m_bars[0]->SetTopBar(true);
    // Filling the page before the signals are connected keeps the first load from reaching the
    // handlers. LoadRelay also sets the enabled state of the operation box, which depends on the
    // relay and is therefore absent from the lines below.
    LoadRelay();
    const bool canEdit = AfxCanOperatorDo(4);
    m_spinActivation->setEnabled(canEdit);
    m_comboTelephoneDigit->setEnabled(canEdit);
    m_comboTimingMode->setEnabled(canEdit);
    for (QSpinBox* spin : m_spinZone)
        spin->setEnabled(canEdit);

    connect(m_listRelay, &QListWidget::currentRowChanged, this, &CTabRelays::OnRelayChanged);
    for (int r = 0; r < 4; ++r)
        connect(m_spinZone[size_t(r)], &QSpinBox::valueChanged, this, [this, r] { OnZoneChanged(r); });
}

CTabRelays::~CTabRelays() = default;

void CTabRelays::LoadRelay() {
    // clear, setCurrentRow and setValue all emit change signals. Without this flag OnRelayChanged
    // would call StoreRelay in the middle of the load and write half-filled controls into a
    // record.
    m_bLoading = true;
    // Read before the list is cleared, because clearing drops the selection. On the first call the
    // list is empty and currentRow gives -1, which becomes relay 0.
    const int relay = std::max(0, m_listRelay->currentRow());
    m_listRelay->clear();
    // GetRelayName counts relays from 1, while list rows and the image's relay calls count from 0.
    for (int c = 0; c < TK_RELAY_COUNT; ++c) {
        QString label;
        if (m_pDoc)
            m_pDoc->GetRelayName(label, c + 1, true);
        m_listRelay->addItem(label);
    }
    m_listRelay->setCurrentRow(relay);
    // Needed apart from the list's own row: by the time OnRelayChanged runs, the list already
    // points at the new relay, and StoreRelay must still find the old one.
    m_nCurrentRelay = relay;
    // Only relays C and D choose their operation.
    m_comboOperation->setEnabled(relay >= 2 && AfxCanOperatorDo(4));

    if (m_pDoc) {
        CTKNodeSettingsMemory& image = m_pDoc->m_nodeSettings;
        for (int r = 0; r < 4; ++r) {
            uint16_t zone = 0;
            image.GetSetRelayTimeZone(&zone, relay, r, true);
            m_spinZone[size_t(r)]->setValue(zone);
        }
        uint16_t digit = 0;
        image.GetSetRelayTelephoneDigit(&digit, relay, true);
        int operation = 0;
        image.GetSetRelayOperation(&operation, relay, true);
        // A byte with more than one mode bit names no mode: no selection, and the bits stay.
        int mode = -1;
        image.GetSetRelayTimingMode(&mode, relay, true);
        uint16_t activation = 0;
        image.GetSetRelayActivationTime(&activation, relay, true);
        // The box has ten entries, so a stored digit of 12 gives no selection, and StoreRelay then
        // leaves that field alone. The operation is treated the same way.
        m_comboTelephoneDigit->setCurrentIndex(digit < m_comboTelephoneDigit->count() ? digit : -1);
        m_comboOperation->setCurrentIndex(operation < m_comboOperation->count() ? operation : -1);
        m_comboTimingMode->setCurrentIndex(mode);
        m_spinActivation->setValue(activation);
    }
    // OnZoneChanged kept quiet during the load, so the day boxes and bars still show the previous
    // relay until the rows are refreshed here.
    m_bLoading = false;
    for (int r = 0; r < 4; ++r)
        RefreshZoneRow(r);
}

// True also covers the case where there was nothing to do: no document, or an operator without the
// right. The activation time is checked before the first write, so a refusal leaves the whole
// record as it was.
bool CTabRelays::StoreRelay() {
    if (!m_pDoc || !AfxCanOperatorDo(4))
        return true;
    bool number = false;
    // Parses the text rather than taking value(), so that an emptied field is noticed: toUInt
    // fails on an empty string and number becomes false.
    const uint activation = m_spinActivation->text().trimmed().toUInt(&number);
    if (!number || activation > kMaxActivation) {
        AfxMessageBox(
            QStringLiteral("Invalid Activation Time - no data saved.\nEnter a number between 0 and 65535"));
        return false;
    }
    CTKNodeSettingsMemory& image = m_pDoc->m_nodeSettings;
    const int relay = m_nCurrentRelay;
    // The check above limits the number to 65535, so the cast to 16 bits loses nothing.
    uint16_t time = uint16_t(activation);
    image.GetSetRelayActivationTime(&time, relay, false);
    // A box without a selection keeps what the record holds.
    if (m_comboTelephoneDigit->currentIndex() >= 0) {
        uint16_t digit = uint16_t(m_comboTelephoneDigit->currentIndex());
        image.GetSetRelayTelephoneDigit(&digit, relay, false);
    }
    if (m_comboTimingMode->currentIndex() >= 0) {
        int mode = m_comboTimingMode->currentIndex();
        image.GetSetRelayTimingMode(&mode, relay, false);
    }
    if (m_comboOperation->currentIndex() >= 0) {
        int operation = m_comboOperation->currentIndex();
        image.GetSetRelayOperation(&operation, relay, false);
    }
    for (int r = 0; r < 4; ++r) {
        uint16_t zone = uint16_t(m_spinZone[size_t(r)]->value());
        image.GetSetRelayTimeZone(&zone, relay, r, false);
    }
    return true;
}

// Storing one relay is enough, since edits to the others went into the image when the operator
// moved away from them.
void CTabRelays::Save() {
    StoreRelay();
}

// The order matters. Going from relay A to C, the row is already 2 while m_nCurrentRelay is 0:
// StoreRelay writes record 0, then LoadRelay shows record 2 and moves m_nCurrentRelay there.
void CTabRelays::OnRelayChanged() {
    if (m_bLoading || m_listRelay->currentRow() < 0)
        return;
    StoreRelay();
    LoadRelay();
}

void CTabRelays::OnZoneChanged(int row) {
    if (m_bLoading)
        return;
    const int position = m_spinZone[size_t(row)]->value();
    // The comparison is with the last position the operator set in this row, whichever relay was
    // shown then, not with the stored zone. Loading a relay leaves that memory untouched.
    if (position != s_anLastZonePosition[size_t(row)] && AfxCanOperatorDo(4)) {
        s_anLastZonePosition[size_t(row)] = position;
        // Every controller's doors open by the installation's zones: all are reset after programming.
        CCommControlForm* comm = GetCommForm();
        // The form's engine is preferred and the global one stands in when there is no form; if
        // that is null too, no reset is requested.
        if (CCommEngine* engine = comm ? &comm->Engine() : g_pCommEngine)
            engine->SetResetAfterProgramAll();
    }
    for (int r = 0; r < 4; ++r)
        RefreshZoneRow(r);
}

void CTabRelays::RefreshZoneRow(int row) {
    const int zone = m_spinZone[size_t(row)]->value();
    auto& days = m_days[size_t(row)];
    // Stays all zero when there is no zone to show, so the bar is handed empty periods instead of
    // keeping the old ones.
    std::array<int, 8> minutes{};
    if (zone == 0 || !m_bGlobalSettingsLoaded) {
        for (CReadOnlyButton* box : days) {
            box->setChecked(false);
            // With a zone chosen but no settings file, the boxes are unticked yet enabled; zone 0
            // greys them out.
            box->setEnabled(zone != 0);
        }
    } else {
        // Zone numbers index the table directly, with no subtraction, so zone 3 starts three
        // records after the table's beginning.
        const int offset = TK_OFS_TIME_ZONES + TK_TIME_ZONE_SIZE * zone;
        const uint8_t mask = m_globalSettings.GetByte(offset + kZoneDayMask);
        for (int k = 0; k < 8; ++k) {
            days[size_t(k)]->setEnabled(true);
            // The mask is inverted: a clear bit means the zone applies on that day. A mask of 0
            // ticks all eight boxes and 0xFF none. kZoneDayBits gives the bit for each column.
            days[size_t(k)]->setChecked((mask & (1 << kZoneDayBits[k])) == 0);
        }
        // Each pair becomes minutes since midnight: hour 8 and minute 30 give 510. Even positions
        // open a pair of times and odd ones complete it.
        for (int p = 0; p < 2 * kZonePeriods; ++p)
            minutes[size_t(p)] = m_globalSettings.GetByte(offset + 4 + 2 * p) * 60 +
                                 m_globalSettings.GetByte(offset + 5 + 2 * p);
    }
    m_bars[size_t(row)]->SetPeriods(minutes);
}
