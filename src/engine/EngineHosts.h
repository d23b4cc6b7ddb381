#pragma once

// The program's send model, serial link and modem, and the hosts through which the lower folders
// reach them and the open installation (image, event, wire and modem hosts). The program makes one
// at its wiring point; a test of the engine or a folder above installs the same for its own scope.

#include "communication/Communication.h"
#include "communication/Modem.h"
#include "engine/Net.h"

#include <memory>

class CEngineHosts {
public:
    // Made once the application exists: the modem link runs timers and a notifier on its thread.
    CEngineHosts();
    ~CEngineHosts();
    CEngineHosts(const CEngineHosts&) = delete;
    CEngineHosts& operator=(const CEngineHosts&) = delete;

    // Installs the four hosts and makes these the program's send model, serial link and modem.
    void Install();

    // The send model draws from the open installation's queue.
    CNet m_sendModel;
    CSerialComm m_serialComm;
    CModem m_modem;

private:
    struct Hosts;
    std::unique_ptr<Hosts> m_hosts;
};
