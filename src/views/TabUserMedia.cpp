// A cardholder's cards or transmitters: the free media to assign, surrendering, Suspended and Lost.
// Both media share every step through one description of their table and row.

#include "views/TabUserMedia.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The pool asks for its items when it is dropped down.
class CPoolCombo : public QComboBox {
public:
    CPoolCombo(QWidget* parent, std::function<void()> onDropdown)
        : QComboBox(parent), m_onDropdown(std::move(onDropdown)) {}
    // The callback has to run before the base class opens the popup, so that the items it inserts
    // are already there to be shown.
    void showPopup() override {
        m_onDropdown();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_onDropdown;
};

// What differs between the two pages in wording and control ids. The ids become object names, so
// 1561 gives "id1561".
struct STexts {
    const char* frame;
    const char* assign;
    const char* surrender;
    const char* assigned;
    const char* status;
    const char* empty;
    const char* notNumber;
    const char* tooBig;
    const char* notAvailable;
    int poolId, assignId, surrenderId, listId;
};

// The tables are static, so the returned reference stays valid after the call. Anything other than
// Cards gets the transmitter texts.
const STexts& TextsOf(CTabUserMedia::EMedium medium) {
    static const STexts cards{"Cards",
                              "Assign card",
                              "Surrender card",
                              "Cards assigned to this cardholder:",
                              "Card Status",
                              "Specify the ID of the card to add.",
                              "Card must be an integer.",
                              "Maximum card number is 65535.",
                              "Card not available in media database.",
                              1561,
                              1496,
                              1497,
                              1512};
    static const STexts transmitters{"Transmitters",
                                     "Assign transmitter",
                                     "Surrender transmitter",
                                     "Transmitters assigned to this cardholder:",
                                     "Transmitter Status",
                                     "Specify the ID of the transmitter to add.",
                                     "Transmitter ID must be an integer.",
                                     "Maximum Transmitter ID is 65535.",
                                     "Transmitter not available in media database.",
                                     1559,
                                     1464,
                                     1465,
                                     1467};
    return medium == CTabUserMedia::EMedium::Cards ? cards : transmitters;
}

// Five characters are just enough for the largest number, 65535, and match the width to which pool
// items are padded.
constexpr int kPoolLimit = 5;
constexpr long kLargestNumber = 65535;

} // namespace

// The table of the medium and its row's members, so both media share every step.
struct CTabUserMedia::SRow {
    // The members are references into the global recordset, not copies: after a FindFirst or
    // FindNext they show the row just found, and assigning to them changes the recordset's own
    // fields. An SRow therefore holds no row of its own, and another search on the same recordset
    // changes what it shows.
    CRecordset& set;
    const char* keyColumn;
    qint32& key;
    qint32& number;
    qint32& user;
    bool& suspended;
    bool& lost;
};

// The initializers are matched by position to the members of SRow. Swapping two of the same type,
// such as m_Suspended and m_Lost, would still compile and write the wrong field.
CTabUserMedia::SRow CTabUserMedia::Row() const {
    if (m_eMedium == EMedium::Cards) {
        CSetCards& s = g_setCards;
        return {s, "CardID", s.m_CardID, s.m_IDNumber, s.m_UserID, s.m_Suspended, s.m_Lost};
    }
    CSetTransmitters& s = g_setTransmitters;
    return {s, "TransmitterID", s.m_TransmitterID, s.m_IDNumber, s.m_UserID, s.m_Suspended, s.m_Lost};
}

