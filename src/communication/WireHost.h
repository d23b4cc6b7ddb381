// What the wire asks of the send model and the forms above it, through the wiring point, since
// this folder may not include them.

#pragma once

#include "platform/Host.h"

#include <QString>
#include <cstdint>

// What the wire (command records and the queue on disk) asks of the engine and the forms above it.
// The defaults answer as if no network were known.
class IWireHost {
public:
    virtual ~IWireHost() = default;
    // The send model knows the node.
    virtual bool NodeExists(uint8_t /*net*/, uint8_t /*node*/) { return false; }
    // Memory writes wait in the queue for the node.
    virtual bool HasNodeCommand(uint8_t /*net*/, uint8_t /*node*/) { return false; }
    // The communication form's red error line.
    virtual void SetCommErrorText(const QString& /*text*/) {}
    // A memory write for the node is about to be queued (the send model locks it for programming).
    virtual void BeforeStoreCommand(uint8_t /*nodeAddress*/) {}
};

inline IWireHost& WireHost() {
    return CHostSlot<IWireHost>::Get();
}
