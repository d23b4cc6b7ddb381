// The Dialing page: lists the configured modems fast enough for the controllers' line, and keeps
// new modems and dialling rules in the program settings at once.

#include "setup/TabCVModemProberties.h"

#include "application/CVApp.h"
#include "application/ProgramHelpers.h"
#include "communication/Modem.h"
#include "platform/MessageBox.h"
#include "platform/SerialDevices.h"
#include "platform/SettingsStore.h"
#include "setup/DlgAddModem.h"
#include "setup/DlgDialingProperties.h"
#include "views/DoModal.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// The resources live in a static library: registered by hand before their first use.
static void InitResources() {
    // The macro stands in a plain function at file scope because Qt does not allow it inside a
    // namespace, so it cannot move into the anonymous one below.
    Q_INIT_RESOURCE(corvane);
}

namespace {
// A modem slower than this cannot keep up with the controllers' line.
constexpr int kLowestRate = 9600;
} // namespace

// Only builds the controls. The line list stays empty until showEvent first runs OnInitDialog,
// which leaves the owner time to set m_nSelectedLine.
CTabCVModemProberties::CTabCVModemProberties(QWidget* parent) : QWidget(parent) {
    InitResources();
    setObjectName(QStringLiteral("CTabCVModemProberties"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Connect using"), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* lineRow = new QHBoxLayout;
    m_pIcon = new QLabel(group);
    m_pIcon->setObjectName(QStringLiteral("id1008"));
    m_pIcon->setFixedSize(32, 32);
    lineRow->addWidget(m_pIcon);
    lineRow->addWidget(new QLabel(QStringLiteral("Line:"), group));
    m_pLines = new QComboBox(group);
    m_pLines->setObjectName(QStringLiteral("id1006"));
    m_pLines->setMinimumWidth(260);
    lineRow->addWidget(m_pLines, 1);
    groupLayout->addLayout(lineRow);
    auto* buttonRow = new QHBoxLayout;
    m_pProperties = new QPushButton(QStringLiteral("Dialing properties..."), group);
    m_pProperties->setObjectName(QStringLiteral("id1573"));
    buttonRow->addWidget(m_pProperties);
    m_pAddModem = new QPushButton(QStringLiteral("Add modem..."), group);
    m_pAddModem->setObjectName(QStringLiteral("buttonAddModem"));
    buttonRow->addWidget(m_pAddModem);
    m_pChangeModem = new QPushButton(QStringLiteral("Change modem..."), group);
    m_pChangeModem->setObjectName(QStringLiteral("buttonChangeModem"));
    buttonRow->addWidget(m_pChangeModem);
    m_pRemoveModem = new QPushButton(QStringLiteral("Remove modem"), group);
    m_pRemoveModem->setObjectName(QStringLiteral("buttonRemoveModem"));
    buttonRow->addWidget(m_pRemoveModem);
    buttonRow->addStretch();
    groupLayout->addLayout(buttonRow);
    m_pNote = new QLabel(group);
    m_pNote->setObjectName(QStringLiteral("labelModemNote"));
    m_pNote->setWordWrap(true);
    m_pNote->hide();
    groupLayout->addWidget(m_pNote);
    layout->addWidget(group);
    layout->addStretch();
    // activated comes only from a choice by the user, while currentIndexChanged also fires when
    // code changes the box. Refilling the list therefore refreshes the buttons but does not touch
    // g_pModem; StoreModems has to call OnSelchangeLine itself.
    connect(m_pLines, &QComboBox::activated, this, &CTabCVModemProberties::OnSelchangeLine);
    connect(m_pProperties, &QPushButton::clicked, this, &CTabCVModemProberties::OnDialingProperties);
    connect(m_pAddModem, &QPushButton::clicked, this, &CTabCVModemProberties::OnAddModem);
    connect(m_pChangeModem, &QPushButton::clicked, this, &CTabCVModemProberties::OnChangeModem);
    connect(m_pRemoveModem, &QPushButton::clicked, this, &CTabCVModemProberties::OnRemoveModem);
    connect(m_pLines, &QComboBox::currentIndexChanged, this, &CTabCVModemProberties::EnableModemButtons);
}

// Show events come again whenever the page reappears; the flag keeps a later one from refilling
// the list and dropping a choice not yet taken.
void CTabCVModemProberties::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_bInitialized)
        OnInitDialog();
}

