// The engine's networks list (the form's net combo box) and its services of the networks table,
// the controllers and the queue for other subsystems. Sending is CommEngine.cpp's.

#include "engine/CommEngine.h"

#include "communication/NetStates.h"
#include "database/Criteria.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "engine/Net.h"
#include "platform/MessageBox.h"

#include <optional>

// --- Networks list ---

void CCommEngine::FillNetCombo() {
    // The old index is read before the list is cleared. It is restored below by position, not by
    // network number.
    const int previous = m_nSelected;
    m_nets.clear();
    CSetTKNetworks& set = g_setTKNetworks;
    try {
        if (set.IsOpen() && !(set.IsBOF() && set.IsEOF())) {
            // The label's letter comes from the network number: network 1 shows as [A], network 3
            // as [C]. Inactive networks get no entry, so an index in the list is not a network
            // number.
            for (set.MoveFirst(); !set.IsEOF(); set.MoveNext())
                if (set.m_Active)
                    m_nets.append({set.m_Net, QString::asprintf("[%c] %s", 'A' + set.m_Net - 1,
                                                                qUtf8Printable(set.m_NodeName))});
        }
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
    // With three entries a previous index of 2 stays 2; with two entries it is out of range and
    // falls back to 0. An empty list gives -1, which GetSelectedNet turns into network 0.
    if (m_nets.isEmpty())
        m_nSelected = -1;
    else if (previous < 0 || m_nets.size() < 2 || previous >= m_nets.size())
        m_nSelected = 0;
    else
        m_nSelected = previous;
    // Reached after a database error too; the list then holds the entries read before it.
    Notify();
}

// An index outside the list leaves the selection as it was, but Notify still runs.
void CCommEngine::SetSelectedIndex(int index) {
    if (index >= 0 && index < m_nets.size())
        m_nSelected = index;
    Notify();
}

// Returns 0 when nothing is selected, so callers must take 0 as "no network".
uint8_t CCommEngine::GetSelectedNet() const {
    return m_nSelected >= 0 && m_nSelected < m_nets.size() ? m_nets[m_nSelected].net : 0;
}

// A network that is not in the list leaves the selection alone and sends no notification, unlike
// SetSelectedIndex.
bool CCommEngine::SelectNet(uint8_t net) {
    for (int i = 0; i < m_nets.size(); ++i) {
        if (m_nets[i].net == net) {
            m_nSelected = i;
            Notify();
            return true;
        }
    }
    return false;
}

bool CCommEngine::IsNetInList(uint8_t net) const {
    for (const CNetEntry& entry : m_nets)
        if (entry.net == net)
            return true;
    return false;
}

// --- Services ---

int CCommEngine::GetSelectedNetID() {
    // The search moves the shared networks recordset to the row it finds. A closed table, a
    // missing row and a database error all end in -1.
    try {
        if (g_setTKNetworks.IsOpen() && g_setTKNetworks.FindFirst(Crit("Net") == GetSelectedNet()))
            return g_setTKNetworks.m_NodeID;
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
    return -1;
}

bool CCommEngine::ClearQueue() {
    FinishAckedDelete();
    // The command in flight loses its row and file: its acknowledgement must not delete a row
    // queued later under the same key.
    m_bFlightRowCleared = m_bCommandInFlight;
    // Without a queue nothing is cleared, yet the count is refreshed and the result is still true.
    if (auto queue = CurrentQueue())
        queue->ClearNetCommands();
    UpdateQueueCount();
    return true;
}

// Goes node by node through the selected network; the queued commands of other networks stay.
bool CCommEngine::DeleteNetQueue() {
    if (auto queue = CurrentQueue())
        for (uint8_t node = 1; node <= MAX_NODES; ++node)
            queue->DeleteNodeCommands(GetSelectedNet(), node);
    UpdateQueueCount();
    return true;
}

// The result tells whether there was a queue to work on, not whether the node had commands in it.
bool CCommEngine::RemoveNodeCommands(uint8_t net, uint8_t node) {
    auto queue = CurrentQueue();
    if (queue)
        queue->DeleteNodeCommands(net, node);
    UpdateQueueCount();
    return queue.has_value();
}

bool CCommEngine::HasQueuedCommand(uint8_t net, uint8_t node) {
    auto queue = CurrentQueue();
    return queue && queue->HasNodeCommand(net, node);
}

void CCommEngine::SetResetAfterProgramAll() {
    CSetTarviks2& set = g_setTarviks2;
    try {
        if (!set.IsOpen() || (set.IsBOF() && set.IsEOF()))
            return;
        // Each row is written on its own. An error ends the loop, and this method does not undo
        // the rows already updated.
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
            set.Edit();
            set.m_ResetAfterProgram = true;
            set.Update();
        }
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
}

// The name is written for each controller visited, before it is tested, so it is meaningful only
// when the result is true; after a false result it may hold the last controller's name.
bool CCommEngine::FindModemController(QString& name) {
    CSetTarviks2& set = g_setTarviks2;
    try {
        if (!set.IsOpen() || (set.IsBOF() && set.IsEOF()))
            return false;
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
            name = set.m_TarvikName;
            // The network lookup moves g_setTKNetworks only, so the walk through the controllers
            // keeps its place.
            if (g_setTKNetworks.IsOpen() && g_setTKNetworks.FindFirst(Crit("NodeID") == set.m_NodeID) &&
                g_setTKNetworks.m_Active && g_setTKNetworks.m_ConnectUsing == 0)
                return true;
        }
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
    return false;
}
