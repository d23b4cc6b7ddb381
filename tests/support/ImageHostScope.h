// The image host's defaults for one scope, for the image tests, which have no document.
#pragma once

// The image host's own defaults for one scope: new images get the shipped controller password and
// no installation is open, as for the image code's tests, which have no document.

#include "memory_image/ImageHost.h"

struct CScopedImageDefaults {
    IImageHost host;
    CScopedHost<IImageHost> scope{&host};
};
