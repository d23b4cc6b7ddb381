// The cardholder editor: one cardholder's row and the pages of its media. There is no Save: the row
// is written when it is left, and only validation groups and expiry mark data to program.

#include "views/RPUser.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "communication/UserMessages.h"
#include "database/Criteria.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "views/DateTimeCtrlEx.h"
#include "views/FrameHelpers.h"
#include "views/IconButton.h"
#include "views/MenuUsers.h"
#include "views/TabUserDirectory.h"
#include "views/TabUserEntryCodes.h"
#include "views/TabUserMedia.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexes into kEdits, m_edits and m_strTexts alike. SaveAndLoad fills m_strTexts with a plain
// list in this order, so a new or moved entry has to be changed in all of these places together.
enum EText { FIRST, MIDDLE, LAST, STREET, CITY, STATE, ZIP, HOME, WORK };

// One text field of the form. The id becomes the object name ("id1116"), and upper turns on the
// conversion to capitals while typing. QLineEdit also cuts text set by code to limit, so a limit
// must not be smaller than the texts stored in the row.
struct SEdit {
    const char* label;
    int id;
    int limit;
    bool upper;
};
// Rows stand in EText order, and the row number is also the grid row the field is placed in.
constexpr SEdit kEdits[9] = {
    {"First Name:", 1116, 20, false}, {"Middle:", 1130, 20, true},      {"Last Name:", 1412, 20, false},
    {"Street:", 1413, 50, false},     {"City:", 1414, 20, false},       {"State:", 1415, 20, true},
    {"Zip Code:", 1416, 15, false},   {"Home Phone:", 1417, 20, false}, {"Work Phone:", 1423, 20, false}};
// Title, edit, group list and label arrays are matched by index: title i belongs to edit i and to
// m_astrUserTypeLabel[i] of the document.
constexpr int kCustomTitleIds[4] = {1620, 1621, 1623, 1625};
constexpr int kCustomEditIds[4] = {1418, 1419, 1420, 1421};
constexpr int kGroupListIds[4] = {1564, 1568, 1565, 1566};
// In page order: transmitters, cards, entry codes, directory codes.
constexpr const char* kPageButtons[4] = {"&Transmitters", "&Cards", "&Entry Codes", "&Directory Codes"};
// Same order as kPageButtons, the icon arrays and m_pages, because one index i, cast to EPage,
// picks the button, the icon and the page.
constexpr int kPageButtonIds[4] = {1425, 1424, 1503, 1426};
constexpr int kIconIds[4] = {1468, 1470, 1472, 1471};
constexpr int kIconResources[4] = {341, 328, 353, 340};

} // namespace

