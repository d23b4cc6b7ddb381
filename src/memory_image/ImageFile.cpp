// Reads an image file whole, serves reads and writes from memory and writes back the changed pages
// at commit or close; the bytes may pass on to the next view of the same image.

#include "memory_image/ImageFile.h"

#include <algorithm>
#include <cstring>

CImageFile::~CImageFile() {
    if (isOpen())
        close();
}

bool CImageFile::OpenInMemory(const QString& path, CImageBytes* shared) {
    if (isOpen())
        close();
    setFileName(path);
    if (!QFile::open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return false;
    const qint64 length = QFile::size();
    m_shared = shared;
    if (shared && shared->valid && shared->path == path && shared->bytes.size() == length) {
        // Taken, not shared: a shared copy would be copied whole at the first write. Closing hands
        // them back.
        m_bytes = std::move(shared->bytes);
        shared->bytes = QByteArray();
        shared->valid = false;
        m_fileSize = length;
        m_changed.assign(size_t((length + kPage - 1) / kPage), false);
        m_anyChanged = false;
        m_inMemory = true;
        return QIODevice::seek(0);
    }
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const qint64 got = QFile::readData(bytes.data() + done, length - done);
        if (got <= 0)
            break;
        done += got;
    }
    if (done != length) {
        QFile::close();
        return false;
    }
    m_bytes = std::move(bytes);
    m_fileSize = length;
    m_changed.assign(size_t((length + kPage - 1) / kPage), false);
    m_anyChanged = false;
    m_inMemory = true;
    return QIODevice::seek(0);
}

bool CImageFile::Commit() {
    if (!m_inMemory || !m_anyChanged)
        return true;
    const qint64 position = pos();
    bool ok = true;
    const size_t pages = m_changed.size();
    for (size_t first = 0; ok && first < pages;) {
        if (!m_changed[first]) {
            ++first;
            continue;
        }
        size_t last = first;
        while (last + 1 < pages && m_changed[last + 1])
            ++last;
        const qint64 from = qint64(first) * kPage;
        const qint64 to = std::min(qint64(last + 1) * kPage, qint64(m_bytes.size()));
        ok = QFileDevice::seek(from);
        for (qint64 at = from; ok && at < to;) {
            const qint64 written = QFile::writeData(m_bytes.constData() + at, to - at);
            ok = written > 0;
            at += std::max<qint64>(written, 0);
        }
        if (ok)
            std::fill(m_changed.begin() + qint64(first), m_changed.begin() + qint64(last) + 1, false);
        first = last + 1;
    }
    if (ok) {
        m_anyChanged = false;
        m_fileSize = m_bytes.size();
    }
    QIODevice::seek(position);
    return ok;
}

void CImageFile::close() {
    if (m_inMemory) {
        const bool committed = Commit();
        if (m_shared) {
            // Bytes that did not all reach the file are not handed on: the next view reads the file.
            m_shared->valid = committed;
            m_shared->path = fileName();
            m_shared->bytes = committed ? std::move(m_bytes) : QByteArray();
            m_shared = nullptr;
        }
        m_inMemory = false;
        m_bytes.clear();
        m_changed.clear();
        m_anyChanged = false;
    }
    QFile::close();
}

bool CImageFile::seek(qint64 offset) {
    if (!m_inMemory)
        return QFile::seek(offset);
    return QIODevice::seek(offset);
}

qint64 CImageFile::size() const {
    return m_inMemory ? m_bytes.size() : QFile::size();
}

bool CImageFile::atEnd() const {
    return m_inMemory ? pos() >= m_bytes.size() : QFile::atEnd();
}

qint64 CImageFile::readData(char* data, qint64 maxSize) {
    if (!m_inMemory)
        return QFile::readData(data, maxSize);
    const qint64 at = pos();
    const qint64 count = std::clamp<qint64>(m_bytes.size() - at, 0, maxSize);
    std::memcpy(data, m_bytes.constData() + at, size_t(count));
    return count;
}

qint64 CImageFile::writeData(const char* data, qint64 size) {
    if (!m_inMemory)
        return QFile::writeData(data, size);
    const qint64 at = pos();
    if (at + size > m_bytes.size()) {
        // Past the end the file grows, with zeros in any gap, as a file does.
        m_bytes.resize(at + size, '\0');
        m_changed.resize(size_t((m_bytes.size() + kPage - 1) / kPage), false);
        MarkChanged(m_fileSize, at + size);
    }
    // Only pages whose bytes change are written back.
    char* current = m_bytes.data() + at;
    if (std::memcmp(current, data, size_t(size)) != 0) {
        for (qint64 from = at; from < at + size;) {
            const qint64 to = std::min(at + size, (from / kPage + 1) * kPage);
            if (std::memcmp(m_bytes.constData() + from, data + (from - at), size_t(to - from)) != 0)
                MarkChanged(from, to);
            from = to;
        }
        std::memcpy(current, data, size_t(size));
    }
    return size;
}

void CImageFile::MarkChanged(qint64 from, qint64 to) {
    if (to <= from)
        return;
    for (qint64 page = from / kPage; page <= (to - 1) / kPage; ++page)
        m_changed[size_t(page)] = true;
    m_anyChanged = true;
}
