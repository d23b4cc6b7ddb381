// The view classes by name: the frame builds a pane's view only from what is registered here, and
// this folder's views are registered at the program's wiring point.

#include "views/ViewClasses.h"

#include "views/CommControlForm.h"
#include "views/MainMenu.h"
#include "views/MenuEventLog.h"
#include "views/MenuMedias.h"
#include "views/MenuMonitorDlg.h"
#include "views/MenuReports.h"
#include "views/MenuUsers.h"
#include "views/MonitorForm.h"
#include "views/RPBlankPane.h"
#include "views/RPEntryCodes.h"
#include "views/RPListView.h"
#include "views/RPMediaBlocks.h"
#include "views/RPNavigationHelp.h"
#include "views/RPPhoneEntryNumbers.h"
#include "views/RPReportEditView.h"
#include "views/RPUser.h"
#include "views/RPUserGroups.h"

#include <QHash>
#include <QWidget>

namespace {

// Keeps a table from class name to factory and builds views from it. Register fills the table,
// Create looks a name up and runs its factory, and Find, Exists and Names only read it. All of
// them reach the one table through Registry(), a function-local static built on first use, so a
// registration made during static initialization of another source file finds it ready. The table
// has no lock of its own.
QHash<QString, CViewClasses::Factory>& Registry() {
    static QHash<QString, CViewClasses::Factory> registry;
    return registry;
}

} // namespace

// RUNTIME_CLASS turns its argument into text, so the template argument and the name must be kept
// equal by hand on each line. Running this again only replaces the same entries.
void RegisterViewClasses() {
    CViewClasses::Register<CRPBlankPane>(RUNTIME_CLASS(CRPBlankPane));
    CViewClasses::Register<CMainMenu>(RUNTIME_CLASS(CMainMenu));
    CViewClasses::Register<CRPNavigationHelp>(RUNTIME_CLASS(CRPNavigationHelp));
    CViewClasses::Register<CCommControlForm>(RUNTIME_CLASS(CCommControlForm));
    CViewClasses::Register<CMenuMedias>(RUNTIME_CLASS(CMenuMedias));
    CViewClasses::Register<CRPCards>(RUNTIME_CLASS(CRPCards));
    CViewClasses::Register<CRPTransmitters>(RUNTIME_CLASS(CRPTransmitters));
    CViewClasses::Register<CRPEntryCodes>(RUNTIME_CLASS(CRPEntryCodes));
    CViewClasses::Register<CRPReportEditView>(RUNTIME_CLASS(CRPReportEditView));
    CViewClasses::Register<CMenuUsers>(RUNTIME_CLASS(CMenuUsers));
    CViewClasses::Register<CRPUser>(RUNTIME_CLASS(CRPUser));
    CViewClasses::Register<CRPUserGroups>(RUNTIME_CLASS(CRPUserGroups));
    CViewClasses::Register<CMenuReports>(RUNTIME_CLASS(CMenuReports));
    CViewClasses::Register<CMenuEventLog>(RUNTIME_CLASS(CMenuEventLog));
    CViewClasses::Register<CRPListView>(RUNTIME_CLASS(CRPListView));
    CViewClasses::Register<CRPPhoneEntryNumbers>(RUNTIME_CLASS(CRPPhoneEntryNumbers));
    CViewClasses::Register<CMenuMonitorDlg>(RUNTIME_CLASS(CMenuMonitorDlg));
    CViewClasses::Register<CMonitorForm>(RUNTIME_CLASS(CMonitorForm));
}

// The factory must be callable: an empty one would make Exists answer true and Create throw.
void CViewClasses::Register(const QString& className, Factory factory) {
    Registry().insert(className, std::move(factory));
}

void CViewClasses::Unregister(const QString& className) {
    Registry().remove(className);
}

CViewClasses::Factory CViewClasses::Find(const QString& className) {
    return Registry().value(className);
}

QStringList CViewClasses::Names() {
    QStringList names = Registry().keys();
    // QHash gives its keys in no fixed order, so sorting makes the list repeatable.
    names.sort();
    return names;
}

bool CViewClasses::Exists(const QString& className) {
    return Registry().contains(className);
}

QWidget* CViewClasses::Create(const QString& className) {
    const auto it = Registry().constFind(className);
    if (it == Registry().constEnd())
        return nullptr;
    // The factory runs from inside its table entry, so it must not register or unregister classes
    // itself.
    QWidget* view = (*it)();
    if (view)
        view->setObjectName(className);
    return view;
}
