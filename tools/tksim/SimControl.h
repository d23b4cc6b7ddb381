// The simulator's control input: the text commands with which a test or the demonstration changes
// the controllers, sends live events and sets faults.

#pragma once

#include "SimLink.h"
#include "SimNetwork.h"

#include <QString>
#include <QStringList>
#include <functional>

// The control commands of tools/tksim/README.md, one line at a time.
class CSimControl {
public:
    CSimControl(CSimNetwork& network, CSimLink* link) : m_network(network), m_link(link) {}

    // Runs one command line and returns its answer: "ok ...", the text asked for, or "error: ...".
    QString Execute(const QString& line);
    bool QuitRequested() const { return m_quit; }
    // Where "transcript on" sends its lines.
    void SetTranscriptSink(std::function<void(const QString&)> sink) { m_transcriptSink = std::move(sink); }

    // The demonstration's own door traffic: a few event-log records in the nodes' logs (DemoSeed),
    // then one step at a time a live event with its record (DemoStep, steps repeat). Each returns
    // the answers of the control lines it ran.
    QStringList DemoSeed();
    QStringList DemoStep(int step);
    static int DemoStepCount();

    // The frame of a live event command ("event 2 door B 3"), empty with the error set otherwise.
    QByteArray EventFrame(const QStringList& args, QString& error);

private:
    QString Set(const QStringList& args);
    QString Log(const QStringList& args);
    QString Fault(const QStringList& args);
    QString ReplyFault(const QStringList& args);
    // fault silent for MS | fault silent after N [MS] | fault hangup [after N]
    QString LineFault(const QStringList& args);
    QString Show(uint8_t node);
    QString Dump(const QStringList& args);
    QString Modem(const QStringList& args);
    CSimNode* NodeArg(const QString& text, QString& error);
    QStringList DemoLines(int step, bool withEvent) const;

    CSimNetwork& m_network;
    CSimLink* m_link;
    bool m_quit = false;
    std::function<void(const QString&)> m_transcriptSink;
};
