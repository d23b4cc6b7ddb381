// The network status form's grid, blinking icons, status list and network settings. A status reply
// is read only as far as its length reaches; a network row is written only with right 4.

#include "setup/RPNetworkStatusForm.h"

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/DaylightSaving.h"
#include "application/ProgramHelpers.h"
#include "communication/UserMessages.h"
#include "database/BusyCursor.h"
#include "database/GlobalRecordsets.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "setup/DlgEditNetwork.h"
#include "views/CommControlForm.h"
#include "views/FrameHelpers.h"
#include "views/ListCtrlEx.h"
#include "views/ToolTipHelper.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>

// Shows the controllers of eight networks as a grid of icon buttons and decodes their status
// replies into a list. The constructor builds the widgets, then OnInitialUpdate sets up the list,
// fills the grid from the tables and starts the blink timer. From then on each tick asks the send
// model for every icon, while a status message passes through OnMessage and OnReceivedStatus to
// UpdateStatusRow, which keeps one row per address. The global recordsets are shared: the grid,
// the status rows and the network settings all move their current record, so no method may count
// on a position left by another.
int g_nBlinkPhase = 0;

namespace {

// Half a blink cycle: each tick shows one phase, so a full cycle takes two ticks, one second
// before scaling.
constexpr int kBlinkTimerMs = 500;
constexpr int kToolTipDelayMs = 150;
// Dynamic property on a node button that holds its icon id, because a QIcon cannot tell which id
// it was drawn from.
const char* const kIconProperty = "iconId";

// Dialog units of the form's layout in pixels.
int DluX(int x) {
    // Integer division drops the fraction: 23 units become 34 pixels.
    return x * 3 / 2;
}
int DluY(int y) {
    return y * 13 / 8;
}

// Networks 1 to 8 become the letters A to H, since 0x40 + 1 is the code of A.
QChar NetLetter(int net) {
    return QChar(char16_t(0x40 + net));
}

QIcon NetIcon(int net) {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 80, 160));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(15);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString(NetLetter(net)));
    return QIcon(picture);
}

// A node button shows its icon only: its text is the cell's record, read back by the node actions.
class CNodeButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Only the style option's copy of the text is emptied for drawing; text() still returns the
    // record.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

} // namespace

// The result can be null when there is neither a form nor a program engine, so callers test it
// before use.
CCommEngine* ShownEngine() {
    if (CCommControlForm* form = GetCommForm())
        return &form->Engine();
    return g_pCommEngine;
}

// Reduces the icon id to three independent flags and draws from those. A master is a square and a
// member a circle; down turns green into red and adds a white cross; access adds a yellow dot at
// the lower right. An id outside the list gives an empty icon, which is how a button is cleared.
QIcon StatusIcon(int iconId) {
    bool master = false;
    bool down = false;
    bool access = false;
    switch (iconId) {
    case IDI_MASTER_NODE:
        master = true;
        break;
    case IDI_MEMBER_NODE:
        break;
    case IDI_MASTER_NODE_DOWN:
        master = down = true;
        break;
    case IDI_MEMBER_NODE_DOWN:
        down = true;
        break;
    case IDI_MASTER_NODE_ACCESS:
        master = access = true;
        break;
    case IDI_MEMBER_NODE_ACCESS:
        access = true;
        break;
    case IDI_MASTER_NODE_ACCESS_DOWN:
        master = access = down = true;
        break;
    case IDI_MEMBER_NODE_ACCESS_DOWN:
        access = down = true;
        break;
    default:
        return QIcon();
    }
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(down ? QColor(200, 30, 30) : QColor(30, 160, 60));
    const QRectF body(3, 3, 18, 18);
    if (master)
        painter.drawRect(body);
    else
        painter.drawEllipse(body);
    // The dot is drawn before the cross and with the thin black pen still set; the down branch
    // changes the pen for its own lines.
    if (access) {
        painter.setBrush(QColor(250, 210, 40));
        painter.drawEllipse(QRectF(13, 13, 9, 9));
    }
    if (down) {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(QPointF(8, 8), QPointF(16, 16));
        painter.drawLine(QPointF(16, 8), QPointF(8, 16));
    }
    return QIcon(picture);
}

