// The views layer's program-wide state that is put back before each test and compared after it.
#include "support/ProgramStateCheck.h"
#include "views/FileDialog.h"
#include "views/FrameHost.h"
#include "views/MainFrame.h"
#include "views/RPListView.h"
#include "views/ViewClasses.h"

#include <QStringList>
#include <typeinfo>

// Adds the views layer's entries after the engine's, each a name with a reader that gives the
// state as text, and for some a function that resets it.
void AddViewsState(ProgramStateTable& table) {
    AddEngineState(table);
    table.push_back(HostSlotValue<CHostSlot<IFrameHost>>("IFrameHost"));
    table.push_back(
        {"the view classes", [] {
             QStringList classes;
             for (const QString& name : CViewClasses::Names())
                 classes << name + u' ' + QString::fromLatin1(CViewClasses::Find(name).target_type().name());
             return classes.join(u'\n');
         }});
    // Only the number of pending answers is compared, not their contents.
    table.push_back({"the file dialog's scripted answers",
                     [] { return QString::number(CFileDialog::PendingAnswers()); },
                     CFileDialog::ClearNextAnswers});
    table.push_back({"the main frame", [] { return PointerText(GetMainFrame()); }});
    table.push_back({"the searching list", [] { return PointerText(CRPListView::SearchingView()); }});
}
