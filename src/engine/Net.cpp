// The send model's node table, pending lists and send stages: in-memory commands go first, then
// each node's queued writes from disk, oldest first, closed by its unlock with sort.

#include "engine/Net.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "communication/Frame.h"
#include "database/Criteria.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "database/SetTarviks.h"
#include "platform/MessageBox.h"

// Null until CEngineHosts::Install points it at the send model that the CEngineHosts object holds;
// nothing is owned through it.
CNet* g_pNet = nullptr;

namespace {
// The destination's network and node; the whole-network address (15) counts as node 1.
void SplitDestination(uint8_t address, uint8_t& net, uint8_t& node) {
    // The high four bits are the network and the low four the node: 0x25 gives network 2, node 5,
    // and 0x3F gives network 3, node 15, which becomes node 1. The results are not range checked,
    // so callers test them before indexing a table.
    net = uint8_t(address >> 4);
    node = uint8_t(address & 0x0F);
    if (node == 0x0F)
        node = 1;
}

const QString kNetNotFound = QStringLiteral("Error finding the current net in the database.");
} // namespace

// --- CNode ---

CNode::CNode(uint8_t net, uint8_t node, bool accessEntry)
    : m_statusCommand(STATUS_COMMAND, net, node, 0, 0, 0, 0, 0, 0, 0), m_bAccessEntry(accessEntry),
      m_ucNet(net), m_ucNode(node) {}

// The node owns its pending commands, so removing or replacing a node discards whatever it had not
// yet sent.
CNode::~CNode() {
    ClearCommands();
}

// An inactive node does not record these two states. For "alive" it reports success without a
// change; for "not responding" it returns false, which HandleNodeResponse takes as the order to
// remove the node. Any other state is recorded even on an inactive node.
bool CNode::SetState(uint8_t state) {
    if (!m_bActive) {
        if (state == NODE_STATE_ALIVE)
            return true;
        if (state == NODE_STATE_NOT_RESPONDING)
            return false;
    }
    m_ucState = state;
    return true;
}

// Takes over the command, which must come from new because GetData and ClearCommands delete it.
// Walking a pointer to the link, not to the command, lets an empty list and a filled one be
// handled alike. Clearing pNext first means that exactly one command is added.
void CNode::AppendCommand(CCommCommand* command) {
    command->pNext = nullptr;
    CCommCommand** tail = &m_pCommands;
    while (*tail)
        tail = &(*tail)->pNext;
    *tail = command;
}

void CNode::ClearCommands() {
    while (m_pCommands) {
        // The link must be read before the delete, as it lies inside the command being freed.
        CCommCommand* next = m_pCommands->pNext;
        delete m_pCommands;
        m_pCommands = next;
    }
}

// Hands out the oldest command and removes it from the list at once, so the caller's record is
// then the only copy. A node that cannot be programmed keeps its commands and gives none.
bool CNode::GetData(CCommCommand& record) {
    if (!CanProgram() || !m_pCommands)
        return false;
    CCommCommand* first = m_pCommands;
    m_pCommands = first->pNext;
    record = *first;
    // The copied link would otherwise still point at a command that the list owns.
    record.pNext = nullptr;
    delete first;
    return true;
}

// False covers three cases that the caller cannot tell apart: the node cannot be programmed, it
// has no queued command, or its next command does not load.
bool CNode::LoadProgrammingCommand(CNetCommandQueue& queue, CCommCommand& record) const {
    if (!CanProgram())
        return false;
    long id = 0;
    if (!queue.NextNodeCommand(m_ucNet, m_ucNode, id))
        return false;
    return record.Load(queue.CommandPath(id), id);
}

// Flag 0 chooses by whether the node is active and ignores its state; any other flag chooses by
// the recorded state and ignores activity. A result of 0 means that no icon applies.
int CNode::Icon(int alive, int aliveAccess, int down, int downAccess, int flag) const {
    if (flag == 0)
        return m_bActive ? (m_bAccessEntry ? aliveAccess : alive) : 0;
    if (m_ucState == NODE_STATE_ALIVE)
        return m_bAccessEntry ? aliveAccess : alive;
    if (m_ucState == NODE_STATE_NOT_RESPONDING)
        return m_bAccessEntry ? downAccess : down;
    return 0;
}

int CMasterNode::GetIcon(int flag) const {
    return Icon(IDI_MASTER_NODE, IDI_MASTER_NODE_ACCESS, IDI_MASTER_NODE_DOWN, IDI_MASTER_NODE_ACCESS_DOWN,
                flag);
}