// Builds the widgets, fills the lists, applies the operator's rights and connects the signals
// last, so that setting the date range and filling the lists does not run this form's handlers. No
// cardholder is loaded here; that happens with WM_SELECT_CARDHOLDER.
CRPUser::CRPUser(QWidget* parent) : QWidget(parent) {
    m_dtExpiration = CClock::Now();
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    outer->addLayout(top);
    auto* data = new QGroupBox(QStringLiteral("Cardholder data"), this);
    data->setObjectName(QStringLiteral("id1532"));
    auto* grid = new QGridLayout(data);
    for (int i = 0; i < 9; ++i) {
        m_edits[size_t(i)] = new QLineEdit(data);
        QLineEdit* edit = m_edits[size_t(i)];
        edit->setObjectName(QStringLiteral("id%1").arg(kEdits[i].id));
        edit->setMaxLength(kEdits[i].limit);
        if (kEdits[i].upper)
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
                // The test leaves text that is already in capitals alone, since setText would
                // clear the undo history. setText also puts the cursor at the end, so typing in
                // the middle of a word needs the old position back. It does not emit textEdited,
                // so this handler is not entered again.
                if (text != text.toUpper()) {
                    const int at = edit->cursorPosition();
                    edit->setText(text.toUpper());
                    edit->setCursorPosition(at);
                }
            });
        grid->addWidget(new QLabel(QString::fromLatin1(kEdits[i].label), data), i, 0);
        grid->addWidget(edit, i, 1);
    }
    for (int i = 0; i < 4; ++i) {
        m_customTitles[size_t(i)] = new QLabel(QStringLiteral("Custom type %1").arg(i + 1), data);
        m_customTitles[size_t(i)]->setObjectName(QStringLiteral("id%1").arg(kCustomTitleIds[i]));
        m_customEdits[size_t(i)] = new QLineEdit(data);
        m_customEdits[size_t(i)]->setObjectName(QStringLiteral("id%1").arg(kCustomEditIds[i]));
        grid->addWidget(m_customTitles[size_t(i)], i, 2);
        grid->addWidget(m_customEdits[size_t(i)], i, 3);
    }
    top->addWidget(data, 1);

    auto* right = new QVBoxLayout;
    top->addLayout(right);
    auto* expiry = new QGroupBox(QStringLiteral("Expiration (12:00 a.m.)"), this);
    auto* expiryLayout = new QVBoxLayout(expiry);
    m_chkNeverExpires = new QCheckBox(QStringLiteral("Never expires"), expiry);
    m_chkNeverExpires->setObjectName(QStringLiteral("id2500"));
    m_wndExpiration = new CDateTimeCtrlEx(expiry);
    m_wndExpiration->setObjectName(QStringLiteral("id1637"));
    m_wndExpiration->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    // Its room is kept while "Never expires" hides it, so Apply below does not move under the mouse.
    QSizePolicy pickerPolicy = m_wndExpiration->sizePolicy();
    pickerPolicy.setRetainSizeWhenHidden(true);
    m_wndExpiration->setSizePolicy(pickerPolicy);
    expiryLayout->addWidget(m_chkNeverExpires);
    expiryLayout->addWidget(m_wndExpiration);
    right->addWidget(expiry);
    auto* groups = new QGroupBox(QStringLiteral("Validation groups:"), this);
    auto* groupsLayout = new QVBoxLayout(groups);
    for (int i = 0; i < 4; ++i) {
        m_groupLists[size_t(i)] = new QComboBox(groups);
        m_groupLists[size_t(i)]->setObjectName(QStringLiteral("id%1").arg(kGroupListIds[i]));
        groupsLayout->addWidget(m_groupLists[size_t(i)]);
    }
    right->addWidget(groups);
    m_btnApply = new QPushButton(QStringLiteral("Apply"), this);
    m_btnApply->setObjectName(QStringLiteral("id1684"));
    right->addWidget(m_btnApply, 0, Qt::AlignRight);
    right->addStretch(1);

    auto* media = new QGroupBox(QStringLiteral("Media"), this);
    media->setObjectName(QStringLiteral("id1533"));
    auto* mediaLayout = new QHBoxLayout(media);
    auto* buttons = new QGridLayout;
    mediaLayout->addLayout(buttons);
    for (int i = 0; i < 4; ++i) {
        m_pageButtons[size_t(i)] = new QPushButton(QString::fromLatin1(kPageButtons[i]), media);
        m_pageButtons[size_t(i)]->setObjectName(QStringLiteral("id%1").arg(kPageButtonIds[i]));
        m_pageButtons[size_t(i)]->setCheckable(true);
        m_icons[size_t(i)] = new QLabel(media);
        m_icons[size_t(i)]->setObjectName(QStringLiteral("id%1").arg(kIconIds[i]));
        m_icons[size_t(i)]->setPixmap(CIconButton::LoadIcon(kIconResources[i]).pixmap(24, 24));
        m_icons[size_t(i)]->setFixedSize(24, 24);
        // Its room is kept while hidden, so the page beside it does not move at the first medium.
        QSizePolicy policy = m_icons[size_t(i)]->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_icons[size_t(i)]->setSizePolicy(policy);
        // Hidden until SetIcon shows it, either from the flags of the loaded row or from a page's
        // signal.
        m_icons[size_t(i)]->hide();
        buttons->addWidget(m_pageButtons[size_t(i)], i, 0);
        buttons->addWidget(m_icons[size_t(i)], i, 1);
    }
    // Rows 0 to 3 hold the buttons; the empty row 4 takes the spare height and keeps them together
    // at the top.
    buttons->setRowStretch(4, 1);
    m_pTabTransmitters = new CTabUserMedia(CTabUserMedia::EMedium::Transmitters, media);
    m_pTabCards = new CTabUserMedia(CTabUserMedia::EMedium::Cards, media);
    m_pTabEntryCodes = new CTabUserEntryCodes(media);
    m_pTabDirectory = new CTabUserDirectory(media);
    m_pTabDirectory->m_pDoc = GetActiveDoc();
    // The position in this list is the EPage value, as ShowPage compares the index with the page
    // number.
    m_pages = {m_pTabTransmitters, m_pTabCards, m_pTabEntryCodes, m_pTabDirectory};
    for (QWidget* page : m_pages) {
        mediaLayout->addWidget(page, 1);
        // No page is visible until a button is clicked or a page is shown by code.
        page->hide();
    }
    outer->addWidget(media, 1);

    // Form start.
    m_wndExpiration->SetRangeFromNow();
    m_groupLists[0]->clear();
    g_setValidationGroup.FillGroupCombo(m_groupLists[0]);
    // A list's index is stored as the group number, so the entries have to stay in group order,
    // with index 0 standing for no group.
    for (int i = 1; i < 4; ++i)
        g_setValidationGroup.FillGroupComboNotAssigned(m_groupLists[size_t(i)]);
    const bool mayWork = AfxCanOperatorDo(0);
    for (QLineEdit* edit : m_edits)
        edit->setEnabled(mayWork);
    for (QLineEdit* edit : m_customEdits)
        edit->setEnabled(mayWork);
    m_chkNeverExpires->setEnabled(mayWork);
    m_wndExpiration->setEnabled(mayWork);
    m_groupLists[0]->setEnabled(mayWork);
    // Comes after the loops above, so that a custom field without a title ends up disabled even
    // for an operator who may work with cardholders.
    ApplyFieldLabels();

    // Losing the focus on one of these three fields saves the whole row, not just that field. The
    // other fields are written along with it, or at the next selection, Apply or close.
    for (QLineEdit* edit : {m_edits[FIRST], m_edits[LAST], m_edits[HOME]})
        edit->installEventFilter(this);
    connect(m_edits[FIRST], &QLineEdit::textEdited, this, &CRPUser::OnNameEdited);
    connect(m_edits[LAST], &QLineEdit::textEdited, this, &CRPUser::OnNameEdited);
    // activated and clicked come only from the operator, not from setCurrentIndex or setChecked,
    // so these two handlers need no m_bLoading test.
    connect(m_groupLists[0], &QComboBox::activated, this, &CRPUser::OnSelchangeValGrp1);
    connect(m_chkNeverExpires, &QCheckBox::clicked, this, &CRPUser::OnNeverExpires);
    // dateTimeChanged is also emitted when code sets the range or the value. Without the
    // m_bLoading test, loading a cardholder would count as a date picked by the operator and could
    // be written to the row.
    connect(m_wndExpiration, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        if (!m_bLoading) {
            m_bDateChosen = true;
            m_dtExpiration = value;
        }
    });
    connect(m_btnApply, &QPushButton::clicked, this, &CRPUser::OnApply);
    for (int i = 0; i < 4; ++i) {
        const EPage page = EPage(i);
        // The directory button takes its own way because OnDirectoryCodes first checks the
        // directory size and then sets the focus.
        if (page == PAGE_DIRECTORY)
            connect(m_pageButtons[size_t(i)], &QPushButton::clicked, this, &CRPUser::OnDirectoryCodes);
        else
            connect(m_pageButtons[size_t(i)], &QPushButton::clicked, this, [this, page] { ShowPage(page); });
    }
    // The signals only move the icons. The flags that go into the row are read from the pages
    // themselves in SaveAndLoad.
    connect(m_pTabCards, &CTabUserMedia::hasMediaChanged, this,
            [this](bool has) { SetIcon(PAGE_CARDS, has); });
    connect(m_pTabTransmitters, &CTabUserMedia::hasMediaChanged, this,
            [this](bool has) { SetIcon(PAGE_TRANSMITTERS, has); });
    connect(m_pTabDirectory, &CTabUserDirectory::hasCodesChanged, this,
            [this](bool has) { SetIcon(PAGE_DIRECTORY, has); });
    connect(m_pTabEntryCodes, &CTabUserEntryCodes::hasMediaChanged, this,
            [this](bool has) { SetIcon(PAGE_ENTRY_CODES, has); });
}