CRPNetworkStatusForm::CRPNetworkStatusForm(QWidget* parent)
    : QWidget(parent), m_pToolTips(new CToolTipHelper(this)), m_pStatusList(new CListCtrlEx(this)),
      m_pDetails(new QPushButton(QStringLiteral("Details >>"), this)), m_pBlinkTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("CRPNetworkStatusForm"));
    const QSize iconSize(22, 22);
    for (int net = 1; net <= 8; ++net) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("id%1").arg(1408 + net));
        button->setGeometry(DluX(23 + 42 * (net - 1)), DluY(6), DluX(26), DluY(22));
        button->setIconSize(iconSize);
        // net is captured by value, so each button keeps its own number after the loop has moved
        // on.
        connect(button, &QPushButton::clicked, this, [this, net] { OnNetButton(net); });
        m_netButtons[net - 1] = button;
        for (int node = 1; node <= 8; ++node) {
            auto* cell = new CNodeButton(this);
            cell->setObjectName(QStringLiteral("id%1").arg(46000 + 10 * net + node));
            cell->setGeometry(DluX(23 + 42 * (net - 1)), DluY(34 + 21 * (node - 1)), DluX(26), DluY(17));
            cell->setIconSize(iconSize);
            // The last two decimal digits of the id are the network and the node: network 3, node
            // 5 gives 46035. The object name carries the same number, so the two expressions must
            // stay alike.
            const int id = 46000 + 10 * net + node;
            connect(cell, &QPushButton::clicked, this, [this, id] { OnNodeButton(id); });
            m_nodeButtons[net - 1][node - 1] = cell;
        }
    }
    for (int node = 1; node <= 8; ++node) {
        auto* label = new QLabel(QString::number(node), this);
        label->setObjectName(QStringLiteral("id%1").arg(1532 + node));
        label->setAlignment(Qt::AlignCenter);
        // The same vertical formula as the node buttons, which keeps each number level with its
        // row.
        label->setGeometry(DluX(4), DluY(34 + 21 * (node - 1)), DluX(14), DluY(17));
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    m_pDetails->setObjectName(QStringLiteral("id1522"));
    m_pDetails->setGeometry(DluX(4), DluY(206), DluX(50), DluY(14));
    connect(m_pDetails, &QPushButton::clicked, this, &CRPNetworkStatusForm::OnDetails);
    m_pStatusList->setObjectName(QStringLiteral("id1521"));
    // 745 is the sum of the four column widths; OnInitialUpdate sets the final width once the
    // titles have been measured.
    m_pStatusList->setGeometry(DluX(60), DluY(206), 745 + 4, DluY(110));
    m_pStatusList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list starts hidden, in step with m_bDetailsShown being false and the button reading
    // "Details >>".
    m_pStatusList->hide();
    m_pBlinkTimer->setObjectName(QStringLiteral("blinkTimer"));
    connect(m_pBlinkTimer, &QTimer::timeout, this, &CRPNetworkStatusForm::OnTimer);
    setMinimumSize(DluX(60) + 750, DluY(320));
    // Comes last because it uses the buttons, the list and the timer created above.
    OnInitialUpdate();
}

CRPNetworkStatusForm::~CRPNetworkStatusForm() = default;

void CRPNetworkStatusForm::OnInitialUpdate() {
    m_pDoc = GetActiveDoc();
    for (int net = 1; net <= 8; ++net)
        m_netButtons[net - 1]->setIcon(NetIcon(net));
    const struct {
        const char* title;
        int format;
        int width;
    } columns[] = {{"TK/II", CListCtrlEx::LVCFMT_LEFT, 135},
                   {"Network packets", CListCtrlEx::LVCFMT_RIGHT, 95},
                   {"Bad network packets", CListCtrlEx::LVCFMT_RIGHT, 115},
                   {"Supervise status ", CListCtrlEx::LVCFMT_LEFT, 400}};
    const QFontMetrics metrics(m_pStatusList->header()->font());
    int listWidth = 0;
    for (int column = 0; column < 4; ++column) {
        const QString title = QString::fromLatin1(columns[column].title);
        // Widths are for the small system font; a larger one still shows the whole title.
        const int width = std::max(columns[column].width, metrics.horizontalAdvance(title) + 24);
        m_pStatusList->InsertColumn(column, title, columns[column].format, width);
        listWidth += width;
    }
    // The frame is added on both sides so that the columns fit without being cut, and the form's
    // minimum width then follows the list's real right edge.
    m_pStatusList->resize(listWidth + 2 * m_pStatusList->frameWidth(), m_pStatusList->height());
    setMinimumSize(m_pStatusList->geometry().right() + DluX(4), minimumHeight());
    m_pStatusList->setSortingEnabled(true);
    // Rows are ordered by their label, wherever they were inserted.
    m_pStatusList->sortByColumn(0, Qt::AscendingOrder);
    m_pToolTips->SetDelayTime(kToolTipDelayMs);
    m_pToolTips->Activate(true);
    RefreshGrid();
    // The interval goes through the program clock's scaling, so blinking follows its speed.
    m_pBlinkTimer->start(CClock::ScaleMs(kBlinkTimerMs));
}