int CMemberNode::GetIcon(int flag) const {
    return Icon(IDI_MEMBER_NODE, IDI_MEMBER_NODE_ACCESS, IDI_MEMBER_NODE_DOWN, IDI_MEMBER_NODE_ACCESS_DOWN,
                flag);
}

// --- CNet: node table ---

CNet::CNet() = default;

CNet::~CNet() {
    DeleteAllNodes();
}

// Networks and nodes count from 1 and the table from 0. An address outside the table gives null,
// as an empty slot does, so callers need only one test.
CNode* CNet::GetNode(uint8_t net, uint8_t node) const {
    return ValidSlot(net, node) ? m_nodes[net - 1][node - 1].get() : nullptr;
}

bool CNet::AddNode(uint8_t net, uint8_t node, bool accessEntry) {
    if (!ValidSlot(net, node))
        return false;
    auto& slot = m_nodes[net - 1][node - 1];
    // An existing node is destroyed first, along with its unsent commands; adding a node again is
    // therefore a fresh start, not an update.
    slot.reset();
    if (node == 1)
        slot = std::make_unique<CMasterNode>(net, accessEntry);
    else
        slot = std::make_unique<CMemberNode>(net, node, accessEntry);
    slot->SetActive(true);
    return true;
}

bool CNet::AddNode(const CSetTarviks& controller) {
    return AddNode(controller.m_NetAddress, controller.m_NodeAddress, controller.m_AccessEntry);
}

// Only the table slot is emptied; the node's entry in g_ucNodeState stays as it was.
void CNet::RemoveNode(uint8_t net, uint8_t node) {
    if (ValidSlot(net, node))
        m_nodes[net - 1][node - 1].reset();
}

// Returns whether there was at least one node to delete.
bool CNet::DeleteAllNodes() {
    bool any = false;
    for (auto& row : m_nodes)
        for (auto& slot : row) {
            any = any || slot;
            slot.reset();
        }
    return any;
}

int CNet::CountNodes() const {
    int count = 0;
    for (uint8_t node = 1; node <= MAX_NODES; ++node)
        count += NodeExists(m_cCurrentNet, node) ? 1 : 0;
    return count;
}

int CNet::GetNodeIcon(uint8_t net, uint8_t node, int flag) const {
    const CNode* pNode = GetNode(net, node);
    return pNode ? pNode->GetIcon(flag) : 0;
}

// The search begins after the node passed in, so 0 starts it at node 1. When no further node
// exists, the argument keeps its value.
bool CNet::GetNextActiveNode(uint8_t& node) const {
    for (uint8_t next = uint8_t(node + 1); next <= MAX_NODES; ++next) {
        if (NodeExists(m_cCurrentNet, next)) {
            node = next;
            return true;
        }
    }
    return false;
}

// Outcomes 3 and 4 mark the node as not responding, and RESP_STATUS and RESP_ACK mark it alive;
// any other outcome changes nothing.
void CNet::HandleNodeResponse(uint8_t net, uint8_t node, int outcome) {
    if (!ValidSlot(net, node))
        return;
    if (outcome == 3 || outcome == 4) {
        CNode* pNode = GetNode(net, node);
        if (!pNode)
            return;
        // After the removal pNode points at a destroyed object, so the lines below work with the
        // network and node numbers only.
        if (!pNode->SetState(NODE_STATE_NOT_RESPONDING))
            RemoveNode(net, node);
        g_ucNodeState[net - 1][node - 1] = NODE_STATE_NOT_RESPONDING;
        if (m_fnShowNetworkStatus)
            m_fnShowNetworkStatus();
    } else if (outcome == RESP_STATUS || outcome == RESP_ACK) {
        CNode* pNode = GetNode(net, node);
        if (!pNode) {
            // An answer from a node that the table lacks puts it there.
            AddRespondingNode(net, node);
            return;
        }
        pNode->SetState(NODE_STATE_ALIVE);
        g_ucNodeState[net - 1][node - 1] = NODE_STATE_ALIVE;
    }
}

void CNet::AddRespondingNode(uint8_t net, uint8_t node) {
    if (!ValidSlot(net, node))
        return;
    auto& slot = m_nodes[net - 1][node - 1];
    // An empty slot gets a member node without access entry, and the method ends there; only a
    // node already in the table has its state set below.
    if (!slot) {
        slot = std::make_unique<CMemberNode>(net, node, false);
        return;
    }
    slot->SetState(NODE_STATE_ALIVE);
    g_ucNodeState[net - 1][node - 1] = NODE_STATE_ALIVE;
}

