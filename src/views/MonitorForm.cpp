// The door monitor: live events of the connected network, newest first and filtered by kind, and
// the monitored doors with their state. Door commands need right 3 and a connection.

#include "views/MonitorForm.h"

#include "application/CVApp.h"
#include "application/ProgramHelpers.h"
#include "communication/CommCommand.h"
#include "communication/Frame.h"
#include "communication/UserMessages.h"
#include "database/ControllerEvent.h"
#include "database/Criteria.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "engine/Net.h"
#include "views/CommControlForm.h"
#include "views/FrameHelpers.h"
#include "views/ListCtrlEx.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

// Right 3, "Monitor and Control doors".
constexpr int kMonitorRight = 3;
// The two lists share this role: a door entry keeps its packed door key here, a filter entry its
// event kind.
constexpr int kKeyRole = Qt::UserRole;
// The image number is stored next to the icon because a QIcon cannot be turned back into its
// index; EntryImage reads it.
constexpr int kImageRole = Qt::UserRole + 1;
// With 11 entries this is 0x7FF, the bits of the stored mask that belong to the filter; SaveFilter
// replaces these and keeps the higher ones.
constexpr int kFilterMaskBits = (1 << CMonitorForm::FILTER_COUNT) - 1;

// The kind is compared with the whole type word of an event, not used as a bit mask, so 0x0410
// matches only 0x0410.
struct FilterEntry {
    const char* name;
    uint16_t kind;
};
// Bit i of the stored mask is entry i. Kind 0 matches no event, so such an entry hides nothing.
const FilterEntry kFilterEntries[CMonitorForm::FILTER_COUNT] = {
    {"Alarms", 0x0410},        {"Force Alarms", 0x0210}, {"Lock Opens", 0xC110},    {"Lock Closed", 0xA010},
    {"Open", 0x0110},          {"Time Zone Timing", 0},  {"Sense Input", 0},        {"Access Denied", 0x0020},
    {"Unknown Media", 0x0030}, {"Priority Access", 0},   {"Deactivations", 0x0010},
};

// The number becomes the object name, so 1295 gives "id1295"; the caller places and connects the
// button.
QPushButton* MakeButton(QWidget* parent, int id, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("id%1").arg(id));
    return button;
}

// The door-state pictures, in image order: a door leaf in the state's colour with its mark.
QList<QIcon> MakeDoorImages() {
    struct Look {
        QColor fill;
        QColor mark;
        char sign; // '?' unknown, 'o' open, 'c' closed, '!' alarm, 't' timed, ' ' none
    };
    // The position in this table is the image number. DoorImage returns 1 to 8 and a newly listed
    // door starts with 0, so reordering the rows means changing both.
    const Look looks[CMonitorForm::DOOR_IMAGE_COUNT] = {
        {QColor(220, 220, 220), Qt::black, '?'},       // not yet known
        {QColor(128, 128, 128), Qt::white, ' '},       // deactivated
        {QColor(0, 170, 0), Qt::white, 'o'},           // lock open
        {QColor(200, 0, 0), Qt::white, 'c'},           // lock closed
        {QColor(255, 0, 0), Qt::yellow, '!'},          // alarm
        {QColor(255, 140, 0), Qt::black, '!'},         // force alarm
        {QColor(0, 0, 200), Qt::white, 'c'},           // time-zone timing, closed
        {QColor(90, 160, 255), Qt::white, 'o'},        // time-zone timing, open
        {QColor(150, 230, 150), QColor(0, 96, 0), 'o'} // open
    };
    QList<QIcon> images;
    for (const Look& look : looks) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(Qt::black);
        painter.setBrush(look.fill);
        painter.drawRect(QRect(3, 0, 10, 15));
        painter.setPen(QPen(look.mark, 2));
        switch (look.sign) {
        case '?':
            painter.drawText(QRect(3, 0, 10, 15), Qt::AlignCenter, QStringLiteral("?"));
            break;
        case 'o':
            painter.drawLine(6, 8, 6, 12);
            // Qt counts arc angles in sixteenths of a degree, so 180 * 16 draws half a circle,
            // here the upper one.
            painter.drawArc(QRect(6, 3, 4, 5), 0, 180 * 16);
            break;
        case 'c':
            painter.drawRect(QRect(6, 7, 4, 4));
            break;
        case '!':
            painter.drawLine(8, 3, 8, 9);
            painter.drawPoint(8, 12);
            break;
        default:
            break;
        }
        // The painter is ended before the icon takes the pixmap, so the drawing is complete by
        // then.
        painter.end();
        images << QIcon(pixmap);
    }
    return images;
}

