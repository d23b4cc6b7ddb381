// The navigation help: ten framed areas that explain the main functions; a click on one sends its
// command to the frame or the communication control form.

#include "views/RPNavigationHelp.h"

#include "views/CommControlForm.h"
#include "views/FrameCommands.h"
#include "views/MainFrame.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Builds a scrolling two-column page of framed texts and turns a mouse click on one of them into a
// WM_COMMAND message. One table holds the command, receiver, icon and text of each clickable
// frame, and the index in that table is shared by the frame array, the two column lists and the
// hit test. The constructor lays the frames out once. After that the form remembers a left press,
// and on the release it looks up the frame under the mouse and sends its command to the main frame
// or to the communication form.
struct Area {
    int id;
    int command;
    // True sends the command to the communication form, false to the main frame.
    bool toCommForm;
    QStyle::StandardPixmap icon;
    const char* text;
};

// In hit-test order.
const Area kAreas[CRPNavigationHelp::AREA_COUNT] = {
    {1648, ID_VIEW_CARDHOLDER_SETS, false, QStyle::SP_DirHomeIcon,
     "Creates individual cardholders and cardholder sets. Assigns media to cardholders and controls "
     "cardholder "
     "status (active, suspended and calendar expiration date). Assigned media can be individually suspended "
     "and/or declared lost."},
    {1320, ID_SET_INSTALLATION_TIME, false, QStyle::SP_BrowserReload,
     "Sets and synchronizes the installation time and date to the host computer's time and date."},
    {1664, ID_DROPDOWN_SETUP, false, QStyle::SP_FileDialogDetailedView,
     "Opens a submenu with entries for setting up the Global network settings, Media in the database, "
     "Network, "
     "Corvane and Printers."},
    {1663, ID_DROPDOWN_REPORTS, false, QStyle::SP_FileDialogContentsView,
     "Opens a submenu with entries for generating and displaying custom reports from installation event logs "
     "and media currently learned into the database."},
    {1666, ID_PRIORITY_ACCESS, false, QStyle::SP_MessageBoxWarning,
     "Causes all priority access doors to open and be locked open. Must be online to use this feature."},
    {1662, ID_VIEW_MONITOR, false, QStyle::SP_ComputerIcon,
     "Allows real-time monitoring and control of the installation. Monitors door status, manually opens and "
     "closes doors and allows viewing of alarms."},
    {1665, ID_DROPDOWN_BACKUP, false, QStyle::SP_DialogSaveButton,
     "Opens a submenu with entries for creating a backup copy of the installation database and for restoring "
     "the installation database from a previously saved backup copy."},
    {1667, ID_ONLINE_TOGGLE, true, QStyle::SP_DriveNetIcon,
     "Connects the Corvane program to the installation."},
    {1669, ID_PROGRAM, true, QStyle::SP_ArrowUp,
     "Generates and sends data to the installation. When the button is not grayed out, new data needs to be "
     "sent "
     "to the installation. Activating this function while offline fills the queue with data to be sent to "
     "the "
     "installation."},
    {1668, ID_EVENT_LOG_COLLECT, true, QStyle::SP_ArrowDown,
     "Collects all event logs from the installation controllers. Must be online to use this function. "},
};

// Index in kAreas of the entry with ID_ONLINE_TOGGLE. It has to move along when the table is
// reordered, because the release handler skips this index while connected.
constexpr int kConnectArea = 7;

// The wrapping label gets the width left beside the fixed 32 by 32 picture, so a box needs more
// height as the pane gets narrower.
QGroupBox* MakeArea(QWidget* parent, const QString& name, QStyle::StandardPixmap icon, const QString& text) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(name);
    // Clicks go to the form, which finds the area under the mouse.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(box);
    auto* picture = new QLabel(box);
    picture->setPixmap(parent->style()->standardIcon(icon).pixmap(32, 32));
    picture->setFixedSize(32, 32);
    picture->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(text, box);
    label->setWordWrap(true);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return box;
}

} // namespace

CRPNavigationHelp::CRPNavigationHelp(QWidget* parent) : QWidget(parent) {
    // The two columns take their heights independently, each box as tall as its text needs at the
    // pane's width; a pane too short for them scrolls instead of cutting the texts.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("areasScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, so the labels wrap to the pane and only the
    // height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    m_pContent = content;
    content->setObjectName(QStringLiteral("areas"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* columns = new QHBoxLayout(content);
    auto* leftColumn = new QVBoxLayout;
    auto* rightColumn = new QVBoxLayout;
    columns->addLayout(leftColumn, 1);
    columns->addLayout(rightColumn, 1);
    // This box is not stored in m_areas, so the hit test does not find it and a click on it sends
    // nothing.
    leftColumn->addWidget(MakeArea(content, QStringLiteral("areaTopLeft"), QStyle::SP_MessageBoxInformation,
                                   QStringLiteral("Displays this toolbar information screen.")));
    for (int i = 0; i < AREA_COUNT; ++i)
        m_areas[i] = MakeArea(content, QStringLiteral("area%1").arg(kAreas[i].id), kAreas[i].icon,
                              QString::fromLatin1(kAreas[i].text));
    // Left column: the top-left area, cardholders, monitor, reports, connect; right column: setup,
    // backup, time, priority access, event logs, program.
    for (int order : {0, 5, 3, 7})
        leftColumn->addWidget(m_areas[order]);
    // The two index lists together name each of the ten entries once; an index missing from both
    // would leave its box without a place in a layout.
    for (int order : {2, 6, 1, 4, 9, 8})
        rightColumn->addWidget(m_areas[order]);
    // Takes up the spare height at the bottom, so the boxes are not pulled apart in a tall pane.
    leftColumn->addStretch(1);
    rightColumn->addStretch(1);
    // Comes last because QScrollArea wants the content's layout in place before it takes the
    // widget over.
    scroll->setWidget(content);
}

// The extra width is that of a vertical scroll bar, so the texts keep their wanted width when the
// bar appears.
QSize CRPNavigationHelp::sizeHint() const {
    return m_pContent->sizeHint() + QSize(style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0);
}

// Maps through the scroll area up to the form, so the result changes with the scroll position and
// has to be asked for anew at each click.
QRect CRPNavigationHelp::AreaRect(int order) const {
    const QGroupBox* area = m_areas[order];
    return QRect(area->mapTo(this, QPoint(0, 0)), area->size());
}

void CRPNavigationHelp::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_bMouseDown = 1;
    QWidget::mousePressEvent(event);
}

// Where the button is released decides, not where it was pressed: a press on one box and a release
// on another runs the second box's command. A release without an earlier left press on the form is
// ignored.
void CRPNavigationHelp::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_bMouseDown)
        return;
    m_bMouseDown = 0;
    CMainFrame* frame = GetMainFrame();
    CCommControlForm* commForm = frame ? frame->GetCommForm() : nullptr;
    const QPoint point = event->position().toPoint();
    for (int i = 0; i < AREA_COUNT; ++i) {
        // While connected, a click on the connect area runs through the loop without sending
        // anything.
        if (i == kConnectArea && commForm && commForm->m_bConnected)
            continue;
        if (!AreaRect(i).contains(point))
            continue;
        // The cast gives both branches a common pointer type, as the form and the frame are
        // different classes.
        QObject* receiver = kAreas[i].toCommForm ? static_cast<QObject*>(commForm) : frame;
        SendMessage(receiver, WM_COMMAND, static_cast<WPARAM>(kAreas[i].command), 0);
        return;
    }
}
