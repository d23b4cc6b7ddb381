// The Names page. A new event-log size is checked against the free pages and asked about, and the
// node is locked while the new log is programmed; a changed directory subset reprograms the node.

#include "setup/TabNames.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "communication/NetStates.h"
#include "memory_image/TKConstants.h"
#include "platform/MessageBox.h"
#include "setup/NodePageControls.h"
#include "setup/SingleTKSettingForm.h"
#include "views/IntEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Shows a controller's names and general options and collects the operator's edits. The
// constructor builds the controls, OnInitDialog fills the members from the document and its node
// settings image, and ShowMembers copies them to the controls. Edits come back through UpdateData,
// which Save calls; Save itself writes only the directory subsets, and the other values stay in
// the public members for the form. The event log and subset handlers may put a choice back, and
// they raise m_bShowing while they set a control so that the change is not taken for an edit.
constexpr int kNameLength = 24;
constexpr int kInstallationNameLength = 50;
constexpr int kMaxDoorAjar = 255;
constexpr int kEventLogNone = 0;
constexpr int kEventLogMax = 5;
// Indexed by the position in the event log list. At 84 events a page, 500 events need 6 pages (504
// slots) and 5000 need 60 (5040 slots). "Max" has no entry because its figure depends on the free
// pages, so index 5 must not reach this table.
constexpr int kEventLogPages[] = {0, 6, 12, 24, 60};
// One bit for each channel, A to D; OnInitDialog passes them one at a time to read each channel's
// Priority Access setting.
constexpr uint8_t kChannelBits[4] = {1, 2, 4, 8};
const char* const kLetters[4] = {"A", "B", "C", "D"};

// The index is not checked, so callers must stay within 0 to 3.
QString Letter(int i) {
    return QString::fromLatin1(kLetters[i]);
}

QCheckBox* MakeCheck(QWidget* parent, const QString& text, const QString& name) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

