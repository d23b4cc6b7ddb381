// Raw serial lines for the simulator and the tests: a terminal whose bytes pass unchanged, and a
// pseudo-terminal made that way.

#pragma once

#include <QString>

// Raw mode for a serial line: bytes pass unchanged, and a read returns once one byte is there.
bool MakeRawTerminal(int fd);

// A new pseudo-terminal with its slave end opened in raw mode. A failure leaves what was opened in
// master and slave (-1 where nothing was) and says why in error.
bool OpenRawPty(int& master, int& slave, QString& slavePath, QString* error = nullptr);
