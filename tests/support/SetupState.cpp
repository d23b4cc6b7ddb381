// The setup layer's program-wide state that is put back before each test and compared after it.
#include "setup/RPNetworkStatusForm.h"
#include "setup/TabRelays.h"
#include "setup/ViewerLauncher.h"
#include "support/ProgramStateCheck.h"

void AddSetupState(ProgramStateTable& table) {
    AddViewsState(table);
    table.push_back(TrackedValue("CTabRelays::s_anLastZonePosition", CTabRelays::s_anLastZonePosition));
    // The network-status form's blink phase flips with its timer while any form shows it, to
    // whichever phase the last tick left: only put back.
    const int blinkPhase = g_nBlinkPhase;
    table.push_back(
        {"g_nBlinkPhase", [] { return QString(); }, [blinkPhase] { g_nBlinkPhase = blinkPhase; }});
    // The viewer launcher cannot be read back: it is only put back to the program's own.
    table.push_back({"the viewer launcher", [] { return QString(); }, [] { SetViewerLauncher({}); }});
}
