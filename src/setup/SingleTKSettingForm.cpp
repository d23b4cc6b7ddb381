// The single-controller form's pages, Apply and closing save. Only here do the pages' values reach
// the node image and the controller row; a box without a selection keeps what the image holds.

#include "setup/SingleTKSettingForm.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "communication/UserMessages.h"
#include "database/GlobalRecordsets.h"
#include "engine/CommEngine.h"
#include "memory_image/TKConstants.h"
#include "platform/MessageBox.h"
#include "setup/TabForm.h"
#include "setup/TabNames.h"
#include "setup/TabNodeAdvanced.h"
#include "setup/TabObstacleTransmitters.h"
#include "setup/TabPortsAndPasswords.h"
#include "setup/TabRelays.h"
#include "setup/TabRemoteDevices.h"
#include "views/CommControlForm.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTabWidget>

namespace {
// Loads one controller into tab pages and carries their values back. WM_LOAD_NODE leads to
// OnLoadNode, which selects the controller in the document and builds the pages anew. Saving has a
// fixed order: SaveTabs runs each page's own save, StoreToImage copies page members into the
// document's node image and the controller row, and SaveHeader writes the image's header to its
// file. OnApply and closeEvent share this path but differ in how much they ask the operator.
constexpr uint8_t kChannelBits[4] = {1, 2, 4, 8};
// Needed before Apply or closing writes anything; loading a controller and showing its pages does
// not test it here.
constexpr int kRightConfigure = 4;
} // namespace

CSingleTKSettingForm::CSingleTKSettingForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CSingleTKSettingForm"));
    const CTabFormParts parts = BuildTabForm(this, QStringLiteral("m_tabs"), QStringLiteral("m_buttonApply"),
                                             QStringLiteral("m_buttonCancel"));
    m_tabs = parts.tabs;
    m_buttonApply = parts.apply;
    m_buttonCancel = parts.cancel;
    // Starts disabled; within this class only EnableApply changes it afterwards.
    m_buttonApply->setEnabled(false);

    connect(m_buttonApply, &QPushButton::clicked, this, &CSingleTKSettingForm::OnApply);
    connect(m_buttonCancel, &QPushButton::clicked, this, &CSingleTKSettingForm::OnCancel);
}

CSingleTKSettingForm::~CSingleTKSettingForm() = default;

LRESULT CSingleTKSettingForm::OnMessage(unsigned int message, WPARAM wParam, LPARAM) {
    // Every other message is answered with 0, which is also OnLoadNode's answer for a failed load;
    // 1 means the pages were built.
    if (message == WM_LOAD_NODE)
        return OnLoadNode(wParam);
    return 0;
}

LRESULT CSingleTKSettingForm::OnLoadNode(WPARAM tarvikID) {
    // The old pages go before the document switches controller, so none of them can be saved into
    // the next controller's image. If the load then fails, the form stays without pages and
    // HasPages keeps Apply and closing from writing.
    DeleteTabs();
    m_nTarvikID = long(tarvikID);
    CCVDoc* doc = GetOpenDoc();
    if (!doc || !doc->SelectController(m_nTarvikID)) {
        AfxMessageBox(QStringLiteral("Error loading Tarvik."));
        return 0;
    }
    // Only after SelectController has succeeded, because the pages are constructed from the
    // document and its current controller.
    CreateTabs();
    return 1;
}

void CSingleTKSettingForm::CreateTabs() {
    CCVDoc* doc = GetOpenDoc();
    m_pTabNames = new CTabNames(doc, this);
    m_pTabRelays = new CTabRelays(doc, this);
    m_pTabRS232 = new CTabRS232(doc);
    m_pTabAccessOut = new CTabAccessOut(doc, this);
    m_pTabPasswords = new CTabPasswords(doc);
    m_pTabRemoteDevices = new CTabRemoteDevices(doc);
    m_pTabObstacleTransmitters = new CTabObstacleTransmitters(doc, this);
    m_pTabNodeAdvanced = new CTabNodeAdvanced(doc);
    // addTab makes the tab widget the owner of each page, including those constructed without a
    // parent. The order of these calls is the order of the tabs.
    m_tabs->addTab(m_pTabNames, QStringLiteral("Names"));
    m_tabs->addTab(m_pTabRelays, QStringLiteral("Relays"));
    m_tabs->addTab(m_pTabRS232, QStringLiteral("RS-232"));
    m_tabs->addTab(m_pTabAccessOut, QStringLiteral("Access Out"));
    m_tabs->addTab(m_pTabPasswords, QStringLiteral("Passwords"));
    m_tabs->addTab(m_pTabRemoteDevices, QStringLiteral("Remote Device"));
    m_tabs->addTab(m_pTabObstacleTransmitters, QStringLiteral("Obstacle Transmitters"));
    m_tabs->addTab(m_pTabNodeAdvanced, QStringLiteral("Advanced"));
    m_tabs->setCurrentIndex(0);
}