CTabNames::CTabNames(CCVDoc* doc, CSingleTKSettingForm* form, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_pForm(form) {
    setObjectName(QStringLiteral("CTabNames"));
    // Apply is enabled as soon as the page is built, without waiting for an edit.
    if (m_pForm)
        m_pForm->EnableApply(true);

    m_editInstallation = MakeTextEdit(this, QStringLiteral("m_strInstallationName"), kInstallationNameLength);
    m_editController = MakeTextEdit(this, QStringLiteral("m_strControllerName"), kNameLength);
    m_editNetwork = MakeTextEdit(this, QStringLiteral("m_strNetworkName"), kNameLength);
    for (int c = 0; c < 4; ++c)
        m_editChannel[size_t(c)] =
            MakeTextEdit(this, QStringLiteral("m_strChannel") + Letter(c), kNameLength);

    auto* names = new QGridLayout;
    int row = 0;
    // The label and the control share a row: row is advanced only when the control is placed. The
    // counter is captured by reference, so the calls must come in display order.
    const auto addRow = [&](const char* label, QWidget* control) {
        names->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        names->addWidget(control, row++, 1);
    };
    addRow("Installation:", m_editInstallation);
    addRow("TK/II:", m_editController);
    addRow("Network:", m_editNetwork);
    // The temporary byte array lives until the end of this statement, which is long enough because
    // addRow copies the text into a QString before it returns.
    for (int c = 0; c < 4; ++c)
        addRow(QStringLiteral("Channel %1:").arg(Letter(c)).toLatin1().constData(), m_editChannel[size_t(c)]);
    names->setColumnStretch(1, 1);

    auto* priority = new QGroupBox(QStringLiteral("Priority Access"), this);
    auto* priorityRow = new QHBoxLayout(priority);
    for (int c = 0; c < 4; ++c) {
        m_checkPriority[size_t(c)] =
            MakeCheck(priority, Letter(c), QStringLiteral("m_bPriorityAccess") + Letter(c));
        priorityRow->addWidget(m_checkPriority[size_t(c)]);
    }
    priorityRow->addStretch(1);

    auto* subsets = new QGroupBox(QStringLiteral("Directory Subsets"), this);
    auto* subsetRow = new QHBoxLayout(subsets);
    for (int c = 0; c < 4; ++c) {
        m_checkSubset[size_t(c)] = MakeCheck(subsets, QStringLiteral("Subset ") + Letter(c),
                                             QStringLiteral("m_bSubset") + Letter(c));
        subsetRow->addWidget(m_checkSubset[size_t(c)]);
    }
    subsetRow->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(names);
    left->addWidget(priority);
    left->addWidget(subsets);
    left->addStretch(1);

    // The stored number is used directly as the list position in this and the other lists, so the
    // order of the entries must match the stored values.
    m_comboAntiPassBack = MakeCombo(this, QStringLiteral("m_nAntiPassBackTime"),
                                    {QStringLiteral("None"), QStringLiteral("1 min"), QStringLiteral("2 min"),
                                     QStringLiteral("3 min"), QStringLiteral("4 min")});
    m_comboRadio = MakeCombo(
        this, QStringLiteral("m_nRadioDirection"),
        {QStringLiteral("None"), QStringLiteral("In"), QStringLiteral("Out"), QStringLiteral("Neutral")});
    // "Off" takes position 0, so that node addresses 1 to 8 fall on the positions with the same
    // number. The strikes list starts at "0" for the same reason.
    QStringList addresses{QStringLiteral("Off")};
    QStringList strikes;
    for (int i = 1; i <= 8; ++i)
        addresses << QString::number(i);
    for (int i = 0; i <= 7; ++i)
        strikes << QString::number(i);
    m_comboNetworkAddress = MakeCombo(this, QStringLiteral("m_nNetworkAddress"), addresses);
    m_checkAccessEntry = MakeCheck(this, QString(), QStringLiteral("m_bAccessEntry"));
    m_comboKeypadStrikes = MakeCombo(this, QStringLiteral("m_nKeypadStrikes"), strikes);
    m_editDoorAjar = MakeRangeEdit(this, QStringLiteral("m_nDoorAjarTime"), kMaxDoorAjar);
    m_editDoorAjar->setMaximumWidth(60);
    m_spinDoorAjar = new CUpDown(this);
    m_spinDoorAjar->setObjectName(QStringLiteral("m_spinDoorAjarTime"));
    m_comboEventLog = MakeCombo(this, QStringLiteral("m_nEventLogSize"),
                                {QStringLiteral("None"), QStringLiteral("500"), QStringLiteral("1000"),
                                 QStringLiteral("2000"), QStringLiteral("5000"), QStringLiteral("Max")});

    auto* doorAjar = new QHBoxLayout;
    doorAjar->setSpacing(0);
    doorAjar->addWidget(m_editDoorAjar);
    doorAjar->addWidget(m_spinDoorAjar);
    doorAjar->addStretch(1);

    auto* options = new QGridLayout;
    // The counter starts again for the second grid. addRow shares it, so no name row can be added
    // after this point.
    row = 0;
    // When a layout is given it is placed instead of the control, which may then be null, as for
    // the door ajar row with its edit and spin buttons.
    const auto addOption = [&](const char* label, QWidget* control, QLayout* layout = nullptr) {
        options->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        if (layout)
            options->addLayout(layout, row++, 1);
        else
            options->addWidget(control, row++, 1);
    };
    addOption("Anti-passback time:", m_comboAntiPassBack);
    addOption("Integral Radio Direction:", m_comboRadio);
    addOption("Network Address:", m_comboNetworkAddress);
    addOption("Access Entry:", m_checkAccessEntry);
    addOption("Keypad Strikes and Out Allowed:", m_comboKeypadStrikes);
    addOption("Door Ajar Time in sec:", nullptr, doorAjar);
    addOption("Retained event log:", m_comboEventLog);

    auto* right = new QVBoxLayout;
    right->addLayout(options);
    right->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addSpacing(12);
    layout->addLayout(right, 2);

    // The page is filled before the signals below are connected, so the first display cannot start
    // a handler or raise a question.
    OnInitDialog();

    connect(m_editDoorAjar, &QLineEdit::textChanged, this, &CTabNames::OnDoorAjarChanged);
    // Only the edit is stepped here; m_nDoorAjarTime follows through OnDoorAjarChanged when the
    // text changes.
    connect(m_spinDoorAjar, &CUpDown::Stepped, this, [this](int delta) {
        if (m_editDoorAjar->isEnabled())
            StepWrapping(m_editDoorAjar, delta);
    });
    // This signal is also sent when code sets the index, hence the check of m_bShowing; without
    // it, putting back an old choice would ask the operator again.
    connect(m_comboEventLog, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bShowing)
            OnEventLogChanged();
    });
    // The clicked signal comes from the operator's action and not from setChecked. The channel is
    // captured by value because the loop variable is gone when the handler runs.
    for (int c = 0; c < 4; ++c)
        connect(m_checkSubset[size_t(c)], &QCheckBox::clicked, this, [this, c] { OnSubsetClicked(c); });
}

