// The matching of replies to the command in flight: its node, its reply type, its sends gone out
// and not yet answered, and the answers owed to its other sends.

#include "engine/ReplyMatcher.h"

#include "communication/Frame.h"
#include "memory_image/NodeAddress.h"

bool CReplyMatcher::IsBroadcast(uint8_t destination) {
    return (destination & 0x0F) == 0x0F;
}

bool CReplyMatcher::FromAddressedNode(uint8_t address, uint8_t destination) {
    return address == destination || (IsBroadcast(destination) && (address >> 4) == (destination >> 4));
}

bool CReplyMatcher::RefusalFromNode(uint8_t address, uint8_t destination) {
    return FromAddressedNode(address, destination) ||
           address == MakeNodeAddress(uint8_t(destination >> 4), 1);
}

void CReplyMatcher::Placed(uint64_t serial) {
    m_nSlot = serial;
    m_nAsked = 1;
    m_nSends = m_nAnswers = 0;
}

void CReplyMatcher::Sent(uint64_t serial) {
    if (serial != 0 && serial == m_nSlot)
        ++m_nSends;
}

int CReplyMatcher::Answered(uint8_t destination, int replyType) {
    const int owed = m_nAsked - m_nAnswers;
    if (owed > 0)
        m_owed = {destination, replyType, owed};
    m_nAsked = m_nSends = m_nAnswers = 0;
    return owed > 0 ? owed : 0;
}

void CReplyMatcher::Reset() {
    m_nAsked = m_nSends = m_nAnswers = 0;
    EndOwed();
}

bool CReplyMatcher::TakeOwed(uint8_t address, uint8_t type) {
    if (m_owed.left <= 0)
        return false;
    // The node's own refusal answers a send as well; the master's may be for another node.
    if ((type != m_owed.type && type != RESP_NAK) || !FromAddressedNode(address, m_owed.address))
        return false;
    --m_owed.left;
    return true;
}

CReplyMatcher::EMatch CReplyMatcher::Match(uint8_t address, uint8_t type, const CFlight& flight) {
    if (type == RESP_EVENT)
        return EMatch::Event;
    if (TakeOwed(address, type))
        return EMatch::Owed;
    // Each send is answered once. Before the command's frame has gone out, or once every send of it
    // has been answered, what comes is a repeat (of the previous command's answer, or of this one's).
    if (!flight.inFlight || flight.serial != m_nSlot || m_nAnswers >= m_nSends)
        return EMatch::Stray;
    EMatch match = EMatch::Stray;
    if (type == RESP_NAK && RefusalFromNode(address, flight.destination))
        match = EMatch::Refusal;
    else if (type == flight.expectedReply && FromAddressedNode(address, flight.destination))
        match = EMatch::Answer;
    if (match != EMatch::Stray)
        ++m_nAnswers;
    return match;
}
