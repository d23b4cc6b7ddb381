#pragma once

#include <QByteArray>
#include <QString>

// Text inside controller images and command files is 8-bit Windows-1252.
QByteArray ToCp1252(const QString& text);
QString FromCp1252(const QByteArray& bytes);
QString FromCp1252(const char* bytes, int length);

// A fixed text field: cut to width, padded with blanks.
QByteArray FixedCp1252(const QString& text, int width);

// A text file that may come from the Windows program (its 8-bit code page) or from us (UTF-8):
// UTF-8 when the bytes are valid UTF-8, else Windows-1252; a byte-order mark is dropped.
QString DecodeUtf8Or1252(const QByteArray& bytes);
