// The send model: which command goes next to which node. Every controller of the installation has
// a node object in an 8 x 8 table by network and node. In-memory commands (status, door and node
// control, set time, acknowledgements, reads) wait in each node's pending list; memory writes wait
// in the installation's queue on disk and are drawn node by node: lock the node out when asked,
// its writes oldest first, then unlock it with a sort-and-synchronise soft reset. New in-memory
// commands always go before the next write. Runs on the user-interface thread only.

#pragma once

#include "communication/CommCommand.h"
#include "communication/NetCommandQueue.h"
#include "communication/NetStates.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CSetTarviks;

// Icon resources of the node classes: alive / not responding, access entry off / on.
enum : int {
    IDI_MASTER_NODE = 213,
    IDI_MEMBER_NODE = 214,
    IDI_MASTER_NODE_DOWN = 535,
    IDI_MEMBER_NODE_DOWN = 536,
    IDI_MASTER_NODE_ACCESS = 543,
    IDI_MEMBER_NODE_ACCESS = 544,
    IDI_MASTER_NODE_ACCESS_DOWN = 545,
    IDI_MEMBER_NODE_ACCESS_DOWN = 546,
};

// Stages of a pass over the current network.
enum : signed char {
    SEND_STAGE_START = 1,
    SEND_STAGE_NODE_COMMANDS = 2,
    SEND_STAGE_PROGRAMMING_DATA = 3,
    SEND_STAGE_PROGRAMMING_DATA_LOCK_NODE = 4,
    SEND_STAGE_PROGRAMMING_DATA_PROGRAMMING = 5,
};

class CNode {
public:
    CNode(uint8_t net, uint8_t node, bool accessEntry);
    virtual ~CNode();
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;

    // The icon resource for the node list (0: none). With flag 0 an active node shows alive; with a
    // flag the icon follows the state.
    virtual int GetIcon(int flag) const = 0;

    // An inactive node (one that answered without being in the installation) ignores 1 and refuses 3.
    bool SetState(uint8_t state);
    uint8_t GetState() const { return m_ucState; }
    bool CanProgram() const { return m_ucState == NODE_STATE_ALIVE; }
    bool HasCommands() const { return m_pCommands != nullptr; }
    // The first pending command (the list goes on through pNext); nullptr when none.
    const CCommCommand* PendingCommands() const { return m_pCommands; }
    void AppendCommand(CCommCommand* command);
    void ClearCommands();
    // Moves the first pending command into the record while the node can program.
    bool GetData(CCommCommand& record);
    void SetAccessEntry(bool on) { m_bAccessEntry = on; }
    bool GetAccessEntry() const { return m_bAccessEntry; }
    bool IsActive() const { return m_bActive; }
    void SetActive(bool active) { m_bActive = active; }
    // The oldest queued write of the node, loaded from its file.
    bool LoadProgrammingCommand(CNetCommandQueue& queue, CCommCommand& record) const;
    const CCommCommand& StatusCommand() const { return m_statusCommand; }

protected:
    int Icon(int alive, int aliveAccess, int down, int downAccess, int flag) const;

    bool m_bActive = false;
    CCommCommand m_statusCommand;
    CCommCommand* m_pCommands = nullptr;
    uint8_t m_ucState = NODE_STATE_ALIVE;
    bool m_bAccessEntry = false;
    uint8_t m_ucNet;
    uint8_t m_ucNode;
};

class CMasterNode : public CNode {
public:
    CMasterNode(uint8_t net, bool accessEntry) : CNode(net, 1, accessEntry) {}
    int GetIcon(int flag) const override;
};

class CMemberNode : public CNode {
public:
    CMemberNode(uint8_t net, uint8_t node, bool accessEntry) : CNode(net, node, accessEntry) {}
    int GetIcon(int flag) const override;
};

class CNet {
public:
    CNet();
    virtual ~CNet();
    CNet(const CNet&) = delete;
    CNet& operator=(const CNet&) = delete;

