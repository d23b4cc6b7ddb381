// Writes a controller image byte by byte for the viewer tests, which share no code with corvane.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

// Builds memory images for the viewer's tests, byte by byte as a controller would hold them.
class TestImageWriter {
public:
    // Module type byte and the data pages that go behind the header.
    TestImageWriter(uint8_t type, int pages) : m_bytes(2048 + 1024 * pages, '\0') {
        Set(0x00, 0x20);
        Set(0x01, 0x55);
        Set(0x02, type);
    }

    void Set(int offset, int value) { m_bytes[offset] = char(value); }
    void SetWord(int offset, int value) {
        Set(offset, value >> 8);
        Set(offset + 1, value & 0xFF);
    }
    void SetText(int offset, const QByteArray& text, int width, char pad = ' ') {
        for (int i = 0; i < width; ++i)
            m_bytes[offset + i] = i < text.size() ? text[i] : pad;
    }
    void SetBytes(int offset, std::initializer_list<int> values) {
        for (int value : values)
            Set(offset++, value);
    }

    static int PageOffset(int index) { return 2048 + 1024 * index; }
    void SetPage(int index, int byte, int value) { Set(PageOffset(index) + byte, value); }
    void SetPageWord(int index, int byte, int value) { SetWord(PageOffset(index) + byte, value); }
    void SetPageText(int index, int byte, const QByteArray& text, int width) {
        SetText(PageOffset(index) + byte, text, width);
    }

    // Links the pages into chain n in the order given; count is the head's page count.
    void SetChain(int chain, const std::vector<int>& pages, int count) {
        const int head = 0xA0 + 4 * chain;
        SetBytes(head, {0x80 | ((pages.front() + 2) / 32), (pages.front() + 2) % 32, count, 0});
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i + 1 < pages.size())
                LinkPage(pages[i], pages[i + 1]);
            else
                SetBytes(PageOffset(pages[i]), {0, 0});
        }
    }
    void LinkPage(int from, int to) { SetBytes(PageOffset(from), {0x80 | ((to + 2) / 32), (to + 2) % 32}); }

    void Truncate(int size) { m_bytes.truncate(size); }
    const QByteArray& Bytes() const { return m_bytes; }

    bool Save(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(m_bytes) == m_bytes.size();
    }

private:
    QByteArray m_bytes;
};
