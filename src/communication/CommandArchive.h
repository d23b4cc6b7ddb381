// The one layout of a queued command file, written and read by one pair so that the two cannot
// drift apart: little-endian integers and counted Windows-1252 strings.

#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The serial archive of a queued command file: little-endian integers and counted 8-bit strings
// (one length byte below 255; else 0xFF and 16 bits below 0xFFFE; else 0xFF, 0xFFFF and 32 bits).
class CArchiveWriter {
public:
    void WriteUInt8(uint8_t value) { m_bytes.append(char(value)); }
    void WriteUInt32(uint32_t value);
    void WriteInt32(int32_t value) { WriteUInt32(uint32_t(value)); }
    void WriteBytes(const QByteArray& bytes) { m_bytes.append(bytes); }
    // Windows-1252 text.
    void WriteString(const QString& text);

    const QByteArray& Bytes() const { return m_bytes; }

private:
    void WriteUInt16(uint16_t value);
    QByteArray m_bytes;
};

// Reads what CArchiveWriter wrote. Every read fails (and the reader stays failed) when the bytes
// end early or a count exceeds the bytes left.
class CArchiveReader {
public:
    explicit CArchiveReader(const QByteArray& bytes) : m_bytes(bytes) {}

    bool ReadUInt8(uint8_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadBytes(qsizetype count, QByteArray& bytes);
    bool ReadString(QString& text);

    bool Failed() const { return m_failed; }
    qsizetype Remaining() const { return m_bytes.size() - m_pos; }

private:
    bool Need(qsizetype count);
    bool ReadUInt16(uint16_t& value);

    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    bool m_failed = false;
};
