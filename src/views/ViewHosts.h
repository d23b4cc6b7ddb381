#pragma once

// The hosts through which the document reaches the windows around it: the document host (prompts,
// recent files, the network status pane, the send model's nodes) and the communication form that
// marks changed data. The program makes them at its wiring point; a test of the views or setup
// installs the same for its own scope.

#include "application/DocumentHost.h"

#include <memory>

class CNet;

class CViewHosts {
public:
    explicit CViewHosts(CNet& sendModel);
    ~CViewHosts();
    CViewHosts(const CViewHosts&) = delete;
    CViewHosts& operator=(const CViewHosts&) = delete;

    void Install();

private:
    struct Hosts;
    std::unique_ptr<Hosts> m_hosts;
};
