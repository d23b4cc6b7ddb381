#pragma once

#include <QByteArray>
#include <QString>

// Text inside controller images and command files is 8-bit Windows-1252.
QByteArray ToCp1252(const QString& text);
QString FromCp1252(const QByteArray& bytes);
QString FromCp1252(const char* bytes, int length);

// A fixed text field: cut to width, padded with blanks.
QByteArray FixedCp1252(const QString& text, int width);