// In the GetSet calls here, true means read. Without a document the members keep their defaults,
// and the lists, at -1, show no selection.
void CTabNames::OnInitDialog() {
    if (m_pDoc) {
        CTKNodeSettingsMemory& image = m_pDoc->m_nodeSettings;
        m_strInstallationName = m_pDoc->m_strInstallationName;
        m_pDoc->GetSetNetworkName(&m_strNetworkName, true);
        // The address is taken over only when the read succeeds; otherwise m_nNetworkAddress stays
        // at -1 and the list is left without a selection.
        int node = -1;
        if (m_pDoc->GetSetNodeAddress(&node, true))
            m_nNetworkAddress = node;
        m_pDoc->GetSetAccessEntry(&m_bAccessEntry, true);
        m_pDoc->GetSetControllerName(&m_strControllerName, true);
        for (int c = 0; c < 4; ++c)
            m_pDoc->GetRelayName(m_astrChannelName[size_t(c)], c + 1, false);
        image.GetSetAntiPassBackTime(&m_nAntiPassBackTime, true);
        image.GetSetKeypadStrikes(&m_nKeypadStrikes, true);
        image.GetSetIntegralRadioDirection(&m_nRadioDirection, true);
        image.GetSetDoorAjarTime(&m_nDoorAjarTime, true);
        image.GetSetEventLogSize(&m_nEventLogSize, true, 0, nullptr);
        for (int c = 0; c < 4; ++c) {
            // Starts at 0 for each channel, so the result of one channel cannot carry over to the
            // next.
            int on = 0;
            image.GetSetPriorityAccessDoor(&on, kChannelBits[c], true);
            m_abPriorityAccess[size_t(c)] = on != 0;
        }
        // The subsets are read only for an access entry controller; for others the boxes stay
        // clear. GetSetSubsets takes no controller argument, so the global ID is set to the
        // current controller first, as in Save.
        if (m_bAccessEntry) {
            g_nAccessEntryControllerID = m_pDoc->m_nCurrentTarvikID;
            m_pDoc->GetSetSubsets(&m_abSubset[0], &m_abSubset[1], &m_abSubset[2], &m_abSubset[3], true);
        }
    }
    ShowMembers();

    // The subset boxes force a whole-node reprogramming: they need the right like the rest.
    const bool canEdit = AfxCanOperatorDo(4);
    m_editController->setEnabled(canEdit);
    for (int c = 0; c < 4; ++c) {
        m_editChannel[size_t(c)]->setEnabled(canEdit);
        m_checkPriority[size_t(c)]->setEnabled(canEdit);
        m_checkSubset[size_t(c)]->setEnabled(canEdit && m_bAccessEntry);
    }
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_comboAntiPassBack, m_comboRadio, m_comboKeypadStrikes,
                                         m_comboEventLog, m_editDoorAjar, m_spinDoorAjar})
        control->setEnabled(canEdit);
    // These four are for display whatever the operator's rights, and UpdateData does not read them
    // back.
    for (QWidget* control : std::initializer_list<QWidget*>{m_editInstallation, m_editNetwork,
                                                            m_comboNetworkAddress, m_checkAccessEntry})
        control->setEnabled(false);
}

