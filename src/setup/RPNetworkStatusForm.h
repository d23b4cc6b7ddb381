// The network status form of the right pane: the eight networks in columns and their eight nodes in
// rows, each node a button whose icon blinks with what the send model knows of that controller, and
// a hidden list of the status replies. A network button opens the network's settings; a node button
// opens the menu of actions on that controller, or the menu that learns a node without a row.

#pragma once

#include "platform/WindowMessage.h"

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class CCVDoc;
class CListCtrlEx;
class CToolTipHelper;
class QMenu;
class QPushButton;
class QTimer;

// The blink phase of the node icons: 0 at start, toggled by the form's timer and kept across forms.
extern int g_nBlinkPhase;

// Commands of the node menu and the install menu.
enum : int {
    ID_NODE_SETUP = 32814,
    ID_NODE_DELETE = 32815,
    ID_NODE_RESET = 32821,
    ID_NODE_REPROGRAM = 32829,
    ID_NODE_RESET_SUPERVISED = 32836,
    ID_NODE_UPDATE = 32852,
    ID_NODE_DOWNLOAD = 32900,
    ID_NODE_INSTALL = 32901,
    ID_NODE_CLEAR_QUEUE = 32905,
};

// What a status reply tells of a node.
struct CNodeStatus {
    uint8_t address = 0; // net in the high four bits, node in the low four
    uint8_t obstacle = 0;
    uint8_t lock = 0;
    uint8_t memory = 0;
    uint32_t totalPackets = 0;
    uint32_t badPackets = 0;
};

class CRPNetworkStatusForm : public QWidget, public CMessageReceiver {
    Q_OBJECT
public:
    explicit CRPNetworkStatusForm(QWidget* parent = nullptr);
    ~CRPNetworkStatusForm() override;

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;

    // Icons, tool tips and texts of all node buttons and the networks' tool tips, from the tables.
    void RefreshGrid();
    // The icon resource on the node's button; 0 clears it.
    void SetNodeIcon(int net, int node, int iconId);
    void UpdateStatusRow(const CNodeStatus& status);

    void OnTimer();
    void OnDetails();
    LRESULT OnReceivedStatus(WPARAM length, LPARAM frame);
    void OnNetButton(int net);

    // --- Node actions ---
    // Selects the node of button id (46011-46088) and opens its menu at the button's corner.
    void OnNodeButton(int id);
    // Takes the node of button id as the current node, its record and its menu point.
    void SelectNode(int id);
    // The menu the current node gets, with its items enabled as they open; nullptr when none opens
    // (after its message).
    std::unique_ptr<QMenu> MakeNodeMenu();
    // Runs the handler of a menu command.
    void OnCommand(int id);
    // Opens a menu and answers the command chosen (0: none); tests put theirs in its place.
    std::function<int(QMenu& menu, const QPoint& at)> m_fnTrackMenu;
    bool NodeHasQueuedCommands();
    void OnSetupNode();
    void OnDeleteNode();
    void OnUpdateNode();
    void OnReprogramNode();
    void OnClearNodeQueue();
    void OnResetNode();
    void OnResetSupervisedFlags();
    void OnInstallPanel();
    void OnTkDownload();
    // Runs the new-controller wizard for the current node and learns it on Finish.
    void LearnNewNode();

    QPushButton* NodeButton(int net, int node) const { return m_nodeButtons[net - 1][node - 1]; }
    QPushButton* NetButton(int net) const { return m_netButtons[net - 1]; }
    // The icon resource a node button shows (0: none).
    int NodeIconId(int net, int node) const;
    CToolTipHelper* ToolTips() const { return m_pToolTips; }
    CListCtrlEx* StatusList() const { return m_pStatusList; }
    bool IsDetailsShown() const { return m_bDetailsShown; }

    // The current node and its record (set by a node button).
    uint8_t m_ucNet = 0;
    uint8_t m_ucNode = 0;
    int m_nCurrentButton = 0;
    qint32 m_lNodeID = 0;
    qint32 m_lTarvikID = 0;
    QPoint m_ptMenu;
    bool m_bDownloadCancelled = false;

private:
    void OnInitialUpdate();
    void QueueNodeControl(uint8_t control);
    // Finish of the wizard: the row, the image, the send model, the mark and a poll round.
    void LearnNode(const class CNewNodeWizard& wizard);

    CCVDoc* m_pDoc = nullptr;
    bool m_bDetailsShown = false;
    CToolTipHelper* m_pToolTips;
    CListCtrlEx* m_pStatusList;
    QPushButton* m_pDetails;
    QTimer* m_pBlinkTimer;
    QPushButton* m_netButtons[8] = {};
    QPushButton* m_nodeButtons[8][8] = {};
};

// The communication engine the communication form shows, or the program's while there is no form.
class CCommEngine;
CCommEngine* ShownEngine();

// The picture of a node or network icon resource.
QIcon StatusIcon(int iconId);
