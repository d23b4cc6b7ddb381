// The 8-bit text of controller images and command files, and the one case-blind order of names.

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

// Letters of Windows-1252 without regard to case: every capital with a small letter in the code page
// (A-Z, À-Þ but ×, Š, Œ, Ž, Ÿ) becomes that small letter; anything else stays.
QChar FoldCase1252(QChar c);
// The one order of texts without regard to case, for the database's finds and sorts and for the
// directory an image holds: folded as above, then by character. Negative, 0 or positive.
int CompareFolded1252(QStringView a, QStringView b);