// Copies every shown member to its control. The flag is cleared at the end rather than restored,
// so a caller that had set m_bShowing itself would find it off afterwards.
void CTabNames::ShowMembers() {
    m_bShowing = true;
    m_editInstallation->setText(m_strInstallationName);
    m_editController->setText(m_strControllerName);
    m_editNetwork->setText(m_strNetworkName);
    for (int c = 0; c < 4; ++c) {
        m_editChannel[size_t(c)]->setText(m_astrChannelName[size_t(c)]);
        m_checkPriority[size_t(c)]->setChecked(m_abPriorityAccess[size_t(c)]);
        m_checkSubset[size_t(c)]->setChecked(m_abSubset[size_t(c)]);
    }
    // An index beyond a list shows no selection.
    m_comboAntiPassBack->setCurrentIndex(m_nAntiPassBackTime);
    m_comboRadio->setCurrentIndex(m_nRadioDirection);
    m_comboNetworkAddress->setCurrentIndex(m_nNetworkAddress);
    m_checkAccessEntry->setChecked(m_bAccessEntry);
    m_comboKeypadStrikes->setCurrentIndex(m_nKeypadStrikes);
    m_editDoorAjar->SetValue(m_nDoorAjarTime);
    m_comboEventLog->setCurrentIndex(m_nEventLogSize);
    m_bShowing = false;
}

// Reads back the controls that can be edited. A list without a selection gives -1, which is stored
// as it is. A door ajar text that GetValue refuses leaves the last accepted value in place.
void CTabNames::UpdateData() {
    m_strControllerName = m_editController->text();
    for (int c = 0; c < 4; ++c) {
        m_astrChannelName[size_t(c)] = m_editChannel[size_t(c)]->text();
        m_abPriorityAccess[size_t(c)] = m_checkPriority[size_t(c)]->isChecked();
        m_abSubset[size_t(c)] = m_checkSubset[size_t(c)]->isChecked();
    }
    m_nAntiPassBackTime = m_comboAntiPassBack->currentIndex();
    m_nRadioDirection = m_comboRadio->currentIndex();
    m_nKeypadStrikes = m_comboKeypadStrikes->currentIndex();
    m_nEventLogSize = m_comboEventLog->currentIndex();
    int doorAjar = 0;
    if (m_editDoorAjar->GetValue(&doorAjar))
        m_nDoorAjarTime = doorAjar;
}

void CTabNames::Save() {
    UpdateData();
    // Writes the accepted value back, so that a refused text is replaced by the number that is
    // really kept.
    m_editDoorAjar->SetValue(m_nDoorAjarTime);
    if (!m_pDoc || !m_bAccessEntry || !AfxCanOperatorDo(4))
        return;
    g_nAccessEntryControllerID = m_pDoc->m_nCurrentTarvikID;
    // The stored subsets are read again and compared, since writing them has a high price. Nothing
    // is written when the read fails or when all four flags are the same.
    std::array<bool, 4> stored{};
    if (!m_pDoc->GetSetSubsets(&stored[0], &stored[1], &stored[2], &stored[3], true) || stored == m_abSubset)
        return;
    // Sets g_bSubsetsChanged, which makes the form's Apply reprogram the whole node.
    m_pDoc->GetSetSubsets(&m_abSubset[0], &m_abSubset[1], &m_abSubset[2], &m_abSubset[3], false);
}

// Follows the typing: each text that GetValue accepts becomes the current value, and a refused one
// leaves the previous number for Save to put back.
void CTabNames::OnDoorAjarChanged() {
    int value = 0;
    if (!m_bShowing && m_editDoorAjar->GetValue(&value))
        m_nDoorAjarTime = value;
}

// With 100 free and 30 used pages, index 5 gives 70 and index 3 gives 24. Index 0, -1 for no
// selection and anything above 5 give 0. The result for "Max" is negative when more pages are used
// than free.
int CTabNames::RequestedLogPages(int index, int freePages, int usedPages) {
    if (index == kEventLogMax)
        return freePages - usedPages;
    if (index > kEventLogNone && index < kEventLogMax)
        return kEventLogPages[index];
    return 0;
}

