// tksim: plays a network of controllers on a pseudo-terminal or a serial device for the tests and
// the demonstration, driven by control lines on its standard input.

#include "SimControl.h"
#include "SimLink.h"
#include "SimNetwork.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <csignal>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {
std::mutex g_out;

void Say(const QString& text) {
    if (text.isEmpty())
        return;
    std::lock_guard<std::mutex> guard(g_out);
    std::cout << text.toStdString() << std::endl;
}

// "N" (a blank 128 KB module), "N:CODE" (a blank module of that size code) or "N:FILE" (an image).
bool AddNode(CSimNetwork& network, const QString& text) {
    const QString number = text.section(':', 0, 0);
    const QString what = text.section(':', 1);
    bool ok = false;
    const int node = number.toInt(&ok);
    if (!ok || node < 1 || node > 8)
        return false;
    if (what.isEmpty())
        return network.AddNode(uint8_t(node), uint8_t(0x50));
    const int code = what.toInt(&ok, 0);
    if (ok)
        return code >= 0 && code <= 255 && network.AddNode(uint8_t(node), uint8_t(code));
    QFile file(what);
    return file.open(QIODevice::ReadOnly) && network.AddNode(uint8_t(node), file.readAll());
}
} // namespace

int main(int argc, char** argv) {
    // Signals are taken by one thread, so that the line thread never sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Plays a network of door controllers on a pseudo-terminal.");
    parser.addHelpOption();
    parser.addOptions({
        {"device", "Serve this serial device instead of a new pseudo-terminal.", "path"},
        {"net", "Network number 1-8 (default 1).", "n", "1"},
        {"password", "The network password (default 908070).", "text", "908070"},
        {"node", "A node: N, N:SIZECODE or N:IMAGEFILE (repeatable; default node 1).", "node"},
        {"log-per-reply", "Event-log records per reply at most (default 20).", "n", "20"},
        {"baud", "Pace the line at this baud rate, 8N1.", "rate", "0"},
        {"transcript", "Print every frame in hex."},
        {"modem", "Answer as an AT modem: frames pass only while a call is up."},
        {"fill", "Blank modules hold this byte (default 0).", "byte", "0"},
        {"memory-dir", "Keep node memories in this folder: loaded at the start, saved at the end.", "folder"},
        {"demo-events",
         "Seed the event logs, then a door event every this many seconds while the "
         "program talks to the network.",
         "seconds", "0"},
    });
    parser.process(app);

    bool ok = false;
    const int demoSeconds = parser.value("demo-events").toInt(&ok);
    if (!ok || demoSeconds < 0 || demoSeconds > 3600) {
        Say("tksim: the demo-events interval must be 0-3600 seconds");
        return 2;
    }
    const int net = parser.value("net").toInt(&ok);
    if (!ok || net < 1 || net > 8) {
        Say("tksim: the network number must be 1-8");
        return 2;
    }
    CSimNetwork network(uint8_t(net), parser.value("password"));
    const int fill = parser.value("fill").toInt(&ok, 0);
    if (!ok || fill < 0 || fill > 255) {
        Say("tksim: the fill must be a byte");
        return 2;
    }
    network.SetBlankFill(uint8_t(fill));
    QStringList nodes = parser.values("node");
    if (nodes.isEmpty())
        nodes << "1";
    for (const QString& text : nodes) {
        if (!AddNode(network, text)) {
            Say("tksim: bad node " + text);
            return 2;
        }
    }
    if (!network.Node(1)) {
        Say("tksim: node 1 (the master) is required");
        return 2;
    }
    network.SetLogRecordsPerReply(parser.value("log-per-reply").toInt());
    // Real controllers keep their memory between runs; so do these, when asked.
    const QString memoryDir = parser.value("memory-dir");
    if (!memoryDir.isEmpty() && !network.LoadMemories(memoryDir)) {
        Say("tksim: cannot read the memories in " + memoryDir);
        return 1;
    }
    auto saveMemories = [&] {
        if (!memoryDir.isEmpty() && !network.SaveMemories(memoryDir))
            Say("tksim: cannot save the memories in " + memoryDir);
    };

    CSimLink link(network);
    if (!(parser.isSet("device") ? link.OpenDevice(parser.value("device")) : link.OpenPty())) {
        Say("tksim: " + link.ErrorText());
        return 1;
    }
    if (parser.isSet("modem"))
        link.EnableModem();
    CSimControl control(network, &link);
    control.SetTranscriptSink(Say);
    // Paced from the first byte, but the listening line comes first, as the README promises.
    const int baud = parser.value("baud").toInt();
    const QString baudAnswer = baud > 0 ? control.Execute(QString("baud %1").arg(baud)) : QString();
    if (parser.isSet("transcript"))
        control.Execute("transcript on");

    link.Start();
    Say("tksim: listening on " + link.SlavePath());
    if (!baudAnswer.isEmpty())
        Say(baudAnswer);
    QStringList numbers;
    for (uint8_t n : network.NodeNumbers())
        numbers << QString::number(n);
    Say(QString("tksim: network %1, nodes %2").arg(QChar('A' + net - 1)).arg(numbers.join(' ')));

    // The demonstration's doors: their logs hold a few records from the start, and while the program
    // is on line (frames keep arriving) a door opens or a card is refused now and then.
    std::atomic<bool> finishing{false};
    std::thread demoThread;
    if (demoSeconds > 0) {
        for (const QString& answer : control.DemoSeed())
            Say(answer);
        demoThread = std::thread([&] {
            auto framesTaken = [&] {
                std::lock_guard<std::recursive_mutex> guard(network.Mutex());
                uint64_t total = 0;
                for (uint8_t n : network.NodeNumbers())
                    total += network.Node(n)->framesReceived;
                return total;
            };
            uint64_t seen = framesTaken();
            int step = 0;
            while (!finishing) {
                for (int tenth = 0; tenth < demoSeconds * 10 && !finishing; ++tenth)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const uint64_t now = framesTaken();
                if (finishing || now == seen)
                    continue;
                seen = now;
                for (const QString& answer : control.DemoStep(step++))
                    Say(answer);
            }
        });
    }
    auto stopDemo = [&] {
        finishing = true;
        if (demoThread.joinable())
            demoThread.join();
    };

    // A signal ends the simulator even while it waits for a control line.
    std::thread signalThread([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (finishing)
            return;
        stopDemo();
        link.Stop();
        saveMemories();
        std::cout.flush();
        _exit(0);
    });

    std::string line;
    while (std::getline(std::cin, line)) {
        Say(control.Execute(QString::fromStdString(line)));
        if (control.QuitRequested())
            break;
    }
    if (!control.QuitRequested()) {
        // Without control input the simulator serves until a signal stops it.
        signalThread.join();
    }
    stopDemo();
    if (signalThread.joinable()) {
        pthread_kill(signalThread.native_handle(), SIGTERM);
        signalThread.join();
    }
    link.Stop();
    saveMemories();
    return 0;
}