// Takes ownership of the command: the net's queue receives it, or it is deleted here when there is
// no net. ProcessQueue is then asked to send at once; without a communication form the command
// just stays queued.
void QueueAndSend(CCommCommand* command) {
    if (g_pNet)
        g_pNet->QueueCommand(command);
    else
        delete command;
    if (CCommControlForm* form = GetCommForm())
        form->ProcessQueue();
}

// Only the net and node bytes of the key are used: 0x020503 asks node 5 of net 2. The door number
// is dropped because a status reply carries the states of all four doors.
void QueueStatusPoll(uint32_t key) {
    QueueAndSend(
        new CCommCommand(STATUS_COMMAND, uint8_t(key >> 16), uint8_t(key >> 8), 0, 0, 0, 0, 0, 0, 0));
}

} // namespace

// Builds the widgets first and fills them last: LoadMonitoredDoors needs the door list and the
// door images, and the filter entries take their check marks from the program settings.
CMonitorForm::CMonitorForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CMonitorForm"));
    m_doorImages = MakeDoorImages();

    auto* monitor = new QGroupBox(QStringLiteral("Monitor"), this);
    m_wndEvents = new CListCtrlEx(monitor);
    m_wndEvents->setObjectName(QStringLiteral("id1284"));
    m_wndEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    m_wndEvents->SetShowSelectionAlways(true);
    m_btnStart = MakeButton(monitor, 1295, QStringLiteral("Start Monitor"));
    m_btnStop = MakeButton(monitor, 1296, QStringLiteral("Stop Monitor"));
    // The exclusive group makes the two buttons a switch, where checking one releases the other.
    // Neither has a click handler; OnReceivedEvent looks at the stop button whenever an event
    // arrives.
    auto* running = new QButtonGroup(this);
    for (QPushButton* button : {m_btnStart, m_btnStop}) {
        button->setCheckable(true);
        running->addButton(button);
    }
    running->setExclusive(true);
    auto* clear = MakeButton(monitor, 1633, QStringLiteral("Clear Monitor"));
    auto* filterLabel = new QLabel(QStringLiteral("Event filter:"), monitor);
    m_wndFilter = new QListWidget(monitor);
    m_wndFilter->setObjectName(QStringLiteral("id1285"));
    m_wndFilter->setSelectionMode(QAbstractItemView::NoSelection);
    // Entries run down a column and on into the next.
    m_wndFilter->setFlow(QListView::TopToBottom);
    m_wndFilter->setWrapping(true);
    m_wndFilter->setResizeMode(QListView::Adjust);
    // Leaves room for about four lines of text, so the entries wrap into further columns instead
    // of forming one long list.
    m_wndFilter->setFixedHeight(4 * fontMetrics().height() + 16);
    filterLabel->setBuddy(m_wndFilter);

    auto* monitorLayout = new QGridLayout(monitor);
    monitorLayout->addWidget(m_wndEvents, 0, 0, 4, 1);
    monitorLayout->addWidget(m_btnStart, 0, 1);
    monitorLayout->addWidget(m_btnStop, 1, 1);
    monitorLayout->addWidget(clear, 2, 1);
    monitorLayout->setRowStretch(3, 1);
    monitorLayout->addWidget(filterLabel, 4, 0, 1, 2);
    monitorLayout->addWidget(m_wndFilter, 5, 0, 1, 2);
    monitorLayout->setColumnStretch(0, 1);

    auto* control = new QGroupBox(QStringLiteral("Control"), this);
    m_wndDoors = new QListWidget(control);
    m_wndDoors->setObjectName(QStringLiteral("id1283"));
    m_wndDoors->setViewMode(QListView::ListMode);
    m_wndDoors->setFlow(QListView::LeftToRight);
    m_wndDoors->setWrapping(true);
    m_wndDoors->setResizeMode(QListView::Adjust);
    m_wndDoors->setIconSize(QSize(16, 16));
    m_wndDoors->setSpacing(2);
    // Several doors can be selected together; the door commands, the state request and the removal
    // each work on the whole selection.
    m_wndDoors->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* doorState = new QGroupBox(QStringLiteral("Set door state"), control);
    doorState->setObjectName(QStringLiteral("id1676"));
    auto* lockOpen = MakeButton(doorState, 1554, QStringLiteral("Loc&k Open"));
    auto* lockClose = MakeButton(doorState, 1557, QStringLiteral("Lock Clo&se"));
    auto* unlock = MakeButton(doorState, 1556, QStringLiteral("&Unlock"));
    auto* trigger = MakeButton(doorState, 1555, QStringLiteral("&Trigger"));
    auto* stateLayout = new QGridLayout(doorState);
    stateLayout->addWidget(lockOpen, 0, 0);
    stateLayout->addWidget(lockClose, 0, 1);
    stateLayout->addWidget(unlock, 1, 0);
    stateLayout->addWidget(trigger, 1, 1);
    auto* remove = MakeButton(control, 1032, QStringLiteral("&Remove Doors"));
    auto* update = MakeButton(control, 1038, QStringLiteral("&Update State"));
    auto* side = new QVBoxLayout;
    side->addWidget(doorState);
    side->addWidget(remove);
    side->addWidget(update);
    side->addStretch();
    auto* controlLayout = new QHBoxLayout(control);
    controlLayout->addWidget(m_wndDoors, 1);
    controlLayout->addLayout(side);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(monitor, 3);
    layout->addWidget(control, 2);

    // Only operators who may control doors get the door buttons; the handlers check again.
    const bool mayControl = AfxCanOperatorDo(kMonitorRight);
    // The remove button is left out because it only takes entries off the list and sends nothing
    // to a controller.
    for (QPushButton* button : {lockOpen, lockClose, unlock, trigger, update})
        button->setEnabled(mayControl);

    connect(clear, &QPushButton::clicked, this, [this] { OnClearMonitor(); });
    connect(lockOpen, &QPushButton::clicked, this, [this] { OnDoorCommand(DOOR_LOCK_OPEN); });
    connect(lockClose, &QPushButton::clicked, this, [this] { OnDoorCommand(DOOR_LOCK_CLOSE); });
    connect(unlock, &QPushButton::clicked, this, [this] { OnDoorCommand(DOOR_UNLOCK); });
    connect(trigger, &QPushButton::clicked, this, [this] { OnDoorCommand(DOOR_TRIGGER); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemoveDoors(); });
    connect(update, &QPushButton::clicked, this, [this] { OnUpdateState(); });

    // First initial update.
    // The widths were made for a time text of 115 pixels; a wider font widens every column alike.
    const int timeWidth =
        m_wndEvents->fontMetrics().horizontalAdvance(QStringLiteral("88/88/88 - 88:88:88")) + 16;
    // Integer scaling that never goes below the given width: with a time width of 138, a column of
    // 140 becomes 140 * 138 / 115 = 168, while a time width of 115 or less leaves it at 140.
    const auto width = [timeWidth](int pixels) { return std::max(pixels, pixels * timeWidth / 115); };
    m_wndEvents->InsertColumn(0, QStringLiteral("Time"), CListCtrlEx::LVCFMT_LEFT, width(115));
    m_wndEvents->InsertColumn(1, QStringLiteral("Activator"), CListCtrlEx::LVCFMT_LEFT, width(140));
    m_wndEvents->InsertColumn(2, QStringLiteral("Door"), CListCtrlEx::LVCFMT_LEFT, width(115));
    m_wndEvents->InsertColumn(3, QStringLiteral("Event"), CListCtrlEx::LVCFMT_LEFT, width(165));
    m_wndEvents->SetColorByImage(true);
    m_btnStart->setChecked(true);
    // The list is still empty here, so the save step at the start of this call writes nothing.
    LoadMonitoredDoors();
    m_wndFilter->clear();
    const int mask = theApp.m_acbProgramSetting.m_nMonitoredEvents;
    for (int i = 0; i < FILTER_COUNT; ++i) {
        auto* item = new QListWidgetItem(QString::fromLatin1(kFilterEntries[i].name), m_wndFilter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A mask of 5 has bits 0 and 2 set, which checks "Alarms" and "Lock Opens" and leaves the
        // other entries unchecked.
        item->setCheckState(mask & (1 << i) ? Qt::Checked : Qt::Unchecked);
        item->setData(kKeyRole, int(kFilterEntries[i].kind));
    }
}

