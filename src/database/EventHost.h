// How the event texts reach up to the controller images and the send model without including them.

#pragma once

#include "platform/Host.h"

#include <QString>
#include <cstdint>
#include <optional>

// What the event-log texts and the live events ask of the program above the database: the
// controller images and the send model. The defaults answer as if neither existed.
class IEventHost {
public:
    virtual ~IEventHost() = default;
    // The 24-character name of obstacle transmitter index (0 or 1) in the image file of a
    // controller (its FileName); none when the image cannot be read. A database error while
    // reading reaches the caller as an exception.
    virtual std::optional<QString> ObstacleTransmitterName(const QString& /*fileName*/, int /*index*/) {
        return std::nullopt;
    }
    // Queues the Priority Access command of a network (1-8).
    virtual void CommandPriorityAccess(uint8_t /*net*/) {}
};

inline IEventHost& EventHost() {
    return CHostSlot<IEventHost>::Get();
}
