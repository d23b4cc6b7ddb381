#include "views/ViewClasses.h"

#include "communication/CommControlForm.h"
#include "views/MainMenu.h"
#include "views/RPBlankPane.h"
#include "views/RPMediaBlocks.h"
#include "views/RPNavigationHelp.h"

#include <QHash>
#include <QWidget>

namespace {

template <typename T>
CViewClasses::Factory Make() {
    return [] { return static_cast<QWidget*>(new T); };
}

// Every view class of the program is listed here, so the linker keeps it and the frame can build it.
QHash<QString, CViewClasses::Factory>& Registry() {
    static QHash<QString, CViewClasses::Factory> registry = {
        {RUNTIME_CLASS(CRPBlankPane), Make<CRPBlankPane>()},
        {RUNTIME_CLASS(CMainMenu), Make<CMainMenu>()},
        {RUNTIME_CLASS(CRPNavigationHelp), Make<CRPNavigationHelp>()},
        {RUNTIME_CLASS(CCommControlForm), Make<CCommControlForm>()},
        {RUNTIME_CLASS(CRPCards), Make<CRPCards>()},
        {RUNTIME_CLASS(CRPTransmitters), Make<CRPTransmitters>()},
    };
    return registry;
}

} // namespace

void CViewClasses::Register(const QString& className, Factory factory) {
    Registry().insert(className, std::move(factory));
}

void CViewClasses::Unregister(const QString& className) {
    Registry().remove(className);
}

bool CViewClasses::Exists(const QString& className) {
    return Registry().contains(className);
}

QWidget* CViewClasses::Create(const QString& className) {
    const auto it = Registry().constFind(className);
    if (it == Registry().constEnd())
        return nullptr;
    QWidget* view = (*it)();
    if (view)
        view->setObjectName(className);
    return view;
}
