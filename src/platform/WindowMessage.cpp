// Delivers numbered messages: a post runs in the target's thread later (dropped if it dies first),
// a send runs the handler before it returns, waiting when it comes from another thread.

#include "platform/WindowMessage.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace {

LRESULT Deliver(QObject* target, unsigned int message, WPARAM wParam, LPARAM lParam) {
    if (auto* receiver = dynamic_cast<CMessageReceiver*>(target))
        return receiver->OnMessage(message, wParam, lParam);
    return 0;
}

} // namespace

bool PostMessage(QObject* target, unsigned int message, WPARAM wParam, LPARAM lParam) {
    if (!target)
        return false;
    // The target is the call's context: Qt drops the call when the target dies first.
    return QMetaObject::invokeMethod(
        target, [target, message, wParam, lParam] { Deliver(target, message, wParam, lParam); },
        Qt::QueuedConnection);
}

bool PostMessageBlock(QObject* target, unsigned int message, WPARAM wParam, const QByteArray& block,
                      int offset) {
    if (!target || offset < 0 || offset > block.size())
        return false;
    return QMetaObject::invokeMethod(
        target,
        [target, message, wParam, block, offset] {
            Deliver(target, message, wParam, reinterpret_cast<LPARAM>(block.constData() + offset));
        },
        Qt::QueuedConnection);
}

LRESULT SendMessage(QObject* target, unsigned int message, WPARAM wParam, LPARAM lParam) {
    if (!target)
        return 0;
    if (target->thread() == QThread::currentThread())
        return Deliver(target, message, wParam, lParam);
    LRESULT result = 0;
    QMetaObject::invokeMethod(
        target, [&] { result = Deliver(target, message, wParam, lParam); }, Qt::BlockingQueuedConnection);
    return result;
}