// The result indexes the table in MakeDoorImages, for example 0xA0 gives 3, lock closed. It is
// never 0, since the "not yet known" picture is only for doors that have had no usable state so
// far.
int CMonitorForm::DoorImage(uint8_t state) {
    switch (state) {
    case 0:
        return 1;
    case 0xC1:
        return 2;
    case 0xA0:
        return 3;
    case 4:
        return 4;
    case 2:
        return 5;
    case 0xA8:
        return 6;
    case 9:
    case 0xC9:
        return 7;
    case 1:
        return 8;
    default:
        return -1;
    }
}

int CMonitorForm::EntryImage(const QListWidgetItem* item) {
    return item->data(kImageRole).toInt();
}

uint32_t CMonitorForm::EntryKey(const QListWidgetItem* item) {
    return item->data(kKeyRole).toUInt();
}

// Number and icon are set together so that EntryImage agrees with what is shown. An index outside
// the list gives an empty icon, as QList::value returns a default for it.
void CMonitorForm::SetEntryImage(QListWidgetItem* item, int image) {
    item->setData(kImageRole, image);
    item->setIcon(m_doorImages.value(image));
}

// The meaning of wParam and lParam depends on the message. Pointers in lParam are used only during
// the call and are neither kept nor freed here. The result is 0 for a message the form does not
// handle, and also for a door that is already listed.
LRESULT CMonitorForm::OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ADD_MONITOR_DOOR: {
        const auto* label = reinterpret_cast<const QString*>(lParam);
        return OnAddMonitorDoor(uint32_t(wParam), label ? *label : QString());
    }
    case WM_RECEIVED_EVENT:
        if (const auto* event = reinterpret_cast<const CControllerEvent*>(lParam))
            OnReceivedEvent(*event);
        return 1;
    case WM_RECEIVED_STATUS:
        // For a status, wParam is the number of bytes in the frame that lParam points to;
        // OnReceivedStatus checks both before reading.
        OnReceivedStatus(int(wParam), reinterpret_cast<const uint8_t*>(lParam));
        return 1;
    case WM_NET_CHANGED:
        LoadMonitoredDoors();
        return 1;
    default:
        return 0;
    }
}

