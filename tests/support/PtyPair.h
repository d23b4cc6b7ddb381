// A pseudo-terminal pair that stands for a serial line between the program and the simulator.
#pragma once

#include "RawTerminal.h"

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair in raw mode: a test plays one end of a serial line on each side.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool IsOpen() const { return m_master >= 0 && m_slave >= 0; }
    int MasterFd() const { return m_master; }
    int SlaveFd() const { return m_slave; }
    QString SlavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

// A terminal device opened by path in raw mode, closed with the object.
class RawTerminal {
public:
    explicit RawTerminal(const QString& path);
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

bool WriteAll(int fd, const QByteArray& bytes);
// What arrives within the wait (the wait only bounds a hang; nothing is timed); empty when nothing.
QByteArray ReadAvailable(int fd, int waitMs);
