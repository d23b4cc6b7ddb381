// Registers lumetta's built-in files once; a static library's resources are not found without it.

#include "Resources.h"

#include <QtGlobal>

static void RegisterResources() {
    Q_INIT_RESOURCE(lumetta);
}

void InitLumettaResources() {
    static const bool done = (RegisterResources(), true);
    Q_UNUSED(done);
}