// Handles the status message alone and answers 0 to everything else.
LRESULT CRPNetworkStatusForm::OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RECEIVED_STATUS)
        return OnReceivedStatus(wParam, lParam);
    return 0;
}

// A button that never got an icon has no such property, and the missing value reads as 0. net and
// node must be 1 to 8, as nothing is checked here.
int CRPNetworkStatusForm::NodeIconId(int net, int node) const {
    return NodeButton(net, node)->property(kIconProperty).toInt();
}

// Positions outside the grid are ignored.
void CRPNetworkStatusForm::SetNodeIcon(int net, int node, int iconId) {
    if (net < 1 || net > 8 || node < 1 || node > 8)
        return;
    QPushButton* button = NodeButton(net, node);
    // The timer calls this for all 64 buttons on each tick; leaving early when the id is unchanged
    // avoids drawing the same picture again.
    if (button->property(kIconProperty).toInt() == iconId)
        return;
    button->setProperty(kIconProperty, iconId);
    button->setIcon(StatusIcon(iconId));
}

// Blanks the whole grid first, so that controllers since removed from the tables do not linger,
// then fills in the cells that have a row.
void CRPNetworkStatusForm::RefreshGrid() {
    for (int net = 1; net <= 8; ++net) {
        for (int node = 1; node <= 8; ++node) {
            SetNodeIcon(net, node, 0);
            // "0:0" is the text of a cell without a record.
            NodeButton(net, node)->setText(QStringLiteral("0:0"));
            m_pToolTips->AddTool(NodeButton(net, node), QString());
        }
        m_pToolTips->AddTool(NetButton(net), QString());
    }
    // Without an open installation the grid stays blank.
    if (!g_setTKNetworks.IsOpen() || !g_setTarviks2.IsOpen())
        return;
    try {
        g_setTKNetworks.Requery();
        for (; !g_setTKNetworks.IsEOF(); g_setTKNetworks.MoveNext()) {
            const int net = g_setTKNetworks.m_Net;
            // The outer loop walks the networks while the inner one searches the controllers whose
            // NodeID matches, so each recordset keeps its own position.
            const CCriteria ofNetwork = Crit("NodeID") == g_setTKNetworks.m_NodeID;
            for (bool found = g_setTarviks2.FindFirst(ofNetwork); found;
                 found = g_setTarviks2.FindNext(ofNetwork)) {
                const int node = g_setTarviks2.m_NodeAddress;
                // A row with an address outside the grid is skipped, as NodeButton would index
                // past its array.
                if (net < 1 || net > 8 || node < 1 || node > 8)
                    continue;
                // The steady phase 0 is used here; the next tick brings the icon into the current
                // blink phase.
                SetNodeIcon(net, node, g_pNet ? g_pNet->GetNodeIcon(uint8_t(net), uint8_t(node), 0) : 0);
                m_pToolTips->AddTool(NodeButton(net, node), g_setTarviks2.GetNodeLabel());
                // The network's NodeID comes first, then the controller's TarvikID: 3 and 17 give
                // "3:17".
                NodeButton(net, node)->setText(
                    QStringLiteral("%1:%2").arg(g_setTKNetworks.m_NodeID).arg(g_setTarviks2.m_TarvikID));
            }
        }
        // Both ends at once means an empty table, where there is no first record to move to.
        if (g_setTKNetworks.IsBOF() && g_setTKNetworks.IsEOF())
            return;
        // The first pass ended past the last record, so the tool tips of the network buttons need
        // a fresh start.
        for (g_setTKNetworks.MoveFirst(); !g_setTKNetworks.IsEOF(); g_setTKNetworks.MoveNext()) {
            const int net = g_setTKNetworks.m_Net;
            if (net >= 1 && net <= 8)
                m_pToolTips->AddTool(NetButton(net), QStringLiteral("[%1] %2").arg(
                                                         NetLetter(net), g_setTKNetworks.m_NodeName));
        }
    } catch (const std::bad_alloc&) {
        ReportGuardedMemoryError();
    } catch (const CDatabaseException& e) {
        ReportGuardedDatabaseError(e);
    }
}

