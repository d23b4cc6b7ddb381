// The connection dialog's side of a line or a call, for the tests of the link and the modem.
#pragma once

#include "communication/UserMessages.h"
#include "platform/WindowMessage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Every status in the order it came: a text as it is, a state as its number, a network error as
// "net error <hex>"; packets and thread failures kept apart.
class StatusRecorder : public QObject, public CMessageReceiver {
public:
    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMM_STATUS && wParam == TEXT_TO_DISPLAY)
            events << *reinterpret_cast<const QString*>(lParam);
        else if (message == WM_COMM_STATUS)
            events << QString::number(wParam);
        else if (message == WM_NET_ERROR)
            events << QString("net error %1").arg(wParam, 0, 16);
        else if (message == WM_RECEIVED_PACKET)
            packets << QByteArray(reinterpret_cast<const char*>(lParam), int(wParam));
        else if (message == WM_COMM_THREAD_FAILED)
            ++threadFailures;
        return 0;
    }
    QStringList events;
    QList<QByteArray> packets;
    int threadFailures = 0;
};
