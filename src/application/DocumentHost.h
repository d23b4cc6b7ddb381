// What the installation document asks of the windows and the engine above it, through the wiring
// point; the defaults answer as a run without windows.

#pragma once

#include "platform/Host.h"

#include <QString>
#include <cstdint>

class CCVDoc;

// What the document asks of the windows and the engine around it. The defaults answer as a run
// without a main window does: nothing is asked, shown or sent.
class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;
    // Takes the program off line (asking, resetting the view); false when the operator declines.
    virtual bool GoOfflinePrompt(bool /*ask*/, bool /*resetView*/) { return true; }
    // The installation file joins the most-recently-used list.
    virtual void AddToRecentFiles(const QString& /*path*/) {}
    // Shows the new-installation dialog; false unless it ended with OK. Fills the name.
    virtual bool AskNewInstallationName(QString& /*name*/) { return false; }
    // The blank form in the left pane and the network status form in the right pane.
    virtual void ShowNetworkStatus() {}
    // Every pane view that has an update runs it.
    virtual void UpdateAllViews() {}
    // Whether the communication form is on line; shows its message when asked.
    virtual bool RequireOnline(bool /*showMessage*/) { return false; }
    // Queues a priority-access command for every active network and sends the queue.
    virtual void CommandPriorityAccess() {}
    // Whether a network is active: the send model's answer; by default the networks table's.
    virtual bool IsNetActive(uint8_t net);
    // The send model forgets every node (another installation, or none).
    virtual void ClearSendModel() {}
    // The send model takes a controller of the opened installation with its state (1 alive, 3 not
    // responding).
    virtual void AddSendModelNode(uint8_t /*net*/, uint8_t /*node*/, bool /*accessEntry*/, int /*state*/) {}
};

inline IDocumentHost& DocumentHost() {
    return CHostSlot<IDocumentHost>::Get();
}

// The installation has data to program: the communication form of the document's window marks it and
// shows it on its Program button. By default only the document's flag is set. Apart from
// IDocumentHost, so that a test that scripts the windows around the document keeps this path.
class IDataChangedHost {
public:
    virtual ~IDataChangedHost() = default;
    virtual void MarkDataChanged(CCVDoc& doc);
};

inline IDataChangedHost& DataChangedHost() {
    return CHostSlot<IDataChangedHost>::Get();
}
