// The program-wide state put back before each test and checked after it, and the services a test
// program starts with.
#include "support/ProgramStateCheck.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/PercentProgress.h"
#include "support/ScriptedMessageBox.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <unistd.h>

QString PointerText(const void* pointer) {
    return QString::number(reinterpret_cast<quintptr>(pointer), 16);
}

namespace {

// The clock's time when a test froze it; "running" when it follows the real one. A frozen clock
// moves by exactly the second it is advanced, the real one is left alone by it.
QString ClockText() {
    const QDateTime before = CClock::Now();
    CClock::Advance(1);
    const QDateTime after = CClock::Now();
    CClock::Advance(-1);
    return before.msecsTo(after) == 1000 ? QStringLiteral("frozen at ") + before.toString(Qt::ISODateWithMs)
                                         : QStringLiteral("running");
}

// The service every test starts with: any box fails the test unless the test scripts it.
UnexpectedMessageBox& StartingMessageBoxes() {
    static UnexpectedMessageBox unexpected;
    return unexpected;
}

} // namespace

void AddPlatformState(ProgramStateTable& table) {
    table.push_back({"the message-box service", [] { return PointerText(GetMessageBoxService()); },
                     [] { SetMessageBoxService(&StartingMessageBoxes()); }});
    const double scale = CClock::TimerScale();
    table.push_back({"the timer scale", [] { return QString::number(CClock::TimerScale()); },
                     [scale] { CClock::SetTimerScale(scale); }});
    table.push_back({"the clock", ClockText, [] { CClock::SetNow(QDateTime()); }});
    CModalRunner* const runner = GetModalRunner();
    table.push_back({"the modal runner", [] { return PointerText(GetModalRunner()); },
                     [runner] { SetModalRunner(runner); }});
    const QString caption = AppCaption();
    table.push_back({"the caption of boxes", AppCaption, [caption] { SetAppCaption(caption); }});
    // The progress maker cannot be read back: it is only put back (the program starts with none).
    table.push_back(
        {"the progress maker", [] { return QString(); }, [] { SetPercentProgressFactory(nullptr); }});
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

    // Every test starts from the program's state at start, whatever an earlier one left (that one
    // has failed already by the check below).
    void OnTestStart(const ::testing::TestInfo&) override {
        for (const ProgramStateItem& item : m_table)
            if (item.reset)
                item.reset();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        for (size_t i = 0; i < m_table.size(); ++i)
            EXPECT_EQ(m_table[i].take().toStdString(), m_atStart[qsizetype(i)].toStdString())
                << m_table[i].name << " was not put back";
    }

private:
    ProgramStateTable m_table;
    QStringList m_atStart;
};

} // namespace

void InstallTestServices(ProgramStateTable table) {
    SetMessageBoxService(&StartingMessageBoxes());
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStateCheck(std::move(table)));
}
