// Which reply ends which command. A controller's answer names no command: only where it comes
// from, its type and when it arrives tell what it answers. So a reply counts for the command in
// flight only when it comes from the node the command went to, is of the type the command waits
// for, and answers a send of that command's frame that the write thread has said went out and no
// reply has answered yet. When the command is answered, the answers still owed to its other sends
// (sent again after a time-out) are taken here before they can end what is sent next. Anything
// else is stray and ends nothing: a line or converter that repeats an answer, a reply from another
// node, a late one after a give-up.

#pragma once

#include <cstdint>

class CReplyMatcher {
public:
    enum class EMatch {
        Stray,   // ends nothing
        Owed,    // the late answer to another send of a command already answered
        Event,   // a live event, whatever is in flight
        Answer,  // the reply the command in flight waits for
        Refusal, // a refusal of the command in flight
    };

    // The command slot as the engine holds it.
    struct CFlight {
        bool inFlight = false;
        uint64_t serial = 0; // the slot's serial
        uint8_t destination = 0;
        int expectedReply = 0;
    };

    // What the frame from address of this type is. An answer or refusal uses up one send of the
    // command in flight; an owed answer is counted off.
    EMatch Match(uint8_t address, uint8_t type, const CFlight& flight);

    // A new command is in the slot under this serial and its send is asked for: nothing of it has
    // gone out yet.
    void Placed(uint64_t serial);
    // The command in flight is asked to be sent again.
    void Resent() { ++m_nAsked; }
    // The write thread is putting a frame of the command with this serial on the line; a notice for
    // a command no longer in the slot counts for nothing.
    void Sent(uint64_t serial);

    // The command in flight got its answer. A controller answers in order, so the answers still owed
    // to its other sends come before any to what is sent next. A send asked for may not have gone
    // out when the answer came: it is owed all the same, since its frame may be on its way. Returns
    // how many are owed.
    int Answered(uint8_t destination, int replyType);
    bool OwesReplies() const { return m_owed.left > 0; }
    // The owed answers are no longer waited for.
    void EndOwed() { m_owed = {}; }
    // The line was let go: nothing sent on it is answered any more.
    void Reset();

    static bool IsBroadcast(uint8_t destination);
    // Replies come from the addressed node (any node of the network for a broadcast).
    static bool FromAddressedNode(uint8_t address, uint8_t destination);
    // A refusal comes from the addressed node, or from node 1 for a node that is not there.
    static bool RefusalFromNode(uint8_t address, uint8_t destination);

private:
    bool TakeOwed(uint8_t address, uint8_t type);

    uint64_t m_nSlot = 0;
    int m_nAsked = 0;   // sends of the slot's command asked of the write thread
    int m_nSends = 0;   // of those, the ones it said went out
    int m_nAnswers = 0; // replies that answered one
    struct {
        uint8_t address = 0;
        int type = 0;
        int left = 0;
    } m_owed;
};
