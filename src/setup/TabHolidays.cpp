// The holidays page: dates checked before they are listed, and the lists written back into the
// settings image's slots in list order on Save. A stored date that is no date is kept as it is.

#include "setup/TabHolidays.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Edits two lists of holidays and a pair of downlight times held by the document. The constructor
// reads the slots into the lists, where each item carries its date packed into one integer; the
// visible text is never parsed. Adding checks the date picked in the combos and deleting asks
// first, and both change only the lists. Save then unpacks the items row by row into the slots and
// writes zeros to the rest.
constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first because the index is dayOfWeek() % 7: Qt counts Monday as 1 and Sunday as 7,
// which becomes 0.
constexpr const char* kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

QString Id(int id) {
    return QStringLiteral("id%1").arg(id);
}

// With autoDefault off, Enter pressed in a time box does not trigger Add or Delete.
QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(Id(id));
    button->setAutoDefault(false);
    return button;
}

// The mask only asks for digits, so 99:99 can be typed; the range is judged when the times are
// stored.
QLineEdit* TimeBox(int id, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(Id(id));
    box->setInputMask(QStringLiteral("99:99"));
    box->setMaximumWidth(70);
    return box;
}

} // namespace

CTabHolidays::CTabHolidays(CCVDoc* doc, QWidget* parent) : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabHolidays"));
    auto* outer = new QVBoxLayout(this);
    auto* downlight = new QGroupBox(QStringLiteral("Downlight on/off time"), this);
    auto* downlightLayout = new QHBoxLayout(downlight);
    m_wndOn = TimeBox(1260, downlight);
    m_wndOff = TimeBox(1261, downlight);
    downlightLayout->addWidget(new QLabel(QStringLiteral("On:"), downlight));
    downlightLayout->addWidget(m_wndOn);
    downlightLayout->addWidget(new QLabel(QStringLiteral("Off:"), downlight));
    downlightLayout->addWidget(m_wndOff);
    downlightLayout->addStretch(1);
    outer->addWidget(downlight);

    auto* holidays = new QGroupBox(QStringLiteral("Holidays"), this);
    auto* holidaysLayout = new QHBoxLayout(holidays);
    // A list with its "<< Add" and "Delete" buttons.
    const auto holidayList = [holidays](const char* title, int listId, int addId, int deleteId,
                                        QListWidget*& list, QPushButton*& add, QPushButton*& remove) {
        auto* group = new QGroupBox(QString::fromLatin1(title), holidays);
        auto* layout = new QGridLayout(group);
        // The last three parameters are references to the page's members, so these assignments set
        // the members themselves.
        list = new QListWidget(group);
        list->setObjectName(Id(listId));
        add = Button("<< Add", addId, group);
        remove = Button("Delete", deleteId, group);
        layout->addWidget(list, 0, 0, 3, 1);
        layout->addWidget(add, 0, 1);
        layout->addWidget(remove, 1, 1);
        return group;
    };
    QGroupBox* expiring = holidayList("Expiring Holidays", 1451, 1452, 1037, m_listExpiring, m_btnAddExpiring,
                                      m_btnDeleteExpiring);
    QGroupBox* fixed = holidayList("Non-Expiring Holidays", 1450, 1025, 1030, m_listHolidays, m_btnAddHoliday,
                                   m_btnDeleteHoliday);
    auto* lists = new QVBoxLayout;
    lists->addWidget(expiring);
    lists->addWidget(fixed);
    holidaysLayout->addLayout(lists, 1);
    auto* date = new QVBoxLayout;
    m_cboMonth = new QComboBox(holidays);
    m_cboMonth->setObjectName(Id(1090));
    for (const char* month : kMonths)
        m_cboMonth->addItem(QString::fromLatin1(month));
    m_cboDay = new QComboBox(holidays);
    m_cboDay->setObjectName(Id(1099));
    // All 31 days are offered for every month; ValidateDate refuses those that do not exist.
    for (int d = 1; d <= 31; ++d)
        m_cboDay->addItem(QString::number(d));
    m_cboYear = new QComboBox(holidays);
    m_cboYear->setObjectName(Id(1105));
    // Index 0 is 2002, so the last item, 2088, has index 86.
    for (int y = FIRST_YEAR; y <= LAST_YEAR; ++y)
        m_cboYear->addItem(QString::number(y));
    date->addWidget(m_cboMonth);
    date->addWidget(m_cboDay);
    date->addWidget(m_cboYear);
    date->addStretch(1);
    holidaysLayout->addLayout(date);
    outer->addWidget(holidays, 1);

    // Page start: today's date is preselected.
    const QDate today = CClock::Now().date();
    // The members hold combo indexes, not dates: 15 March gives day 14 and month 2.
    m_nDay = today.day() - 1;
    m_nMonth = today.month() - 1;
    // A year outside the combo's range gives -1, which leaves no year selected, and ValidateDate
    // refuses that until one is picked.
    m_nYear = today.year() >= FIRST_YEAR && today.year() <= LAST_YEAR ? today.year() - FIRST_YEAR : -1;
    if (m_pDoc) {
        // A zero part marks an empty slot, which is not listed. Both lists and all buttons must
        // exist by now, because each added item calls EnableAddButtons, which uses them.
        for (int i = 0; i < MAX_HOLIDAYS; ++i) {
            int day = 0, month = 0, year = 0;
            m_pDoc->GetSetHoliday(&day, &month, i, true);
            if (day != 0 && month != 0)
                AddHoliday(day, month);
            m_pDoc->GetSetExpiringHoliday(&day, &month, &year, i, true);
            // The date check is off, so stored holidays that have already passed are still listed.
            if (day != 0 && month != 0 && year != 0)
                AddExpiringHoliday(day, month, year, false);
        }
        QString on, off;
        m_pDoc->GetSetDownlightTimes(&on, &off, true);
        m_wndOn->setText(on);
        m_wndOff->setText(off);
    }
    const bool mayWrite = AfxCanOperatorDo(5);
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnAddExpiring, m_btnDeleteExpiring, m_btnAddHoliday,
                                                      m_btnDeleteHoliday, m_wndOn, m_wndOff})
        w->setEnabled(mayWrite);
    // The loop above enabled the Add buttons by right alone; this disables them again for a full
    // list.
    EnableAddButtons();
    // The combos are set before they are connected. TakeIndexes copies all three at once, so if it
    // ran on the month change, m_nDay would be overwritten with the day combo's 0 before it had
    // been used.
    m_cboMonth->setCurrentIndex(m_nMonth);
    m_cboDay->setCurrentIndex(m_nDay);
    m_cboYear->setCurrentIndex(m_nYear);

    connect(m_btnAddExpiring, &QPushButton::clicked, this, &CTabHolidays::OnAddExpiringHoliday);
    connect(m_btnDeleteExpiring, &QPushButton::clicked, this, &CTabHolidays::OnDeleteExpiringHoliday);
    connect(m_btnAddHoliday, &QPushButton::clicked, this, &CTabHolidays::OnAddHoliday);
    connect(m_btnDeleteHoliday, &QPushButton::clicked, this, &CTabHolidays::OnDeleteHoliday);
    for (QComboBox* combo : {m_cboMonth, m_cboDay, m_cboYear})
        connect(combo, &QComboBox::currentIndexChanged, this, &CTabHolidays::TakeIndexes);
}