// Takes the titles of the custom fields from the document and enables only fields that have one.
// Without a document the titles are empty and the four fields are disabled.
void CRPUser::ApplyFieldLabels() {
    const CCVDoc* doc = GetActiveDoc();
    const bool mayWork = AfxCanOperatorDo(0);
    for (size_t i = 0; i < 4; ++i) {
        m_strCustomTitles[i] = doc ? doc->m_astrUserTypeLabel[i] : QString();
        m_customTitles[i]->setText(m_strCustomTitles[i]);
        m_customEdits[i]->setEnabled(mayWork && !m_strCustomTitles[i].isEmpty());
    }
}

void CRPUser::OnUpdate() {
    ApplyFieldLabels();
    UpdateData(false);
}

// Copies the widgets into the members when saveAndValidate is true, and the members into the
// widgets when it is false. It does not touch the database.
void CRPUser::UpdateData(bool saveAndValidate) {
    // The former value is put back at the end instead of false, because SaveAndLoad calls this
    // while its own loading is still going on.
    const bool loading = m_bLoading;
    m_bLoading = true;
    if (saveAndValidate) {
        for (size_t i = 0; i < m_edits.size(); ++i)
            m_strTexts[i] = m_edits[i]->text();
        for (size_t i = 0; i < 4; ++i) {
            m_strCustom[i] = m_customEdits[i]->text();
            m_anValGrp[i] = m_groupLists[i]->currentIndex();
        }
        m_bNeverExpires = m_chkNeverExpires->isChecked();
        m_dtExpiration = m_wndExpiration->dateTime();
    } else {
        for (size_t i = 0; i < m_edits.size(); ++i)
            m_edits[i]->setText(m_strTexts[i]);
        for (size_t i = 0; i < 4; ++i) {
            m_customEdits[i]->setText(m_strCustom[i]);
            m_groupLists[i]->setCurrentIndex(m_anValGrp[i]);
        }
        m_chkNeverExpires->setChecked(m_bNeverExpires);
        // A stored date before now is shown as it is rather than moved to today.
        const QDateTime now = CClock::Now();
        m_wndExpiration->setDateTimeRange(qMin(now, m_dtExpiration), CDateTimeCtrlEx::RangeEnd());
        // Set after the range, since QDateTimeEdit forces a value into the range in force. The
        // range change may itself emit a clamped date, which m_bLoading keeps from overwriting
        // m_dtExpiration before this line uses it.
        m_wndExpiration->setDateTime(m_dtExpiration);
    }
    m_bLoading = loading;
}

