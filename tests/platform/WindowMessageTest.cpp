// Window messages between threads: posted messages arrive in order, a send answers its result, and a
// message for a destroyed target is dropped.
#include "platform/WindowMessage.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Logs what a QObject target receives through PostMessage and SendMessage, then compares the log
// with what was sent. A post waits until the main thread runs processEvents, while a send comes
// back with the handler's result. The log has no lock, so the tests rely on the handler running in
// the thread that pumps events, even when another thread sends.
struct Received {
    unsigned int message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

class Receiver : public QObject, public CMessageReceiver {
public:
    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({message, wParam, lParam});
        // One message number answers twice its wParam, so a result can be traced to its call: 21
        // gives 42 and 5 gives 10.
        return message == WM_USER + 8 ? LRESULT(wParam * 2) : 0;
    }
    std::vector<Received> received;
};

} // namespace

TEST(WindowMessageTest, PostedMessagesArriveInOrderFromAnyThread) {
    Receiver receiver;
    // A negative LPARAM shows that the sign survives the queue.
    const LPARAM block = -42;
    std::thread reader([&] {
        for (WPARAM i = 0; i < 50; ++i)
            PostMessage(&receiver, WM_USER + 7, i, block);
    });
    // Joining first fixes the order: the thread's 50 posts are in before the main thread adds the
    // 51st.
    reader.join();
    PostMessage(&receiver, WM_USER + 0x14, 2, 0);
    EXPECT_TRUE(receiver.received.empty()) << "a post must not run the handler at once";

    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.received.size(), 51u);
    for (WPARAM i = 0; i < 50; ++i)
        EXPECT_EQ(receiver.received[i], (Received{WM_USER + 7, i, block}));
    EXPECT_EQ(receiver.received[50], (Received{WM_USER + 0x14, 2, 0}));
}

TEST(WindowMessageTest, SendRunsTheHandlerAndAnswersItsResult) {
    Receiver receiver;
    EXPECT_EQ(SendMessage(&receiver, WM_USER + 8, 21, 0), 42);
    EXPECT_EQ(receiver.received.size(), 1u);

    LRESULT fromThread = 0;
    std::thread sender([&] { fromThread = SendMessage(&receiver, WM_USER + 8, 5, 0); });
    // The sender waits for its answer until this thread handles the message, so joining before
    // pumping would block both. The earlier direct send is entry one; the loop ends at entry two.
    while (receiver.received.size() < 2)
        QCoreApplication::processEvents();
    sender.join();
    EXPECT_EQ(fromThread, 10);

    // A target that handles no numbered messages ignores them.
    QObject plain;
    EXPECT_EQ(SendMessage(&plain, WM_USER + 8, 1, 0), 0);
    // Posting succeeds for a target without a handler; a null target is refused.
    EXPECT_TRUE(PostMessage(&plain, WM_USER + 8, 1, 0));
    EXPECT_FALSE(PostMessage(nullptr, WM_USER + 8, 1, 0));
    QCoreApplication::processEvents();
}

TEST(WindowMessageTest, AMessageForATargetDestroyedFirstIsDropped) {
    // Both receivers write to one log that outlives them; only the survivor's message may arrive.
    class Logging : public QObject, public CMessageReceiver {
    public:
        Logging(std::vector<Received>& log, LPARAM id) : m_log(log), m_id(id) {}
        LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM) override {
            m_log.push_back({message, wParam, m_id});
            return 0;
        }

    private:
        std::vector<Received>& m_log;
        LPARAM m_id;
    };
    std::vector<Received> log;
    Logging survivor(log, 1);
    // Allocated on the heap so that it can be destroyed while its message still waits ahead of the
    // survivor's.
    auto* doomed = new Logging(log, 2);
    ASSERT_TRUE(PostMessage(doomed, WM_USER + 7, 10, 0));
    ASSERT_TRUE(PostMessage(&survivor, WM_USER + 7, 20, 0));
    delete doomed;
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<Received>{{WM_USER + 7, 20, 1}}));
}