void CSingleTKSettingForm::DeleteTabs() {
    // Index 0 each time, because the remaining tabs move down after a removal.
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        // removeTab only detaches the page from the tab widget, so it has to be deleted
        // separately.
        delete page;
    }
    // The pointers would otherwise dangle: HasPages judges by m_pTabNames, and SaveTabs tests each
    // pointer before using it.
    m_pTabNames = nullptr;
    m_pTabRelays = nullptr;
    m_pTabRS232 = nullptr;
    m_pTabAccessOut = nullptr;
    m_pTabPasswords = nullptr;
    m_pTabRemoteDevices = nullptr;
    m_pTabObstacleTransmitters = nullptr;
    m_pTabNodeAdvanced = nullptr;
}

void CSingleTKSettingForm::EnableApply(bool enable) {
    m_buttonApply->setEnabled(enable);
}

void CSingleTKSettingForm::SaveTabs() {
    // Both callers run this before StoreToImage, which reads the pages' members and not their
    // widgets.
    if (m_pTabNames)
        m_pTabNames->Save();
    if (m_pTabRelays)
        m_pTabRelays->Save();
    if (m_pTabRS232)
        m_pTabRS232->Save();
    if (m_pTabAccessOut)
        m_pTabAccessOut->Save();
    if (m_pTabPasswords)
        m_pTabPasswords->Save();
    if (m_pTabRemoteDevices)
        m_pTabRemoteDevices->Save();
    if (m_pTabObstacleTransmitters)
        m_pTabObstacleTransmitters->Save();
    if (m_pTabNodeAdvanced)
        m_pTabNodeAdvanced->Save();
}

