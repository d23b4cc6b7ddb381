// Text as memory images and table files hold it: 8 bits, one character per byte.

#pragma once

#include <QByteArray>
#include <QString>

// Text in a memory image and in the table files is 8-bit Windows-1252.
QString DecodeText1252(const QByteArray& bytes);
