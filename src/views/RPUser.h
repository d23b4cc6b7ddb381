#pragma once

#include "platform/WindowMessage.h"

#include <QWidget>

// The right-hand form of one cardholder. It stays empty until the cardholder editor is built; the
// tree's selections reach it and are ignored.
class CRPUser : public QWidget, public CMessageReceiver {
    Q_OBJECT
public:
    explicit CRPUser(QWidget* parent = nullptr) : QWidget(parent) {}

    LRESULT OnMessage(unsigned int, WPARAM, LPARAM) override { return 0; }
};
