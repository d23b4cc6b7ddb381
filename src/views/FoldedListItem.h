// An entry of a sorted list: lists sort by text without regard to case, as the database orders
// text ("de Vries Anna" before "Smith John").

#pragma once

#include "platform/Codec1252.h"

#include <QListWidgetItem>

class CFoldedListItem : public QListWidgetItem {
public:
    explicit CFoldedListItem(const QString& text) : QListWidgetItem(text) {}
    bool operator<(const QListWidgetItem& other) const override {
        return CompareFolded1252(text(), other.text()) < 0;
    }
};
