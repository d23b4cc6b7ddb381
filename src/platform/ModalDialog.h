// The hook every modal dialog runs through, so tests can script its outcome instead of blocking.

#pragma once

#include <functional>

class QObject;

// Every modal dialog runs through RunModal, so that tests can script a dialog's outcome instead of
// blocking in its event loop. The views call it through DoModal (views/DoModal.h).
class CModalRunner {
public:
    virtual ~CModalRunner() = default;
    // exec runs the dialog for real and answers its result.
    virtual int Run(QObject* dialog, const std::function<int()>& exec) = 0;
};

// Installs a runner; nullptr runs dialogs for real. The caller keeps ownership.
void SetModalRunner(CModalRunner* runner);
CModalRunner* GetModalRunner();

int RunModal(QObject* dialog, const std::function<int()>& exec);
