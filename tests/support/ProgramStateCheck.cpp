// Fails a test that leaves program-wide state changed: the next test in the same process would run
// against what it left (ctest runs one test a process and would never show it).

#include "application/DocumentHost.h"
#include "communication/Communication.h"
#include "communication/Modem.h"
#include "communication/WireHost.h"
#include "database/EventHost.h"
#include "engine/Net.h"
#include "memory_image/ImageHost.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "views/FrameHost.h"
#include "views/ViewClasses.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <typeinfo>
#include <unistd.h>

namespace {

struct ProgramState {
    const void* pointers[11] = {};
    double timerScale = 1.0;
    QStringList viewClasses;
    QStringList environment;

    static ProgramState Take() {
        ProgramState state;
        const void* pointers[] = {g_pNet,
                                  g_pSerialComm,
                                  g_pModem,
                                  GetMessageBoxService(),
                                  CHostSlot<IImageHost>::Installed(),
                                  CHostSlot<IWireHost>::Installed(),
                                  CHostSlot<IDocumentHost>::Installed(),
                                  CHostSlot<IFrameHost>::Installed(),
                                  CHostSlot<IModemHost>::Installed(),
                                  CHostSlot<IEventHost>::Installed(),
                                  CHostSlot<IDataChangedHost>::Installed()};
        std::copy(std::begin(pointers), std::end(pointers), state.pointers);
        state.timerScale = CClock::TimerScale();
        for (const QString& name : CViewClasses::Names())
            state.viewClasses << name + u' ' +
                                     QString::fromLatin1(CViewClasses::Find(name).target_type().name());
        for (char** variable = environ; *variable; ++variable)
            state.environment << QString::fromLocal8Bit(*variable);
        state.environment.sort();
        return state;
    }
};

const char* const kPointerNames[] = {
    "g_pNet",     "g_pSerialComm", "g_pModem",        "the message-box service",
    "IImageHost", "IWireHost",     "IDocumentHost",   "IFrameHost",
    "IModemHost", "IEventHost",    "IDataChangedHost"};

class ProgramStateCheck : public ::testing::EmptyTestEventListener {
public:
    explicit ProgramStateCheck(ProgramState wired) : m_wired(std::move(wired)) {}

    void OnTestEnd(const ::testing::TestInfo&) override {
        const ProgramState now = ProgramState::Take();
        for (size_t i = 0; i < std::size(kPointerNames); ++i)
            EXPECT_EQ(now.pointers[i], m_wired.pointers[i]) << kPointerNames[i] << " was not put back";
        EXPECT_EQ(now.timerScale, m_wired.timerScale) << "the timer scale was not put back";
        EXPECT_EQ(now.viewClasses, m_wired.viewClasses) << "the view classes were not put back";
        EXPECT_EQ(now.environment, m_wired.environment) << "the environment was not put back";
    }

private:
    ProgramState m_wired;
};

} // namespace

void CheckProgramStateAfterEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStateCheck(ProgramState::Take()));
}
