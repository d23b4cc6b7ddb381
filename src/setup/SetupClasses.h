// The one call through which the program's wiring point reaches the setup forms.

#pragma once

// Registers the setup forms with the frame's view classes; the program calls it at its wiring point.
void RegisterSetupClasses();
