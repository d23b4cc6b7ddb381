// Holds the installed modal runner; with none, a dialog runs for real.

#include "platform/ModalDialog.h"

namespace {
CModalRunner* g_runner = nullptr;
} // namespace

void SetModalRunner(CModalRunner* runner) {
    g_runner = runner;
}

CModalRunner* GetModalRunner() {
    return g_runner;
}

int RunModal(QObject* dialog, const std::function<int()>& exec) {
    return g_runner ? g_runner->Run(dialog, exec) : exec();
}