void CTabCVModemProberties::OnInitDialog() {
    m_bInitialized = true;
    if (FillLineList())
        ShowLineIcon();
    const bool canConfigure = AfxCanOperatorDo(4);
    m_pLines->setEnabled(canConfigure);
    m_pProperties->setEnabled(canConfigure);
    // Needed besides the signal: with no modem to list the index stays at -1, nothing is emitted,
    // and the buttons would keep the state they were built with.
    EnableModemButtons();
}

void CTabCVModemProberties::EnableModemButtons() {
    const bool canConfigure = AfxCanOperatorDo(4);
    // The limit counts every configured modem, also those too slow to appear in the list.
    m_pAddModem->setEnabled(canConfigure && theApp.m_acbProgramSetting.m_dialing.m_astrModemDevices.size() <
                                                CDialingSettings::MAX_MODEMS);
    m_pChangeModem->setEnabled(canConfigure && m_pLines->currentIndex() >= 0);
    m_pRemoveModem->setEnabled(canConfigure && m_pLines->currentIndex() >= 0);
}

// Rebuilds the list from the settings and returns true only when it holds at least one line. The
// box, icon and note are reset first, so an early return leaves nothing of the former state on the
// page.
bool CTabCVModemProberties::FillLineList() {
    m_pLines->clear();
    m_pIcon->clear();
    m_pNote->hide();
    const CDialingSettings& settings = theApp.m_acbProgramSetting.m_dialing;
    if (!settings.m_bModemListRead) {
        AfxMessageBox(QStringLiteral("Error initializing telephony resources"), MB_ICONEXCLAMATION);
        return false;
    }
    const int count = int(settings.m_astrModemDevices.size());
    // The full count goes to the modem object, not the number of lines shown, because device
    // numbers index the full configured list.
    if (g_pModem)
        g_pModem->m_dwNumDevs = quint32(count);
    if (count == 0) {
        // Said on the page, beside the button that mends it, rather than in a box before the page.
        m_pNote->setText(
            QStringLiteral("You have no telephony devices (modems) configured") +
            QStringLiteral(". To dial networks through a modem, add one with \"Add modem...\"."));
        m_pNote->show();
        return false;
    }
    // An index past the end means no choice: with 2 modems, a line of 3 becomes -1.
    if (m_nSelectedLine >= count)
        m_nSelectedLine = -1;
    // Row and device number differ once a modem is skipped. With rates 2400, 9600 and 19200, rows
    // 0 and 1 carry devices 1 and 2, and a chosen line of 2 selects row 1. Code that needs the
    // device must read the item's data, not the row.
    for (int device = 0; device < count; ++device) {
        // An AT modem carries data calls and dials: only its rate can rule it out.
        if (settings.ModemRate(device) < kLowestRate)
            continue;
        m_pLines->addItem(settings.m_astrModemDevices[device], device);
        if (device == m_nSelectedLine)
            m_pLines->setCurrentIndex(m_pLines->count() - 1);
    }
    if (m_pLines->count() == 0) {
        AfxMessageBox(QStringLiteral("Could not find any modems"), MB_ICONEXCLAMATION);
        return false;
    }
    // A combo box selects its first item by itself when it is filled. Without this, a chosen line
    // that is -1 or too slow to be listed would show the first modem as if it had been picked.
    if (m_pLines->findData(m_nSelectedLine) < 0)
        m_pLines->setCurrentIndex(-1);
    return true;
}

void CTabCVModemProberties::ShowLineIcon() {
    if (m_pLines->currentIndex() < 0)
        return;
    // The path resolves only after InitResources has registered the resources, which the
    // constructor does first.
    m_pIcon->setPixmap(QPixmap(QStringLiteral(":/corvane/modem.xpm")));
}

void CTabCVModemProberties::TakeControls() {
    if (!m_bInitialized)
        return;
    // The empty box of a page not yet filled would read as -1 and wipe the line set from outside,
    // hence the check above.
    m_nSelectedLine = m_pLines->currentIndex() < 0 ? -1 : m_pLines->currentData().toInt();
}

void CTabCVModemProberties::OnSelchangeLine() {
    ShowLineIcon();
    // Hands over the device number kept in the item. With nothing selected the modem object keeps
    // the device it had.
    if (g_pModem && m_pLines->currentIndex() >= 0)
        g_pModem->m_dwDeviceID = quint32(m_pLines->currentData().toInt());
}

void CTabCVModemProberties::OnDialingProperties() {
    if (!AfxCanOperatorDo(4) || (g_pModem && !g_pModem->InitTapi()))
        return;
    CDialingSettings& settings = theApp.m_acbProgramSetting.m_dialing;
    CDlgDialingProperties dialog(settings, this);
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    // The live settings are replaced only after the dialog is accepted, and are then written and
    // synced.
    settings = dialog.Settings();
    // The rules apply at once, as the modem link reads them at the next dial.
    CSettingsStore store;
    SaveDialingSettings(store, settings);
    store.Sync();
}

