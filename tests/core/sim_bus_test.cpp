// The virtual bus on its own time line: what each controller answers, byte
// for byte, and what the bus does with moves, broadcasts and faults.
#include <gtest/gtest.h>

#include <cmath>

#include "link/frame.h"
#include "rig/rig.h"
#include "sim/bus.h"
#include "sim/bus_config.h"

namespace kvt::test {
namespace {

using sim::Bus;
using sim::ControllerSpec;
using sim::Nanos;
using sim::Toward;

// Bus time is in whole nanoseconds, so 15 ms is 15000000; a fraction of a nanosecond is cut off,
// not rounded.
constexpr Nanos ms(double v)
{
    return static_cast<Nanos>(v * 1e6);
}

// A4 00 then the eight reply bytes.
Bytes reply(std::initializer_list<int> r)
{
    Bytes b{0xA4, 0x00};
    // Taking ints lets letters, hex and decimal values mix in one list without narrowing errors;
    // each is then cut to a single byte.
    for (int v : r) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// A bus with a recorder on its output. Each chunk the bus sends is kept with its time of arrival,
// so tests can check content, splitting and timing. The output callback holds this object's
// address: a copied or moved Line would still record into the old one.
struct Line {
    Bus bus;
    std::vector<std::pair<Nanos, Bytes>> got;

    explicit Line(const std::vector<ControllerSpec>& c = sim::defaultBus()) : bus(c)
    {
        bus.output = [this](const Bytes& b) { got.emplace_back(bus.now(), b); };
    }
    // Only hands the frame over at the current bus time; a test that needs time to pass before
    // looking at the answer uses this with run instead of ask.
    void write(const Payload& p) { bus.receive(buildFrame(p), bus.now()); }
    // The time is absolute, not a duration: run(ms(600)) after run(ms(500)) moves on by 100 ms.
    void run(Nanos t) { bus.runUntil(t); }
    // Writes a frame now, lets everything due now happen, returns what arrived.
    Bytes ask(const Payload& p)
    {
        write(p);
        run(bus.now());
        return take();
    }
    // Joins the chunks and forgets them along with their times, so look at got first where the
    // number of pieces or their arrival matters.
    Bytes take()
    {
        Bytes all;
        for (auto& [t, b] : got) all.insert(all.end(), b.begin(), b.end());
        got.clear();
        return all;
    }
};

struct Answer {
    const char* what;
    Payload request;
    Bytes expected;  // empty: no answer
};

TEST(SimCommands, EveryCommandIsAnsweredByteForByte)
{
    // Numbers go low byte first: 500 is F4 01, and the aperture's 40 1F is 8000, the count for 25
    // mm at 320 per mm. A reply has room for five values, so asking for nine registers from 3
    // returns registers 3 to 7: the 20 that ends the first read, then the four identification
    // bytes. Reads past the bank give zeros, while an unknown letter, an absent address or a
    // broadcast gives no reply.
    const Answer table[] = {
        {"direction", setDirection(1, 1), reply({0x23, 1, 'D', 0, 1, 0, 0, 0})},
        {"speed", setSpeed(2, 19), reply({0x23, 2, 'S', 0, 19, 0, 0, 0})},
        {"pulses", setPulses(3, {0x10, 0x27, 0, 0}), reply({0x23, 3, 'P', 0, 0x10, 0x27, 0, 0})},
        {"arm", goFlag(1), reply({0x23, 1, 'G', 0, 1, 0, 0, 0})},
        {"read 0..3", readRegisters(1, 0, 4), reply({0x23, 1, 'R', 1, 0, 0, 20, 0})},
        {"read 10..13", readRegisters(2, 0x0A, 4), reply({0x23, 2, 'R', 150, 10, 0, 17, 0})},
        {"read ident 7310", readRegisters(1, 4, 4),
         reply({0x23, 1, 'R', 0x54, 0x73, 0x10, 0x01, 0})},
        {"read ident 8820", readRegisters(5, 4, 4),
         reply({0x23, 5, 'R', 0x54, 0x88, 0x20, 0x01, 0})},
        {"scan probe", readRegisters(4, 0, 1), reply({0x23, 4, 'R', 4, 0, 0, 0, 0})},
        {"read five", readRegisters(2, 3, 9), reply({0x23, 2, 'R', 20, 0x54, 0x73, 0x10, 0x01})},
        {"read past the bank", readRegisters(1, 0xFE, 4), reply({0x23, 1, 'R', 0, 0, 0, 0, 0})},
        {"write", writeRegisters(1, 1, 3, 0x12, 0, 20), reply({0x23, 1, 'W', 1, 3, 0x12, 0, 20})},
        {"aperture", readAperture(5), reply({0x23, 5, 'M', 8, 0x40, 0x1F, 0, 0})},
        {"aperture of a stage", readAperture(1), reply({0x23, 1, 'M', 8, 0, 0, 0, 0})},
        {"high time", pulseHighTime(3, 500), reply({0x23, 3, 'H', 0, 0xF4, 0x01, 0, 0})},
        {"low time", pulseLowTime(3, 500), reply({0x23, 3, 'L', 0, 0xF4, 0x01, 0, 0})},
        {"pulse count", pulseCount(3, 20), reply({0x23, 3, 'O', 0, 0x14, 0, 0, 0})},
        {"unknown letter", Payload{'@', 1, 'Z', 0, 0, 0, 0, 0}, {}},
        {"nobody there", readRegisters(9, 0, 4), {}},
        {"broadcast read", readRegisters(0, 0, 4), {}},
        {"broadcast direction", setDirection(0, 1), {}},
    };
    for (const auto& a : table) {
        // A fresh bus for each row, so that what one command stores cannot change the answer to
        // the next.
        Line line;
        EXPECT_EQ(hex(line.ask(a.request)), hex(a.expected)) << a.what;
    }
}

TEST(SimCommands, SettingsAreStoredAndRegistersWritten)
{
    Line line;
    line.ask(setDirection(2, 1));
    line.ask(setSpeed(2, 7));
    // Low byte first: 78 56 34 12 is the pulse count 0x12345678.
    line.ask(setPulses(2, {0x78, 0x56, 0x34, 0x12}));
    line.ask(pulseHighTime(2, 250));
    line.ask(pulseLowTime(2, 750));
    line.ask(pulseCount(2, 1000000));
    const sim::Controller& c = *line.bus.controller(2);
    EXPECT_EQ(c.direction(), 1);
    EXPECT_EQ(c.speedIndex(), 7);
    EXPECT_EQ(c.pulses(), 0x12345678u);
    EXPECT_EQ(c.pulseHighMs(), 250);
    EXPECT_EQ(c.pulseLowMs(), 750);
    EXPECT_EQ(c.pulseOutputCount(), 1000000);

    // Writes two registers from 10 on, then register 13 alone. Register 12 is not touched and
    // keeps its 0, which gives 200, 5, 0, 3 where the bank had 150, 10, 0, 17.
    line.ask(writeRegisters(2, 0x0A, 2, 200, 5));
    line.ask(writeRegisters(2, 0x0D, 1, 3));
    line.ask(writeRegisters(2, 0x04, 3, 1, 2, 3));  // identification stays
    EXPECT_EQ(hex(line.ask(readRegisters(2, 0x0A, 4))),
              hex(reply({0x23, 2, 'R', 200, 5, 0, 3, 0})));
    EXPECT_EQ(hex(line.ask(readRegisters(2, 0x04, 4))),
              hex(reply({0x23, 2, 'R', 0x54, 0x73, 0x10, 1, 0})));

    // A broadcast is acted on by everyone, answered by no one.
    EXPECT_TRUE(line.ask(setSpeed(0, 3)).empty());
    // Checks every controller, including @2, which had speed 7 until the broadcast.
    for (const auto* each : line.bus.controllers())
        EXPECT_EQ(each->speedIndex(), 3) << each->address();
}

// The model's decimal digits are sent in pairs, each pair read as hex: 1234 becomes 0x12 and 0x34.
// The bytes around them are the same as for the other models.
TEST(SimCommands, OtherModelsIdentifyByTheirDigits)
{
    Line line({{3, 1234}});
    EXPECT_EQ(hex(line.ask(readRegisters(3, 4, 4))),
              hex(reply({0x23, 3, 'R', 0x54, 0x12, 0x34, 1, 0})));
}

TEST(SimReaddress, NewAddressCountsAfterTheReply)
{
    Line line;
    // The acknowledgement still carries the old address 2, so whoever sent the write can match it.
    // From then on @2 is silent, and @7 reports 7 in its register 0.
    EXPECT_EQ(hex(line.ask(writeRegisters(2, 0, 1, 7))), hex(reply({0x23, 2, 'W', 0, 1, 7, 0, 0})));
    EXPECT_TRUE(line.ask(readRegisters(2, 0, 1)).empty());
    EXPECT_EQ(hex(line.ask(readRegisters(7, 0, 1))), hex(reply({0x23, 7, 'R', 7, 0, 0, 0, 0})));
    EXPECT_EQ(line.bus.controller(7)->model(), 7310);

    // On a paced line the old address still holds while the reply is going out.
    line.bus.setPacing(true);
    const Nanos t0 = line.bus.now();
    line.write(writeRegisters(7, 0, 1, 9));
    // A frame and a reply are ten bytes each, about 1.04 ms per byte. The reply thus leaves
    // between 10.4 and 20.8 ms: at 15 ms address 7 must still exist, at 21 ms only address 9.
    line.run(t0 + ms(15));  // frame in (10.4 ms), reply half out
    EXPECT_NE(line.bus.controller(7), nullptr);
    line.run(t0 + ms(21));
    EXPECT_EQ(line.bus.controller(7), nullptr);
    EXPECT_NE(line.bus.controller(9), nullptr);
    EXPECT_EQ(hex(line.take()), hex(reply({0x23, 7, 'W', 0, 1, 9, 0, 0})));
}

TEST(SimReaddress, OnlyRealBusAddressesAreTaken)
{
    // 0 is the broadcast address and 16 is just past the highest address, 15. The write is
    // acknowledged all the same, so only reading register 0 back shows that the address was kept.
    for (int bad : {0, 16, 255}) {
        Line line;
        EXPECT_FALSE(line.ask(writeRegisters(1, 0, 1, static_cast<std::uint8_t>(bad))).empty());
        EXPECT_EQ(hex(line.ask(readRegisters(1, 0, 1))), hex(reply({0x23, 1, 'R', 1, 0, 0, 0, 0})))
            << bad;
    }
}

TEST(SimMove, TakesPulsesOverRateAndEndsWithK)
{
    Line line;
    line.ask(setDirection(1, 0));
    line.ask(setSpeed(1, 10));
    line.ask(setPulses(1, {0x10, 0x27, 0, 0}));  // 10000 pulses at 2133/s
    EXPECT_EQ(hex(line.ask(go(1))), hex(reply({0x23, 1, 'G', 0, 0, 0, 0, 0})));
    EXPECT_TRUE(line.bus.controller(1)->moving());
    // 10000 pulses at 2133 per second take about 4.69 s. Rounding to the nearest nanosecond has to
    // match the bus, since the checks below look at the very nanosecond of the end.
    const Nanos end = std::llround(10000.0 / 2133 * 1e9);
    EXPECT_EQ(line.bus.nextDue(), end);
    // One nanosecond early there must be nothing, which pins the end notice to its exact time.
    line.run(end - 1);
    EXPECT_TRUE(line.take().empty());
    line.run(end);
    EXPECT_EQ(hex(line.take()), hex(reply({0x23, 1, 'k', 'o', 0, 0, 0, 0})));
    EXPECT_EQ(line.bus.controller(1)->position(), 10000);

    // Direction 1 moves back.
    line.ask(setDirection(1, 1));
    // 0x64 is 100 pulses, done in about 47 ms, so one second is ample: 10000 - 100 = 9900.
    line.ask(setPulses(1, {0x64, 0, 0, 0}));
    line.ask(go(1));
    line.run(line.bus.now() + ms(1000));
    EXPECT_EQ(line.bus.controller(1)->position(), 9900);
}

TEST(SimMove, TimeScaleShortensMovesAndZeroMakesThemInstant)
{
    Line line;
    line.bus.setTimeScale(0.01);
    line.ask(setSpeed(1, 19));
    line.ask(setPulses(1, {0x90, 0x5C, 0x00, 0x00}));  // 23696 pulses, just under 1 s
    line.ask(go(1));
    // The clock is still at 0, since asking on an unpaced line takes no time, so the due time
    // equals the scaled duration: just under 1 s times 0.01 is about 10 ms.
    EXPECT_EQ(line.bus.nextDue(), std::llround(23696.0 / 23697 * 0.01 * 1e9));
    line.bus.setTimeScale(0);
    // Finishes the move that began under the old scale and drops its notice before the instant
    // move is tried.
    line.run(ms(100));
    line.take();
    // The pulse count is still stored from before. With a scale of 0 the move ends at the moment
    // it starts, so a single ask collects both the acknowledgement and the end notice, in that
    // order.
    EXPECT_EQ(hex(line.ask(go(1))), hex(Bytes{reply({0x23, 1, 'G', 0, 0, 0, 0, 0})}) + " " +
                                        hex(reply({0x23, 1, 'k', 'o', 0, 0, 0, 0})));
}

TEST(SimMove, StartWhileMovingIsAcknowledgedAndChangesNothing)
{
    Line line;
    line.ask(setPulses(1, {0xE8, 0x03, 0, 0}));  // 1000 pulses at 2133/s
    line.ask(go(1));
    // The move takes about 469 ms, so at 100 ms it is well under way when the new count of 1 and
    // the second Go arrive.
    line.run(ms(100));
    line.ask(setPulses(1, {0x01, 0, 0, 0}));
    EXPECT_FALSE(line.ask(go(1)).empty());
    line.run(ms(10000));
    // Two notices would make 20 bytes. The position of 1000 shows that the running move kept the
    // count it started with, although a new one was stored meanwhile.
    EXPECT_EQ(line.take().size(), 10u);  // one end of move
    EXPECT_EQ(line.bus.controller(1)->position(), 1000);
}

TEST(SimMove, ApertureEndsWithMAndItsCountFollowsTheMove)
{
    Line line;
    // 0x0320 is 800 pulses. They add to the 8000 of the 25 mm opening, and 8800 comes back as 60
    // 22. An aperture reports its end with m, where a stage sends k.
    line.ask(setPulses(5, {0x20, 0x03, 0, 0}));  // 800 pulses open it by 2.5 mm
    line.ask(go(5));
    line.run(ms(10000));
    EXPECT_EQ(hex(line.take()), hex(reply({0x23, 5, 'm', 'o', 0, 0, 0, 0})));
    EXPECT_EQ(hex(line.ask(readAperture(5))),
              hex(reply({0x23, 5, 'M', 8, 0x60, 0x22, 0, 0})));  // 8800

    // Closing by 1000 from 320 would go to -680; the count has to stop at 0, because it is
    // unsigned and would otherwise wrap to a huge value.
    Line small({{5, 8820, 1.0}});  // 320 counts; closing further stops at 0
    small.ask(setDirection(5, 1));
    small.ask(setPulses(5, {0xE8, 0x03, 0, 0}));
    small.ask(go(5));
    small.run(ms(10000));
    EXPECT_EQ(small.bus.controller(5)->apertureCount(), 0u);
}

// Arming only marks a controller; the broadcast Go then starts every armed one at the same
// instant. Each reports its own end, so the order of the notices follows the durations and not the
// addresses.
TEST(SimMove, ArmedGroupStartsOnOneBroadcastGo)
{
    Line line;
    const struct {
        int addr;
        std::uint8_t speed;
        std::array<std::uint8_t, 4> pulses;
    } axes[] = {{1, 10, {0xE8, 0x03, 0, 0}}, {2, 19, {0xD0, 0x07, 0, 0}}};
    for (const auto& a : axes) {
        line.ask(setSpeed(static_cast<std::uint8_t>(a.addr), a.speed));
        line.ask(setPulses(static_cast<std::uint8_t>(a.addr), a.pulses));
        EXPECT_EQ(hex(line.ask(goFlag(static_cast<std::uint8_t>(a.addr)))),
                  hex(reply({0x23, a.addr, 'G', 0, 1, 0, 0, 0})));
        EXPECT_FALSE(line.bus.controller(a.addr)->moving());
    }
    // @3 has pulses to move by, so if it stays still that is because it was not armed.
    line.ask(setPulses(3, {0x10, 0, 0, 0}));  // prepared but not armed
    const Nanos t0 = ms(50);
    line.run(t0);
    EXPECT_TRUE(line.ask(go(0)).empty());
    EXPECT_TRUE(line.bus.controller(1)->moving());
    EXPECT_TRUE(line.bus.controller(2)->moving());
    EXPECT_FALSE(line.bus.controller(3)->moving());
    EXPECT_FALSE(line.bus.controller(1)->armed());

    // 2000 / 23697 s is 84.4 ms and 1000 / 2133 s is 468.8 ms, so each check runs just past one
    // end. The records are not taken in between, which is why the count grows from 1 to 2.
    line.run(t0 + ms(85));  // 2000 pulses at 23697/s
    ASSERT_EQ(line.got.size(), 1u);
    EXPECT_EQ(hex(line.got[0].second), hex(reply({0x23, 2, 'k', 'o', 0, 0, 0, 0})));
    line.run(t0 + ms(469));  // 1000 pulses at 2133/s
    ASSERT_EQ(line.got.size(), 2u);
    EXPECT_EQ(hex(line.got[1].second), hex(reply({0x23, 1, 'k', 'o', 0, 0, 0, 0})));

    // Once started the group is disarmed: another broadcast Go moves nobody.
    line.ask(go(0));
    // Both still have speed and pulses set, so only the cleared arming can keep them standing.
    EXPECT_FALSE(line.bus.controller(1)->moving());
    EXPECT_FALSE(line.bus.controller(2)->moving());
}

TEST(SimPower, CycleSendsTheRestartNoticeAndStopsTheMove)
{
    Line line;
    // 0x0855 is 2133, one second at the default rate. The power goes at 500 ms, halfway through,
    // and returns at 700 ms.
    line.ask(setPulses(2, {0x55, 0x08, 0, 0}));  // 2133 pulses: one second
    line.ask(go(2));
    line.run(ms(500));
    line.bus.powerCycle(2, 200);
    line.run(ms(600));
    EXPECT_TRUE(line.ask(readRegisters(2, 0, 1)).empty());  // off
    line.run(ms(700));
    // The restart notice looks like an end of move except for 0xEF in the value byte that is
    // otherwise 0; code that reads only the letters would take it for a finished move.
    EXPECT_EQ(hex(line.take()), hex(reply({0x23, 2, 'k', 'o', 0xEF, 0, 0, 0})));
    // Half of 2133 is 1066.5, so one pulse of tolerance allows rounding either way. The position
    // survives the power loss, while the pulse count is back at 0.
    EXPECT_NEAR(static_cast<double>(line.bus.controller(2)->position()), 2133 / 2.0, 1.0);
    EXPECT_FALSE(line.bus.controller(2)->moving());
    EXPECT_EQ(line.bus.controller(2)->pulses(), 0u);
    // Runs well past 1000 ms, when the interrupted move would have ended.
    line.run(ms(5000));
    EXPECT_TRUE(line.take().empty());  // the interrupted move never reports

    // A controller switched on while the line is up says so too.
    line.bus.add({9, 8820}, true);
    line.run(line.bus.now());
    EXPECT_EQ(hex(line.take()), hex(reply({0x23, 9, 'k', 'o', 0xEF, 0, 0, 0})));
    // One that was already running does not.
    line.bus.add({10, 7310});
    line.run(line.bus.now());
    EXPECT_TRUE(line.take().empty());
}

TEST(SimFaults, SilenceMutesChosenLettersOrEverything)
{
    Line line;
    line.bus.silence(1);
    EXPECT_TRUE(line.ask(setDirection(1, 1)).empty());
    EXPECT_EQ(line.bus.controller(1)->direction(), 1);  // it still acts
    line.bus.speak(1);
    EXPECT_FALSE(line.ask(readRegisters(1, 0, 1)).empty());

    // Mutes only the end notice: the acknowledgements of the pulses and of Go still come, and the
    // position shows that the one-pulse move was carried out.
    line.bus.silence(2, "k");
    EXPECT_FALSE(line.ask(setPulses(2, {1, 0, 0, 0})).empty());
    EXPECT_FALSE(line.ask(go(2)).empty());
    line.run(ms(100));
    EXPECT_TRUE(line.take().empty());
    EXPECT_EQ(line.bus.controller(2)->position(), 1);

    // The last argument is the number of answers let through before the silence begins.
    line.bus.silence(3, "", 1);  // answers once, then falls silent
    EXPECT_FALSE(line.ask(readRegisters(3, 0, 4)).empty());
    EXPECT_TRUE(line.ask(readRegisters(3, 0x0A, 4)).empty());
}

TEST(SimFaults, LateReplyLeavesLaterByTheGivenTime)
{
    Line line;
    line.bus.delayReplies(1, 500);
    line.write(readRegisters(1, 0, 1));
    // One millisecond early there is nothing; at 500 ms the reply arrives with exactly that time
    // stamp.
    line.run(ms(499));
    EXPECT_TRUE(line.got.empty());
    line.run(ms(500));
    ASSERT_EQ(line.got.size(), 1u);
    EXPECT_EQ(line.got[0].first, ms(500));
    line.take();
    EXPECT_FALSE(line.ask(readRegisters(1, 0, 1)).empty());  // only the next one was late
}

TEST(SimFaults, DamagedReplyBytes)
{
    Line line;
    // Positions count from 0 and include A4 00, so 2 is the 0x23 and 3 the address. The two faults
    // wait in line and spend themselves on one reply each: the first reply is a byte short, the
    // second claims to come from 9, the third is whole again.
    line.bus.dropByte(Toward::Panel, 2);
    line.bus.corruptByte(Toward::Panel, 3, 0x09);
    EXPECT_EQ(hex(line.ask(readRegisters(1, 0, 1))), "A4 00 01 52 01 00 00 00 00");
    EXPECT_EQ(hex(line.ask(readRegisters(1, 0, 1))), hex(reply({0x23, 9, 'R', 1, 0, 0, 0, 0})));
    EXPECT_EQ(hex(line.ask(readRegisters(1, 0, 1))), hex(reply({0x23, 1, 'R', 1, 0, 0, 0, 0})));
}

TEST(SimFaults, DamagedFrameBytes)
{
    Line line;
    // A corrupted address sends the frame to another controller.
    line.bus.corruptByte(Toward::Controllers, 3, 2);
    // Register 0 holds a controller's own address, so @2 gives itself away twice in this reply.
    EXPECT_EQ(hex(line.ask(readRegisters(1, 0, 1))), hex(reply({0x23, 2, 'R', 2, 0, 0, 0, 0})));
    // A lost byte: the frame takes the next frame's first byte and means
    // nothing, the next frame has lost its lead, the one after is answered.
    line.bus.dropByte(Toward::Controllers, 4);
    EXPECT_TRUE(line.ask(readRegisters(1, 0, 1)).empty());
    EXPECT_TRUE(line.ask(readRegisters(1, 0, 1)).empty());
    EXPECT_FALSE(line.ask(readRegisters(1, 0, 1)).empty());
}

TEST(SimFaults, LeadIsFoundWhereverItIs)
{
    Line line;
    // The first 0x11 is a false start broken by 0x00. Three more follow where the lead needs two,
    // so the search must keep the latest two when the third arrives; starting over from nothing
    // there would miss the frame.
    Bytes noise{0x11, 0x00, 0x11, 0x11, 0x11};
    Bytes f = buildFrame(readRegisters(1, 0, 1));
    noise.insert(noise.end(), f.begin() + 2, f.end());  // 0x11 0x11 0x11 '@' ... still a lead
    line.bus.receive(noise, 0);
    line.run(0);
    EXPECT_EQ(hex(line.take()), hex(reply({0x23, 1, 'R', 1, 0, 0, 0, 0})));
    // After the lead, seven bytes belong to the frame whatever they are.
    line.bus.receive(buildFrame(Payload{'@', 1, 'D', 0x11, 0x11, '@', 0x11, 0x11}), 0);
    line.run(0);
    // The data itself contains 0x11 0x11 '@'. The reply echoes all of it, which shows that the
    // search for a lead rests until the frame is complete.
    EXPECT_EQ(hex(line.take()), hex(reply({0x23, 1, 'D', 0x11, 0x11, '@', 0x11, 0x11})));
}

TEST(SimFaults, RepliesSplitIntoPieces)
{
    Line line;
    // The numbers are cut positions, not lengths: cuts after bytes 3 and 7 of ten give pieces of
    // 3, 4 and 3 bytes.
    line.bus.splitReplies({3, 7});
    line.write(readRegisters(1, 0, 4));
    line.run(0);
    ASSERT_EQ(line.got.size(), 3u);
    EXPECT_EQ(hex(line.got[0].second), "A4 00 23");
    EXPECT_EQ(hex(line.got[1].second), "01 52 01 00");
    EXPECT_EQ(hex(line.got[2].second), "00 14 00");
    line.take();
    line.bus.wholeReplies();
    line.write(readRegisters(1, 0, 4));
    line.run(0);
    EXPECT_EQ(line.got.size(), 1u);

    line.take();
    line.bus.splitRepliesRandomly(7);
    for (int i = 0; i < 20; ++i) {
        line.write(readRegisters(1, 0, 4));
        line.run(0);
        // Wherever the cuts fall, there are two to four pieces, and joined they must give the
        // complete reply.
        EXPECT_GE(line.got.size(), 2u);
        EXPECT_LE(line.got.size(), 4u);
        EXPECT_EQ(hex(line.take()), hex(reply({0x23, 1, 'R', 1, 0, 0, 20, 0})));
    }
}

TEST(SimFaults, VanishLosesWhatIsOnTheLineAndTellsTheTransport)
{
    Line line;
    std::string told;
    line.bus.onVanish = [&](const std::string& t) { told = t; };
    // The reply is due at 100 ms and the port goes at 50 ms, so the reply is still waiting and
    // must be lost; running on to 1000 ms would show it otherwise.
    line.bus.delayReplies(1, 100);
    line.write(readRegisters(1, 0, 1));
    line.run(ms(50));
    line.bus.vanish("gone");
    EXPECT_EQ(told, "gone");
    line.run(ms(1000));
    EXPECT_TRUE(line.got.empty());
}

TEST(SimPacing, BytesTakeTenBitsAt9600InBothDirections)
{
    Line line;
    line.bus.setPacing(true);
    line.write(readRegisters(1, 0, 1));
    line.run(ms(100));
    ASSERT_EQ(line.got.size(), 10u);  // one arrival per byte
    // The frame takes ten byte times to get in, and the reply's byte i is complete i + 1 byte
    // times later: the first after 11 (about 11.5 ms), the last after 20 (about 20.8 ms). The
    // tolerance of 1 ns covers rounding.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(static_cast<double>(line.got[i].first), (10 + i + 1) * sim::kByteNanos, 1.0)
            << i;
    EXPECT_EQ(hex(line.take()), hex(reply({0x23, 1, 'R', 1, 0, 0, 0, 0})));

    // Two controllers answering at once (both set to @1) share the line: one after the other.
    Line two({{1, 7310}, {1, 8820}});
    two.bus.setPacing(true);
    two.write(readRegisters(1, 4, 4));
    two.run(ms(100));
    ASSERT_EQ(two.got.size(), 20u);
    // Ten byte times for the frame and ten for each reply make 30; replies sent over each other
    // would end at 20.
    EXPECT_NEAR(static_cast<double>(two.got[19].first), 30 * sim::kByteNanos, 1.0);
    EXPECT_EQ(hex(two.take()), hex(reply({0x23, 1, 'R', 0x54, 0x73, 0x10, 1, 0})) + " " +
                                   hex(reply({0x23, 1, 'R', 0x54, 0x88, 0x20, 1, 0})));
}

TEST(SimConfig, ParsesControllersAndRefusesNonsense)
{
    std::string error;
    auto specs = sim::parseControllers("1:7310,2:7310,5:8820:30.5", &error);
    ASSERT_TRUE(specs) << error;
    ASSERT_EQ(specs->size(), 3u);
    EXPECT_EQ((*specs)[2].address, 5);
    EXPECT_EQ((*specs)[2].model, 8820);
    EXPECT_DOUBLE_EQ((*specs)[2].apertureMm, 30.5);
    // Besides bad numbers, the list covers an address used twice, an extra field and an empty
    // entry. nan needs its own case because it compares false with everything and can slip through
    // a plain range check.
    for (const char* bad :
         {"", "1", "0:7310", "16:7310", "1:73100", "1:x", "1:7310,1:8820", "a:7310", "5:8820:0",
          "5:8820:nan", "5:8820:1e9", "1:7310:2:3", "1:7310,,2:7310"}) {
        // Cleared each time, so that a message left from the previous input cannot stand in for a
        // missing one.
        error.clear();
        EXPECT_FALSE(sim::parseControllers(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // Other tests build on this default: @5 is the aperture, and its 25 mm give the count of 8000
    // they start from.
    const auto def = sim::defaultBus();
    ASSERT_EQ(def.size(), 5u);
    EXPECT_EQ(def[4].model, 8820);
    EXPECT_EQ(def[4].apertureMm, 25.0);
}

}  // namespace
}  // namespace kvt::test
