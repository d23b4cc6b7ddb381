#pragma once

// The network status form of the right pane: the eight networks in columns and their eight nodes in
// rows, each node a button whose icon blinks with what the send model knows of that controller, and
// a hidden list of the status replies. A network button opens the network's settings.

#include "platform/WindowMessage.h"

#include <QPoint>
#include <QWidget>
#include <cstdint>

class CCVDoc;
class CListCtrlEx;
class CToolTipHelper;
class QPushButton;
class QTimer;

// The blink phase of the node icons: 0 at start, toggled by the form's timer and kept across forms.
extern int g_nBlinkPhase;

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

    CCVDoc* m_pDoc = nullptr;
    bool m_bDetailsShown = false;
    CToolTipHelper* m_pToolTips;
    CListCtrlEx* m_pStatusList;
    QPushButton* m_pDetails;
    QTimer* m_pBlinkTimer;
    QPushButton* m_netButtons[8] = {};
    QPushButton* m_nodeButtons[8][8] = {};
};

// The picture of a node or network icon resource.
QIcon StatusIcon(int iconId);