CTabUserMedia::CTabUserMedia(EMedium medium, QWidget* parent) : QWidget(parent), m_eMedium(medium) {
    const STexts& t = TextsOf(medium);
    setObjectName(medium == EMedium::Cards ? QStringLiteral("CTabUserCards")
                                           : QStringLiteral("CTabUserTransmitters"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QGroupBox(QString::fromLatin1(t.frame), this);
    frame->setObjectName(QStringLiteral("id1532"));
    outer->addWidget(frame);
    auto* grid = new QGridLayout(frame);

    m_grpAssign = new QGroupBox(QString::fromLatin1(t.assign), frame);
    m_grpAssign->setObjectName(QStringLiteral("id1678"));
    auto* assignLayout = new QVBoxLayout(m_grpAssign);
    m_wndPool = new CPoolCombo(m_grpAssign, [this] { OnDropdownPool(); });
    m_wndPool->setObjectName(QStringLiteral("id%1").arg(t.poolId));
    // The combo box has a line edit only once it is editable, so this must come before the maximum
    // length is set. NoInsert keeps a typed number from becoming a pool item when Enter is
    // pressed.
    m_wndPool->setEditable(true);
    m_wndPool->setInsertPolicy(QComboBox::NoInsert);
    m_wndPool->lineEdit()->setMaxLength(kPoolLimit);
    m_btnAssign = new QPushButton(QStringLiteral("&Assign"), m_grpAssign);
    m_btnAssign->setObjectName(QStringLiteral("id%1").arg(t.assignId));
    assignLayout->addWidget(m_wndPool);
    assignLayout->addWidget(m_btnAssign);

    m_grpSurrender = new QGroupBox(QString::fromLatin1(t.surrender), frame);
    m_grpSurrender->setObjectName(QStringLiteral("id1679"));
    auto* surrenderLayout = new QVBoxLayout(m_grpSurrender);
    m_btnSurrender = new QPushButton(QStringLiteral("&Surrender"), m_grpSurrender);
    m_btnSurrender->setObjectName(QStringLiteral("id%1").arg(t.surrenderId));
    surrenderLayout->addWidget(m_btnSurrender);

    auto* label = new QLabel(QString::fromLatin1(t.assigned), frame);
    m_wndList = new QListWidget(frame);
    m_wndList->setObjectName(QStringLiteral("id%1").arg(t.listId));
    auto* status = new QGroupBox(QString::fromLatin1(t.status), frame);
    auto* statusLayout = new QVBoxLayout(status);
    m_chkSuspended = new QCheckBox(QStringLiteral("Suspended"), status);
    m_chkSuspended->setObjectName(QStringLiteral("id1443"));
    m_chkLost = new QCheckBox(QStringLiteral("Lost"), status);
    m_chkLost->setObjectName(QStringLiteral("id2500"));
    statusLayout->addWidget(m_chkSuspended);
    statusLayout->addWidget(m_chkLost);

    grid->addWidget(m_grpAssign, 0, 0);
    grid->addWidget(m_grpSurrender, 1, 0);
    grid->addWidget(label, 0, 1, 1, 2, Qt::AlignBottom);
    grid->addWidget(m_wndList, 1, 1, 2, 1);
    grid->addWidget(status, 1, 2);
    grid->setRowStretch(2, 1);

    // Without the right, the list and both status boxes stay visible, but the boxes are disabled
    // and the controls for assigning and surrendering are hidden.
    const bool mayWork = AfxCanOperatorDo(0);
    m_chkSuspended->setEnabled(mayWork);
    m_chkLost->setEnabled(mayWork);
    for (QWidget* w : {static_cast<QWidget*>(m_btnAssign), static_cast<QWidget*>(m_btnSurrender),
                       static_cast<QWidget*>(m_grpAssign), static_cast<QWidget*>(m_grpSurrender),
                       static_cast<QWidget*>(m_wndPool)})
        w->setVisible(mayWork);

    connect(m_btnAssign, &QPushButton::clicked, this, &CTabUserMedia::OnAssign);
    connect(m_btnSurrender, &QPushButton::clicked, this, &CTabUserMedia::OnSurrender);
    connect(m_wndList, &QListWidget::currentRowChanged, this, &CTabUserMedia::OnSelchangeList);
    // Both boxes share one handler, which writes both states. Using clicked keeps the setChecked
    // calls in OnSelchangeList from writing the row while it is only being shown.
    connect(m_chkSuspended, &QCheckBox::clicked, this, &CTabUserMedia::OnStatusClicked);
    connect(m_chkLost, &QCheckBox::clicked, this, &CTabUserMedia::OnStatusClicked);
}

// Skips white space, takes one optional sign and then digits up to the first other character: "
// 42" gives 42, "12a" gives 12 and "abc" gives 0. There is no overflow check; OnAssign passes at
// most five characters, so its values stay within 99999.
long CTabUserMedia::LeadingNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    return negative ? -value : value;
}

// Drops the items and the typed text, and resets the flag so that the next drop-down reads the
// free media again.
void CTabUserMedia::ClearPool() {
    m_wndPool->clear();
    m_wndPool->setEditText(QString());
    m_bPoolLoaded = false;
}

// Walks the rows whose UserID is m_nUserID and keeps each row's key as item data, because the
// later steps find the row by key and not by the number shown.
bool CTabUserMedia::LoadCardholderMedia() {
    try {
        m_wndList->clear();
        SRow row = Row();
        const CCriteria mine = Crit("UserID") == m_nUserID;
        for (bool found = row.set.FindFirst(mine); found; found = row.set.FindNext(mine)) {
            auto* item = new QListWidgetItem(QString::number(row.number), m_wndList);
            item->setData(Qt::UserRole, row.key);
        }
        m_bHasMedia = m_wndList->count() > 0;
        // A transmitter typed for the previous cardholder does not stay for the next one.
        if (m_bHasMedia && m_eMedium == EMedium::Transmitters)
            ClearPool();
        // The selection is made only after the loop has ended: OnSelchangeList searches the same
        // global recordset and would move it away from the row the loop stands on.
        if (m_bHasMedia) {
            m_wndList->setCurrentRow(0);
            OnSelchangeList();
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    return m_bHasMedia;
}

void CTabUserMedia::Reload() {
    m_bHasMedia = LoadCardholderMedia();
    emit hasMediaChanged(m_bHasMedia);
}

// Finds the row again by its key, since the shared recordset may stand on another row by now. If
// the row is not found, the boxes keep their state.
void CTabUserMedia::OnSelchangeList() {
    const QListWidgetItem* item = m_wndList->currentItem();
    if (!item)
        return;
    try {
        SRow row = Row();
        if (row.set.FindFirst(Crit(row.keyColumn) == item->data(Qt::UserRole).toInt())) {
            m_chkSuspended->setChecked(row.suspended);
            m_chkLost->setChecked(row.lost);
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

// Fills the pool on the first drop-down and then leaves it alone until something resets
// m_bPoolLoaded, as assigning and surrendering do.
void CTabUserMedia::OnDropdownPool() {
    if (m_bPoolLoaded)
        return;
    m_bPoolLoaded = true;
    // Kept because clearing the combo box and inserting its first item both change the edit text;
    // it is put back at the end.
    const QString typed = m_wndPool->currentText();
    m_wndPool->clear();
    try {
        SRow row = Row();
        // A free medium has no holder, is suspended and is not lost. OnSurrender leaves a row with
        // no holder and suspended, so a surrendered medium comes back into the pool unless it is
        // marked lost.
        const CCriteria free = Crit("UserID") == 0 && Crit("Suspended") == true && Crit("Lost") == false;
        for (bool found = row.set.FindFirst(free); found; found = row.set.FindNext(free)) {
            // Padding to five places makes the text order equal the numeric order: 42 becomes "
            // 42" and 100 becomes "  100", and a space sorts before a digit, so 42 comes first.
            // Unpadded, "100" would come before "42".
            const QString text = QStringLiteral("%1").arg(row.number, 5);
            // Steps past the items that sort before or equal to the new one, so the pool stays
            // sorted whatever order the rows are found in, and equal numbers keep the order in
            // which they were found.
            int at = 0;
            while (at < m_wndPool->count() &&
                   QString::compare(m_wndPool->itemText(at), text, Qt::CaseInsensitive) <= 0)
                ++at;
            m_wndPool->insertItem(at, text, row.key);
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    m_wndPool->setEditText(typed);
}

void CTabUserMedia::Refuse(const QString& text) {
    AfxMessageBox(text);
    m_wndPool->setFocus();
}

// Checks the pool text step by step, then looks for an unheld row with that number and gives it to
// the cardholder. The text is what counts, so a number can be typed without ever dropping down the
// pool.
void CTabUserMedia::OnAssign() {
    if (!AfxCanOperatorDo(0))
        return;
    const STexts& t = TextsOf(m_eMedium);
    m_strPool = m_wndPool->currentText();
    if (m_strPool.size() > kPoolLimit) {
        m_wndPool->setFocus();
        return;
    }
    const bool cards = m_eMedium == EMedium::Cards;
    if (m_strPool.isEmpty()) {
        Refuse(QString::fromLatin1(t.empty));
        // Only the cards page reloads after an empty entry; the transmitters page just returns.
        if (cards)
            Reload();
        return;
    }
    const long number = LeadingNumber(m_strPool);
    // A pool item is right-aligned in five places: "    0" stands for card 0.
    if (number == 0 && m_strPool.trimmed() != QStringLiteral("0")) {
        Refuse(QString::fromLatin1(t.notNumber));
        return;
    }
    // Five characters can still hold a number up to 99999, so 70000 gets this far and is refused
    // here.
    if (number > kLargestNumber) {
        Refuse(QString::fromLatin1(t.tooBig));
        return;
    }
    try {
        SRow row = Row();
        // The database is searched anew rather than trusting the pool, whose items may have been
        // read before another assignment. When nothing matches, the list is reloaded without a
        // change to the data.
        if (!row.set.FindFirst(Crit("IDNumber") == qint32(number) && Crit("UserID") == 0)) {
            Refuse(QString::fromLatin1(t.notAvailable));
            Reload();
            return;
        }
        // The fields are changed between Edit and Update, which writes them. Clearing the
        // suspended field puts the medium into use; the lost field is left as it is.
        row.set.Edit();
        row.user = m_nUserID;
        row.suspended = false;
        row.set.Update();
        MarkDataChanged();
        // For cards the pool has to be emptied here, because loading the list does not do it. For
        // transmitters the load in Reload empties the pool when the list has entries, so resetting
        // the flag is enough for the next drop-down to read anew.
        if (cards) {
            LoadCardholderMedia();
            ClearPool();
        } else {
            m_bPoolLoaded = false;
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    // Reached after a reported database error as well, so the list is read again in either case.
    Reload();
}

void CTabUserMedia::OnSurrender() {
    if (!AfxCanOperatorDo(0))
        return;
    const QListWidgetItem* item = m_wndList->currentItem();
    if (!item)
        return;
    if (AfxMessageBox(QStringLiteral("Are you sure you want to remove this?"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    try {
        SRow row = Row();
        if (row.set.FindFirst(Crit(row.keyColumn) == item->data(Qt::UserRole).toInt())) {
            row.set.Edit();
            // No holder together with suspended is what the pool looks for. The lost field is not
            // touched, so a lost medium stays out of the pool after it is surrendered.
            row.user = 0;
            row.suspended = true;
            row.set.Update();
            m_bPoolLoaded = false;
        }
        // Runs even when the row was not found, so that an item without a row disappears from the
        // list.
        Reload();
        MarkDataChanged();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

void CTabUserMedia::OnStatusClicked() {
    if (!AfxCanOperatorDo(0))
        return;
    const QListWidgetItem* item = m_wndList->currentItem();
    if (!item)
        return;
    try {
        SRow row = Row();
        // The row is looked up by the selected item's key, because the shared recordset may have
        // been moved since the selection. If it is gone, nothing is written.
        if (!row.set.FindFirst(Crit(row.keyColumn) == item->data(Qt::UserRole).toInt()))
            return;
        row.set.Edit();
        // Both states are written whichever box was clicked. The list shows only numbers, so it
        // needs no reload.
        row.suspended = m_chkSuspended->isChecked();
        row.lost = m_chkLost->isChecked();
        row.set.Update();
        MarkDataChanged();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}
