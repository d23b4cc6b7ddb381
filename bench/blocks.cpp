// The largest block of each view: creating the block 0-65535 (139 block rows, 65,536 cards),
// listing it through the form's "&Show Cards" with 5,000 of the cards held, and deleting it block
// row by block row from the tables and from two controller images.
#include "BenchMain.h"

#include "application/MediaBlocks.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "memory_image/CardChain.h"
#include "memory_image/ImageHost.h"
#include "memory_image/TKPageFile.h"
#include "views/IntEdit.h"
#include "views/ListCtrlEx.h"
#include "views/RPMediaBlocks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kHeld = 5000;

// The images every all-images operation walks.
class CBenchImages : public IImageHost {
public:
    QStringList m_paths;
    QStringList ControllerImagePaths() override { return m_paths; }
};

// A database folder with the global recordsets open on it and two 256 KB controller images.
struct Installation {
    QTemporaryDir folder;
    QStringList images;
    CBenchImages host;
    CScopedHost<IImageHost> scope{&host};

    QString Database() const { return folder.path() + QStringLiteral("/Database"); }

    Installation() {
        QDir(folder.path()).mkpath(QStringLiteral("Database"));
        CreateNewInstallationDatabases(Database(), QStringLiteral("1234"));
        OpenGlobalRecordsets(Database());
        for (int node : {1, 2}) {
            const QString path = folder.path() + QString::asprintf("/Tarvik1%d.dat", node);
            CTKPageFile image;
            image.OpenImage(path, true, TK_SIZE_256K, uint8_t(0x10 | node), "1.0");
            images << path;
        }
        host.m_paths = images;
    }
    ~Installation() { CloseGlobalRecordsets(false); }

    void CreateAll() {
        CMediaBlocks(EMediaKind::Cards).CreateBlock(0, MEDIA_NUMBER_MAX, QStringLiteral("All"), 0);
    }

    // Every block row in both images, as a Program leaves them.
    void ProgramBlocks() {
        for (const QString& path : images) {
            CTKCardChain chain;
            chain.OpenImage(path, false, 0, 0, nullptr);
            for (const CMediaBlockRow& block : CMediaBlocks(EMediaKind::Cards).ReadBlocks())
                chain.AddCardBlock(block.nBegin, block.nEnd, block.ucGroup);
            chain.SaveHeader();
        }
    }

    // Cardholders holding every 13th card.
    void HandOut() {
        CTransaction users(g_setUsers2);
        for (int i = 1; i <= kHeld; ++i)
            g_setUsers2.File()->Exec(
                QStringLiteral("INSERT INTO Users (UserID, FirstName, LastName) VALUES (?, ?, ?)"),
                {i, QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i)});
        users.Commit();
        CTransaction cards(g_setCards);
        for (int i = 1; i <= kHeld; ++i)
            g_setCards.File()->Exec(
                QStringLiteral("UPDATE Cards SET UserID = ?, Suspended = 0 WHERE IDNumber = ?"), {i, i * 13});
        cards.Commit();
    }
};

void BM_CreateBlock0To65535(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto installation = std::make_unique<Installation>();
        state.ResumeTiming();
        installation->CreateAll();
        state.PauseTiming();
        installation.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateBlock0To65535)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShowCards0To65535(benchmark::State& state) {
    Installation installation;
    installation.CreateAll();
    installation.HandOut();
    CRPCards form;
    for (auto _ : state) {
        form.findChild<QPushButton*>(QStringLiteral("id1511"))->click();
        if (form.MediaList()->GetItemCount() != MEDIA_NUMBER_MAX + 1)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_ShowCards0To65535)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteBlock0To65535(benchmark::State& state) {
    QElapsedTimer clock;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto installation = std::make_unique<Installation>();
        installation->CreateAll();
        installation->ProgramBlocks();
        CMediaBlocks cards(EMediaKind::Cards);
        const auto blocks = cards.ReadBlocks();
        state.ResumeTiming();
        clock.start();
        for (const CMediaBlockRow& block : blocks)
            cards.DeleteBlock(block.nBlockID);
        nanoseconds += clock.nsecsElapsed();
        state.PauseTiming();
        if (!cards.ReadBlocks().empty())
            state.SkipWithError("blocks left");
        installation.reset();
        state.ResumeTiming();
    }
    // The mean wall time against the target of 1 s: at most 1 meets it.
    if (state.iterations() > 0)
        state.counters["of_target"] = nanoseconds / 1e9 / double(state.iterations());
}
BENCHMARK(BM_DeleteBlock0To65535)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
