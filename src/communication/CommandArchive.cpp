// Writing and reading the queued command file's archive. A read past the end or a count larger than
// the bytes left fails the reader for good, so a damaged file is never read beyond its bytes.

#include "communication/CommandArchive.h"

#include "platform/Codec1252.h"

// Packs integers and text into a growing byte array and unpacks them again in the same order. The
// archive holds no type tags or field names, so a caller must read back in exactly the sequence it
// wrote. Every reader method passes through Need before it touches the bytes, and ReadString is
// built from the smaller reads. The reader keeps a reference to the caller's bytes, which must
// outlive it.
void CArchiveWriter::WriteUInt16(uint16_t value) {
    m_bytes.append(char(value & 0xFF));
    m_bytes.append(char(value >> 8));
}

void CArchiveWriter::WriteUInt32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.append(char((value >> shift) & 0xFF));
}

void CArchiveWriter::WriteString(const QString& text) {
    const QByteArray bytes = ToCp1252(text);
    // The count is of encoded bytes, not of QString characters. For example, 254 bytes take the
    // single byte FE, while 300 bytes take FF 2C 01.
    const auto length = uint32_t(bytes.size());
    if (length < 0xFF) {
        WriteUInt8(uint8_t(length));
    } else if (length < 0xFFFE) {
        WriteUInt8(0xFF);
        WriteUInt16(uint16_t(length));
    } else {
        WriteUInt8(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(length);
    }
    m_bytes.append(bytes);
}

// Comparing with the bytes left, rather than adding count to m_pos, cannot overflow. Once m_failed
// is set even a zero count is refused, so a caller may check Failed() once after a run of reads.
bool CArchiveReader::Need(qsizetype count) {
    if (m_failed || count < 0 || count > Remaining())
        m_failed = true;
    return !m_failed;
}

bool CArchiveReader::ReadUInt8(uint8_t& value) {
    if (!Need(1))
        return false;
    value = uint8_t(m_bytes[m_pos++]);
    return true;
}

bool CArchiveReader::ReadUInt16(uint16_t& value) {
    if (!Need(2))
        return false;
    value = uint16_t(uint8_t(m_bytes[m_pos]) | uint8_t(m_bytes[m_pos + 1]) << 8);
    m_pos += 2;
    return true;
}

bool CArchiveReader::ReadUInt32(uint32_t& value) {
    if (!Need(4))
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(m_bytes[m_pos + i])) << (8 * i);
    m_pos += 4;
    return true;
}

bool CArchiveReader::ReadInt32(int32_t& value) {
    uint32_t raw = 0;
    if (!ReadUInt32(raw))
        return false;
    value = int32_t(raw);
    return true;
}

bool CArchiveReader::ReadBytes(qsizetype count, QByteArray& bytes) {
    if (!Need(count))
        return false;
    bytes = m_bytes.mid(m_pos, count);
    m_pos += count;
    return true;
}

bool CArchiveReader::ReadString(QString& text) {
    uint8_t first = 0;
    if (!ReadUInt8(first))
        return false;
    qsizetype length = first;
    if (first == 0xFF) {
        uint16_t word = 0;
        if (!ReadUInt16(word))
            return false;
        // A word below 0xFFFE is the length itself; 0xFFFF means that a 32-bit length follows.
        length = word;
        if (word == 0xFFFE) {
            // The marker of a wide string: never written into these files.
            m_failed = true;
            return false;
        }
        if (word == 0xFFFF) {
            uint32_t dword = 0;
            if (!ReadUInt32(dword))
                return false;
            length = qsizetype(dword);
        }
    }
    QByteArray bytes;
    if (!ReadBytes(length, bytes))
        return false;
    text = FromCp1252(bytes);
    return true;
}