// Appends device and rate as a pair. The right and the limit are checked here as well as in the
// button's state.
void CTabCVModemProberties::OnAddModem() {
    CDialingSettings& settings = theApp.m_acbProgramSetting.m_dialing;
    if (!AfxCanOperatorDo(4) || settings.m_astrModemDevices.size() >= CDialingSettings::MAX_MODEMS)
        return;
    CDlgAddModem dialog(SerialDevicesPresent(), settings.m_astrModemDevices, this);
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    // Each modem keeps its rate at its own number.
    while (settings.m_anModemRates.size() < settings.m_astrModemDevices.size())
        settings.m_anModemRates << settings.ModemRate(int(settings.m_anModemRates.size()));
    // Both lists have equal length here, so the new device and its rate land on the same index.
    // With 3 devices and 1 stored rate, the loop first fills rates 1 and 2, and the new pair
    // becomes number 3.
    settings.m_astrModemDevices << dialog.m_strDevice;
    settings.m_anModemRates << dialog.m_nRate;
    StoreModems(int(settings.m_astrModemDevices.size()) - 1);
}

void CTabCVModemProberties::OnChangeModem() {
    CDialingSettings& settings = theApp.m_acbProgramSetting.m_dialing;
    const int index = m_pLines->currentIndex() < 0 ? -1 : m_pLines->currentData().toInt();
    if (!AfxCanOperatorDo(4) || index < 0 || index >= settings.m_astrModemDevices.size())
        return;
    // A copy without the modem being changed, so its own device is not among those the dialog is
    // told are taken.
    QStringList others = settings.m_astrModemDevices;
    others.removeAt(index);
    CDlgAddModem dialog(SerialDevicesPresent(), others, this);
    dialog.SetModem(settings.m_astrModemDevices[index], settings.ModemRate(index));
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    // The rate list may be shorter than the device list; writing at index below needs an entry
    // there.
    while (settings.m_anModemRates.size() < settings.m_astrModemDevices.size())
        settings.m_anModemRates << settings.ModemRate(int(settings.m_anModemRates.size()));
    settings.m_astrModemDevices[index] = dialog.m_strDevice;
    settings.m_anModemRates[index] = dialog.m_nRate;
    StoreModems(index);
}

void CTabCVModemProberties::OnRemoveModem() {
    CDialingSettings& settings = theApp.m_acbProgramSetting.m_dialing;
    const int index = m_pLines->currentIndex() < 0 ? -1 : m_pLines->currentData().toInt();
    if (!AfxCanOperatorDo(4) || index < 0 || index >= settings.m_astrModemDevices.size())
        return;
    if (AfxMessageBox(QStringLiteral("Remove the modem %1?").arg(settings.m_astrModemDevices[index]),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Filled up before the removal, so that both lists lose the entry of the same modem and the
    // later pairs stay together.
    while (settings.m_anModemRates.size() < settings.m_astrModemDevices.size())
        settings.m_anModemRates << settings.ModemRate(int(settings.m_anModemRates.size()));
    settings.m_astrModemDevices.removeAt(index);
    settings.m_anModemRates.removeAt(index);
    // The modems after it move up one number: the stored choice follows its modem.
    int& stored = theApp.m_acbProgramSetting.m_nSelectedModem;
    // With 2 stored, removing 1 gives 1, removing 2 gives -1 and removing 3 leaves 2. A stored -1
    // stays -1, as no index is below it.
    stored = stored == index ? -1 : stored > index ? stored - 1 : stored;
    CSettingsStore store;
    theApp.SaveProgramSettings(store);
    store.Sync();
    StoreModems(-1);
}

// Shared last step of adding, changing and removing: writes the modem list, then rebuilds the page
// from it. The caller must have updated the settings already.
void CTabCVModemProberties::StoreModems(int selected) {
    const CDialingSettings& settings = theApp.m_acbProgramSetting.m_dialing;
    CSettingsStore store;
    SaveDialingSettings(store, settings);
    store.Sync();
    // Set before the refill, since FillLineList reads it to pick the row.
    m_nSelectedLine = selected;
    m_bInitialized = true;
    if (FillLineList())
        ShowLineIcon();
    // Selecting a row in code does not emit activated, so the new device number is passed on here.
    OnSelchangeLine();
    EnableModemButtons();
}