// A door is listed once, identified by its key. For a repeated key the existing entry keeps its
// label and picture, no poll is sent and the result is 0.
LRESULT CMonitorForm::OnAddMonitorDoor(uint32_t key, const QString& label) {
    for (int row = 0; row < m_wndDoors->count(); ++row) {
        if (EntryKey(m_wndDoors->item(row)) == key)
            return 0;
    }
    auto* item = new QListWidgetItem(label);
    item->setData(kKeyRole, key);
    SetEntryImage(item, 0);
    // New doors go to the top, so a group of doors added in turn appears in reverse order.
    m_wndDoors->insertItem(0, item);
    // Off line the poll waits in the node's list until a connection is made.
    QueueStatusPoll(key);
    return 1;
}

void CMonitorForm::OnReceivedEvent(const CControllerEvent& event) {
    // Done before the stop button and the filter are looked at, so the door pictures stay current
    // while the event list is stopped or hides this kind. Only the low byte of the type decides.
    if ((event.GetType() & 0xFF) == EVENT_DOOR_STATUS)
        UpdateDoorImages(event.GetNetNode(), event.GetDoor(), event.GetState());
    if (m_btnStop->isChecked() || !PassesFilter(event.GetType()))
        return;
    // Newest first by the event's time, so a new year's events stay above the old year's.
    const qint64 time = event.m_time.toMSecsSinceEpoch();
    int row = 0;
    // Rows with a later time are skipped and the search stops at an equal one: with times 30, 20,
    // 10 listed, a new event at 20 goes to row 1, above the older 20.
    while (row < m_wndEvents->GetItemCount() && m_wndEvents->GetItemData(row) > time)
        ++row;
    row = m_wndEvents->InsertItem(row, event.GetTimeText("%m/%d/%y - %H:%M:%S"), event.GetDisplayClass());
    // The search above compares this value, so each row must carry its time for the order to hold.
    m_wndEvents->SetItemData(row, time);
    m_wndEvents->SetItemText(row, 1, event.GetActivator());
    m_wndEvents->SetItemText(row, 2, event.m_strDoor);
    m_wndEvents->SetItemText(row, 3, event.m_strEvent);
}

