// Code page 1252 both ways, fixed-width fields for image records, text files of either origin, and
// the case folding that orders names alike in the database and in the directory an image holds.

#include "platform/Codec1252.h"

#include <algorithm>

#include <QStringDecoder>

namespace {
// 0x80-0x9F; the five holes map to the C1 control of the same value, as Windows does.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char EncodeChar(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}
} // namespace

QByteArray ToCp1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(EncodeChar(c.unicode()));
    return out;
}

QString FromCp1252(const char* bytes, int length) {
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b)));
    }
    return out;
}

QString FromCp1252(const QByteArray& bytes) {
    return FromCp1252(bytes.constData(), int(bytes.size()));
}

QByteArray FixedCp1252(const QString& text, int width) {
    QByteArray out = ToCp1252(text).left(width);
    out.append(QByteArray(width - out.size(), ' '));
    return out;
}

QString DecodeUtf8Or1252(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = FromCp1252(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QChar FoldCase1252(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return QChar(char16_t(u + 0x20));
    switch (u) {
    case 0x0160: // Š
    case 0x0152: // Œ
    case 0x017D: // Ž
        return QChar(char16_t(u + 1));
    case 0x0178: // Ÿ
        return QChar(char16_t(0xFF));
    default:
        return c;
    }
}

int CompareFolded1252(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = FoldCase1252(a[i]).unicode();
        const char16_t y = FoldCase1252(b[i]).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