    // The open installation's queue on disk; empty while none is open.
    std::function<std::optional<CNetCommandQueue>()> m_fnQueue;
    // Whether the communication form lists the network as one of the installation.
    std::function<bool(uint8_t net)> m_fnIsNetInList;
    // The blank left pane and the network status form on the right.
    std::function<void()> m_fnShowNetworkStatus;

    // --- Node table ---
    bool AddNode(uint8_t net, uint8_t node, bool accessEntry);
    bool AddNode(const CSetTarviks& controller);
    bool NodeExists(uint8_t net, uint8_t node) const { return GetNode(net, node) != nullptr; }
    CNode* GetNode(uint8_t net, uint8_t node) const;
    void RemoveNode(uint8_t net, uint8_t node);
    bool DeleteAllNodes();
    int CountNodes() const;
    int GetNodeIcon(uint8_t net, uint8_t node, int flag) const;
    bool GetNextActiveNode(uint8_t& node) const;
    // Outcome 3 or 4: the node stopped answering; RESP_STATUS or RESP_ACK: it answered.
    void HandleNodeResponse(uint8_t net, uint8_t node, int outcome);
    void AddRespondingNode(uint8_t net, uint8_t node);

    // --- Current network and status polls ---
    void ChangeNet(uint8_t net);
    uint8_t GetCurrentNet() const { return m_cCurrentNet; }
    signed char GetSendStage() const { return m_cNetSendStage; }
    void ResetPollNode() { m_cPollNode = 1; }
    signed char GetPollNode() const { return m_cPollNode; }
    void MakePollCommand(CCommCommand& record) const;
    bool NextPollNode(bool check);

    // --- Commands ---
    // Takes the command; one for a node that does not exist, or without a pending text, is freed.
    void QueueCommand(CCommCommand* command);
    // A memory write into the queue on disk (marking a node that is not responding).
    bool StoreCommand(const CCommCommand& command);
    // Marks a node that misses programming while it does not respond (before a write is stored).
    void BeforeStoreCommand(uint8_t nodeAddress);
    void MakeLoginCommand(CCommCommand& record, uint8_t net, CommWindow window) const;
    QString GetNetPassword(uint8_t net) const;
    bool IsNetActive(uint8_t net) const;
    // The same without a box: a network that has no row takes no part (counting, a stop).
    bool IsNetActiveQuiet(uint8_t net) const;
    void QueueSetTimeAllNets();
    void CommandPriorityAccess(uint8_t fromNet);
    // A queued command that could not be framed: shown, dropped with its file, and its node
    // programmed in full later, so the next command can go.
    void DropRefusedCommand(const CCommCommand& command, const QString& text);

    // --- Work selection ---
    bool GetCommand(CCommCommand& record);
    uint8_t AnyNodeCommands(uint8_t net, uint8_t node);
    bool FindNetWithWork(uint8_t& net);
    uint8_t FindNetWithProgrammingData(uint8_t net, uint8_t node);
    bool CheckForProgrammingData(uint8_t net, uint8_t node);

private:
    bool GetNodeCommand(CCommCommand& record);
    bool GetProgrammingCommand(CCommCommand& record);
    void LockNode(CCommCommand& record, uint8_t node) const;
    void SortAndSyncNode(CCommCommand& record, uint8_t node) const;
    bool NodeHasProgrammingData(uint8_t net, uint8_t node);
    std::optional<CNetCommandQueue> Queue() const { return m_fnQueue ? m_fnQueue() : std::nullopt; }
    static bool ValidSlot(uint8_t net, uint8_t node) {
        return net >= 1 && net <= 8 && node >= 1 && node <= 8;
    }

    signed char m_cNetSendStage = SEND_STAGE_START;
    signed char m_cPollNode = 0;
    uint8_t m_cCurrentNet = 0;
    uint8_t m_ucNodeCursor = 1;
    std::unique_ptr<CNode> m_nodes[MAX_NETWORKS][MAX_NODES];
};

// The program's send model, made at start-up.
extern CNet* g_pNet;

// The open installation's command queue; none before the send model or an installation is there.
inline std::optional<CNetCommandQueue> CurrentQueue() {
    return g_pNet && g_pNet->m_fnQueue ? g_pNet->m_fnQueue() : std::nullopt;
}
