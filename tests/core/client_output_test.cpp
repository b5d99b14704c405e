// What waits for a served client, and the door for a new one.
#include <gtest/gtest.h>

#include <string>

#include "serve/client_limits.h"
#include "serve/client_output.h"

namespace kvt::serve {
namespace {

TEST(ClientOutput, AnswersLeaveInOrderAsTheSocketTakesThem)
{
    ClientOutput o;
    EXPECT_TRUE(o.queue("ok\n"));
    EXPECT_TRUE(o.queue("error: NUL byte in line\n"));
    o.take(4);
    EXPECT_EQ(o.pending(), "rror: NUL byte in line\n");
    EXPECT_TRUE(o.queue("ok 3\n"));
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
        reader.take(kb.size() - 1);
    }
    EXPECT_FALSE(reader.cutOff());
    EXPECT_EQ(reader.pending().size(), 4096u);

    ClientOutput stalled;
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(stalled.queue(kb));
    EXPECT_EQ(stalled.pending().size(), kMaxPendingOutput);
    EXPECT_FALSE(stalled.cutOff());
    EXPECT_FALSE(stalled.queue("\n"));
    EXPECT_TRUE(stalled.cutOff());
    EXPECT_EQ(stalled.pending(), "");
    EXPECT_FALSE(stalled.queue("ok\n"));
    EXPECT_EQ(stalled.pending(), "");
}

TEST(ClientLimits, TheSeventeenthClientIsRefused)
{
    EXPECT_TRUE(admit(0).admitted);
    EXPECT_TRUE(admit(kMaxClients - 1).admitted);
    const Admission refused = admit(kMaxClients);
    EXPECT_FALSE(refused.admitted);
    EXPECT_EQ(refused.refusal, "error: too many clients (16)");
}

}  // namespace
}  // namespace kvt::serve
