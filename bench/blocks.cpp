// The largest block of each view, in the real-size installation of the bench fixture (64
// controllers, its cardholders, transmitters, entry codes, directory and events; its cards are the
// block's): creating the block 0-65535 (139 block rows, 65,536 cards), listing it through the
// form's "&Show Cards" with 5,000 of the cards held, and deleting its 139 rows from the tables and
// from every controller image in one action of the form. Target of the deletion: under 1 s.
#include "BenchInstallation.h"
#include "BenchMain.h"

#include "application/MediaBlocks.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "memory_image/CardChain.h"
#include "views/ListCtrlEx.h"
#include "views/RPMediaBlocks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kHeld = 5000;

CBenchScale WithoutCards() {
    CBenchScale scale;
    scale.cards = 0;
    return scale;
}

// The installation as a Program left it, once for all the benchmarks.
CBenchInstallation& Shared() {
    static CBenchInstallation installation(WithoutCards());
    static const bool programmed = (installation.Programmed(), true);
    (void)programmed;
    return installation;
}

void CreateAll() {
    CMediaBlocks(EMediaKind::Cards).CreateBlock(0, MEDIA_NUMBER_MAX, QStringLiteral("All"), 0);
}

void DeleteAll() {
    CMediaBlocks cards(EMediaKind::Cards);
    std::vector<qint32> ids;
    for (const CMediaBlockRow& block : cards.ReadBlocks())
        ids.push_back(block.nBlockID);
    cards.DeleteBlocks(ids);
}

// Every block row in every image, as a Program leaves them.
void ProgramBlocks(CBenchInstallation& in) {
    const std::vector<CMediaBlockRow> blocks = CMediaBlocks(EMediaKind::Cards).ReadBlocks();
    for (const QString& path : in.ControllerImagePaths()) {
        CTKCardChain chain;
        chain.KeepInMemory();
        chain.OpenImage(path, false, 0, 0, nullptr);
        for (const CMediaBlockRow& block : blocks)
            chain.AddCardBlock(block.nBegin, block.nEnd, block.ucGroup);
        chain.SaveHeader(&chain.m_file);
        chain.m_file.close();
    }
}

// Cardholders holding every 13th card.
void HandOut() {
    CTransaction cards(g_setCards);
    for (int i = 1; i <= kHeld; ++i)
        g_setCards.File()->Exec(
            QStringLiteral("UPDATE Cards SET UserID = ?, Suspended = 0 WHERE IDNumber = ?"), {i, i * 13});
    cards.Commit();
}

void BM_CreateBlock0To65535(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        CreateAll();
        state.PauseTiming();
        DeleteAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateBlock0To65535)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShowCards0To65535(benchmark::State& state) {
    Shared();
    CreateAll();
    HandOut();
    {
        CRPCards form;
        for (auto _ : state) {
            form.findChild<QPushButton*>(QStringLiteral("id1511"))->click();
            if (form.MediaList()->GetItemCount() != MEDIA_NUMBER_MAX + 1)
                state.SkipWithError("rows missing");
        }
    }
    g_setCards.File()->Exec(QStringLiteral("UPDATE Cards SET UserID = 0, Suspended = 1"));
    DeleteAll();
}
BENCHMARK(BM_ShowCards0To65535)->Unit(benchmark::kMillisecond)->Iterations(3);

// The form's deletion of every selected row, after the operator confirmed it.
void BM_DeleteBlock0To65535(benchmark::State& state) {
    CBenchInstallation& in = Shared();
    CBestTime best;
    for (auto _ : state) {
        state.PauseTiming();
        CreateAll();
        ProgramBlocks(in);
        auto form = std::make_unique<CRPCards>();
        CListCtrlEx* list = form->BlockList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            list->SetItemSelected(row, true);
        if (list->GetSelectedCount() != 139)
            state.SkipWithError("not every block row selected");
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        form->DeleteBlock();
        best.AddNanoseconds(clock.nsecsElapsed());
        state.PauseTiming();
        if (!CMediaBlocks(EMediaKind::Cards).ReadBlocks().empty() || list->GetItemCount() != 0)
            state.SkipWithError("blocks left");
        for (const QString& path : in.ControllerImagePaths()) {
            CTKCardChain chain;
            chain.OpenImage(path, false, 0, 0, nullptr);
            if (chain.GetChainPageCount(CTKCardChain::CHAIN) != 0)
                state.SkipWithError("an image still holds block pages");
        }
        form.reset();
        state.ResumeTiming();
    }
    best.Report(state, 1.0);
}
BENCHMARK(BM_DeleteBlock0To65535)->Unit(benchmark::kMillisecond)->Iterations(3);

// For comparison, no target: the same rows deleted one action per row.
void BM_DeleteBlock0To65535RowByRow(benchmark::State& state) {
    CBenchInstallation& in = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        CreateAll();
        ProgramBlocks(in);
        CMediaBlocks cards(EMediaKind::Cards);
        const std::vector<CMediaBlockRow> blocks = cards.ReadBlocks();
        state.ResumeTiming();
        for (const CMediaBlockRow& block : blocks)
            cards.DeleteBlock(block.nBlockID);
        state.PauseTiming();
        if (!cards.ReadBlocks().empty())
            state.SkipWithError("blocks left");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteBlock0To65535RowByRow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