void CTabHolidays::TakeIndexes() {
    m_nMonth = m_cboMonth->currentIndex();
    m_nDay = m_cboDay->currentIndex();
    m_nYear = m_cboYear->currentIndex();
}

void CTabHolidays::EnableAddButtons() {
    const bool mayWrite = AfxCanOperatorDo(5);
    m_btnAddHoliday->setEnabled(mayWrite && m_listHolidays->count() < MAX_HOLIDAYS);
    m_btnAddExpiring->setEnabled(mayWrite && m_listExpiring->count() < MAX_HOLIDAYS);
}

bool CTabHolidays::IsLeapYear(int yy) {
    return QDate::isLeapYear(FullYear(yy));
}

// Rereads the combos, so callers can use the index members right after it returns true. A combo
// without a selection, index -1, makes the date invalid.
bool CTabHolidays::ValidateDate() {
    TakeIndexes();
    bool valid = m_nDay >= 0 && m_nMonth >= 0 && m_nYear >= 0;
    if (valid) {
        const int d = m_nDay + 1;
        const int m = m_nMonth + 1;
        // Index 0 is 2002, hence the 2: index 22 gives 24, which FullYear turns into 2024.
        const int yy = m_nYear + 2;
        // Non-expiring holidays pass through here too, so 29 February is accepted for them only
        // while the year combo shows a leap year.
        if (m == 2 && d > (IsLeapYear(yy) ? 29 : 28))
            valid = false;
        if ((m == 4 || m == 6 || m == 9 || m == 11) && d == 31)
            valid = false;
    }
    if (!valid)
        AfxMessageBox(QStringLiteral("Invalid date selection."));
    return valid;
}

void CTabHolidays::AddHoliday(int day, int month) {
    // Keeps the index into kMonths within 0 to 11.
    if (month < 1 || month > 12)
        return;
    auto* item = new QListWidgetItem(QString::asprintf("%s, %d", kMonths[month - 1], day));
    // The day goes into bits 8 and up and the month into the low byte: 25 December is 25 * 256 +
    // 12 = 6412.
    item->setData(Qt::UserRole, day << 8 | month);
    m_listHolidays->addItem(item);
    EnableAddButtons();
}