// --- Current network and polls ---

void CNet::ChangeNet(uint8_t net) {
    // The queue is drawn per node through its index; there is no filter to set here.
    m_cCurrentNet = net;
    // The stage and the node cursor describe progress through one network, so a change of network
    // has to begin the selection again. This also happens when the same network is set again.
    m_cNetSendStage = SEND_STAGE_START;
}

void CNet::MakePollCommand(CCommCommand& record) const {
    record = CCommCommand(STATUS_COMMAND, m_cCurrentNet, uint8_t(m_cPollNode), 0, 0, 0, 0, 0, 0, 0);
}

// A poll node of 0 means that no round is running, and this method does not start one. It steps
// before it tests: from node 1 with checking on, and nodes 1 and 4 present, it stops at 4. Past
// MAX_NODES it returns to 0 and ends the round.
bool CNet::NextPollNode(bool check) {
    if (m_cPollNode == 0)
        return false;
    for (;;) {
        ++m_cPollNode;
        if (m_cPollNode > MAX_NODES) {
            m_cPollNode = 0;
            return false;
        }
        if (!check || NodeExists(m_cCurrentNet, uint8_t(m_cPollNode)))
            return true;
    }
}

// --- Commands ---

void CNet::QueueCommand(CCommCommand* command) {
    if (!command)
        return;
    uint8_t net = 0, node = 0;
    SplitDestination(command->ucDestAddress, net, node);
    CNode* pNode = GetNode(net, node);
    // The command is this method's from the call on: it is either appended to its node or deleted
    // here. The caller must not use the pointer afterwards.
    if (!pNode || command->strPending.isEmpty()) {
        delete command;
        return;
    }
    pNode->AppendCommand(command);
    // Going back to the start lets a new in-memory command overtake queued writes, even when a
    // node's programming is under way.
    m_cNetSendStage = SEND_STAGE_START;
}

void CNet::BeforeStoreCommand(uint8_t nodeAddress) {
    uint8_t net = 0, node = 0;
    SplitDestination(nodeAddress, net, node);
    // Marks only a node that is currently not responding; for other nodes the flag is left as it
    // is.
    if (NodeExists(net, node) && g_ucNodeState[net - 1][node - 1] == NODE_STATE_NOT_RESPONDING)
        g_bGlobalDataChanged[net - 1][node - 1] = 1;
}

bool CNet::StoreCommand(const CCommCommand& command) {
    uint8_t net = 0, node = 0;
    SplitDestination(command.ucDestAddress, net, node);
    // An unknown node is refused without a message, whereas a missing queue or a failed store
    // shows one.
    if (!NodeExists(net, node))
        return false;
    BeforeStoreCommand(command.ucDestAddress);
    auto queue = Queue();
    if (!queue || !queue->AddNetCommand(command)) {
        AfxMessageBox(QStringLiteral("Error adding command to com command queue."));
        return false;
    }
    return true;
}

// Logins go to node 1 of the network, with its password as the payload. If the password lookup
// fails, the command is still made, with the default password.
void CNet::MakeLoginCommand(CCommCommand& record, uint8_t net, CommWindow window) const {
    record = CCommCommand(LOGIN_COMMAND, net, 1, 0, 0, 0, 0, 0, 0, 0);
    record.strPayload = GetNetPassword(net);
    record.pWnd = window;
}

