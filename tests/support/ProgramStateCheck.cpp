// The check after each test that the program-wide state is as the test found it, and the services a
// test program starts with.
#include "support/ProgramStateCheck.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "support/ScriptedMessageBox.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <unistd.h>

QString PointerText(const void* pointer) {
    return QString::number(reinterpret_cast<quintptr>(pointer), 16);
}

void AddPlatformState(ProgramStateTable& table) {
    table.push_back({"the message-box service", [] { return PointerText(GetMessageBoxService()); }});
    table.push_back({"the timer scale", [] { return QString::number(CClock::TimerScale()); }});
    table.push_back({"the environment", [] {
                         QStringList environment;
                         for (char** variable = environ; *variable; ++variable)
                             environment << QString::fromLocal8Bit(*variable);
                         environment.sort();
                         return environment.join(u'\n');
                     }});
}

namespace {

class ProgramStateCheck : public ::testing::EmptyTestEventListener {
public:
    explicit ProgramStateCheck(ProgramStateTable table) : m_table(std::move(table)) {
        for (const ProgramStateItem& item : m_table)
            m_atStart << item.take();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        for (size_t i = 0; i < m_table.size(); ++i)
            EXPECT_EQ(m_table[i].take(), m_atStart[qsizetype(i)]) << m_table[i].name << " was not put back";
    }

private:
    ProgramStateTable m_table;
    QStringList m_atStart;
};

} // namespace

void InstallTestServices(ProgramStateTable table) {
    static UnexpectedMessageBox unexpected;
    SetMessageBoxService(&unexpected);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStateCheck(std::move(table)));
}