// Returns 1 for the messages handled here and 0 for others.
LRESULT CRPUser::OnMessage(unsigned int message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SELECT_CARDHOLDER:
        OnSelectCardholder(int(wParam));
        return 1;
    case WM_FOCUS_FIRST_FIELD:
        m_edits[FIRST]->setFocus();
        m_edits[FIRST]->selectAll();
        return 1;
    case WM_FOCUS_DIRECTORY_CODE:
        // Acts only while the directory page is still the current one, so a late message does not
        // switch the operator back from another page. The message counts as handled either way.
        if (m_eCurrentPage == PAGE_DIRECTORY) {
            for (size_t i = 0; i < 4; ++i) {
                m_pages[i]->setVisible(int(i) == PAGE_DIRECTORY);
                m_pageButtons[i]->setChecked(int(i) == PAGE_DIRECTORY);
            }
            m_pTabDirectory->FocusCodeEdit();
        }
        return 1;
    default:
        return 0;
    }
}

// Moves the form from one cardholder to another: the pages get the new ID and forget what they had
// loaded, SaveAndLoad writes the old row and reads the new one, and the visible page is loaded
// last.
void CRPUser::OnSelectCardholder(int userID) {
    // Kept before m_nUserID is overwritten, because the widgets still hold this cardholder's data
    // and have to be written under its ID.
    const int previous = m_nUserID;
    m_nUserID = userID;
    for (CTabUserMedia* page : {m_pTabCards, m_pTabTransmitters}) {
        page->m_nUserID = userID;
        page->m_bPoolLoaded = false;
    }
    // Called while the page still carries the previous cardholder's ID; the new one is set on the
    // next line.
    m_pTabDirectory->OnSelchangeCodeList();
    m_pTabDirectory->m_nUserID = userID;
    m_pTabDirectory->m_bFieldsLoaded = false;
    m_pTabEntryCodes->m_nUserID = userID;
    SaveAndLoad(previous);
    ReloadCurrentPage();
}

