// The monitor menu (F3): the controllers of the selected network and their doors. Selecting doors
// hands them to the monitor in the right pane, keyed by the controller's own address.

#include "views/MenuMonitorDlg.h"

#include "communication/UserMessages.h"
#include "database/Criteria.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "platform/WindowMessage.h"
#include "views/CommControlForm.h"
#include "views/FoldedListItem.h"
#include "views/FrameHelpers.h"
#include "views/MonitorForm.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <vector>

namespace {

// Holds the TarvikID in the node list and the door key in the door list.
constexpr int kDataRole = Qt::UserRole;
// The longest label a door is sent with.
constexpr int kMaxLabel = 49;

class CFoldedItem : public CFoldedListItem {
public:
    CFoldedItem(const QString& text, int data) : CFoldedListItem(text) { setData(kDataRole, data); }
};

QListWidget* MakeList(QWidget* parent, int id) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("id%1").arg(id));
    list->setSortingEnabled(true);
    // A click toggles an entry.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    return list;
}

} // namespace

// Both lists react to selection changes: nodes rebuild the door list, doors go to the monitor.
// FillNodeList runs last, as it needs both lists.
CMenuMonitorDlg::CMenuMonitorDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CMenuMonitorDlg"));
    m_wndNodes = MakeList(this, 1277);
    m_wndDoors = MakeList(this, 1278);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Network Nodes:"), this));
    layout->addWidget(m_wndNodes, 1);
    layout->addWidget(new QLabel(QStringLiteral("Doors:"), this));
    layout->addWidget(m_wndDoors, 2);
    connect(m_wndNodes, &QListWidget::itemSelectionChanged, this, [this] { ReloadDoorList(); });
    connect(m_wndDoors, &QListWidget::itemSelectionChanged, this, [this] { SendSelectedDoors(); });
    FillNodeList();
}

// Lists the controllers of the network selected in the communication form. The list stays empty
// when there is no form, the network is 0 or a recordset is closed.
void CMenuMonitorDlg::FillNodeList() {
    {
        // Keeps clearing and filling from triggering the selection handler. The block ends with
        // this scope, and the door list is then updated by a direct call.
        const QSignalBlocker block(m_wndNodes);
        m_wndNodes->clear();
        const CCommControlForm* comm = GetCommForm();
        const uint8_t net = comm ? comm->GetSelectedNet() : 0;
        CSetTKNetworks& networks = g_setTKNetworks;
        CSetTarviks2& controllers = g_setTarviks2;
        if (net != 0 && networks.IsOpen() && controllers.IsOpen()) {
            try {
                // Controllers refer to their network by NodeID and not by its number, so the
                // network's row has to be found first.
                if (networks.FindFirst(Crit("Net") == net)) {
                    const auto byNetwork = Crit("NodeID") == networks.m_NodeID;
                    for (bool found = controllers.FindFirst(byNetwork); found;
                         found = controllers.FindNext(byNetwork)) {
                        m_wndNodes->addItem(
                            new CFoldedItem(controllers.GetNodeLabel(), int(controllers.m_TarvikID)));
                    }
                }
            } catch (const CDatabaseException& e) {
                e.ReportError();
            }
        }
    }
    // New node entries start unselected, so this empties the door list.
    ReloadDoorList();
    SendSelectedDoors();
}

// Rebuilds the door list from the selected nodes, four doors per controller, so two nodes give
// eight entries. Signals stay blocked throughout, and an earlier door selection is lost.
void CMenuMonitorDlg::ReloadDoorList() {
    const QSignalBlocker block(m_wndDoors);
    m_wndDoors->clear();
    std::vector<int> ids;
    for (int row = 0; row < m_wndNodes->count(); ++row) {
        if (m_wndNodes->item(row)->isSelected())
            ids.push_back(m_wndNodes->item(row)->data(kDataRole).toInt());
    }
    CSetTKNetworks& networks = g_setTKNetworks;
    CSetTarviks2& controllers = g_setTarviks2;
    if (ids.empty() || !networks.IsOpen() || !controllers.IsOpen())
        return;
    try {
        const auto selected = Crit("TarvikID").In(ids);
        for (bool found = controllers.FindFirst(selected); found; found = controllers.FindNext(selected)) {
            // This moves the current row of the shared network set, while the loop steps through
            // the controllers and is not disturbed. A controller whose network is not found adds
            // no doors.
            if (!networks.FindFirst(Crit("NodeID") == controllers.m_NodeID))
                continue;
            // The row's own address keys the door, as the monitor stores and the send model
            // addresses it.
            for (int door = 0; door < 4; ++door) {
                // Doors count from 0 in the key but from 1 in the label, hence the door + 1 in the
                // next line.
                const uint32_t key = CMonitorForm::DoorKey(networks.m_Net, controllers.m_NodeAddress, door);
                m_wndDoors->addItem(new CFoldedItem(controllers.GetRelayLabel(door + 1, true), int(key)));
            }
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

// Runs on each change of the door selection and sends the whole selection again, one message per
// door. A door that was deselected produces no message.
void CMenuMonitorDlg::SendSelectedDoors() {
    for (int row = 0; row < m_wndDoors->count(); ++row) {
        const QListWidgetItem* item = m_wndDoors->item(row);
        if (!item->isSelected())
            continue;
        // The message carries a pointer to this local string, which is gone after the loop step,
        // so the receiver has to take its copy during the call.
        const QString label = item->text().left(kMaxLabel);
        SendMessage(GetPaneWnd(0, 1), WM_ADD_MONITOR_DOOR, WPARAM(item->data(kDataRole).toUInt()),
                    LPARAM(&label));
    }
}