// Covers every cell, including those without a row in the tables. Without a send model all icons
// are cleared.
void CRPNetworkStatusForm::OnTimer() {
    for (int net = 1; net <= 8; ++net)
        for (int node = 1; node <= 8; ++node)
            SetNodeIcon(net, node,
                        g_pNet ? g_pNet->GetNodeIcon(uint8_t(net), uint8_t(node), g_nBlinkPhase) : 0);
    // Toggled only after the whole grid is drawn, so all icons of one tick share a phase.
    g_nBlinkPhase = g_nBlinkPhase ? 0 : 1;
}

// The online check comes before the toggle, so a refusal leaves both the list and the button's
// caption unchanged.
void CRPNetworkStatusForm::OnDetails() {
    if (!RequireOnline(true))
        return;
    m_bDetailsShown = !m_bDetailsShown;
    m_pStatusList->setVisible(m_bDetailsShown);
    m_pDetails->setText(m_bDetailsShown ? QStringLiteral("Details <<") : QStringLiteral("Details >>"));
}

LRESULT CRPNetworkStatusForm::OnReceivedStatus(WPARAM length, LPARAM frame) {
    // The last byte read is the bad-packet counter's byte 18.
    if (length < 19 || frame == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame);
    // A counter is two 16-bit words, low word first, each with its high byte first. The bytes 12
    // 34 00 01 (hex) give 0x00011234, or 70196.
    const auto counter = [bytes](int at) {
        return uint32_t(bytes[at + 1]) | uint32_t(bytes[at]) << 8 | uint32_t(bytes[at + 3]) << 16 |
               uint32_t(bytes[at + 2]) << 24;
    };
    CNodeStatus status;
    status.address = bytes[0];
    status.obstacle = bytes[6];
    status.lock = bytes[7];
    status.memory = bytes[8];
    status.totalPackets = counter(11);
    // This counter takes bytes 15 to 18, directly after the total in 11 to 14.
    status.badPackets = counter(15);
    UpdateStatusRow(status);
    return 1;
}

