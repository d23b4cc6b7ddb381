#pragma once

// Registers the forms of this folder with the frame's view registry; the program calls it at its
// wiring point, after the views have registered theirs.
void RegisterSetupClasses();
