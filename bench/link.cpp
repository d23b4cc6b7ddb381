// Programming throughput over a 9600-baud line: 500-byte write runs to a simulated controller, each
// waiting for its acknowledgement before the next goes. The wire allows 960 bytes a second; a run
// is a 513-byte frame and an 8-byte acknowledgement, so at best 500 / 521 of the wire is payload.
// Anything the engine adds between an acknowledgement and the next frame shows as a lower share.
// Target: 0.95 of the wire; "of_target" is 0.95 over the best share reached, 1.0 or below meets it.
#include "BenchMain.h"
#include "EventLoopWait.h"
#include "SimLink.h"
#include "SimNetwork.h"
#include "communication/Communication.h"
#include "communication/Frame.h"
#include "communication/NetCommandQueue.h"
#include "communication/UserMessages.h"
#include "corvane/Wiring.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetNetCommands.h"
#include "database/SetTKNetworks.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRunBytes = 500;
constexpr double kWireBytesPerSecond = 960.0;

class LoginWindow : public QObject, public CMessageReceiver {
public:
    LRESULT OnMessage(unsigned int message, WPARAM, LPARAM) override {
        if (message == WM_COMMAND_ACKED || message == WM_NET_ERROR || message == WM_COMMAND_NAK)
            m_loop.exit(message == WM_COMMAND_ACKED ? 1 : 0);
        return 0;
    }
    QEventLoop m_loop;
};

// Opens the simulator's line and logs in, as the connection dialog does.
class SimConnector : public INetConnector {
public:
    explicit SimConnector(QString path) : m_path(std::move(path)) {}
    bool ConnectToNet(CCommEngine& engine) override {
        engine.Threads().Stop();
        if (!g_hComm.Open(m_path) || !g_hComm.Configure())
            return false;
        g_hStopEvent.Reset();
        LoginWindow window;
        if (!engine.StartCommThreads(&window) || window.m_loop.exec() != 1)
            return false;
        engine.m_bConnected = true;
        return true;
    }
    QString m_path;
};

void BM_ProgrammingThroughput(benchmark::State& state) {
    const int runs = int(state.range(0));
    QTemporaryDir folder;
    CreateNewInstallationDatabases(folder.path(), QStringLiteral("908070"));
    QDir().mkpath(folder.filePath(QStringLiteral("NetCommands")));
    OpenGlobalRecordsets(folder.path());
    g_setTKNetworks.FindFirst(Crit("Net") == 1);
    g_setTKNetworks.Edit();
    g_setTKNetworks.m_Active = true;
    g_setTKNetworks.Update();
    CSetNetCommands set;
    set.m_strFolder = folder.path();
    set.Open();
    int count = 0;
    auto queue = [&] { return CNetCommandQueue(set, count, folder.filePath(QStringLiteral("NetCommands"))); };
    queue().EnsureNodeIndex();

    CNet net;
    net.m_fnQueue = [&]() -> std::optional<CNetCommandQueue> { return queue(); };
    net.AddNode(1, 1, false);
    net.AddNode(1, 2, false);
    g_pNet = &net;

    CSimNetwork sim(1, QStringLiteral("908070"));
    sim.AddNode(1, uint8_t(0x50));
    sim.AddNode(2, uint8_t(0x50));
    CSimLink link(sim);
    link.OpenPty();
    link.WithFaults([](SimFaults& f) { f.baud = 9600; });
    link.Start();

    CCommEngine engine;
    SimConnector connector(link.SlavePath());
    engine.SetConnector(&connector);
    engine.FillNetCombo();
    if (!engine.ConnectToNet()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }

    double bestShare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < runs; ++i) {
            // Runs inside bank 1, as a first Program cuts an image.
            const int address = 0x8000 + (i * kRunBytes) % 0x7000;
            std::vector<uint8_t> data{1, uint8_t(address >> 8), uint8_t(address), uint8_t(kRunBytes >> 8),
                                      uint8_t(kRunBytes & 0xFF)};
            data.resize(5 + kRunBytes, uint8_t(i));
            net.StoreCommand(CCommCommand(WRITE_MEMORY_COMMAND, MakeNodeAddress(1, 2), data));
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        engine.ProcessQueue();
        if (!WaitInEventLoop([&] { return count == 0; }, 600000)) {
            state.SkipWithError("the queue did not empty");
            break;
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        bestShare = std::max(bestShare, double(runs) * kRunBytes / seconds / kWireBytesPerSecond);
        // Let the last unlock go before the next batch is counted.
        if (!WaitInEventLoop([&] { return !engine.m_bCommandInFlight; }, 5000))
            state.SkipWithError("the last command was not answered");
    }
    // Payload acknowledged per second in the best run, as a share of the wire and of what the frame
    // overhead leaves of it.
    state.counters["wire_share"] = bestShare;
    state.counters["of_frame_limit"] = bestShare / (kRunBytes / double(kRunBytes + 13 + 8));
    // The target share of 0.95 over the share reached: at most 1 meets it.
    if (bestShare > 0)
        state.counters["of_target"] = 0.95 / bestShare;
    engine.DisconnectFromNet();
    link.Stop();
    set.Close();
    CloseGlobalRecordsets(false);
}
BENCHMARK(BM_ProgrammingThroughput)->Arg(16)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return RunBenchmarks(argc, argv, WireCorvane);
}