// Checks a new log size in the order right, memory, consent, and puts the list back if one of them
// fails. The old size comes from the image, because the member may already hold an earlier choice
// that is not stored yet. An accepted size is kept in m_nEventLogSize only; the image is not
// written here.
void CTabNames::OnEventLogChanged() {
    if (!m_pDoc)
        return;
    CTKNodeSettingsMemory& image = m_pDoc->m_nodeSettings;
    int old = 0;
    image.GetSetEventLogSize(&old, true, 0, nullptr);
    const int requested = m_comboEventLog->currentIndex();
    // Sets the member and the list together, with m_bShowing raised so that setting the index does
    // not call this handler again.
    const auto restore = [&](int index) {
        m_nEventLogSize = index;
        m_bShowing = true;
        m_comboEventLog->setCurrentIndex(index);
        m_bShowing = false;
    };
    if (!AfxCanOperatorDo(4)) {
        restore(old);
        return;
    }
    m_nEventLogSize = requested;

    const int freePages = image.GetFreePageCount();
    const int usedPages = m_pDoc->AddUsedPages(0);
    const int asked = RequestedLogPages(requested, freePages, usedPages);
    int slotCount = 0;
    image.GetEventSlotCount(&slotCount);
    // Rounds up to whole pages: at 84 events a page, 84 slots take 1 page and 85 take 2.
    const int currentPages = (slotCount + TK_EVENTS_PER_PAGE - 1) / TK_EVENTS_PER_PAGE;

    // The present log's pages count as available because the new log replaces it. With 10 free
    // pages and 12 in the present log, a request for 24 is refused, since only 22 can be had,
    // while 12 is accepted although it exceeds the free pages. "None" is never refused here.
    if (requested != kEventLogNone && asked > freePages && asked > freePages + currentPages) {
        AfxMessageBox(QStringLiteral("Not enough memory to allocate the requested Event Log."));
        // Chooses the fallback after a refusal. A stored "Max" is kept only if the pages asked for
        // are at least those of the present log. Another stored size is kept if it is below the
        // refused one: from 1 to a refused 4 the list returns to 1, but from 4 to a refused 2 it
        // goes to "None".
        if (old == kEventLogMax)
            restore(asked >= currentPages ? kEventLogMax : kEventLogNone);
        else
            restore(old < requested ? old : kEventLogNone);
        return;
    }
    // Asked for every choice that gets this far, "None" included.
    if (AfxMessageBox(
            QStringLiteral("This change initializes a new Event Log in the node and deletes any old "
                           "Event Log.\n\nDo you want to continue?\n"),
            MB_YESNO | MB_ICONINFORMATION) != IDYES) {
        restore(old);
        return;
    }
    // The node is locked out while the new log is programmed, then reset.
    int net = 0;
    int node = 0;
    // Addresses count from 1 and the lock table from 0, so network 1, node 3 sets entry [0][2].
    // The range checks keep the indices inside the table. If an address cannot be read or is out
    // of range, no lock is set, but the reset below is still requested.
    if (m_pDoc->GetNetAddress(&net) && m_pDoc->GetSetNodeAddress(&node, true) && net >= 1 &&
        net <= MAX_NETWORKS && node >= 1 && node <= MAX_NODES)
        g_bLockBeforeProgramming[net - 1][node - 1] = 1;
    m_pDoc->SetResetAfterProgram();
}

// Takes the box's new state into the member and goes back to the old one if the operator lacks the
// right or answers no. Later clicks pass without a question. Nothing reaches the document before
// Save.
void CTabNames::OnSubsetClicked(int subset) {
    if (m_bShowing)
        return;
    const bool old = m_abSubset[size_t(subset)];
    m_abSubset[size_t(subset)] = m_checkSubset[size_t(subset)]->isChecked();
    if (!AfxCanOperatorDo(4)) {
        m_abSubset[size_t(subset)] = old;
    } else if (!m_bSubsetAsked) {
        // Asked once in the page's life, whatever the answer.
        m_bSubsetAsked = true;
        if (AfxMessageBox(
                QStringLiteral("Changing the directory subset will require reprogramming the entire "
                               "node.\n\nAre you sure you want to make this change?"),
                MB_YESNO | MB_ICONQUESTION) != IDYES)
            m_abSubset[size_t(subset)] = old;
    }
    // The box has already changed by itself when the click arrives, so it is set again from the
    // member to undo a refused change.
    m_bShowing = true;
    m_checkSubset[size_t(subset)]->setChecked(m_abSubset[size_t(subset)]);
    m_bShowing = false;
}
