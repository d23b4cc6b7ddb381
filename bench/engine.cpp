// Drawing the next queued write of a node while a first Program of 64 controllers waits in the
// queue: each acknowledgement draws the next, so a draw must not grow with the queue.
#include "communication/CommCommand.h"
#include "communication/Frame.h"
#include "communication/NetCommandQueue.h"
#include "database/DatabaseFile.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetNetCommands.h"
#include "engine/Net.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Rows for every node of 8 networks, spread over the nodes as a Program queues them; only the
// files that the bench loads are written.
struct QueuedInstallation {
    QTemporaryDir folder;
    CSetNetCommands set;
    int count = 0;
    QString queueFolder;
    CNet net;

    explicit QueuedInstallation(int rows) {
        CreateNewInstallationDatabases(folder.path(), QStringLiteral("908070"));
        queueFolder = folder.filePath(QStringLiteral("NetCommands"));
        QDir().mkpath(queueFolder);
        set.m_strFolder = folder.path();
        set.Open();
        {
            CTransaction transaction(set);
            for (int id = 1; id <= rows; ++id) {
                const int slot = (id - 1) % 64;
                set.File()->Exec(QStringLiteral("INSERT INTO NetCommands (NetCommandID, FileName, Net, Node) "
                                                "VALUES (?, ?, ?, ?)"),
                                 {id, NetCommandFileName(id), slot / 8 + 1, slot % 8 + 1});
            }
            transaction.Commit();
        }
        count = rows;
        Queue().EnsureNodeIndex();
        for (int id = 1; id <= 64; ++id) {
            const int slot = id - 1;
            CCommCommand write(WRITE_MEMORY_COMMAND,
                               MakeNodeAddress(uint8_t(slot / 8 + 1), uint8_t(slot % 8 + 1)),
                               std::vector<uint8_t>(5 + 500, 0x5A));
            write.Data()[3] = 0x01;
            write.Data()[4] = 0xF4;
            write.Save(Queue().CommandPath(id));
        }
        for (uint8_t n = 1; n <= 8; ++n)
            for (uint8_t node = 1; node <= 8; ++node)
                net.AddNode(n, node, false);
        net.m_fnQueue = [this]() -> std::optional<CNetCommandQueue> { return Queue(); };
        net.ChangeNet(5);
    }

    CNetCommandQueue Queue() { return CNetCommandQueue(set, count, queueFolder); }
};

} // namespace

// The key of the oldest write of one node, through the index.
static void BM_NextNodeCommand(benchmark::State& state) {
    QueuedInstallation installation(int(state.range(0)));
    CNetCommandQueue queue = installation.Queue();
    long id = 0;
    for (auto _ : state) {
        queue.NextNodeCommand(5, 7, id);
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(BM_NextNodeCommand)->Arg(1056)->Arg(33792)->Unit(benchmark::kMicrosecond);

// The send model's next command while programming a node: the oldest write, loaded from its file.
static void BM_GetCommandWhileProgramming(benchmark::State& state) {
    QueuedInstallation installation(int(state.range(0)));
    CCommCommand record(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    installation.net.GetCommand(record); // into the programming stage of the first node
    for (auto _ : state) {
        installation.net.GetCommand(record);
        benchmark::DoNotOptimize(record.nNetCommandID);
    }
}
BENCHMARK(BM_GetCommandWhileProgramming)->Arg(1056)->Arg(33792)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
