// The button schedule page: shows one validation group's buttons and on Save gives every group the
// same. A stored value beyond the list shows no selection and is kept.

#include "setup/TabButtonSchedule.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kRelayIds[4] = {1043, 1045, 1047, 1049};
constexpr const char* kButtons[] = {"None",       "Any",         "Left",        "Right",       "Top",
                                    "Top & Left", "Top & Right", "Bottom Left", "Bottom Right"};
constexpr int kButtonCount = int(std::size(kButtons));
// The group whose values the page shows; Save makes every group equal to them.
constexpr int kShownGroup = 1;

} // namespace

CTabButtonSchedule::CTabButtonSchedule(CCVDoc* doc, QWidget* parent) : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabButtonSchedule"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Global Button Schedule"), this);
    auto* layout = new QVBoxLayout(group);
    for (int channel = 0; channel < 4; ++channel) {
        layout->addWidget(new QLabel(QStringLiteral("Relay %1:").arg(QChar(u'A' + channel)), group));
        QComboBox* combo = new QComboBox(group);
        combo->setObjectName(QStringLiteral("id%1").arg(kRelayIds[channel]));
        for (const char* text : kButtons)
            combo->addItem(QString::fromLatin1(text));
        layout->addWidget(combo);
        m_relays[size_t(channel)] = combo;
    }
    outer->addWidget(group, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);

    // Page start.
    for (int channel = 0; channel < 4; ++channel) {
        int value = -1;
        if (m_pDoc)
            m_pDoc->GetSetButtonSchedule(channel + 1, &value, kShownGroup, true);
        // A value beyond the list is shown as no selection and kept by Save.
        m_anRelay[size_t(channel)] = value >= 0 && value < kButtonCount ? value : -1;
        m_relays[size_t(channel)]->setCurrentIndex(m_anRelay[size_t(channel)]);
        m_relays[size_t(channel)]->setEnabled(AfxCanOperatorDo(5));
    }
}

void CTabButtonSchedule::Save() {
    if (!m_pDoc || !AfxCanOperatorDo(5))
        return;
    for (int channel = 0; channel < 4; ++channel) {
        int value = m_relays[size_t(channel)]->currentIndex();
        m_anRelay[size_t(channel)] = value;
        if (value < 0)
            continue;
        for (int group = 0; group < 16; ++group)
            m_pDoc->GetSetButtonSchedule(channel + 1, &value, group, false);
    }
}
