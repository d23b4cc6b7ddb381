// Modal dialogs run by a test: each is answered from a queue or handled by the test, not shown.
#include "support/ScriptedDialogs.h"

#include <QObject>
#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs() : m_previous(GetModalRunner()) {
    SetModalRunner(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    SetModalRunner(m_previous);
    EXPECT_TRUE(m_handlers.empty()) << m_handlers.size() << " scripted dialogs were never run";
}

int ScriptedDialogs::Run(QObject* dialog, const std::function<int()>& exec) {
    m_names << (dialog ? dialog->objectName() : QString());
    if (m_handlers.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << m_names.last().toStdString();
        return 0;
    }
    Handler handler = std::move(m_handlers.front());
    m_handlers.pop_front();
    return handler(dialog, exec);
}

void ScriptedDialogs::Answer(int result) {
    m_handlers.push_back([result](QObject*, const std::function<int()>&) { return result; });
}

void ScriptedDialogs::Then(Handler handler) {
    m_handlers.push_back(std::move(handler));
}
