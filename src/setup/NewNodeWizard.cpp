// The new-controller wizard's pages. The module is read from that node's memory reply only, and a
// module too small for what the installation's images already use is refused.

#include "setup/NewNodeWizard.h"

#include "application/CVDoc.h"
#include "communication/CommCommand.h"
#include "communication/Frame.h"
#include "communication/UserMessages.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "memory_image/NodeAddress.h"
#include "platform/MessageBox.h"
#include "setup/RPNetworkStatusForm.h"
#include "views/FrameHelpers.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The memory reply is read up to frame byte 18 (the last firmware character), then the CRC.
constexpr int kModuleInfoLen = 19 + 2;

// One row of the module table: type is compared with byte 4 of the memory reply, text is what the
// page shows, and sizeKB is compared directly with the document's page counts, so one page counts
// as 1 KB.
struct ModuleType {
    uint8_t type;
    const char* text;
    int sizeKB;
};
// The modules a controller can be learned with.
constexpr ModuleType kModuleTypes[] = {
    {0x40, "X-Large (256K)", 256}, {0x50, "Large (128K)", 128}, {0x60, "Medium (64K)", 64}};

// Returns a pointer into the static table, so nobody frees it. Type 0x50 gives the 128 KB row; a
// type that is not listed, such as 0x70, gives nullptr and the caller must test for it.
const ModuleType* FindModuleType(uint8_t type) {
    for (const ModuleType& module : kModuleTypes)
        if (module.type == type)
            return &module;
    return nullptr;
}

} // namespace

CWizardNewNode1::CWizardNewNode1(QWidget* parent) : QWizardPage(parent), m_editName(new QLineEdit(this)) {
    setObjectName(QStringLiteral("CWizardNewNode1"));
    auto* layout = new QFormLayout(this);
    m_editName->setObjectName(QStringLiteral("id1115"));
    m_editName->setMaxLength(NAME_LENGTH);
    layout->addRow(QStringLiteral("TK/II name:"), m_editName);
    const int ids[4] = {1129, 1140, 1147, 1153};
    for (int channel = 0; channel < 4; ++channel) {
        // Channel 2 gives 'A' + 2, so the edit starts with Access_C. validatePage puts the same
        // text back when the operator empties the field.
        auto* edit = new QLineEdit(QStringLiteral("Access_%1").arg(QChar(u'A' + channel)), this);
        edit->setObjectName(QStringLiteral("id%1").arg(ids[channel]));
        edit->setMaxLength(NAME_LENGTH);
        layout->addRow(QStringLiteral("Channel %1:").arg(QChar(u'A' + channel)), edit);
        m_editChannels[size_t(channel)] = edit;
    }
}

QString CWizardNewNode1::ControllerName() const {
    return m_editName->text();
}

QString CWizardNewNode1::ChannelName(int channel) const {
    return m_editChannels[size_t(channel)]->text();
}

// The title is set on entry, not in the constructor, because wizard() finds the wizard only after
// addPage. Each page sets its own, so going back also restores the right step text.
void CWizardNewNode1::initializePage() {
    wizard()->setWindowTitle(m_strStepTitle);
}

// Runs when the operator leaves the page forwards; false keeps the wizard here. An empty
// controller name is accepted, while empty channel names are replaced by their defaults.
bool CWizardNewNode1::validatePage() {
    // The edits hold 24 characters; a longer text put in by other means is refused, not cut.
    if (m_editName->text().size() > NAME_LENGTH)
        return false;
    for (QLineEdit* edit : m_editChannels)
        if (edit->text().size() > NAME_LENGTH)
            return false;
    // Filled in only after every length check has passed, so a refused page keeps its fields as
    // they were typed.
    for (int channel = 0; channel < 4; ++channel)
        if (m_editChannels[size_t(channel)]->text().isEmpty())
            m_editChannels[size_t(channel)]->setText(QStringLiteral("Access_%1").arg(QChar(u'A' + channel)));
    return true;
}

// The net and node are kept for two uses: they address the memory request, and they decide whether
// a reply belongs to this page.
CWizardNewNode2::CWizardNewNode2(uint8_t net, uint8_t node, QWidget* parent)
    : QWizardPage(parent), m_ucNet(net), m_ucNode(node),
      m_stSize(new QLabel(QStringLiteral("Retrieving information..."), this)) {
    setObjectName(QStringLiteral("CWizardNewNode2"));
    auto* layout = new QVBoxLayout(this);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Memory module size:"), this));
    m_stSize->setObjectName(QStringLiteral("id1426"));
    sizeRow->addWidget(m_stSize, 1);
    layout->addLayout(sizeRow);
    auto* warningRow = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    warningRow->addWidget(icon);
    auto* warning =
        new QLabel(QStringLiteral("Warning: This will erase ALL data in the memory of this TK/II. All "
                                  "transmitters will be deleted and everything set to defaults."),
                   this);
    warning->setWordWrap(true);
    warningRow->addWidget(warning, 1);
    layout->addLayout(warningRow);
    layout->addStretch(1);
}

