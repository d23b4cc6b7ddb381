// lumetta on the image a controller of a large installation holds: 5,000 cardholders, 20,000 cards,
// 5,000 transmitters, 2,000 entry codes and a 500-entry directory, written by corvane's own Program
// (rebuild and queueing), and a full event log of 60 pages as the controller logs it. Timed through
// the shown window: opening the image until its page is shown, and on the page a moment later
// "Show the table" of the cards, the next page of the cardholders and a section link. Each should
// take under 100 ms; "ratio_to_100ms" is met at 1.0 or below.
#include "LMApp.h"
#include "LMView.h"
#include "MainFrame.h"

#include "InstallationBuilder.h"
#include "memory_image/TKNodeSettingsMemory.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The installation's tables at a real size, as its operators filled them (every 40th cardholder
// inactive, none named), for its one controller.
CInstallationCounts Counts() {
    CInstallationCounts counts = kRealSizeInstallation;
    counts.controllers = 1;
    counts.events = 0;
    return counts;
}
constexpr int kDirectory = kRealSizeInstallation.directory;
// The largest fixed event log: 60 pages of 84 records.
constexpr int kEventLogSetting = 4;
constexpr int kEventsPerPage = 84;

// What the controller logged: door, lock, telephone and refusal events, newest first, on every slot
// of its event-log pages.
bool LogEvents(const QString& path) {
    CTKPageFile image;
    if (!image.OpenImage(path, false, 0, 0, nullptr))
        return false;
    int n = 0;
    for (bool more = image.SeekChainHead(TK_CHAIN_EVENT_LOG); more; more = image.NextPage()) {
        const qint64 page = image.Position();
        for (int slot = 0; slot < kEventsPerPage; ++slot, ++n) {
            const int minutes = 24 * 60 - 1 - n % (24 * 60);
            const uint32_t time = uint32_t(12 - n / 2000 % 12) << 20 | uint32_t(28 - n / 1440 % 28) << 15 |
                                  uint32_t(minutes) << 4 | uint32_t(n % 15);
            static const uint8_t kinds[][2] = {{4, 0x10}, {5, 0x08}, {6, 0x70}, {11, 0x80}, {14, 0x21}};
            const auto& kind = kinds[n % 5];
            const uint16_t who = uint16_t(1 + n % kDirectory);
            const uint8_t record[12] = {kind[0],
                                        36,
                                        uint8_t(time >> 16),
                                        uint8_t(time >> 8),
                                        uint8_t(time),
                                        uint8_t(who >> 8),
                                        uint8_t(who),
                                        0,
                                        0,
                                        uint8_t(kind[1] | (n % 4)),
                                        0,
                                        0};
            if (!image.Seek(page + 8 + 12 * slot) || !image.WriteBytes(record, sizeof record))
                return false;
        }
        image.Seek(page);
    }
    return n > 0;
}

// The installation, programmed once, and its controller's image as lumetta is given it.
struct Image {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("TKIIDownload11.cvm"));
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");

    Image() {
        const QString name = QStringLiteral("Harbour View");
        QString controller;
        bool programmed = false;
        {
            CTestInstallation installation(name, folder.filePath(name));
            CRowStyle style;
            style.cardholderNames = false;
            style.inactiveEvery = 40;
            style.phonePrefix = QStringLiteral("617555");
            installation.Fill(Counts(), style);
            controller = installation.ImagePath(FilledControllerFileName(0));
            // A new controller learned with its names and the largest fixed event log.
            CTKNodeSettingsMemory settings;
            settings.OpenImage(controller, true, TK_SIZE_256K, 0x11, "4.2");
            const QString names[] = {QStringLiteral("Lobby Controller"), QStringLiteral("Front Door"),
                                     QStringLiteral("Garage Gate"), QStringLiteral("Pool Gate"),
                                     QStringLiteral("Service Door")};
            QString text = names[0];
            settings.GetSetName(&text, 1, false);
            for (int c = 0; c < 4; ++c) {
                text = names[1 + c];
                settings.GetSetName(&text, 4 + c, false);
            }
            settings.RecreateEventLog(kEventLogSetting);
            settings.SaveHeader(&settings.m_file);
            programmed = ProgramControllers(installation.m_services, 0);
        }
        if (!programmed || !LogEvents(controller) || !QFile::copy(controller, path))
            qFatal("the controller image could not be made");
        // A copy to look at in the program itself.
        if (const QString keep = qEnvironmentVariable("LUMETTA_BENCH_IMAGE"); !keep.isEmpty())
            QFile::copy(path, keep);

        // The table files and settings go to the scratch folder, not the user's.
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           folder.filePath(QStringLiteral("config")));
        SetViewerMessageHandler([](const QString&) {});
    }
    ~Image() {
        qputenv("XDG_DATA_HOME", dataHome);
        SetViewerMessageHandler(nullptr);
    }
};