// Writes the widgets to the row of previousUserID, then reads the row of m_nUserID into the form.
// Going from 12 to 15 writes row 12 and shows row 15; callers that pass m_nUserID itself save and
// re-read the same row. A previousUserID of 0 skips the write, and with m_nUserID 0 nothing
// happens at all.
void CRPUser::SaveAndLoad(int previousUserID) {
    // The directory page is taking the focus: leaving the name edits must not save and reload now.
    if (m_pTabDirectory->m_nFocusMoving || m_nUserID == 0)
        return;
    CSetUsers2& users = g_setUsers2;
    m_bLoading = true;
    try {
        // Without the right to work with cardholders the fields are disabled and nothing is written.
        if (previousUserID != 0 && AfxCanOperatorDo(0)) {
            UpdateData(true);
            // A row that is gone or flagged as deleted is not written, but the load below still
            // runs.
            if (users.FindFirst(Crit("UserID") == previousUserID) && !users.m_Deleted) {
                users.Edit();
                users.m_Zip = m_strTexts[ZIP];
                users.m_City = m_strTexts[CITY];
                users.m_FirstName = m_strTexts[FIRST];
                users.m_MiddleName = m_strTexts[MIDDLE];
                users.m_LastName = m_strTexts[LAST];
                users.m_HomePhone = m_strTexts[HOME];
                users.m_WorkPhone = m_strTexts[WORK];
                users.m_State = m_strTexts[STATE];
                users.m_Street = m_strTexts[STREET];
                users.m_CustomType1 = m_strCustom[0];
                users.m_CustomType2 = m_strCustom[1];
                users.m_CustomType3 = m_strCustom[2];
                users.m_CustomType4 = m_strCustom[3];
                // Compared before the assignments below, which would make both sides equal.
                // Changing the second group from 3 to 5 marks data to program; a new street alone
                // does not.
                if (m_anValGrp[0] != users.m_ValGrp1 || m_anValGrp[1] != users.m_ValGrp2 ||
                    m_anValGrp[2] != users.m_ValGrp3 || m_anValGrp[3] != users.m_ValGrp4)
                    MarkDataChanged();
                // Each group is kept as one byte, 0 to 255.
                users.m_ValGrp1 = quint8(m_anValGrp[0]);
                users.m_ValGrp2 = m_anValGrp[1] & 0xFF;
                users.m_ValGrp3 = m_anValGrp[2] & 0xFF;
                users.m_ValGrp4 = m_anValGrp[3] & 0xFF;
                // The pages still hold the previous cardholder's flags at this point, since the
                // new ones are only set in the load below. Saving has to stay ahead of loading for
                // that reason.
                users.m_GotCards = m_pTabCards->m_bHasMedia;
                users.m_GotEntryCodes = m_pTabEntryCodes->m_bHasMedia;
                users.m_GotPhoneEntryNumbers = m_pTabDirectory->m_bHasCodes;
                users.m_GotTransmitters = m_pTabTransmitters->m_bHasMedia;
                if (m_bNeverExpires != users.m_NeverExpiers)
                    MarkDataChanged();
                users.m_NeverExpiers = m_bNeverExpires;
                // Only a date the operator picked, or the one offered for a missing date, is
                // written; the time of day alone is not a change.
                if (!m_bNeverExpires && (m_bDateChosen || m_bDateSeeded) &&
                    m_dtExpiration.date() != users.m_ExpirationDate.date()) {
                    // With 1 March in the row, 1 March at another hour writes nothing, while 2
                    // March is stored and marked. When "Never expires" is on, the date in the row
                    // stays as it was.
                    users.m_ExpirationDate = m_dtExpiration;
                    MarkDataChanged();
                }
                users.Update();
            }
        }
        if (users.FindFirst(Crit("UserID") == m_nUserID)) {
            // The order has to follow EText, because the values are assigned by position.
            m_strTexts = {users.m_FirstName, users.m_MiddleName, users.m_LastName,
                          users.m_Street,    users.m_City,       users.m_State,
                          users.m_Zip,       users.m_HomePhone,  users.m_WorkPhone};
            m_anValGrp = {users.m_ValGrp1, int(users.m_ValGrp2), int(users.m_ValGrp3), int(users.m_ValGrp4)};
            m_strCustom = {users.m_CustomType1, users.m_CustomType2, users.m_CustomType3,
                           users.m_CustomType4};
            m_bNeverExpires = users.m_NeverExpiers;
            m_dtExpiration = users.m_ExpirationDate;
            // The choice belongs to one loaded row; left set, it would let the next cardholder's
            // date be written as if it had been picked.
            m_bDateChosen = false;
            // A cardholder that never had a date holds the zero date (December 1899): the picker
            // offers a year from today instead, and that is what a save with the box off writes.
            m_bDateSeeded = !m_dtExpiration.isValid() || m_dtExpiration.date() <= ZeroDateTime().date();
            if (m_bDateSeeded)
                m_dtExpiration = CDateTimeCtrlEx::DefaultExpiry();
            // Handed to the pages here so that the next save writes the right flags even for a
            // page that is never opened.
            m_pTabCards->m_bHasMedia = users.m_GotCards;
            m_pTabEntryCodes->m_bHasMedia = users.m_GotEntryCodes;
            m_pTabTransmitters->m_bHasMedia = users.m_GotTransmitters;
            m_pTabDirectory->m_bHasCodes = users.m_GotPhoneEntryNumbers;
            SetIcon(PAGE_CARDS, users.m_GotCards);
            SetIcon(PAGE_ENTRY_CODES, users.m_GotEntryCodes);
            SetIcon(PAGE_TRANSMITTERS, users.m_GotTransmitters);
            SetIcon(PAGE_DIRECTORY, users.m_GotPhoneEntryNumbers);
        }
        users.Requery();
    } catch (const CDatabaseException& e) {
        // After a database error the code below still runs, so the widgets are filled from the
        // members and m_bLoading is cleared again.
        e.ReportError();
    }
    UpdateData(false);
    // Without a first group the other three cannot stand. A row holding 0, 4, 0, 0 is shown as 0,
    // 0, 0, 0; the row itself changes at the next permitted save, which finds 0 against 4 and
    // marks data to program.
    if (m_anValGrp[0] == 0) {
        for (size_t i = 1; i < 4; ++i)
            m_anValGrp[i] = 0;
    }
    EnableGroupLists();
    // Needed a second time to bring the groups cleared above into the lists.
    UpdateData(false);
    m_wndExpiration->setVisible(!m_bNeverExpires);
    m_bLoading = false;
}