QString CNet::GetNetPassword(uint8_t net) const {
    CSetTKNetworks& set = g_setTKNetworks;
    try {
        if (set.IsOpen() && set.FindFirst(Crit("Net") == net))
            return set.m_Password;
        AfxMessageBox(kNetNotFound);
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
    // Reached when the table is closed, the network is missing or the database fails; in each case
    // a message has been shown first.
    return theApp.m_acbProgramSetting.m_strDefaultControllerPassword;
}

// A closed table or a missing network brings up a message as well as false. IsNetActiveQuiet makes
// the same test for callers that must not stop at a message box.
bool CNet::IsNetActive(uint8_t net) const {
    CSetTKNetworks& set = g_setTKNetworks;
    try {
        if (set.IsOpen() && set.FindFirst(Crit("Net") == net))
            return set.m_Active;
        AfxMessageBox(kNetNotFound);
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    return false;
}

bool CNet::IsNetActiveQuiet(uint8_t net) const {
    CSetTKNetworks& set = g_setTKNetworks;
    try {
        return set.IsOpen() && set.FindFirst(Crit("Net") == net) && set.m_Active;
    } catch (const CDatabaseException&) {
        return false;
    }
}

void CNet::QueueSetTimeAllNets() {
    CSetTKNetworks& set = g_setTKNetworks;
    if (!set.IsOpen())
        return;
    try {
        // QueueCommand works on the node table in memory and does not move this recordset, so
        // FindNext continues from the row just used.
        for (bool found = set.FindFirst(Crit("Active") == true); found;
             found = set.FindNext(Crit("Active") == true)) {
            auto* command = new CCommCommand(SET_TIME_COMMAND, set.m_Net, 1, 0, 0, 0, 0, 0, 0, 0);
            // The first byte is 0x80, with its lowest bit added for daylight savings. The second
            // is the hour offset as a signed byte: -2 is sent as 0xFE.
            command->Data()[0] = set.m_DaylightSavings ? 0x81 : 0x80;
            command->Data()[1] = uint8_t(int8_t(set.m_HoursOffset));
            QueueCommand(command);
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

void CNet::CommandPriorityAccess(uint8_t fromNet) {
    CSetTKNetworks& nets = g_setTKNetworks;
    CSetTarviks2& controllers = g_setTarviks2;
    if (!nets.IsOpen() || !controllers.IsOpen())
        return;
    try {
        struct Target {
            uint8_t net;
            qint32 nodeId;
        };
        std::vector<Target> targets;
        // The networks are gathered before any command is made, leaving out the one the request
        // came from.
        for (nets.MoveFirst(); !nets.IsEOF(); nets.MoveNext()) {
            if (nets.m_Active && nets.m_Net != fromNet)
                targets.push_back({nets.m_Net, nets.m_NodeID});
        }
        for (const Target& target : targets) {
            // A network whose NodeID matches no controller is passed over, and the others still
            // get their command.
            if (!controllers.FindFirst(Crit("NodeID") == target.nodeId))
                continue;
            // The command goes to the controller's own node address, not always node 1.
            // QueueCommand discards it if that node is not in the table.
            QueueCommand(new CCommCommand(POLL_COMMAND, target.net, controllers.m_NodeAddress,
                                          CONTROL_PRIORITY_ACCESS, 1, 0, 0, 0, 0, 0));
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

void CNet::DropRefusedCommand(const CCommCommand& command, const QString& text) {
    if (!text.isEmpty())
        AfxMessageBox(text);
    uint8_t net = 0, node = 0;
    SplitDestination(command.ucDestAddress, net, node);
    // An ID of 0 marks a command with no row in the disk queue, so there is nothing to delete.
    if (auto queue = Queue(); queue && command.nNetCommandID != 0)
        queue->DeleteNetCommand(command.nNetCommandID);
    // What the node missed with the dropped write comes with a whole reprogramming.
    if (ValidSlot(net, node))
        g_bGlobalDataChanged[net - 1][node - 1] = 1;
    // A scheduled run's node then lacks a write: it does not hold its image.
    if (g_bAutoUpdate || g_bAutoTimeSet)
        RunLedger().ImageOwed(net, node);
}

// --- Work selection ---

bool CNet::GetNodeCommand(CCommCommand& record) {
    // The cursor stays on the node that supplied a command, so the next call empties that node's
    // list before moving on. When no node has any, the cursor ends beyond MAX_NODES and must be
    // reset before further use.
    for (; m_ucNodeCursor <= MAX_NODES; ++m_ucNodeCursor) {
        CNode* pNode = GetNode(m_cCurrentNet, m_ucNodeCursor);
        if (pNode && pNode->GetData(record))
            return true;
    }
    return false;
}

bool CNet::NodeHasProgrammingData(uint8_t net, uint8_t node) {
    const CNode* pNode = GetNode(net, node);
    if (!pNode || !pNode->CanProgram())
        return false;
    auto queue = Queue();
    if (!queue || queue->GetNetCommandCount() == 0)
        return false;
    // The scratch record proves that the command loads; it is dropped with its data.
    CCommCommand scratch(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // A node whose next command fails to load counts as having no data, so searches pass on to the
    // next node.
    return pNode->LoadProgrammingCommand(*queue, scratch);
}

bool CNet::CheckForProgrammingData(uint8_t net, uint8_t node) {
    // Node 0 means from the first node. The result speaks for the given node and those after it,
    // not for the ones before.
    for (uint8_t n = std::max<uint8_t>(node, 1); n <= MAX_NODES; ++n) {
        if (NodeHasProgrammingData(net, n)) {
            // The cursor belongs to the current network, so a search in another one must not move
            // it.
            if (net == m_cCurrentNet)
                m_ucNodeCursor = n;
            return true;
        }
    }
    return false;
}

// Reads the next write of the node at the cursor, which CheckForProgrammingData must have placed
// first.
bool CNet::GetProgrammingCommand(CCommCommand& record) {
    const CNode* pNode = GetNode(m_cCurrentNet, m_ucNodeCursor);
    auto queue = Queue();
    if (!pNode || !queue || queue->GetNetCommandCount() == 0)
        return false;
    return pNode->LoadProgrammingCommand(*queue, record);
}

void CNet::LockNode(CCommCommand& record, uint8_t node) const {
    record = CCommCommand(POLL_COMMAND, m_cCurrentNet, node, CONTROL_NODE, NODE_LOCK_OUT, 0, 0, 0, 0, 0);
}

void CNet::SortAndSyncNode(CCommCommand& record, uint8_t node) const {
    record = CCommCommand(POLL_COMMAND, m_cCurrentNet, node, CONTROL_NODE,
                          NODE_UNLOCK | NODE_SORT_AND_SYNC_TZ, 0, 0, 0, 0, 0);
}

// Fills the record with the next command for the current network. The stages are tested in order
// and fall through, so one call can go from the start to programming data. For a node with its
// lock flag set and two queued writes, successive calls give lock, write, write and unlock with
// sort, provided each row is deleted once it is sent. False means nothing to send in this call,
// and the stage may have changed.
bool CNet::GetCommand(CCommCommand& record) {
    if (m_cNetSendStage == SEND_STAGE_START) {
        m_ucNodeCursor = 1;
        m_cNetSendStage = SEND_STAGE_NODE_COMMANDS;
    }
    if (m_cNetSendStage == SEND_STAGE_NODE_COMMANDS) {
        if (GetNodeCommand(record))
            return true;
        // The current network has nothing left in memory, but another may. Its commands come
        // before any queued write, so the selection stops here and leaves the caller to change
        // networks.
        if (AnyNodeCommands(0, 0) != 0) {
            m_cNetSendStage = SEND_STAGE_START;
            return false;
        }
        // GetNodeCommand left the cursor beyond the last node; without this reset the search below
        // would find nothing.
        m_ucNodeCursor = 1;
        m_cNetSendStage = SEND_STAGE_PROGRAMMING_DATA;
    }
    if (m_cNetSendStage == SEND_STAGE_PROGRAMMING_DATA) {
        if (!CheckForProgrammingData(m_cCurrentNet, m_ucNodeCursor)) {
            m_cNetSendStage = SEND_STAGE_START;
            return false;
        }
        // A reference into the global table, so clearing it uses up the request: the node is
        // locked once and not before each write.
        int& lock = g_bLockBeforeProgramming[m_cCurrentNet - 1][m_ucNodeCursor - 1];
        if (lock) {
            lock = 0;
            m_cNetSendStage = SEND_STAGE_PROGRAMMING_DATA_LOCK_NODE;
        } else {
            m_cNetSendStage = SEND_STAGE_PROGRAMMING_DATA_PROGRAMMING;
        }
    }
    if (m_cNetSendStage == SEND_STAGE_PROGRAMMING_DATA_LOCK_NODE ||
        m_cNetSendStage == SEND_STAGE_PROGRAMMING_DATA_PROGRAMMING) {
        const CNode* pNode = GetNode(m_cCurrentNet, m_ucNodeCursor);
        // The node can be removed or stop accepting programming between two calls, so it is looked
        // up again each time. The search for data then resumes on the next call.
        if (!pNode || !pNode->CanProgram()) {
            m_cNetSendStage = SEND_STAGE_PROGRAMMING_DATA;
            return false;
        }
        if (m_cNetSendStage == SEND_STAGE_PROGRAMMING_DATA_LOCK_NODE) {
            LockNode(record, m_ucNodeCursor);
            m_cNetSendStage = SEND_STAGE_PROGRAMMING_DATA_PROGRAMMING;
            return true;
        }
        // The stage stays unchanged while writes remain, so the next call comes straight back
        // here.
        if (GetProgrammingCommand(record))
            return true;
        // Sent once the node's writes run out, whether or not a lock was sent before them. The
        // cursor stays put, so the next search begins at this same node and then goes on to higher
        // ones.
        SortAndSyncNode(record, m_ucNodeCursor);
        m_cNetSendStage = SEND_STAGE_PROGRAMMING_DATA;
        return true;
    }
    return false;
}

// Returns the number of a network with in-memory commands, or 0 for none. A 0 argument stands for
// any network or any node, and the lowest match wins.
uint8_t CNet::AnyNodeCommands(uint8_t net, uint8_t node) {
    if (net == 0 && node == 0) {
        for (uint8_t n = 1; n <= MAX_NETWORKS; ++n)
            for (uint8_t d = 1; d <= MAX_NODES; ++d) {
                CNode* pNode = GetNode(n, d);
                if (!pNode || !pNode->HasCommands())
                    continue;
                if (g_ucNodeState[n - 1][d - 1] != NODE_STATE_NOT_RESPONDING)
                    return n;
                // Only this form, with both arguments 0, looks at the node state and changes
                // anything: commands for a node that does not respond are discarded, so that they
                // do not hold back all other work.
                pNode->ClearCommands();
            }
        return 0;
    }
    if (node == 0) {
        for (uint8_t d = 1; d <= MAX_NODES; ++d) {
            const CNode* pNode = GetNode(net, d);
            if (pNode && pNode->HasCommands())
                return net;
        }
        return 0;
    }
    if (net == 0) {
        for (uint8_t n = 1; n <= MAX_NETWORKS; ++n) {
            const CNode* pNode = GetNode(n, node);
            if (pNode && pNode->HasCommands())
                return n;
        }
        return 0;
    }
    const CNode* pNode = GetNode(net, node);
    return pNode && pNode->HasCommands() ? net : 0;
}

// Tries four sources in turn: commands in memory for the current network, then for any network,
// then queued writes for the current network, then for any. The argument is set only when the
// result is true.
bool CNet::FindNetWithWork(uint8_t& net) {
    const uint8_t current = m_cCurrentNet;
    if (current != 0 && AnyNodeCommands(current, 0) != 0) {
        net = current;
        return true;
    }
    // The test for 0 must come first, since 0 means "none found" and would index before the start
    // of the table.
    auto usable = [](uint8_t n) { return n != 0 && g_ucNetState[n - 1] != 2; };
    if (const uint8_t n = AnyNodeCommands(0, 0); usable(n)) {
        net = n;
        return true;
    }
    if (current != 0) {
        // For a named network the search does not look at g_ucNetState, so this check is what
        // turns down a network in state 2.
        if (const uint8_t n = FindNetWithProgrammingData(current, 0); usable(n)) {
            net = n;
            return true;
        }
    }
    if (const uint8_t n = FindNetWithProgrammingData(0, 0); usable(n)) {
        net = n;
        return true;
    }
    // Keeps the network that was current on entry, and also sends the stage back to the start.
    ChangeNet(current);
    return false;
}

// The result is the network found, or 0. Finding a named network leaves the current network and
// the stage untouched; finding one through the search over all of them leaves that network
// current. Every failure restores the network held on entry and restarts the stage.
uint8_t CNet::FindNetWithProgrammingData(uint8_t net, uint8_t node) {
    const uint8_t start = m_cCurrentNet;
    auto connectable = [](uint8_t n) { return g_bNetConnectable[n - 1] == 1; };
    auto test = [&](uint8_t n) {
        if (node != 0)
            return NodeHasProgrammingData(n, node);
        for (uint8_t d = 1; d <= MAX_NODES; ++d)
            if (NodeHasProgrammingData(n, d))
                return true;
        return false;
    };
    auto queue = Queue();
    if (queue && queue->GetNetCommandCount() != 0) {
        if (net != 0) {
            if (net <= MAX_NETWORKS && connectable(net) && test(net))
                return net;
        } else {
            for (uint8_t n = 1; n <= MAX_NETWORKS; ++n) {
                // The list and state filters apply only when no particular node is asked for. If
                // m_fnIsNetInList is not set, no network is left out on account of the list.
                if (node == 0 && ((m_fnIsNetInList && !m_fnIsNetInList(n)) || g_ucNetState[n - 1] == 2))
                    continue;
                // Made current before the test, so that on success the caller can go on sending to
                // it directly; the call after the loop undoes this when nothing is found.
                ChangeNet(n);
                if (connectable(n) && test(n))
                    return n;
            }
        }
    }
    ChangeNet(start);
    return 0;
}
