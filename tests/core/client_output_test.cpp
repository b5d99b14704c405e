// What waits for a served client, and the door for a new one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/client_limits.h"
#include "serve/client_output.h"

namespace kvt::serve {
namespace {

// Checks the two limits on served clients: how much output may wait for one, and how many may be
// let in. The output buffer gains bytes by queueing and loses them from the front as the socket
// takes them; once too much waits, it is emptied and refuses for good. The door decides from the
// counts it is handed, the client's way in and the time, and itself remembers recent failed
// authentications.
TEST(ClientOutput, AnswersLeaveInOrderAsTheSocketTakesThem)
{
    ClientOutput o;
    EXPECT_TRUE(o.queue("ok\n"));
    EXPECT_TRUE(o.queue("error: NUL byte in line\n"));
    // The socket may stop anywhere: four bytes are "ok\n" and the "e" of the next answer, so the
    // rest starts inside a line.
    o.take(4);
    EXPECT_EQ(o.pending(), "rror: NUL byte in line\n");
    EXPECT_TRUE(o.queue("ok 3\n"));
    // More than the 28 bytes that wait; taking too much just empties the buffer.
    o.take(100);
    EXPECT_EQ(o.pending(), "");
    EXPECT_TRUE(o.queue("ok\n"));
    EXPECT_EQ(o.pending(), "ok\n");
}

// Only what waits counts: a client that reads may be sent any amount.
TEST(ClientOutput, AClientIsCutOffWhenMoreThanOneMegabyteWaits)
{
    const std::string kb(1024, 'a');
    ClientOutput reader;
    for (int i = 0; i < 4096; ++i) {
        ASSERT_TRUE(reader.queue(kb));
        // One byte of each 1024 stays, so 4 MiB pass through while at most 5119 bytes wait at
        // once.
        reader.take(kb.size() - 1);
    }
    EXPECT_FALSE(reader.cutOff());
    EXPECT_EQ(reader.pending().size(), 4096u);

    ClientOutput stalled;
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(stalled.queue(kb));
    // 1024 × 1024 bytes reach the limit exactly, which is still allowed; the next single byte is
    // too much.
    EXPECT_EQ(stalled.pending().size(), kMaxPendingOutput);
    EXPECT_FALSE(stalled.cutOff());
    EXPECT_FALSE(stalled.queue("\n"));
    EXPECT_TRUE(stalled.cutOff());
    EXPECT_EQ(stalled.pending(), "");
    // Being cut off is final: even a short answer is refused, although nothing waits any more.
    EXPECT_FALSE(stalled.queue("ok\n"));
    EXPECT_EQ(stalled.pending(), "");
}

// The local socket and TCP have slots of their own; of TCP's, four may wait
// for auth, and a failed auth keeps one of them taken for a second.
TEST(ClientLimits, TheDoorKeepsTheOwnersSlotsAndSlowsGuessing)
{
    const std::string local = "error: too many clients (16)";
    const std::string tcp = "error: too many TCP clients (16)";
    const std::string waiting = "error: too many TCP clients waiting to authenticate (4), try again in a second";
    struct Case {
        const char* what;
        Reach reach;
        bool needsAuth;
        // In order: local clients, TCP clients, and those of the TCP clients still waiting for
        // auth. The newcomer is not yet counted.
        ClientCounts now;
        std::string refusal;  // empty: admitted
    };
    const std::vector<Case> cases = {
        {"the first local", Reach::Local, false, {}, ""},
        {"the sixteenth local", Reach::Local, false, {15, 0, 0}, ""},
        {"the seventeenth local", Reach::Local, false, {16, 0, 0}, local},
        {"a local while TCP is full", Reach::Local, false, {0, 16, 4}, ""},
        {"the sixteenth TCP", Reach::Tcp, false, {16, 15, 0}, ""},
        {"the seventeenth TCP", Reach::Tcp, false, {0, 16, 0}, tcp},
        {"the seventeenth TCP, with a token", Reach::Tcp, true, {0, 16, 0}, tcp},
        {"the fourth waiting", Reach::Tcp, true, {0, 3, 3}, ""},
        {"the fifth waiting", Reach::Tcp, true, {0, 4, 4}, waiting},
        {"a fifth without a token need not wait", Reach::Tcp, false, {0, 4, 4}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh door for each case, so that no earlier failure takes up a slot.
        Door door;
        const Admission a = door.admit(c.reach, c.needsAuth, c.now, 0);
        EXPECT_EQ(a.admitted, c.refusal.empty());
        EXPECT_EQ(a.refusal, c.refusal);
    }

    // Failures hold waiting slots for a second each, beside those still waiting.
    Door door;
    door.authFailed(0);
    door.authFailed(100);
    // One client waiting and two failures make three, so a fourth fits. With two waiting the sum
    // is four and the next is refused.
    EXPECT_TRUE(door.admit(Reach::Tcp, true, {0, 1, 1}, 200).admitted);
    EXPECT_EQ(door.admit(Reach::Tcp, true, {0, 2, 2}, 200).refusal, waiting);
    // A client that needs no auth takes no waiting slot, so the failures do not concern it.
    EXPECT_TRUE(door.admit(Reach::Tcp, false, {0, 2, 2}, 200).admitted);
    // A failure counts for less than 1000 ms: the one at 0 still holds its slot at 999 and frees
    // it at 1000.
    EXPECT_EQ(door.admit(Reach::Tcp, true, {0, 2, 2}, 999).refusal, waiting);
    EXPECT_TRUE(door.admit(Reach::Tcp, true, {0, 2, 2}, 1000).admitted) << "the first failure is a second old";
    // The failure at 100 is 999 ms old and makes four with the three waiting; at 1100 it is gone.
    EXPECT_EQ(door.admit(Reach::Tcp, true, {0, 3, 3}, 1099).refusal, waiting);
    EXPECT_TRUE(door.admit(Reach::Tcp, true, {0, 3, 3}, 1100).admitted);
    // The failures fall at 2000 to 2003 and fill all four slots with nobody connected; at 3003 the
    // last of them has expired.
    for (int i = 0; i < 4; ++i) door.authFailed(2000 + i);
    EXPECT_EQ(door.admit(Reach::Tcp, true, {}, 2500).refusal, waiting) << "four guesses a second, no more";
    EXPECT_TRUE(door.admit(Reach::Local, false, {}, 2500).admitted);
    EXPECT_TRUE(door.admit(Reach::Tcp, true, {}, 3003).admitted);
}

}  // namespace
}  // namespace kvt::serve
