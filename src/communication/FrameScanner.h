// Cutting the bytes a link delivers into whole reply frames.

#pragma once

#include <QByteArray>
#include <QList>

// Finds reply frames in the bytes a link delivers. A serial read often ends inside a frame, so the
// bytes that may still become a frame are kept and completed by the next read.
class CFrameScanner {
public:
    // Appends the bytes and returns every accepted frame (whole, header to CRC) of types 8-13, in
    // order. Frames of other types with a good CRC are skipped whole.
    QList<QByteArray> Feed(const char* data, int length);
    QList<QByteArray> Feed(const QByteArray& bytes) { return Feed(bytes.constData(), int(bytes.size())); }

    // Decides the kept bytes when the line has gone quiet (a read returned nothing): a header
    // whose frame never completed had a damaged length, and the frames behind it are taken.
    QList<QByteArray> Flush();

    // Forgets the undecided bytes (a new connection).
    void Reset() { m_pending.clear(); }
    int PendingBytes() const { return int(m_pending.size()); }

private:
    enum class Candidate { Frame, NotFrame, Incomplete };
    Candidate Check(int at, int& frameSize) const;
    QList<QByteArray> Scan(bool lineQuiet);

    QByteArray m_pending;
};
