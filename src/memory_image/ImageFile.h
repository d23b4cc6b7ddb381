// A controller image file served from memory for short-lived views (the rebuild, the queueing):
// read once, and only the pages whose bytes changed written back.

#pragma once

#include <QByteArray>
#include <QFile>
#include <vector>

// An image file that, opened with OpenInMemory, is read once and then served from memory: reads
// and writes go to the bytes held here, and only the pages whose bytes changed reach the file, at
// Commit or close. A rebuild writes every record of every chain; one system call per record was
// most of its time. Opened the ordinary way (QFile::open) it is a plain file.
// What the in-memory views of one image hand on to the next, so that the file is read once for all of
// them: the bytes as the file holds them after the last view's Commit.
struct CImageBytes {
    QString path;
    QByteArray bytes;
    bool valid = false;
};

class CImageFile : public QFile {
public:
    CImageFile() = default;
    ~CImageFile() override;

    // Opens the existing file read-write and reads it whole; false (nothing open) on any error.
    // With shared, the bytes a previous view of the same file left there stand for the read, and
    // at close this view leaves its bytes there when they all reached the file.
    bool OpenInMemory(const QString& path, CImageBytes* shared = nullptr);
    bool InMemory() const { return m_inMemory; }
    // The bytes held while in memory, as the next Commit writes them.
    const QByteArray& Bytes() const { return m_bytes; }
    // Writes the changed pages to the file; true when nothing is left unwritten.
    bool Commit();

    // Commits first; what could not be written is lost, so callers that care Commit themselves.
    void close() override;
    bool seek(qint64 offset) override;
    qint64 size() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    static constexpr qint64 kPage = 1024;
    void MarkChanged(qint64 from, qint64 to);

    bool m_inMemory = false;
    CImageBytes* m_shared = nullptr;
    QByteArray m_bytes;
    qint64 m_fileSize = 0;       // what the file on disk holds
    std::vector<bool> m_changed; // per page of m_bytes
    bool m_anyChanged = false;
};
