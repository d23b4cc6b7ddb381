// The views layer's program-wide state that the check after each test compares.
#include "support/ProgramStateCheck.h"
#include "views/FrameHost.h"
#include "views/ViewClasses.h"

#include <QStringList>
#include <typeinfo>

void AddViewsState(ProgramStateTable& table) {
    AddEngineState(table);
    table.push_back({"IFrameHost", [] { return PointerText(CHostSlot<IFrameHost>::Installed()); }});
    table.push_back(
        {"the view classes", [] {
             QStringList classes;
             for (const QString& name : CViewClasses::Names())
                 classes << name + u' ' + QString::fromLatin1(CViewClasses::Find(name).target_type().name());
             return classes.join(u'\n');
         }});
}
