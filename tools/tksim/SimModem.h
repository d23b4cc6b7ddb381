// An AT modem in front of the simulated network, so that the modem link is tried without a
// telephone line.

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>

// A Hayes AT modem in front of the network: in command mode it answers AT command lines; a dial
// connects (or fails as told) and then passes the bytes both ways until the escape ("+++" between
// guard times) and ATH, or a dropped line, put it back in command mode.
class CSimModem {
public:
    using Clock = std::chrono::steady_clock;

    // What the next dial does.
    enum class Outcome { Connect, Busy, NoCarrier, NoAnswer, NoDialTone, Error, Silent };

    // What the line's bytes became: text for the line (results, echo) and bytes for the network.
    struct Output {
        QByteArray reply;
        QByteArray data;
    };

    Output Receive(const QByteArray& bytes, Clock::time_point now);
    // The escape completes once the line has stayed quiet for the guard time after "+++".
    QByteArray Tick(Clock::time_point now);
    // The far end dropped the call: back to command mode with the NO CARRIER result in result.
    // False when no call was up.
    bool Drop(QByteArray* result = nullptr);

    bool Online() const;
    void SetOutcome(Outcome outcome);
    void SetGuardMs(int ms);
    // "command mode", "on line" or "escaped" (command mode with the call still up), the outcome
    // of the next dial, the guard time, the last dial command.
    QString Describe() const;
    // Every command line taken in command mode, in order.
    QStringList CommandLines() const;

    static bool ParseOutcome(const QString& text, Outcome& outcome);

private:
    QByteArray Result(const char* verbose, int numeric) const;
    QByteArray Execute(const QByteArray& line);

    mutable std::mutex m_lock;
    bool m_online = false; // passing data
    bool m_callUp = false; // a call is up (also while escaped to command mode)
    bool m_echo = true;
    bool m_verbose = true;
    bool m_quiet = false;
    int m_extended = 1; // X level: BUSY needs 3 or more, NO DIALTONE 2 or 4
    Outcome m_outcome = Outcome::Connect;
    int m_guardMs = 1000;
    QByteArray m_line;
    QStringList m_commands;
    QString m_lastDial;
    Clock::time_point m_lastByte{};
    bool m_escapePending = false;
    Clock::time_point m_escapeAt{};
};
