#pragma once

// The image code's host in the program: it works for the document whose installation is open and
// gives new images the program settings' controller password.

#include "memory_image/ImageHost.h"

class CProgramImageHost : public IImageHost {
public:
    QString DefaultControllerPassword() override;
    QStringList ControllerImagePaths() override;
    bool HasProgrammingData(uint8_t network, uint8_t node) override;
};
