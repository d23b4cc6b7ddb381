// What the image code asks of the open installation above it, without including it.

#pragma once

#include "platform/Host.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// What the image code asks of the open installation above it. The defaults answer as if no
// installation were open.
class IImageHost {
public:
    virtual ~IImageHost() = default;
    // The controller password a new image is given.
    virtual QString DefaultControllerPassword();
    // The image file of every controller of the open installation.
    virtual QStringList ControllerImagePaths() { return {}; }
    // Whether programming data waits to be sent to the node.
    virtual bool HasProgrammingData(uint8_t /*network*/, uint8_t /*node*/) { return false; }
};

inline IImageHost& ImageHost() {
    return CHostSlot<IImageHost>::Get();
}