QString CWizardNewNode2::SizeText() const {
    return m_stSize->text();
}

// QWizard asks this to enable Finish. It turns true only in OnReceivedModuleInfo, so a controller
// cannot be learned before its module is known and large enough.
bool CWizardNewNode2::isComplete() const {
    return m_bComplete;
}

// Runs each time the page is entered with Next, so going back and forward reads the module again.
// When offline, or without a net object, nothing is queued and Finish stays disabled.
void CWizardNewNode2::initializePage() {
    wizard()->setWindowTitle(m_strStepTitle);
    // Withdraws an earlier approval before the new request; the signal makes the wizard ask
    // isComplete again.
    m_bComplete = false;
    emit completeChanged();
    if (!RequireOnline(true) || !g_pNet)
        return;
    // 512 bytes from memory offset 0 (bank 0, address 0x8000). The reply finds this page only while
    // it exists: the command's window is a guarded pointer.
    auto* request =
        new CCommCommand(READ_MEMORY_COMMAND, m_ucNet, m_ucNode, 0, 0x00, 0x80, 0x00, 0x02, 0x00, 0);
    // Set before queueing, so that the command already names its receiver when the engine takes it
    // from the queue.
    request->pWnd = this;
    g_pNet->QueueCommand(request);
    ++m_nRequests;
    if (CCommEngine* engine = ShownEngine())
        engine->ProcessQueue();
}

LRESULT CWizardNewNode2::OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RECEIVED_MEMORY)
        return OnReceivedModuleInfo(wParam, lParam);
    if (message == WM_COMMAND_NAK)
        return OnCommProgress(wParam);
    return 0;
}

// Accepts a reply only if it is long enough and its first byte is the address of this node. Memory
// starts at frame byte 2, so type byte 4 is memory byte 2, and the version in bytes 16 to 18 is
// memory bytes 14 to 16. Only an approved module sets m_bComplete.
LRESULT CWizardNewNode2::OnReceivedModuleInfo(WPARAM length, LPARAM frame) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame);
    if (!bytes || length < WPARAM(kModuleInfoLen) || bytes[0] != MakeNodeAddress(m_ucNet, m_ucNode))
        return 0;
    m_version = {char(bytes[16]), char(bytes[17]), char(bytes[18])};
    const uint8_t type = bytes[4];
    const ModuleType* module = FindModuleType(type);
    if (!module) {
        m_stSize->setText(QStringLiteral("Non-supported memory module type"));
        return 0;
    }
    m_stSize->setText(QString::fromLatin1(module->text));
    const int sizeKB = module->sizeKB;
    CCVDoc* doc = GetActiveDoc();
    // A 64 KB module is refused when an image uses 65 pages and accepted at 64. Returning here
    // leaves m_bComplete false, so the wizard can only be cancelled or taken back.
    if (doc && doc->GetLargestUsedPages() > sizeKB) {
        AfxMessageBox(QStringLiteral("The memory module for this TK/II is too small to hold the current data "
                                     "stored in the Corvane database."));
        return 1;
    }
    // Type and flag are stored before the signal, because the wizard calls isComplete while
    // handling it.
    m_ucModuleType = type;
    m_bComplete = true;
    emit completeChanged();
    // Filled only while it still holds -1. With a 128 KB module and 10 from AddUsedPages(0), it
    // becomes 128 - 2 - 10 = 116.
    if (doc && doc->m_nSmallestEE == -1)
        doc->m_nSmallestEE = sizeKB - 2 - doc->AddUsedPages(0);
    return 1;
}

// Only the label changes; completeness is left alone, so a later valid reply can still finish the
// page. Returns 0 for the three known codes and 1 for others.
LRESULT CWizardNewNode2::OnCommProgress(WPARAM code) {
    switch (code) {
    case 1:
        m_stSize->setText(QStringLiteral("CRC error, retrying..."));
        return 0;
    case 2:
        m_stSize->setText(QStringLiteral("Wrong passwork."));
        return 0;
    case 3:
        m_stSize->setText(QStringLiteral("Time out."));
        return 0;
    default:
        return 1;
    }
}

// The pages are created without a parent; addPage hands them to the wizard, which deletes them.
// The step titles only have to be set before the wizard is shown, as initializePage reads them.
CNewNodeWizard::CNewNodeWizard(uint8_t net, uint8_t node, QWidget* parent)
    : QWizard(parent), m_pPage1(new CWizardNewNode1), m_pPage2(new CWizardNewNode2(net, node)) {
    setObjectName(QStringLiteral("CNewNodeWizard"));
    setWindowTitle(QStringLiteral("Properties for the new node"));
    setWizardStyle(QWizard::ClassicStyle);
    setOptions(options() | QWizard::NoBackButtonOnStartPage);
    m_pPage1->m_strStepTitle = QStringLiteral("Step 1 of 2, Names");
    m_pPage2->m_strStepTitle = QStringLiteral("Step 2 of 2, TK/II setup");
    addPage(m_pPage1);
    addPage(m_pPage2);
}
