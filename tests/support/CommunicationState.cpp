// The communication layer's program-wide state that is put back before each test and compared after
// it.
#include "communication/CommCommand.h"
#include "communication/Communication.h"
#include "communication/Frame.h"
#include "communication/Modem.h"
#include "communication/NetStates.h"
#include "communication/WireHost.h"
#include "support/ProgramStateCheck.h"

#include <mutex>

namespace {

QString LockedOutText() {
    QString text;
    for (const std::atomic<bool>& locked : g_bNodeLockedOut)
        text += locked.load() ? u'1' : u'0';
    return text;
}

} // namespace

void AddCommunicationState(ProgramStateTable& table) {
    AddMemoryImageState(table);
    table.push_back(TrackedValue("g_pSerialComm", g_pSerialComm));
    table.push_back(TrackedValue("g_pModem", g_pModem));
    table.push_back(HostSlotValue<CHostSlot<IWireHost>>("IWireHost"));
    table.push_back(HostSlotValue<CHostSlot<IModemHost>>("IModemHost"));

    // The network and node tables: the engine's tests change single entries of them.
    table.push_back(TrackedValue("g_ucNetState", g_ucNetState));
    table.push_back(TrackedValue("g_ucNodeState", g_ucNodeState));
    table.push_back(TrackedValue("g_bGlobalDataChanged", g_bGlobalDataChanged));
    table.push_back(TrackedValue("g_bReprogramForced", g_bReprogramForced));
    table.push_back(TrackedValue("g_bProgrammingEnded", g_bProgrammingEnded));
    table.push_back(TrackedValue("g_bLockBeforeProgramming", g_bLockBeforeProgramming));
    table.push_back(TrackedValue("g_bNetConnectable", g_bNetConnectable));

    // What the write thread framed last and the command sent last are records of the line's last
    // command, which every line and every send writes again before reading: left as a test's line
    // left them, only put back. The nodes it locked out are compared.
    const SentType sent = g_ucLastSentType.load();
    table.push_back({"g_ucLastSentType", [] { return QString(); }, [sent] { g_ucLastSentType.store(sent); }});
    auto lockedOut = std::make_shared<std::array<bool, 9>>();
    for (size_t node = 0; node < lockedOut->size(); ++node)
        (*lockedOut)[node] = g_bNodeLockedOut[node].load();
    table.push_back({"g_bNodeLockedOut", LockedOutText, [lockedOut] {
                         for (size_t node = 0; node < lockedOut->size(); ++node)
                             g_bNodeLockedOut[node].store((*lockedOut)[node]);
                     }});

    // The line: the port and its stop event.
    table.push_back({"g_hComm", [] { return ValueText(g_hComm.IsOpen()); },
                     [] {
                         if (g_hComm.IsOpen())
                             g_hComm.Close();
                     }});
    const bool stopSet = g_hStopEvent.IsSet();
    table.push_back({"g_hStopEvent", [] { return ValueText(g_hStopEvent.IsSet()); },
                     [stopSet] {
                         if (g_hStopEvent.IsSet() != stopSet)
                             stopSet ? g_hStopEvent.Set() : g_hStopEvent.Reset();
                     }});
    table.push_back(TrackedValue("g_ucComPort", g_ucComPort));
    table.push_back(TrackedValue("g_nDisconnectReason", g_nDisconnectReason));
    table.push_back(TrackedValue("g_bStartupDone", g_bStartupDone));
    auto lastCommand = std::make_shared<CCommCommand>(g_lastCmdSent);
    table.push_back({"g_lastCmdSent", [] { return QString(); },
                     [lastCommand] {
                         std::lock_guard<std::recursive_mutex> lock(g_csLastCmd);
                         g_lastCmdSent = *lastCommand;
                     }});
}
