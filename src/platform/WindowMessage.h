// Numbered messages with two parameters, posted or sent to an object that receives them: how the
// link's threads, the engine and the windows tell each other what happened.

#pragma once

#include <QtGlobal>

class QByteArray;
class QObject;

// Numbered window messages (the program's private ones lie above WM_USER) with their wParam and
// lParam, delivered to QObjects that implement CMessageReceiver. A target that does not implement it,
// or does not know the number, ignores the message.
using WPARAM = quintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;

inline constexpr unsigned int WM_USER = 0x400;

class CMessageReceiver {
public:
    virtual ~CMessageReceiver() = default;
    virtual LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) = 0;
};

// Queues the message for the target's thread and returns at once; safe from any thread. A message
// for a target destroyed before delivery is dropped. False when there is no target.
bool PostMessage(QObject* target, unsigned int message, WPARAM wParam = 0, LPARAM lParam = 0);

// Posts a message whose lParam points into a block of bytes at the offset; the block lives until the
// handler returns (or the message is dropped), so no receiver has to free it.
bool PostMessageBlock(QObject* target, unsigned int message, WPARAM wParam, const QByteArray& block,
                      int offset);

// Runs the target's handler before returning its result (0 when nobody handles it). From another
// thread the caller waits until the target's thread has run it.
LRESULT SendMessage(QObject* target, unsigned int message, WPARAM wParam = 0, LPARAM lParam = 0);
