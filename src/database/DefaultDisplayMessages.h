// The lines a new installation's telephone entry shows until the operator changes them.

#pragma once

// The factory telephone-entry display lines 0 to 39, each 24 characters.
extern const char* const g_astrDefaultDisplayMessages[40];