// An event is hidden only by an unchecked entry with exactly its type. Kinds that have no entry
// therefore always pass, whatever is checked.
bool CMonitorForm::PassesFilter(uint32_t type) const {
    for (int row = 0; row < m_wndFilter->count(); ++row) {
        const QListWidgetItem* item = m_wndFilter->item(row);
        if (item->checkState() != Qt::Checked && item->data(kKeyRole).toUInt() == type)
            return false;
    }
    return true;
}

void CMonitorForm::OnReceivedStatus(int length, const uint8_t* frame) {
    // The address byte and the four door states (bytes 2 to 5) must be there.
    if (!frame || length < 6)
        return;
    // Byte 2 + door holds the state of that door, so door 2 is read from frame[4]. Doors that are
    // not listed are ignored by UpdateDoorImages.
    for (uint8_t door = 0; door < 4; ++door)
        UpdateDoorImages(frame[0], door, frame[2 + door]);
}

void CMonitorForm::UpdateDoorImages(uint8_t address, uint8_t door, uint8_t state) {
    const int image = DoorImage(state);
    if (image < 0)
        return;
    // The address byte holds the net in its high half and the node in its low half, each 0 to 15.
    // Address 0x25 with door 3 gives the key 0x020503, the same form the list entries carry.
    const uint32_t key = DoorKey(address >> 4, address & 0x0F, door);
    for (int row = 0; row < m_wndDoors->count(); ++row) {
        QListWidgetItem* item = m_wndDoors->item(row);
        if (EntryKey(item) == key)
            SetEntryImage(item, image);
    }
}

// The command has one slot for each of the four doors of a controller. The code goes into the slot
// of the selected door and the others stay 0: trigger (8) on door 2 sends 0, 0, 8, 0.
void CMonitorForm::OnDoorCommand(uint8_t code) {
    ForSelectedDoors([code](uint32_t key) {
        uint8_t doors[4] = {};
        doors[key & 3] = code;
        QueueAndSend(new CCommCommand(POLL_COMMAND, uint8_t(key >> 16), uint8_t(key >> 8), CONTROL_NODE, 0,
                                      doors[0], doors[1], doors[2], doors[3], 0));
    });
}

// The right and the connection are checked in ForSelectedDoors, which covers this request as well
// as the door commands.
void CMonitorForm::OnUpdateState() {
    ForSelectedDoors(QueueStatusPoll);
}

void CMonitorForm::ForSelectedDoors(const std::function<void(uint32_t key)>& send) {
    // The right is tested first, so RequireOnline is not even called for an operator who lacks it.
    if (!AfxCanOperatorDo(kMonitorRight) || !RequireOnline(true))
        return;
    // In list order, one command per door, also for several doors of one controller.
    for (int row = 0; row < m_wndDoors->count(); ++row) {
        if (m_wndDoors->item(row)->isSelected())
            send(EntryKey(m_wndDoors->item(row)));
    }
}

void CMonitorForm::OnRemoveDoors() {
    // Runs from the last row up, because taking a row out shifts the ones below it.
    // LoadMonitoredDoors has already cleared the stored marks of the doors it listed, so a removed
    // door is simply not written back at the next save.
    for (int row = m_wndDoors->count() - 1; row >= 0; --row) {
        // takeItem hands the item over to the caller, which must delete it.
        if (m_wndDoors->item(row)->isSelected())
            delete m_wndDoors->takeItem(row);
    }
}

void CMonitorForm::OnClearMonitor() {
    m_wndEvents->DeleteAllItems();
}