Image& Shared() {
    static Image image;
    return image;
}

QString ServerName() {
    static int count = 0;
    return QStringLiteral("lumetta-bench-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

CLMView* ViewOf(const CLMApp& app) {
    const auto children = app.GetMainFrame()->MdiArea()->subWindowList();
    return children.isEmpty() ? nullptr : qobject_cast<CLMView*>(children.back()->widget());
}

// The wall time of each iteration is the benchmark's time; the counters give its mean.
void Report(benchmark::State& state, double seconds) {
    if (state.iterations() == 0)
        return;
    state.counters["ms"] = seconds * 1000 / double(state.iterations());
    state.counters["ratio_to_100ms"] = seconds / double(state.iterations()) / 0.1;
}

// The page of every table in: long tables go in after the first screen is shown.
bool WaitForWholePage(CLMView* view) {
    QElapsedTimer waited;
    waited.start();
    while (!view->IsPageComplete() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return view->IsPageComplete();
}

// Opening the image until its window shows the page: the start and the events then due (showing
// and painting the window, and the first long table put in). "whole_page_ms" runs until every
// table is in the page, the window answering between tables.
void BM_LumettaFirstPage(benchmark::State& state) {
    double seconds = 0;
    double whole = 0;
    for (auto _ : state) {
        CLMApp app(ServerName());
        QElapsedTimer timer;
        timer.start();
        if (!app.InitInstance({QStringLiteral("lumetta"), Shared().path})) {
            state.SkipWithError("the image did not open");
            return;
        }
        QCoreApplication::processEvents();
        const double taken = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(taken);
        seconds += taken;
        if (!WaitForWholePage(ViewOf(app)))
            state.SkipWithError("the page was not completed");
        whole += double(timer.nsecsElapsed()) / 1e9;
    }
    Report(state, seconds);
    state.counters["whole_page_ms"] =
        whole * 1000 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_LumettaFirstPage)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// One action on the image's page in a new window, as a user has it a moment after it opened.
void TimeAction(benchmark::State& state, const QString& link) {
    double seconds = 0;
    for (auto _ : state) {
        CLMApp app(ServerName());
        if (!app.InitInstance({QStringLiteral("lumetta"), Shared().path})) {
            state.SkipWithError("the image did not open");
            return;
        }
        CLMView* view = ViewOf(app);
        if (!WaitForWholePage(view)) {
            state.SkipWithError("the page was not completed");
            return;
        }
        view->document()->size(); // the page laid out whole
        QElapsedTimer timer;
        timer.start();
        emit view->anchorClicked(QUrl(link));
        QCoreApplication::processEvents();
        const double taken = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(taken);
        seconds += taken;
    }
    Report(state, seconds);
}

void BM_LumettaShowCards(benchmark::State& state) {
    TimeAction(state, QStringLiteral("lumetta:page/Cards/0"));
}
BENCHMARK(BM_LumettaShowCards)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LumettaNextCardholders(benchmark::State& state) {
    TimeAction(state, QStringLiteral("lumetta:page/Cardholders/1"));
}
BENCHMARK(BM_LumettaNextCardholders)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LumettaSectionLink(benchmark::State& state) {
    TimeAction(state, QStringLiteral("#Eventlog"));
}
BENCHMARK(BM_LumettaSectionLink)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Offscreen unless a platform is named, so it needs no display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CClock::HoldLocalZone();
    QApplication app(argc, argv);
    Shared();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
