// The time zones page: days and periods into the settings image on Save; a changed zone makes every
// controller reset after its next programming, set in one walk over the controller rows.

#include "setup/TabTimeZones.h"

#include "application/ProgramHelpers.h"
#include "engine/CommEngine.h"
#include "views/TZ.h"
#include "views/ToolTipHelper.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

namespace {

struct DayColumn {
    const char* letter;
    int bit;
    const char* tip;
};
constexpr DayColumn kColumns[8] = {
    {"M", 1, "Monday, Time Zone %i"},    {"T", 2, "Tuesday, Time Zone %i"},
    {"W", 3, "Wedensday, Time Zone %i"}, {"T", 4, "Thursday, Time Zone %i"},
    {"F", 5, "Friday, Time Zone %i"},    {"S", 6, "Saturday, Time Zone %i"},
    {"S", 0, "Sunday, Time Zone %i"},    {"H", 7, "Holidays, Time Zone %i"},
};
// Stored in the order H, S (Saturday), F, T, W, T, M, S (Sunday).
constexpr int kStoreOrder[8] = {7, 5, 4, 3, 2, 1, 0, 6};

int BarId(int zone) {
    return zone <= 7 ? 1444 + zone : 1445 + zone;
}

} // namespace

CTabTimeZones::CTabTimeZones(CCVDoc* doc, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_pToolTips(new CToolTipHelper(this)) {
    setObjectName(QStringLiteral("CTabTimeZones"));
    auto* daysBox = new QGroupBox(QStringLiteral("Valid Days"), this);
    auto* daysGrid = new QGridLayout(daysBox);
    daysGrid->setVerticalSpacing(2);
    auto* barsBox = new QGroupBox(QStringLiteral("Valid Time Periods"), this);
    auto* barsGrid = new QGridLayout(barsBox);
    barsGrid->setVerticalSpacing(2);
    for (int k = 0; k < 8; ++k) {
        auto* letter = new QLabel(QString::fromLatin1(kColumns[k].letter), daysBox);
        letter->setAlignment(Qt::AlignCenter);
        daysGrid->addWidget(letter, 0, 1 + k);
    }
    for (int z = 1; z <= ZONES; ++z) {
        daysGrid->addWidget(new QLabel(QString::number(z), daysBox), z, 0);
        for (int k = 0; k < 8; ++k) {
            auto* box = new QCheckBox(daysBox);
            box->setObjectName(QStringLiteral("id%1").arg(2000 + 10 * (z - 1) + k));
            m_days[size_t(z - 1)][size_t(k)] = box;
            daysGrid->addWidget(box, z, 1 + k, Qt::AlignCenter);
        }
        auto* bar = new CTZ(barsBox);
        bar->setObjectName(QStringLiteral("id%1").arg(BarId(z)));
        bar->setMinimumWidth(300);
        m_bars[size_t(z - 1)] = bar;
        // The top bar carries the scale: it spans the heading row and its own.
        if (z == 1)
            barsGrid->addWidget(bar, 0, 0, 2, 1);
        else
            barsGrid->addWidget(bar, z, 0);
    }
    // A zone's days and bar share one row height in both boxes; the top bar's scale sits beside
    // the column letters.
    Bar(1)->SetTopBar(true);
    const int barHeight = Bar(2)->minimumSizeHint().height();
    const int headingHeight = std::max(daysGrid->itemAtPosition(0, 1)->sizeHint().height(),
                                       Bar(1)->minimumSizeHint().height() - barHeight - 2);
    for (QGridLayout* grid : {daysGrid, barsGrid}) {
        grid->setRowMinimumHeight(0, headingHeight);
        for (int z = 1; z <= ZONES; ++z)
            grid->setRowMinimumHeight(z, barHeight);
    }
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(daysBox, 0, Qt::AlignTop);
    layout->addWidget(barsBox, 1, Qt::AlignTop);
    OnInitDialog();
}

void CTabTimeZones::OnInitDialog() {
    for (int z = 1; z <= ZONES; ++z) {
        CTZ* bar = Bar(z);
        bar->SetTopBar(z == 1);
        std::array<int, 8> minutes{};
        if (m_pDoc)
            m_loadedRows[size_t(z - 1)] = m_pDoc->TimeZoneToControl(minutes, z, true);
        bar->SetPeriods(minutes);
        for (int k = 0; k < 8; ++k) {
            QCheckBox* box = DayBox(z, k);
            m_pToolTips->AddTool(box, QString::asprintf(kColumns[k].tip, z));
            box->setChecked(m_pDoc && !m_pDoc->GetSetTimeZoneDay(z, kColumns[k].bit, true));
        }
    }
    m_pToolTips->Activate(true);
    const bool canEdit = AfxCanOperatorDo(5);
    for (int z = 1; z <= ZONES; ++z) {
        for (int k = 0; k < 8; ++k)
            DayBox(z, k)->setEnabled(canEdit);
        Bar(z)->SetEditable(canEdit);
    }
}

void CTabTimeZones::Save() {
    StoreZones();
}

void CTabTimeZones::StoreZones() {
    if (!m_pDoc || !AfxCanOperatorDo(5))
        return;
    for (int z = 1; z <= ZONES; ++z)
        for (int k : kStoreOrder)
            m_pDoc->GetSetTimeZoneDay(z, kColumns[k].bit, false, DayBox(z, k)->isChecked() ? 0 : 1);
    bool changed = false;
    for (int z = 1; z <= ZONES; ++z) {
        std::array<int, 8> minutes = Bar(z)->GetPeriods();
        const CCVDoc::TimeZoneRow row = m_pDoc->TimeZoneToControl(minutes, z, false);
        if (!CCVDoc::CompareTimeZones(row.data(), m_loadedRows[size_t(z - 1)].data()))
            changed = true;
    }
    // One walk over the controllers is enough whatever the number of changed zones.
    if (changed && g_pCommEngine)
        g_pCommEngine->SetResetAfterProgramAll();
}
