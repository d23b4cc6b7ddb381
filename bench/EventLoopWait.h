// Waits for a condition inside a running event loop, as the program's own loop waits: a message
// posted by a worker thread is handled as soon as it arrives. QTest::qWaitFor sleeps 10 ms between
// passes, which a bench of the line would count as the program's time on every reply.
#pragma once

#include <QEventLoop>
#include <QTimer>

template <typename Condition>
bool WaitInEventLoop(Condition condition, int timeoutMs) {
    if (condition())
        return true;
    QEventLoop loop;
    // The check only tells the bench that the work is over; it does not pace the work.
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(1);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    loop.exec();
    return condition();
}
