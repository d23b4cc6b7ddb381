// The door schedules page. Apply only compares the controller rows; they are written, in one
// transaction, when the form is left without Cancel.

#include "setup/TabDoorSchedules.h"

#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "database/DatabaseException.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "platform/MessageBox.h"
#include "setup/NetworkSettingDlg.h"
#include "views/ToolTipHelper.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

// Shows the relay channels of every controller as a check list for one door schedule at a time.
// FillDoorList turns each controller row into four entries, each with a 16-bit mask in which bit n
// stands for schedule n + 1. A change of schedule, and likewise a save, first folds the visible
// check marks into the masks through ApplyChecks; WriteDoorSchedules then compares the masks with
// the rows or stores them. ChannelField returns a reference into the recordset's fields, so the
// same helper serves reading and assigning.
qint16& ChannelField(CSetTarviks2& set, int channel) {
    switch (channel) {
    case 0:
        return set.m_DoorScheduleA;
    case 1:
        return set.m_DoorScheduleB;
    case 2:
        return set.m_DoorScheduleC;
    default:
        return set.m_DoorScheduleD;
    }
}

} // namespace

CTabDoorSchedules::CTabDoorSchedules(CNetworkSettingDlg* host, QWidget* parent)
    : QWidget(parent), m_pHost(host), m_pToolTips(new CToolTipHelper(this)) {
    setObjectName(QStringLiteral("CTabDoorSchedules"));
    if (m_pHost)
        m_pHost->EnableApply(true);
    m_comboSchedule = new QComboBox(this);
    m_comboSchedule->setObjectName(QStringLiteral("id1101"));
    // Index 0 is schedule 1 and index 14 is schedule 15. Bit 15 of a mask has no item here, so it
    // goes back to the row as it was read.
    for (int i = 1; i <= 15; ++i)
        m_comboSchedule->addItem(QString::number(i));
    m_listDoors = new QListWidget(this);
    m_listDoors->setObjectName(QStringLiteral("id1283"));
    m_listDoors->setSelectionMode(QAbstractItemView::NoSelection);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Door Schedule"), this));
    top->addWidget(m_comboSchedule);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Doors"), this));
    layout->addWidget(m_listDoors, 1);

    // The list is filled before the combo is connected, so ApplyChecks cannot run while the page
    // is still being built.
    OnInitDialog();
    connect(m_comboSchedule, &QComboBox::currentIndexChanged, this, &CTabDoorSchedules::OnSelChangeSchedule);
}

void CTabDoorSchedules::OnInitDialog() {
    m_pToolTips->Activate(true);
    FillDoorList();
    // Without right 5 the marks cannot be changed, but the combo stays usable for looking through
    // the schedules.
    m_listDoors->setEnabled(AfxCanOperatorDo(5));
}

void CTabDoorSchedules::FillDoorList() {
    m_listDoors->clear();
    m_entries.clear();
    CSetTarviks2& set = g_setTarviks2;
    struct Shown {
        QString label;
        size_t entry;
    };
    // Labels are sorted apart from m_entries; each one carries the index of its entry, so
    // m_entries keeps the order in which the rows were read.
    std::vector<Shown> shown;
    try {
        if (!set.IsOpen())
            return;
        // Another form may have left a filter or added rows: every controller is listed.
        set.m_strFilter.Clear();
        set.Requery();
        if (set.IsBOF() && set.IsEOF())
            return;
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
            for (int channel = 0; channel < 4; ++channel) {
                // GetRelayLabel is given channels 1 to 4, while an entry counts them 0 to 3. The
                // index is taken before the entry is appended, so it points at the entry added
                // next.
                shown.push_back({set.GetRelayLabel(channel + 1, true), m_entries.size()});
                m_entries.push_back({long(set.m_TarvikID), channel, uint16_t(ChannelField(set, channel))});
            }
        }
    } catch (const CDatabaseException& e) {
        // Entries read before the error are still sorted and listed below.
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
    // The sort ignores case, and equal labels stay in reading order.
    std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) {
        return a.label.compare(b.label, Qt::CaseInsensitive) < 0;
    });
    for (const Shown& s : shown) {
        auto* item = new QListWidgetItem(s.label, m_listDoors);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setData(Qt::UserRole, qulonglong(s.entry));
        // Bit 0 is schedule 1, the one m_nCurrent starts with.
        item->setCheckState((m_entries[s.entry].schedules & 1) ? Qt::Checked : Qt::Unchecked);
    }
}

void CTabDoorSchedules::OnSelChangeSchedule() {
    CBusyCursor wait;
    // The old index must be saved first, because the marks on screen still belong to that
    // schedule.
    m_nPrevious = m_nCurrent;
    m_nCurrent = std::max(0, m_comboSchedule->currentIndex());
    ApplyChecks();
}

// For each row, the mark is stored in the bit of m_nPrevious before the bit of m_nCurrent is
// shown; the other way round, the user's marks would be overwritten. Example: a mask of 5
// (schedules 1 and 3) with the mark removed under schedule 1 becomes 4, and on moving to schedule
// 3 the test against 4 checks the item again.
void CTabDoorSchedules::ApplyChecks() {
    for (int row = 0; row < m_listDoors->count(); ++row) {
        QListWidgetItem* item = m_listDoors->item(row);
        Entry& entry = m_entries[size_t(item->data(Qt::UserRole).toULongLong())];
        const uint16_t previous = uint16_t(1u << m_nPrevious);
        if (item->checkState() == Qt::Checked)
            entry.schedules |= previous;
        else
            entry.schedules &= uint16_t(~previous);
        item->setCheckState((entry.schedules & (1u << m_nCurrent)) ? Qt::Checked : Qt::Unchecked);
    }
}

bool CTabDoorSchedules::SaveDoorSchedules(bool write) {
    if (write && !AfxCanOperatorDo(5))
        return false;
    // With the combo unchanged, both indexes are equal, so ApplyChecks just collects the visible
    // marks into their own bit.
    m_nPrevious = m_nCurrent;
    m_nCurrent = std::max(0, m_comboSchedule->currentIndex());
    ApplyChecks();
    return WriteDoorSchedules(write);
}

// The return value covers this call only, while m_bChanged stays set once a difference has been
// found.
bool CTabDoorSchedules::WriteDoorSchedules(bool write) {
    CSetTarviks2& set = g_setTarviks2;
    bool changed = false;
    try {
        if (!set.IsOpen())
            return false;
        // The transaction lives inside the try block, so after an exception it is destroyed
        // without Commit before the message box opens.
        std::optional<CTransaction> transaction;
        if (write)
            transaction.emplace(set);
        for (const Entry& entry : m_entries) {
            // The search makes the entry's controller the current row, which ChannelField then
            // reads and assigns. An entry whose row is not found is reported and skipped, and the
            // rest go on.
            if (!set.FindFirst(Crit("TarvikID") == qint32(entry.tarvikID))) {
                AfxMessageBox(QStringLiteral("Database syntax error related to TabDoorSchedules."), MB_OK);
                continue;
            }
            // The cast compares bit patterns: the field is signed, so a mask with bit 15 set would
            // otherwise be negative and never equal the entry.
            if (uint16_t(ChannelField(set, entry.channel)) == entry.schedules)
                continue;
            changed = true;
            m_bChanged = true;
            // A compare leaves the table as it is; only a store writes the row.
            if (write) {
                set.Edit();
                ChannelField(set, entry.channel) = qint16(entry.schedules);
                set.Update();
            }
        }
        if (transaction)
            transaction->Commit();
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
    return changed;
}
