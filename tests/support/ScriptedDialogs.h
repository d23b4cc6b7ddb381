// Modal dialogs answered from a script, so tests run without anyone at the screen.
#pragma once

#include "platform/ModalDialog.h"

#include <QStringList>
#include <deque>

// Ends modal dialogs from a queue of scripted outcomes instead of running them; records the object
// name of every dialog. A dialog with nothing queued fails the test.
class ScriptedDialogs : public CModalRunner {
public:
    using Handler = std::function<int(QObject* dialog, const std::function<int()>& exec)>;

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    int Run(QObject* dialog, const std::function<int()>& exec) override;

    // The next dialog ends with this result without being shown.
    void Answer(int result);
    // The next dialog goes to the handler, which may fill it, run it for real (exec) or end it.
    void Then(Handler handler);

    QStringList Names() const { return m_names; }

private:
    CModalRunner* m_previous;
    std::deque<Handler> m_handlers;
    QStringList m_names;
};