void CSingleTKSettingForm::StoreToImage() {
    CCVDoc* doc = GetOpenDoc();
    if (!doc || !HasPages())
        return;
    CTKNodeSettingsMemory& image = doc->m_nodeSettings;
    // A box without a selection (a stored value beyond its list) keeps what the image holds.
    const auto setIndex = [](int index, auto set) {
        if (index >= 0)
            set(index);
    };

    // Needs no test of its own, since HasPages above checks exactly this pointer. The other pages
    // are tested one by one below.
    CTabNames& names = *m_pTabNames;
    // A false flag makes these GetSet calls write, a true one makes them read. Name 1 is the
    // controller's; the channels use 4 to 7, so the third channel (c = 2) goes to 6.
    image.GetSetName(&names.m_strControllerName, 1, false);
    for (int c = 0; c < 4; ++c)
        image.GetSetName(&names.m_astrChannelName[size_t(c)], 4 + c, false);
    setIndex(names.m_nAntiPassBackTime, [&](int v) { image.GetSetAntiPassBackTime(&v, false); });
    setIndex(names.m_nKeypadStrikes, [&](int v) { image.GetSetKeypadStrikes(&v, false); });
    setIndex(names.m_nNetworkAddress, [&](int v) { image.GetSetNetworkAddress(&v, false); });
    setIndex(names.m_nRadioDirection, [&](int v) { image.GetSetIntegralRadioDirection(&v, false); });
    int doorAjar = names.m_nDoorAjarTime;
    image.GetSetDoorAjarTime(&doorAjar, false);
    // Only a new size is written: "Max" sized again would change a log nobody touched.
    int storedLog = 0;
    image.GetSetEventLogSize(&storedLog, true, 0, nullptr);
    // With 2 stored, a selection of 2 or of -1 writes nothing, while a selection of 3 is written.
    if (names.m_nEventLogSize >= 0 && names.m_nEventLogSize != storedLog) {
        // The call takes a pointer to a plain int, so it gets a copy and the page's own selection
        // cannot change through it.
        int setting = names.m_nEventLogSize;
        image.GetSetEventLogSize(&setting, false, doc->AddUsedPages(0), &doc->m_nSmallestEE);
    }
    for (int c = 0; c < 4; ++c) {
        int on = names.m_abPriorityAccess[size_t(c)] ? 1 : 0;
        // The mask picks the channel: c = 2 passes 4, the third bit.
        image.GetSetPriorityAccessDoor(&on, kChannelBits[c], false);
    }

    if (m_pTabRS232) {
        if (m_pTabRS232->m_nDevice >= 0) {
            // The record is read whole, only byte 1 is replaced, and then it is written back, so
            // its other bytes keep their stored values.
            uint8_t record[TK_RS232_SIZE] = {};
            image.GetSetRS232Settings(record, true);
            record[1] = uint8_t(m_pTabRS232->m_nDevice);
            image.GetSetRS232Settings(record, false);
        }
        // Outside the test above, so the three strings are stored even when no device is selected.
        for (int i = 0; i < 3; ++i)
            image.GetSetModemString(&m_pTabRS232->m_astrModemString[size_t(i)], i, false);
    }
    if (m_pTabAccessOut) {
        CTabAccessOut& out = *m_pTabAccessOut;
        setIndex(out.m_nFormat, [&](int v) { image.GetSetAccessOutFormat(&v, false); });
        setIndex(out.m_nMode, [&](int v) { image.GetSetAccessOutMode(&v, false); });
        int facility = out.m_nFacilityCode;
        image.GetSetAccessOutFacilityCode(&facility, false);
        int offset = out.m_bButtonOffset;
        image.GetSetAccessOutButtonOffset(&offset, false);
    }
    if (m_pTabPasswords) {
        image.GetSetRemoteAccessPassword(&m_pTabPasswords->m_strRemoteAccess, false);
        image.GetSetProgrammingPassword(&m_pTabPasswords->m_strProgramming, false);
    }

    CSetTarviks2& set = g_setTarviks2;
    try {
        // Leaving here skips only the row. The image already holds the new values, and the callers
        // carry on after the return.
        if (!set.IsOpen() || !set.FindFirst(Crit("TarvikID") == qint32(m_nTarvikID)))
            return;
        set.Edit();
        // The row repeats the names and priority flags just put into the image, with channels 0 to
        // 3 as relays A to D. Both have to be kept in step when a field is added.
        set.m_TarvikName = names.m_strControllerName;
        set.m_RelayAName = names.m_astrChannelName[0];
        set.m_RelayBName = names.m_astrChannelName[1];
        set.m_RelayCName = names.m_astrChannelName[2];
        set.m_RelayDName = names.m_astrChannelName[3];
        set.m_EmergA = names.m_abPriorityAccess[0];
        set.m_EmergB = names.m_abPriorityAccess[1];
        set.m_EmergC = names.m_abPriorityAccess[2];
        set.m_EmergD = names.m_abPriorityAccess[3];
        // The same rule as for the image: without a selection the stored address stays.
        if (names.m_nNetworkAddress >= 0)
            set.m_NodeAddress = quint8(names.m_nNetworkAddress);
        set.Update();
    } catch (const CDatabaseException& e) {
        // A failure between Edit and Update leaves the shared recordset in edit mode, so the
        // pending edit is dropped before the message appears. The exception ends here, and the
        // caller continues with what the image holds.
        if (set.GetEditMode() != CRecordset::dbEditNone)
            set.CancelUpdate();
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
}

void CSingleTKSettingForm::SaveHeader(bool ask) {
    CCVDoc* doc = GetOpenDoc();
    if (!doc)
        return;
    CTKNodeSettingsMemory& image = doc->m_nodeSettings;
    QFile& file = image.m_file;
    if (!file.isOpen()) {
        // The path is set only while the file is closed, as QFile requires.
        file.setFileName(image.m_path);
        // ExistingOnly makes a missing image file fail with the message instead of creating an
        // empty one.
        if (image.m_path.isEmpty() ||
            !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
            AfxMessageBox(QStringLiteral("Error in saving data to TK/II file"));
            return;
        }
    }
    // Without questions only a new event-log size is asked about.
    const bool changed = ask ? doc->CheckNodeSettingsChanged() != 0 : image.ConfirmChanges(false) != 0;
    // Without a reported change the file is merely opened and closed again.
    if (changed) {
        doc->SetDataToProgram(true);
        image.SaveHeader(&file);
    }
    // Closed on both paths, so the next save takes its path from the image again.
    file.close();
}

void CSingleTKSettingForm::OnApply() {
    if (!HasPages() || !AfxCanOperatorDo(kRightConfigure))
        return;
    CCVDoc* doc = GetOpenDoc();
    if (!doc)
        return;
    // From here on, closing the form saves again; if Apply never got this far, closing writes
    // nothing.
    m_bApplied = true;
    ResetProgramTarget();
    // Cleared before SaveTabs, so that a value left from earlier is not mistaken for a change made
    // by this Apply.
    g_bSubsetsChanged = false;
    SaveTabs();
    StoreToImage();
    if (g_bSubsetsChanged) {
        // The directory is laid out anew: the whole node goes at the next Program. The header waits
        // for the closing save.
        int net = 0;
        int node = 0;
        doc->GetNetAddress(&net);
        doc->GetSetNodeAddress(&node, true);
        CCommControlForm* comm = GetCommForm();
        // The communication form's engine is preferred, with the global one used when there is no
        // such form. With neither, no reprogramming is requested.
        CCommEngine* engine = comm ? &comm->Engine() : g_pCommEngine;
        if (engine)
            engine->ForceReprogramNode(uint8_t(net), uint8_t(node));
        g_bSubsetsChanged = false;
        return;
    }
    SaveHeader(false);
}

void CSingleTKSettingForm::OnCancel() {
    // Cleared before the view changes: if the frame closes this form as a result, closeEvent finds
    // no Apply and saves nothing. Values written by an earlier Apply stay.
    m_bApplied = false;
    if (CMainFrame* frame = GetMainFrame())
        frame->OnViewNetwork();
}

void CSingleTKSettingForm::closeEvent(QCloseEvent* event) {
    // Edits after an Apply are saved as far as the operator confirms each of them.
    if (!m_bClosed && m_bApplied && HasPages() && AfxCanOperatorDo(kRightConfigure)) {
        // The same order as in OnApply: the pages first, then the image and row, then the file.
        SaveTabs();
        StoreToImage();
        SaveHeader(true);
    }
    // A second close event finds this set and repeats neither the save nor its questions.
    m_bClosed = true;
    QWidget::closeEvent(event);
}