bool CTabHolidays::AddExpiringHoliday(int day, int month, int yy, bool check) {
    const QDate date(FullYear(yy), month, day);
    // The holiday is compared as 01:01:01 on its day, so today's date is refused from that time
    // on.
    if (check && QDateTime(date, QTime(1, 1, 1)) <= CClock::Now()) {
        AfxMessageBox(QStringLiteral("Expiring holidays must be newer than the current date."));
        return false;
    }
    // A stored date that is no date at all is still listed, without a weekday, and saved unchanged.
    const QString weekday = date.isValid() ? QString::fromLatin1(kWeekdays[date.dayOfWeek() % 7]) : QString();
    const QString monthName = month >= 1 && month <= 12 ? QString::fromLatin1(kMonths[month - 1]) : QString();
    auto* item = new QListWidgetItem(
        QString::asprintf("%s, %s, %d, %d", qPrintable(weekday), qPrintable(monthName), day, FullYear(yy)));
    // The two-digit year sits above the day and month: 25 December 2026 is 26 * 65536 + 6412 =
    // 1710348.
    item->setData(Qt::UserRole, yy << 16 | day << 8 | month);
    m_listExpiring->addItem(item);
    EnableAddButtons();
    return true;
}

void CTabHolidays::OnAddHoliday() {
    // ValidateDate comes last, so its message appears only when the operator has the right and the
    // list has room.
    if (!AfxCanOperatorDo(5) || m_listHolidays->count() >= MAX_HOLIDAYS || !ValidateDate())
        return;
    AddHoliday(m_nDay + 1, m_nMonth + 1);
    // Selecting the new row shows it and makes it the one Delete would remove.
    m_listHolidays->setCurrentRow(m_listHolidays->count() - 1);
}

void CTabHolidays::OnAddExpiringHoliday() {
    if (!AfxCanOperatorDo(5) || m_listExpiring->count() >= MAX_HOLIDAYS || !ValidateDate())
        return;
    // Indexes become values here: 1 is added for day and month, and 2 for the year.
    if (AddExpiringHoliday(m_nDay + 1, m_nMonth + 1, m_nYear + 2, true))
        m_listExpiring->setCurrentRow(m_listExpiring->count() - 1);
}

namespace {
void DeleteSelected(QListWidget* list, const char* none) {
    // A list can have a current item that is not selected, so both are tested before anything is
    // removed.
    if (!list->currentItem() || !list->currentItem()->isSelected()) {
        AfxMessageBox(QString::fromLatin1(none));
        return;
    }
    if (AfxMessageBox(QStringLiteral("Are you sure you want to remove this holiday?"),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete list->takeItem(list->currentRow());
}
} // namespace

void CTabHolidays::OnDeleteHoliday() {
    if (!AfxCanOperatorDo(5))
        return;
    DeleteSelected(m_listHolidays, "Please select the non-expiring holiday to delete.");
    // A deletion can bring a full list below the limit, so Add may become available again.
    EnableAddButtons();
}

void CTabHolidays::OnDeleteExpiringHoliday() {
    if (!AfxCanOperatorDo(5))
        return;
    DeleteSelected(m_listExpiring, "Please select the expiring holiday to delete.");
    EnableAddButtons();
}

void CTabHolidays::Save() {
    if (!m_pDoc || !AfxCanOperatorDo(5))
        return;
    TakeIndexes();
    StoreHolidays();
}

// Uses m_pDoc without a test and relies on Save to have checked it and the operator's right.
void CTabHolidays::StoreHolidays() {
    for (int i = MAX_HOLIDAYS - 1; i >= 0; --i) {
        int day = 0, month = 0, year = 0;
        // Rows past the end of the list leave zeros, which the constructor reads as an empty slot.
        if (i < m_listHolidays->count()) {
            const int data = m_listHolidays->item(i)->data(Qt::UserRole).toInt();
            // The shift comes before the mask: 6412 >> 8 is 25, and the low byte below is 12.
            day = data >> 8 & 0xFF;
            month = data & 0xFF;
        }
        m_pDoc->GetSetHoliday(&day, &month, i, false);
        // Without this reset, an empty expiring slot would receive the day and month of the
        // non-expiring holiday just written. The year is still 0 from its declaration.
        day = month = 0;
        if (i < m_listExpiring->count()) {
            const int data = m_listExpiring->item(i)->data(Qt::UserRole).toInt();
            year = data >> 16 & 0xFF;
            day = data >> 8 & 0xFF;
            month = data & 0xFF;
        }
        m_pDoc->GetSetExpiringHoliday(&day, &month, &year, i, false);
    }
    QString on = m_wndOn->text();
    QString off = m_wndOff->text();
    // The holidays are already written at this point, so refused times lead to a message but do
    // not undo them.
    if (!m_pDoc->GetSetDownlightTimes(&on, &off, false))
        AfxMessageBox(QStringLiteral("Please enter the downlight times as HH:MM, from 00:00 to 23:59."),
                      MB_ICONEXCLAMATION);
}