void CRPNetworkStatusForm::UpdateStatusRow(const CNodeStatus& status) {
    // The address stored as item data identifies the row, so a repeated reply updates its row
    // instead of adding another, even after sorting has moved it.
    int row = m_pStatusList->FindItemByData(status.address);
    if (row < 0) {
        if (!g_setTKNetworks.IsOpen() || !g_setTarviks2.IsOpen())
            return;
        // Address 0x23 is network 2, node 3; if it has no row in the controller table its label
        // becomes "[B3]  New Node".
        const int net = status.address >> 4;
        const int node = status.address & 0x0F;
        QString label;
        try {
            // A reply from a network without a table row is dropped. The search also makes that
            // network current, which the NodeID comparison below depends on.
            if (!g_setTKNetworks.FindFirst(Crit("Net") == net))
                return;
            if (g_setTarviks2.FindFirst(Crit("NodeAddress") == node &&
                                        Crit("NodeID") == g_setTKNetworks.m_NodeID))
                label = g_setTarviks2.GetNodeLabel();
            else
                label = QStringLiteral("[%1%2]  New Node").arg(NetLetter(net)).arg(node);
        } catch (const CDatabaseException& e) {
            AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
            return;
        }
        // With sorting on, writing a cell can move the row and leave the index pointing at
        // another. Sorting is switched off only after the last early return, so it is not left
        // off.
        m_pStatusList->setSortingEnabled(false);
        row = m_pStatusList->InsertItem(0, label);
        m_pStatusList->SetItemData(row, status.address);
    } else {
        m_pStatusList->setSortingEnabled(false);
    }
    // Counters are unsigned; all bits set means the controller does not count.
    if (status.totalPackets != 0xFFFFFFFFu)
        m_pStatusList->SetItemText(row, 1, QString::asprintf("%u", status.totalPackets));
    // When a counter is skipped, its cell keeps what it showed before.
    if (status.badPackets != 0xFFFFFFFFu)
        m_pStatusList->SetItemText(row, 2, QString::asprintf("%u", status.badPackets));

    static const char* const kObstacle[] = {"Obst 1 loop trouble, ",     "Obst 2 loop trouble, ",
                                            "Obst 1 low battery, ",      "Obst 2 low battery, ",
                                            "Obst 1 status exception, ", "Obst 2 status exception, "};
    static const char* const kLock[] = {
        "Ch A locked open, ",   "Ch B locked open, ",   "Ch C locked open, ",   "Ch D locked open, ",
        "Ch A locked closed, ", "Ch B locked closed, ", "Ch C locked closed, ", "Ch D locked closed, "};
    QString text;
    // Bit n selects entry n of the table: obstacle 0x05 adds "Obst 1 loop trouble, " and "Obst 1
    // low battery, ".
    for (int bit = 0; bit < 6; ++bit)
        if (status.obstacle & (1 << bit))
            text += QLatin1String(kObstacle[bit]);
    for (int bit = 0; bit < 8; ++bit)
        if (status.lock & (1 << bit))
            text += QLatin1String(kLock[bit]);
    // Holds a single message for the engine: the lowest memory bit set wins, while the list text
    // names all of them.
    QString error;
    if (status.memory & 0x01) {
        // The comma is added only when a higher memory bit follows: 0x05 gives "Invalid memory
        // config, Log buffer overflow".
        text += (status.memory & 0x06) ? QStringLiteral("Invalid memory config, ")
                                       : QStringLiteral("Invalid memory config");
        error = QStringLiteral("Invalid Memory Config");
    }
    if (status.memory & 0x02) {
        text += (status.memory & 0x04) ? QStringLiteral("Out of memory, ") : QStringLiteral("Out of memory");
        if (error.isEmpty())
            error = QStringLiteral("TK/II Out of memory");
    }
    if (status.memory & 0x04) {
        text += QStringLiteral("Log buffer overflow");
        if (error.isEmpty())
            error = QStringLiteral("TK/II Log Buffer Overflow");
    }
    if (!error.isEmpty())
        if (CCommEngine* engine = ShownEngine())
            engine->SetErrorText(error);
    // Written even when empty, so a reply without faults clears the earlier text.
    m_pStatusList->SetItemText(row, 3, text);
    // Turning sorting on again puts the row in its place by label.
    m_pStatusList->setSortingEnabled(true);
}

// Edits the network's row in a dialog and writes it back only after acceptance and the operator
// check.
void CRPNetworkStatusForm::OnNetButton(int net) {
    CBusyCursor busy;
    try {
        if (!g_setTKNetworks.FindFirst(Crit("Net") == net)) {
            AfxMessageBox(QStringLiteral("This network has not been initialized."));
            return;
        }
        CDlgEditNetwork dialog(this);
        dialog.LoadRow(g_setTKNetworks);
        if (dialog.DoModal() != QDialog::Accepted)
            return;
        // The right is checked where the row is written, not only where the controls are greyed.
        if (!AfxCanOperatorDo(4))
            return;
        // The row is searched again because the dialog runs its own event loop, in which a status
        // reply may move the shared recordset to another network.
        if (!g_setTKNetworks.FindFirst(Crit("Net") == net))
            return;
        // Edit opens the current record for change and Update stores it, so SaveRow has to stand
        // between them.
        g_setTKNetworks.Edit();
        dialog.SaveRow(g_setTKNetworks);
        // The flag is worked out again from the hours offset just entered, for the present moment;
        // the array counts networks from 0.
        theApp.m_abDaylightSaving[net - 1] =
            IsDaylightSavingAt(CClock::Now().toSecsSinceEpoch(), dialog.m_cHoursOffset) ? 1 : 0;
        g_setTKNetworks.Update();
        // The engine's network list is filled again after the update, so it can pick up the
        // changed row.
        if (CCommEngine* engine = ShownEngine())
            engine->FillNetCombo();
    } catch (const std::bad_alloc&) {
        ReportGuardedMemoryError();
    } catch (const CDatabaseException& e) {
        ReportGuardedDatabaseError(e);
    }
}
