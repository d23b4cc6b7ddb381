// The frame scanner: keeps an unfinished frame between reads, rescans after a bad CRC, and gives
// a cut-off frame up only when the line has gone quiet.

#include "communication/FrameScanner.h"

#include "communication/Frame.h"

namespace {
bool Accepted(uint8_t type) {
    return type >= RESP_EVENT && type <= RESP_NAK;
}
} // namespace

CFrameScanner::Candidate CFrameScanner::Check(int at, int& frameSize) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_pending.constData());
    const int size = int(m_pending.size());
    if (bytes[at] != FRAME_HEADER_1)
        return Candidate::NotFrame;
    if (at + 1 >= size)
        return Candidate::Incomplete;
    if (bytes[at + 1] != FRAME_HEADER_2)
        return Candidate::NotFrame;
    if (at + 3 >= size)
        return Candidate::Incomplete;
    const int len = bytes[at + 2] << 8 | bytes[at + 3];
    // A length no controller sends is a damaged header, not a reason to wait.
    if (len < FRAME_MIN_LEN || len > FRAME_MAX_RECEIVE_LEN)
        return Candidate::NotFrame;
    frameSize = len + FRAME_OVERHEAD;
    if (at + frameSize > size)
        return Candidate::Incomplete;
    return CheckFrameCrc(bytes + at + FRAME_OVERHEAD, len) ? Candidate::Frame : Candidate::NotFrame;
}

QList<QByteArray> CFrameScanner::Feed(const char* data, int length) {
    if (length > 0)
        m_pending.append(data, length);
    return Scan(false);
}

QList<QByteArray> CFrameScanner::Flush() {
    return Scan(true);
}

QList<QByteArray> CFrameScanner::Scan(bool lineQuiet) {
    QList<QByteArray> frames;
    int i = 0;
    const int size = int(m_pending.size());
    while (i < size) {
        int frameSize = 0;
        switch (Check(i, frameSize)) {
        case Candidate::Frame: {
            const auto type = uint8_t(m_pending[i + 5]);
            if (Accepted(type))
                frames.append(m_pending.mid(i, frameSize));
            i += frameSize;
            break;
        }
        case Candidate::NotFrame:
            ++i;
            break;
        case Candidate::Incomplete:
            // Once the line is quiet, no more bytes will complete it: its length was damaged.
            if (lineQuiet) {
                ++i;
                break;
            }
            m_pending.remove(0, i);
            return frames;
        }
    }
    m_pending.clear();
    return frames;
}
