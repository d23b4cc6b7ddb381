// Access to the files compiled into lumetta: page template, desktop entry, file type and icon.

#pragma once

// The page template, desktop entry and icon are compiled into lumetta_lib; a static library's
// resources must be registered before the first use.
void InitLumettaResources();
