// The global settings form's pages and buttons. Apply saves only with right 5, page by page in the
// order the settings depend on; the door schedules reach the controller rows when the form is left.

#include "setup/NetworkSettingDlg.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "setup/TabBrightfobTransmitters.h"
#include "setup/TabButtonSchedule.h"
#include "setup/TabDoorSchedules.h"
#include "setup/TabFacilityCodes.h"
#include "setup/TabForm.h"
#include "setup/TabHolidays.h"
#include "setup/TabTelephoneEntry.h"
#include "setup/TabTimeZones.h"
#include "setup/TabValidationGroups.h"
#include "views/MainFrame.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTabWidget>

CNetworkSettingDlg::CNetworkSettingDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CNetworkSettingDlg"));
    const CTabFormParts parts =
        BuildTabForm(this, QStringLiteral("id1171"), QStringLiteral("id1575"), QStringLiteral("id1026"));
    m_tabs = parts.tabs;
    m_buttonApply = parts.apply;
    m_buttonCancel = parts.cancel;

    connect(m_buttonApply, &QPushButton::clicked, this, &CNetworkSettingDlg::OnApply);
    connect(m_buttonCancel, &QPushButton::clicked, this, &CNetworkSettingDlg::OnCancel);
    OnInitialUpdate();
}

CNetworkSettingDlg::~CNetworkSettingDlg() = default;

void CNetworkSettingDlg::OnInitialUpdate() {
    // The pages read the settings image the document loaded when the installation was opened.
    CCVDoc* doc = GetOpenDoc();
    m_pTabValidationGroups = new CTabValidationGroups(doc, this);
    m_pTabTimeZones = new CTabTimeZones(doc);
    m_pTabDoorSchedules = new CTabDoorSchedules(this);
    m_tabs->addTab(m_pTabValidationGroups, QStringLiteral("Validation Groups"));
    m_tabs->addTab(m_pTabTimeZones, QStringLiteral("Time Zones"));
    m_tabs->addTab(m_pTabDoorSchedules, QStringLiteral("Door Schedules"));
    m_pTabButtonSchedule = new CTabButtonSchedule(doc);
    m_pTabFacilityCodes = new CTabFacilityCodes(doc);
    m_pTabTelephoneEntry = new CTabTelephoneEntry(doc, this);
    m_pTabBrightfobTransmitters = new CTabBrightfobTransmitters(doc);
    m_pTabHolidays = new CTabHolidays(doc);
    m_tabs->addTab(m_pTabButtonSchedule, QStringLiteral("Button Schedule"));
    m_tabs->addTab(m_pTabFacilityCodes, QStringLiteral("Facility/Site Codes"));
    m_tabs->addTab(m_pTabTelephoneEntry, QStringLiteral("Telephone Directory"));
    m_tabs->addTab(m_pTabBrightfobTransmitters, QStringLiteral("Brightfob Transmitters"));
    m_tabs->addTab(m_pTabHolidays, QStringLiteral("Time && Calendar"));
    m_tabs->setCurrentIndex(0);
    connect(m_tabs, &QTabWidget::currentChanged, this, [] { CBusyCursor wait; });
}

void CNetworkSettingDlg::EnableApply(bool enable) {
    if (m_buttonApply)
        m_buttonApply->setEnabled(enable);
}

void CNetworkSettingDlg::SaveAllTabs() {
    if (m_pTabTelephoneEntry)
        m_pTabTelephoneEntry->SaveTelephoneEntry();
    if (m_pTabFacilityCodes)
        m_pTabFacilityCodes->Save();
    if (m_pTabValidationGroups)
        m_pTabValidationGroups->Save();
    if (m_pTabTimeZones)
        m_pTabTimeZones->Save();
    if (m_pTabDoorSchedules)
        m_pTabDoorSchedules->Save();
    if (m_pTabButtonSchedule)
        m_pTabButtonSchedule->Save();
    if (m_pTabBrightfobTransmitters)
        m_pTabBrightfobTransmitters->Save();
    if (m_pTabHolidays)
        m_pTabHolidays->Save();
}

void CNetworkSettingDlg::OnApply() {
    // Apply stays available to everybody; only right 5 saves.
    if (!AfxCanOperatorDo(5))
        return;
    CCVDoc* doc = GetOpenDoc();
    if (!doc)
        return;
    ResetProgramTarget();
    SaveAllTabs();
    if (m_pTabDoorSchedules)
        m_pTabDoorSchedules->SaveDoorSchedules(false);
    if ((m_pTabDoorSchedules && m_pTabDoorSchedules->m_bChanged) || m_bTelephoneEntryChanged)
        doc->SetDataToProgram(true);
    doc->LoadSaveGlobalSettings(false, false);
}

void CNetworkSettingDlg::OnCancel() {
    if (m_pTabDoorSchedules)
        m_pTabDoorSchedules->m_bDiscard = true;
    if (CMainFrame* frame = GetMainFrame())
        frame->OnViewCardholderSets();
}

void CNetworkSettingDlg::closeEvent(QCloseEvent* event) {
    // Leaving asks nothing and applies nothing but the door schedules; a store that changes a row
    // leaves data to program, as the table and the controllers now differ.
    if (m_pTabDoorSchedules && !m_pTabDoorSchedules->m_bDiscard) {
        CCVDoc* doc = GetOpenDoc();
        if (m_pTabDoorSchedules->SaveDoorSchedules(true) && doc)
            doc->SetDataToProgram(true);
        // Stored once: a second close finds nothing left to store.
        m_pTabDoorSchedules->m_bDiscard = true;
    }
    QWidget::closeEvent(event);
}