void CMonitorForm::LoadMonitoredDoors() {
    // Must come first: it stores the doors of the previous network and empties the list. Each key
    // carries its own net, so they reach the right controllers although another network may be
    // selected by now.
    SaveMonitoredDoors();
    const CCommControlForm* comm = GetCommForm();
    const uint8_t net = comm ? comm->GetSelectedNet() : 0;
    CSetTKNetworks& networks = g_setTKNetworks;
    CSetTarviks2& controllers = g_setTarviks2;
    // Net 0 also stands for no communication form. The list stays empty in these cases.
    if (net == 0 || !networks.IsOpen() || !controllers.IsOpen())
        return;
    struct Door {
        uint32_t key;
        QString label;
    };
    std::vector<Door> doors;
    try {
        if (!networks.FindFirst(Crit("Net") == net))
            return;
        // NodeID ties the controller rows to their network row; the same criterion drives
        // FindFirst and FindNext.
        const auto byNetwork = Crit("NodeID") == networks.m_NodeID;
        for (bool found = controllers.FindFirst(byNetwork); found; found = controllers.FindNext(byNetwork)) {
            // Bit i stands for door i, so 5 means doors 0 and 2. The copy is taken before the
            // field is reset below.
            const quint8 stored = controllers.m_LastMonitored;
            for (int door = 0; door < 4; ++door) {
                if (stored & (1 << door))
                    doors.push_back({DoorKey(net, controllers.m_NodeAddress, door),
                                     controllers.GetRelayLabel(door + 1, true)});
            }
            // Once read, the marks are cleared and the list alone holds the doors until
            // SaveMonitoredDoors writes them back. Rows without marks are not rewritten.
            if (stored != 0) {
                controllers.Edit();
                controllers.m_LastMonitored = 0;
                controllers.Update();
            }
        }
    } catch (const CDatabaseException& e) {
        // Doors collected before the error are still listed below.
        e.ReportError();
    }
    // Listed once the rows are read: the polls may send at once while on line.
    for (const Door& door : doors)
        OnAddMonitorDoor(door.key, door.label);
}

// Finds the network and controller of each listed door from its key and sets the door's bit there.
// This moves the current row of both global recordsets, so a caller cannot count on its position
// afterwards.
void CMonitorForm::SaveMonitoredDoors() {
    CSetTKNetworks& networks = g_setTKNetworks;
    CSetTarviks2& controllers = g_setTarviks2;
    if (networks.IsOpen() && controllers.IsOpen()) {
        try {
            for (int row = 0; row < m_wndDoors->count(); ++row) {
                const uint32_t key = EntryKey(m_wndDoors->item(row));
                // A door whose network or controller row is not found is skipped and the loop goes
                // on with the next.
                if (!networks.FindFirst(Crit("Net") == int((key >> 16) & 0xFF)))
                    continue;
                if (!controllers.FindFirst(Crit("NodeID") == networks.m_NodeID &&
                                           Crit("NodeAddress") == int((key >> 8) & 0xFF)))
                    continue;
                controllers.Edit();
                // The bit is added to those already there, so several doors of one controller add
                // up: doors 0 and 2 give 1 | 4 = 5.
                controllers.m_LastMonitored = quint8(controllers.m_LastMonitored | (1 << (key & 3)));
                controllers.Update();
            }
        } catch (const CDatabaseException& e) {
            e.ReportError();
        }
    }
    // The list ends up empty on every path, which LoadMonitoredDoors relies on before it adds the
    // new doors.
    m_wndDoors->clear();
}

// Rebuilds the filter bits from the check marks and keeps the bits above them. A stored 0x805 with
// only entry 1 checked becomes 0x800 | 0x002 = 0x802.
void CMonitorForm::SaveFilter() {
    int mask = theApp.m_acbProgramSetting.m_nMonitoredEvents & ~kFilterMaskBits;
    for (int row = 0; row < m_wndFilter->count() && row < FILTER_COUNT; ++row) {
        if (m_wndFilter->item(row)->checkState() == Qt::Checked)
            mask |= 1 << row;
    }
    theApp.m_acbProgramSetting.m_nMonitoredEvents = mask;
}

void CMonitorForm::closeEvent(QCloseEvent* event) {
    // Doors and filter are saved on the first close event only; a repeated one goes straight to
    // the base class.
    if (!m_bClosed) {
        m_bClosed = true;
        SaveMonitoredDoors();
        SaveFilter();
    }
    QWidget::closeEvent(event);
}
