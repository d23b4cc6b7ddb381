// Program after one cardholder change, from the button to the last acknowledgement, over a network
// of 8 controllers on a 9600-baud line (the simulator paced at 960 bytes a second). The figure is
// the wall time over the time the bytes on the wire need at that speed: 1.0 means the line is the
// only thing a person waits for.
#include "BenchMain.h"
#include "EventLoopWait.h"
#include "InstallationBuilder.h"
#include "SimLink.h"
#include "SimNetwork.h"
#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/ProgramFiles.h"
#include "communication/Communication.h"
#include "corvane/Wiring.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "database/SetTKNetworks.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "engine/NetConnector.h"
#include "engine/NetOperations.h"
#include "memory_image/TKPageFile.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>

namespace {

constexpr int kControllers = 8;
constexpr int kCardholders = 1000;
constexpr double kWireBytesPerSecond = 960.0;

// A transcript line: "-> " or "<- ", the frame's bytes in hex with a blank between two bytes, and
// maybe a note after two blanks. A frame sent while no call stands never reached the wire.
int WireBytesOf(const QString& line) {
    if (line.endsWith(QStringLiteral("(no call)")))
        return 0;
    const QString hex = line.mid(3).section(QStringLiteral("  ("), 0, 0);
    return int(hex.split(u' ', Qt::SkipEmptyParts).size());
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_ProgramOneCardholderOnLine(benchmark::State& state) {
    QTemporaryDir home;
    CSettingsStore::SetUserFolder(home.filePath(QStringLiteral("config")));
    theApp.m_strProgramFolder = home.path();
    const QString folder = home.filePath(QStringLiteral("Installations/Bench"));
    QDir().mkpath(home.filePath(QStringLiteral("Installations")));
    if (!EnsureNewInstallationTemplate(home.path(), QStringLiteral("908070")) ||
        !WriteEmptyInstallation(folder, QStringLiteral("Bench.cvi"), QStringLiteral("Bench"),
                                QStringLiteral("908070"))) {
        state.SkipWithError("no installation");
        return;
    }
    CCVDoc doc;
    if (!doc.OnOpenDocument(folder + QStringLiteral("/Bench.cvi"))) {
        state.SkipWithError("the installation did not open");
        return;
    }
    for (int node = 1; node <= kControllers; ++node) {
        AddController(
            doc, g_setTarviks2,
            {.nodeId = 1, .net = 1, .node = uint8_t(node), .name = QString::asprintf("Door A%d", node)});
        g_pNet->AddNode(1, uint8_t(node), false);
    }
    for (int user = 1; user <= kCardholders; ++user) {
        g_setUsers2.AddNew();
        g_setUsers2.m_UserID = user;
        g_setUsers2.m_Active = true;
        g_setUsers2.m_NeverExpiers = true;
        g_setUsers2.m_ValGrp1 = uint8_t(user % 16);
        g_setUsers2.Update();
    }
    g_setUsers2.Requery();
    g_setTKNetworks.FindFirst(Crit("Net") == 1);
    g_setTKNetworks.Edit();
    g_setTKNetworks.m_Active = true;
    g_setTKNetworks.m_ConnectUsing = 1;
    g_setTKNetworks.Update();

    CCommEngine engine;
    CNetConnector connector;
    engine.SetConnector(&connector);
    CNetOperations operations(engine);
    engine.FillNetCombo();

    // The first Program: the controllers are given their whole images directly, not over the line.
    doc.SetDataToProgram(true);
    if (!operations.OnProgram() || !doc.ClearNetCommands()) {
        state.SkipWithError("the first Program failed");
        return;
    }
    CSimNetwork sim(1, QStringLiteral("908070"));
    for (int node = 1; node <= kControllers; ++node)
        sim.AddNode(uint8_t(node),
                    ReadAll(doc.BuildPath(PATH_TARVIKS, QString::asprintf("Tarvik1%d.dat", node))));
    CSimLink link(sim);
    std::atomic<qint64> wireBytes{0};
    link.SetTranscript([&wireBytes](const QString& line) { wireBytes += WireBytesOf(line); });
    if (!link.OpenPty()) {
        state.SkipWithError("no terminal");
        return;
    }
    link.WithFaults([](SimFaults& f) { f.baud = 9600; });
    link.Start();
    SetComPortDevice(1, link.SlavePath());

    double bestRatio = 0;
    int group = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_setUsers2.FindFirst(Crit("UserID") == kCardholders / 2);
        g_setUsers2.Edit();
        g_setUsers2.m_ValGrp1 = uint8_t(++group % 16);
        g_setUsers2.Update();
        doc.SetDataToProgram(true);
        wireBytes = 0;
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        if (!operations.OnProgram() || doc.GetNetCommandCount() == 0) {
            state.SkipWithError("Program queued nothing");
            break;
        }
        operations.OnOnOffLine();
        if (!engine.m_bConnected ||
            !WaitInEventLoop([&] { return doc.GetNetCommandCount() == 0 && !engine.m_bCommandInFlight; },
                             600000)) {
            state.SkipWithError("the queue was not sent");
            break;
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);

        state.PauseTiming();
        const double wireSeconds = double(wireBytes) / kWireBytesPerSecond;
        const double ratio = seconds / wireSeconds;
        bestRatio = bestRatio == 0 ? ratio : std::min(bestRatio, ratio);
        state.counters["wire_bytes"] = double(wireBytes);
        operations.OnOnOffLine();
        for (int node = 1; node <= kControllers; ++node) {
            const QByteArray image =
                ReadAll(doc.BuildPath(PATH_TARVIKS, QString::asprintf("Tarvik1%d.dat", node)));
            if (sim.Node(uint8_t(node))->Memory() != image)
                state.SkipWithError("a controller does not hold its image");
        }
        state.ResumeTiming();
    }
    // The best of the runs against the target of 1.1: at most 1 meets it.
    state.counters["wall_over_wire"] = bestRatio;
    state.counters["of_target"] = bestRatio / 1.1;
    engine.DisconnectFromNet();
    link.Stop();
    doc.OnCloseDocument();
}
BENCHMARK(BM_ProgramOneCardholderOnLine)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return RunBenchmarks<QApplication>(argc, argv, WireCorvane);
}
