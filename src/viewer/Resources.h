#pragma once

// The page template, desktop entry and icon are compiled into lumetta_lib; a static library's
// resources must be registered before the first use.
void InitLumettaResources();
