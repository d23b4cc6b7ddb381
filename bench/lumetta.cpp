// lumetta with the images of a large installation: one holding 5,000 cardholders and 20,000 cards,
// one holding a full event log (21,000 records). Timed: opening an image until its page is shown,
// "Show the table" of the cards, the next page of the cardholders and a section link. Each should
// take under 100 ms; "ratio_to_100ms" is met at 1.0 or below.
#include "LMApp.h"
#include "LMView.h"
#include "MainFrame.h"

#include "../tests/viewer/ImageWriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kCardholders = 5000;
constexpr int kCards = 20000;
constexpr int kCardholdersPerPage = 127;
constexpr int kCardsPerPage = 474;
constexpr int kEventsPerPage = 84;

// Cardholders in chain 8 and card blocks in chain 6, page after page.
TestImageWriter MediaImage() {
    TestImageWriter image(0x40, 254);
    image.SetText(0x678, "Harbour View", 24);
    std::vector<int> holders, cards;
    int page = 0;
    for (int first = 0; first < kCardholders; first += kCardholdersPerPage, ++page) {
        holders.push_back(page);
        for (int slot = 0; slot < kCardholdersPerPage && first + slot < kCardholders; ++slot) {
            const int at = 8 + 8 * slot;
            image.SetPage(page, at, 0xC0);
            image.SetPage(page, at + 1, 1 + slot % 15);
            image.SetPage(page, at + 5, 1 + slot % 28);
            image.SetPage(page, at + 6, 1 + slot % 12);
            image.SetPage(page, at + 7, 36);
        }
    }
    for (int first = 0; first < kCards; first += kCardsPerPage, ++page) {
        cards.push_back(page);
        const int last = std::min(kCards, first + kCardsPerPage) - 1;
        image.SetPageWord(page, 9, 10000 + first);
        image.SetPageWord(page, 11, 10000 + last);
        for (int k = 0; k <= last - first; ++k)
            image.SetPageWord(page, 76 + 2 * k, 1 + (first + k) % kCardholders);
    }
    image.SetChain(8, holders, int(holders.size()));
    image.SetChain(6, cards, int(cards.size()));
    return image;
}

// Door events on every slot of 250 pages of chain 15.
TestImageWriter EventImage() {
    TestImageWriter image(0x40, 254);
    image.SetText(0x678, "Harbour View", 24);
    std::vector<int> pages;
    for (int page = 0; page < 250; ++page) {
        pages.push_back(page);
        for (int slot = 0; slot < kEventsPerPage; ++slot) {
            const int n = page * kEventsPerPage + slot;
            const int at = 8 + 12 * slot;
            const uint32_t value = uint32_t(1 + n / 20000 % 12) << 20 | uint32_t(1 + n / 1000 % 28) << 15 |
                                   uint32_t(n % 1440) << 4 | uint32_t(n % 15);
            image.SetPage(page, at, 5 + n % 3);
            image.SetPage(page, at + 1, 36);
            image.SetPage(page, at + 2, int(value >> 16));
            image.SetPage(page, at + 3, int(value >> 8 & 0xFF));
            image.SetPage(page, at + 4, int(value & 0xFF));
            image.SetPage(page, at + 9, n % 4);
        }
    }
    image.SetChain(15, pages, int(pages.size()));
    return image;
}

struct Images {
    QTemporaryDir folder;
    QString media = folder.filePath(QStringLiteral("media.cvm"));
    QString events = folder.filePath(QStringLiteral("events.cvm"));
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    Images() {
        MediaImage().Save(media);
        EventImage().Save(events);
        // The table files and settings go to the scratch folder, not the user's.
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           folder.filePath(QStringLiteral("config")));
        SetViewerMessageHandler([](const QString&) {});
    }
    ~Images() {
        qputenv("XDG_DATA_HOME", dataHome);
        SetViewerMessageHandler(nullptr);
    }
};

Images& Shared() {
    static Images images;
    return images;
}

QString ServerName() {
    static int count = 0;
    return QStringLiteral("lumetta-bench-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

CLMView* ViewOf(const CLMApp& app) {
    const auto children = app.GetMainFrame()->MdiArea()->subWindowList();
    return children.isEmpty() ? nullptr : qobject_cast<CLMView*>(children.back()->widget());
}

void Report(benchmark::State& state, double seconds) {
    state.counters["ms"] = seconds * 1000 / double(state.iterations());
    state.counters["ratio_to_100ms"] = seconds / double(state.iterations()) / 0.1;
}

// Opening an image until its page is shown: argument 0 the media image, 1 the event log's.
void BM_LumettaFirstPage(benchmark::State& state) {
    const QString path = state.range(0) == 0 ? Shared().media : Shared().events;
    double seconds = 0;
    for (auto _ : state) {
        CLMApp app(ServerName());
        QElapsedTimer timer;
        timer.start();
        if (!app.InitInstance({QStringLiteral("lumetta"), path}))
            state.SkipWithError("the image did not open");
        QCoreApplication::processEvents();
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    Report(state, seconds);
}
BENCHMARK(BM_LumettaFirstPage)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// One action on the media image's open page.
void TimeAction(benchmark::State& state, const std::function<void(CLMView*)>& action) {
    CLMApp app(ServerName());
    if (!app.InitInstance({QStringLiteral("lumetta"), Shared().media})) {
        state.SkipWithError("the image did not open");
        return;
    }
    CLMView* view = ViewOf(app);
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        action(view);
        QCoreApplication::processEvents();
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    Report(state, seconds);
}

void BM_LumettaShowCards(benchmark::State& state) {
    TimeAction(state,
               [](CLMView* view) { emit view->anchorClicked(QUrl(QStringLiteral("lumetta:page/Cards/0"))); });
}
BENCHMARK(BM_LumettaShowCards)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LumettaNextCardholders(benchmark::State& state) {
    int page = 0;
    TimeAction(state, [&page](CLMView* view) {
        emit view->anchorClicked(QUrl(QStringLiteral("lumetta:page/Cardholders/%1").arg(++page)));
    });
}
BENCHMARK(BM_LumettaNextCardholders)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LumettaSectionLink(benchmark::State& state) {
    int k = 0;
    TimeAction(state, [&k](CLMView* view) {
        emit view->anchorClicked(QUrl(++k % 2 ? QStringLiteral("#Eventlog") : QStringLiteral("#top")));
    });
}
BENCHMARK(BM_LumettaSectionLink)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace

// Offscreen unless a platform is named, so it needs no display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