// Decides by m_anValGrp[0], not by the list on screen, so the member has to be up to date before
// the call.
void CRPUser::EnableGroupLists() {
    const bool enable = m_anValGrp[0] != 0 && AfxCanOperatorDo(0);
    for (size_t i = 1; i < 4; ++i)
        m_groupLists[i]->setEnabled(enable);
}

void CRPUser::SetIcon(EPage page, bool shown) {
    m_icons[size_t(page)]->setVisible(shown);
}

// Makes the page current, shows it alone and loads its data for the selected cardholder.
void CRPUser::ShowPage(EPage page) {
    m_eCurrentPage = page;
    for (size_t i = 0; i < 4; ++i) {
        m_pages[i]->setVisible(int(i) == page);
        // A checkable button toggles on a click, so clicking the current page's button would
        // release it; setting the state here presses it again.
        m_pageButtons[i]->setChecked(int(i) == page);
    }
    if (page == PAGE_CARDS)
        m_pTabCards->LoadCardholderMedia();
    else if (page == PAGE_TRANSMITTERS)
        m_pTabTransmitters->LoadCardholderMedia();
    else if (page == PAGE_ENTRY_CODES)
        m_pTabEntryCodes->LoadCardholderEntryCodes();
    else if (page == PAGE_DIRECTORY)
        m_pTabDirectory->LoadCardholderCodes(QStringLiteral("0000"));
}

void CRPUser::FocusDirectoryCode() {
    ShowPage(PAGE_DIRECTORY);
    m_pTabDirectory->FocusCodeEdit();
}

