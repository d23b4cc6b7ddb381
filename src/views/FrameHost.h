// What the main frame and start-up ask of parts filled in at the wiring point (network time, the
// daylight-saving notices, the installations dialogs, program setup), so views never include setup.

#pragma once

#include "platform/Host.h"
#include "platform/MessageBox.h"

#include <QString>

struct CCommandLine;

// What the main frame and start-up ask of parts that are registered at the wiring point: the
// engine's time setting, the tray and the installation dialogs. The defaults do nothing and offer
// nothing to choose.
class IFrameHost {
public:
    virtual ~IFrameHost() = default;
    // Queues a set-time command for every active network.
    virtual void QueueSetTimeAllNets() {}
    // Tells the operator that daylight saving time changed in the installation, after the set-time
    // commands were queued (atStartup: found by the start-up check; timeSent: the form is on line).
    virtual void NotifyDstChange(bool /*atStartup*/, bool /*timeSent*/) {}
    // The "Open an Installation" dialog: fills the command line (FileOpen with the chosen file, or
    // FileNew) and answers IDOK or IDCANCEL.
    virtual int DlgOpenInstallation(CCommandLine& /*cmd*/) { return IDCANCEL; }
    // The installations dialog in its open mode: fills the chosen installation file and answers IDOK
    // or IDCANCEL.
    virtual int DlgInstallationsOpen(QString& /*path*/) { return IDCANCEL; }
    // The program setup sheet (Setup > Corvane).
    virtual void ShowProgramSetup() {}
};

inline IFrameHost& FrameHost() {
    return CHostSlot<IFrameHost>::Get();
}