// Loads the current page again after a change of cardholder. For the directory page this also
// moves the focus to the code field, which OnApply avoids by loading that page itself.
void CRPUser::ReloadCurrentPage() {
    if (m_eCurrentPage == PAGE_CARDS)
        m_pTabCards->LoadCardholderMedia();
    else if (m_eCurrentPage == PAGE_TRANSMITTERS)
        m_pTabTransmitters->LoadCardholderMedia();
    else if (m_eCurrentPage == PAGE_ENTRY_CODES)
        m_pTabEntryCodes->LoadCardholderEntryCodes();
    else if (m_eCurrentPage == PAGE_DIRECTORY)
        FocusDirectoryCode();
}

// Opens the directory page whatever the directory size is; a size of zero only adds the warning.
void CRPUser::OnDirectoryCodes() {
    CCVDoc* doc = GetActiveDoc();
    if (doc && doc->GetDirectorySize() == 0) {
        // The flag flips at each click while the size is zero, so the message comes at every
        // second click rather than each time.
        if (m_bDirectoryWarning) {
            AfxMessageBox(QStringLiteral("%1%2%3").arg(
                QStringLiteral("The maximum directory entries is set to zero.\n\n"),
                QStringLiteral(
                    "You must initialize the maximim directory entries in the Telephone Directory tab "),
                QStringLiteral("of the Global screen.")));
            m_bDirectoryWarning = false;
        } else {
            m_bDirectoryWarning = true;
        }
    }
    FocusDirectoryCode();
}

void CRPUser::OnSelchangeValGrp1() {
    // Takes in the whole form first, because UpdateData(false) below rewrites the other fields too
    // and would otherwise drop text typed but not yet saved. Choosing no group with 2, 5, 0, 3 set
    // gives 0, 0, 0, 0 and disables the three lower lists.
    UpdateData(true);
    if (m_anValGrp[0] == 0) {
        for (size_t i = 1; i < 4; ++i)
            m_anValGrp[i] = 0;
    }
    EnableGroupLists();
    UpdateData(false);
}

// Changes only the member and the picker's visibility; the row is written, and the change marked,
// at the next save.
void CRPUser::OnNeverExpires() {
    m_bNeverExpires = m_chkNeverExpires->isChecked();
    m_wndExpiration->setVisible(!m_bNeverExpires);
}

// Keeps the cardholder's entry in the menu in step while the name is being typed, as last name
// then first name, before the row is saved. When the pane at 0, 0 shows another menu, the cast
// gives null and only the members change.
void CRPUser::OnNameEdited() {
    m_strTexts[FIRST] = m_edits[FIRST]->text();
    m_strTexts[LAST] = m_edits[LAST]->text();
    if (auto* menu = qobject_cast<CMenuUsers*>(GetPaneWnd(0, 0)))
        menu->SetSelectedItemText(m_nUserID,
                                  QStringLiteral("%1 %2").arg(m_strTexts[LAST], m_strTexts[FIRST]));
}

// Saves the current cardholder at once and reads the row back, then reloads the open page. The
// program target is reset even when no cardholder is selected.
void CRPUser::OnApply() {
    ResetProgramTarget();
    if (m_nUserID == 0)
        return;
    m_pTabDirectory->OnSelchangeCodeList();
    m_pTabDirectory->m_bFieldsLoaded = false;
    SaveAndLoad(m_nUserID);
    // The directory page is only reloaded here; the focus stays where it is.
    if (m_eCurrentPage == PAGE_DIRECTORY)
        m_pTabDirectory->LoadCardholderCodes(QStringLiteral("0000"));
    else
        ReloadCurrentPage();
}

// Runs for the three fields that have the filter installed. Qt sends FocusOut also when the window
// loses activation, so switching to another window saves as well.
bool CRPUser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        SaveAndLoad(m_nUserID);
    // The event goes on to the field, which needs it to end its own editing state.
    return QWidget::eventFilter(watched, event);
}

void CRPUser::closeEvent(QCloseEvent* event) {
    // Closed ahead of the save, which still reads m_bHasCodes from this page.
    m_pTabDirectory->close();
    SaveAndLoad(m_nUserID);
    QWidget::closeEvent(event);
}
