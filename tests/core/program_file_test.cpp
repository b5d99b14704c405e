// The program file format on its own: the reader's line rules, the writer's
// exact bytes, round trips, and the file operations on a real folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "program/program_file.h"
#include "base/timing.h"
#include "rig/make_step.h"
#include "rig/temp_dir.h"

namespace kvt {
namespace {

using test::makeStep;
using test::slurp;
using test::TempDir;

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// Travel is compared with ==, without tolerance, so a step that went through the file matches only
// if its travel fits in six decimals. The same == takes -0.0 and 0.0 as equal; a test that cares
// for the sign has to ask for it by itself.
bool sameStep(const ProgramStep& a, const ProgramStep& b)
{
    return a.address == b.address && a.direction == b.direction && a.speedIndex == b.speedIndex &&
           a.pulseBytes == b.pulseBytes && a.delayMs == b.delayMs &&
           a.signedTravel == b.signedTravel;
}

// finish() has to follow the last feed(): it ends a last line that came without LF, and only then
// do steps() and ignoredLines() stand for the whole text.
ProgramFileReader readAll(std::string_view text)
{
    ProgramFileReader r;
    r.feed(text);
    r.finish();
    return r;
}


// The unnamed stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on. Binary mode keeps CR and LF as given on every system.
void spit(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Blanks, one sign, then digits up to the first other character; the number is held within 32
// signed bits and its lowest eight are taken. 300 is 256 + 44 and gives 44; -1 has all bits set
// and gives 255. No digits at all is 0.
TEST(ProgramFileFields, ByteFieldsTakeTheLeadingIntegersLowestEightBits)
{
    struct Case {
        const char* line;
        int value;
    } cases[] = {
        {"0", 0},
        {"19", 19},
        {"200", 200},
        {"255", 255},
        {"256", 0},
        {"300", 44},
        {"-1", 255},
        {"-256", 0},
        {"+7", 7},
        {"  \t12", 12},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"\r", 0},
        {"5\r", 5},
        {"0x1F", 0},
        {"1.9", 1},
        {"--3", 0},
        {"99999999999", 255},  // saturates at 2147483647 first
        {"-99999999999", 0},   // and at -2147483648
        {"000000000000000000000000000000000300", 44},
    };
    for (const Case& c : cases) EXPECT_EQ(readByteField(c.line), c.value) << '"' << c.line << '"';
}

// The field by itself knows nothing of the panel's maximum: it saturates at the ends of 32 bits,
// and 2147483647 comes back whole. The cap is put on by ProgramFileReader.
TEST(ProgramFileFields, DelayIsTheLeadingSignedThirtyTwoBitInteger)
{
    EXPECT_EQ(readDelayField("16777215"), 16777215);
    EXPECT_EQ(readDelayField("-40"), -40);
    EXPECT_EQ(readDelayField(" 500 ms"), 500);
    EXPECT_EQ(readDelayField("2147483647"), 2147483647);
    EXPECT_EQ(readDelayField("2147483648"), 2147483647);
    EXPECT_EQ(readDelayField("-2147483648"), INT32_MIN);
    EXPECT_EQ(readDelayField("-2147483649"), INT32_MIN);
    EXPECT_EQ(readDelayField("x"), 0);
}

// The longest start of the line that forms a decimal number counts: "2e+" falls back to 2, "1,5"
// stops at the comma, "0x10" is its leading 0. Words such as inf are not numbers, and a value
// beyond a double's range gives 0 rather than infinity.
TEST(ProgramFileFields, TravelIsTheLeadingDecimalNumber)
{
    struct Case {
        const char* line;
        double value;
    } cases[] = {
        {"10.000000", 10.0},
        {"-5.000000", -5.0},
        {"10.123457", 10.123457},
        {"  2.5mm", 2.5},
        {".5", 0.5},
        {"-.25", -0.25},
        {"5.", 5.0},
        {"+3", 3.0},
        {"1e3", 1000.0},
        {"1E-2", 0.01},
        {"2e", 2.0},
        {"2e+", 2.0},
        {"2ex", 2.0},
        {"1,5", 1.0},
        {"abc", 0.0},
        {"", 0.0},
        {".", 0.0},
        {"-", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"0x10", 0.0},
        {"1e999", 0.0},
        {"-1e999", 0.0},
        {"1e-999", 0.0},
        {"2147483647.000000", 2147483647.0},
        {"0.1", 0.1},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const Case& c : cases) EXPECT_EQ(readTravelField(c.line), c.value) << '"' << c.line << '"';
    // -0.0 == 0.0, so the table above could not tell a lost sign; signbit can.
    EXPECT_TRUE(std::signbit(readTravelField("-0.000000")));
}

TEST(ProgramFileFields, TravelNeedsNoMemoryForDigitsThatCannotMatter)
{
    // Leading zeros, a long fraction and digits far past double precision.
    std::string zeros(100000, '0');
    EXPECT_EQ(readTravelField(zeros + "7.25"), 7.25);
    // The 1 stands at decimal place 100001 and the exponent moves it back by as many, which gives
    // exactly 1. Zeros that are skipped must still be counted, and the exponent may not be cut to
    // a double's range before both are added up.
    EXPECT_EQ(readTravelField("0." + zeros + "1e100001"), 1.0);
    EXPECT_EQ(readTravelField("1" + zeros + "e-100000"), 1.0);
    EXPECT_EQ(readTravelField("3." + std::string(5000, '3')), 3.3333333333333335);
    // A tie broken only by a digit beyond the kept ones rounds up.
    std::string tie = "9007199254740993." + std::string(1000, '0') + "1";
    // 9007199254740993 is 2^53 + 1, half-way between the doubles ending in 992 and 994. The exact
    // tie goes to the even one, 992; a single 1 a thousand places later tips it to 994. A reader
    // that simply dropped late digits would give 992 for both.
    EXPECT_EQ(readTravelField(tie), 9007199254740994.0);
    EXPECT_EQ(readTravelField("9007199254740993." + std::string(1000, '0')), 9007199254740992.0);
}

TEST(ProgramFileFields, TravelIgnoresTheCLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The text behind the pointer may change with the next setlocale call, so the name is copied
    // before the loop below makes one.
    std::string saved = old ? old : "C";
    // Any locale with a decimal comma will do; skip quietly when none exists.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) break;
    // Under a decimal comma a reader that follows the locale would stop at the point and return
    // 10.
    EXPECT_EQ(readTravelField("10.5"), 10.5);
    EXPECT_EQ(readTravelField("10,5"), 10.0);
    std::string out;
    appendStepLines(out, makeStep(1, 0, 19, 20000, 0, 2.5));
    EXPECT_NE(out.find("2.500000\r\n"), std::string::npos);
    // The locale belongs to the whole process; left as it is, later tests would run with it, among
    // them the one that compares with snprintf's "%f". The checks above are EXPECTs, which do not
    // return early, so this line is reached.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ProgramFileWriter, NineLinesPerStepWithCrLf)
{
    std::vector<ProgramStep> steps = {makeStep(1, 0, 19, 20000, 0, 10),
                                      makeStep(15, 1, 3, 0xFFFFFFFF, 16777215, -5),
                                      makeStep(2, 1, 1, 1, -7, -0.0)};
    // Each step is address, direction, speed, four pulse bytes with the lowest first, delay and
    // travel. 20000 is 78 * 256 + 32, hence 32, 78, 0, 0. The writer changes no value: the delay
    // of -7 stays, and -0.0 keeps its sign.
    EXPECT_EQ(programFileText(steps),
              "1\r\n0\r\n19\r\n32\r\n78\r\n0\r\n0\r\n0\r\n10.000000\r\n"
              "15\r\n1\r\n3\r\n255\r\n255\r\n255\r\n255\r\n16777215\r\n-5.000000\r\n"
              "2\r\n1\r\n1\r\n1\r\n0\r\n0\r\n0\r\n-7\r\n-0.000000\r\n");
    EXPECT_EQ(programFileText({}), "");
}

TEST(ProgramFileWriter, TravelHasSixDecimalsLikePrintf)
{
    // Values where six decimals are hard: halves of the last place, which are a little above or
    // below the half in binary, a run of nines that may carry into the whole number, a small
    // negative that prints as -0.000000, and the largest double.
    for (double v : {10.1234567, 0.0000005, 0.0000015, 1e15 + 0.5, 2147483647.0, -1e-7,
                     123456.9999995, 1.7976931348623157e308}) {
        std::string out;
        appendStepLines(out, makeStep(1, 0, 1, 1, 0, v));
        // The largest double prints 309 digits, a point, six decimals and CR LF: 318 characters
        // and the closing null.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%f\r\n", v);
        // Travel is the step's last line, so only the tail of the text is compared.
        EXPECT_EQ(out.substr(out.size() - std::strlen(expected)), expected) << v;
    }
}

TEST(ProgramFileReader, RoundTripKeepsAllNineValues)
{
    std::vector<ProgramStep> steps;
    // A fixed seed, so that a failure comes back on the next run.
    std::mt19937 gen(7);
    for (int i = 0; i < 500; ++i) {
        // Rounded to whole millionths, the travel is the double nearest to its six-decimal text,
        // so writing and reading must give back exactly the same one.
        double travel =
            std::round(std::uniform_real_distribution<double>(-1e6, 1e6)(gen) * 1e6) / 1e6;
        // The remainder keeps its sign and stays within kMaxDelayMs either way; a larger delay
        // would be capped by the reader and spoil the comparison.
        steps.push_back(makeStep(gen() & 0xFF, gen() & 0xFF, gen() & 0xFF, gen(),
                                 static_cast<std::int32_t>(gen()) % (kMaxDelayMs + 1), travel));
    }
    steps.push_back(makeStep(1, 0, 19, 20000, 0, 10.1234567));
    auto r = readAll(programFileText(steps));
    ASSERT_EQ(r.steps().size(), steps.size());
    EXPECT_EQ(r.ignoredLines(), 0u);
    // Stops one short of the end: the last step has a seventh decimal, which the file does not
    // keep, and is checked by its rounded value below.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i)
        ASSERT_TRUE(sameStep(r.steps()[i], steps[i])) << i;
    EXPECT_EQ(r.steps().back().signedTravel, 10.123457);
}

TEST(ProgramFileReader, DelayIsCappedAtThePanelsMaximum)
{
    auto r = readAll("1\r\n0\r\n19\r\n32\r\n78\r\n0\r\n0\r\n99999999\r\n10.000000\r\n");
    ASSERT_EQ(r.steps().size(), 1u);
    EXPECT_EQ(r.steps()[0].delayMs, 16777215);
    // Ten digits past 32 bits saturate, on plain lines as behind a blank.
    for (const char* pad : {"", " "}) {
        // These are 2^32 + 1 and 2^32. Wrapped to 32 bits they would read as 1 and 0; saturated
        // they are 2147483647, whose low byte is 255 and which the cap then brings down to
        // 16777215.
        auto big = readAll(std::string("1\r\n0\r\n") + pad + "4294967297\r\n32\r\n78\r\n0\r\n0\r\n" +
                           pad + "4294967296\r\n10.000000\r\n");
        ASSERT_EQ(big.steps().size(), 1u) << "pad '" << pad << "'";
        EXPECT_EQ(big.steps()[0].speedIndex, 255) << "pad '" << pad << "'";
        EXPECT_EQ(big.steps()[0].delayMs, 16777215) << "pad '" << pad << "'";
    }
}

TEST(ProgramFileReader, LfAndCrLfAndPiecesReadAlike)
{
    // The last line has no line end, so the second step is there only once finish() has closed it.
    const std::string crlf =
        "1\r\n0\r\n19\r\n32\r\n78\r\n0\r\n0\r\n0\r\n10.000000\r\n"
        "2\r\n1\r\n19\r\n32\r\n78\r\n0\r\n0\r\n500\r\n-10.000000";
    std::string lf;
    for (char c : crlf)
        if (c != '\r') lf += c;
    auto a = readAll(crlf);
    auto b = readAll(lf);
    ASSERT_EQ(a.steps().size(), 2u);
    ASSERT_EQ(b.steps().size(), 2u);
    // The same bytes handed over one at a time.
    ProgramFileReader c;
    // One byte at a time puts a border between every CR and its LF and inside every number; the
    // reader has to carry its state across calls.
    for (char ch : crlf) c.feed(&ch, 1);
    c.finish();
    ASSERT_EQ(c.steps().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(sameStep(a.steps()[i], b.steps()[i]));
        EXPECT_TRUE(sameStep(a.steps()[i], c.steps()[i]));
    }
    EXPECT_EQ(a.steps()[0].pulseValue(), 20000u);
    EXPECT_EQ(a.steps()[1].delayMs, 500);
    EXPECT_EQ(a.steps()[1].signedTravel, -10.0);
}

TEST(ProgramFileReader, EmptyLinesReadAsZeroAndNoValueIsRangeChecked)
{
    // Nine empty lines make a step of zeros. The next nine give address 300 -> 44, direction -1 ->
    // 255, speed 256 -> 0, four pulse bytes of 0, delay -99 and travel 1000. The cap on the delay
    // works upwards only, so -99 stays.
    auto r = readAll("\n\n\n\n\n\n\n\n\n300\n-1\n256\nx\n\n\n\n-99\n1e3\n");
    ASSERT_EQ(r.steps().size(), 2u);
    EXPECT_TRUE(sameStep(r.steps()[0], makeStep(0, 0, 0, 0, 0, 0)));
    EXPECT_TRUE(sameStep(r.steps()[1], makeStep(44, 255, 0, 0, -99, 1000)));
}

TEST(ProgramFileReader, IncompleteLastStepIsDroppedAndCounted)
{
    std::string one = programFileText({makeStep(1, 0, 19, 20000, 0, 10)});
    // 0 to 8 lines are every length of an unfinished step; a ninth would complete it.
    for (int extra = 0; extra < 9; ++extra) {
        std::string text = one;
        for (int i = 0; i < extra; ++i) text += "7\r\n";
        auto r = readAll(text);
        EXPECT_EQ(r.steps().size(), 1u) << extra;
        EXPECT_EQ(r.ignoredLines(), static_cast<std::uint64_t>(extra));
    }
    // A last line without its LF still counts as a line.
    EXPECT_EQ(readAll("1\n2\n3\n4\n5\n6\n7\n8\n9").steps().size(), 1u);
    EXPECT_EQ(readAll("").steps().size(), 0u);
    EXPECT_EQ(readAll("").ignoredLines(), 0u);
}

TEST(ProgramFileReader, HugeLineAndBinaryBytesNeedNoMemory)
{
    ProgramFileReader r;
    std::string chunk(1 << 16, '5');
    r.feed("1\n", 2);
    for (int i = 0; i < 64; ++i) r.feed(chunk);  // a 4 MiB line of digits: saturates
    // The sv suffix keeps the null byte as part of the text; a plain literal would end there. The
    // first LF closes the long line of digits, which is the direction, and the three bytes after
    // it are the speed line, read as 0.
    r.feed("\n\0\xff\x80\n3\n4\n5\n6\n7\n8.5"sv);
    r.finish();
    ASSERT_EQ(r.steps().size(), 1u);
    EXPECT_EQ(r.steps()[0].direction, 255);  // 2147483647 & 0xFF
    EXPECT_EQ(r.steps()[0].speedIndex, 0);
    EXPECT_EQ(r.steps()[0].signedTravel, 8.5);
}

// The extension is looked for in the whole path, not just at its end: a folder named a.sc1.d is
// enough for nothing to be appended. ".SC1" does not count as ".sc1", and another kind's extension
// stays in front of the new one.
TEST(ProgramFileNames, ExtensionIsAppendedUnlessContainedCaseSensitively)
{
    EXPECT_EQ(withExtension("/tmp/prog", ".sc1"), "/tmp/prog.sc1");
    EXPECT_EQ(withExtension("/tmp/prog.SC1", ".sc1"), "/tmp/prog.SC1.sc1");
    EXPECT_EQ(withExtension("/tmp/prog.sc1", ".sc1"), "/tmp/prog.sc1");
    EXPECT_EQ(withExtension("/tmp/a.sc1.d/prog", ".sc1"), "/tmp/a.sc1.d/prog");
    EXPECT_EQ(withExtension("/tmp/prog.sc1", ".sc2"), "/tmp/prog.sc1.sc2");
}

// Only dots after the last slash count, so "/da.ta/prog" keeps its whole name, and a name that is
// nothing but an extension has an empty title.
TEST(ProgramFileNames, TitleIsTheNameUpToItsLastDot)
{
    EXPECT_EQ(fileTitle("/data/prog.sc1"), "prog");
    EXPECT_EQ(fileTitle("/data/my.prog.sc2"), "my.prog");
    EXPECT_EQ(fileTitle("/da.ta/prog"), "prog");
    EXPECT_EQ(fileTitle("prog.sc1"), "prog");
    EXPECT_EQ(fileTitle("/data/.sc1"), "");
}

TEST(ProgramFileIo, WriteThenReadBack)
{
    TempDir dir;
    std::vector<ProgramStep> steps = {makeStep(1, 0, 19, 20000, 0, 10.1234567),
                                      makeStep(2, 1, 5, 77, 1000, -3)};
    const std::string path = dir.file("prog.sc1");
    ASSERT_EQ(writeProgramFile(path, steps), std::nullopt);
    EXPECT_EQ(slurp(path), programFileText(steps));
    ProgramFileContent content;
    ASSERT_EQ(readProgramFile(path, content), std::nullopt);
    ASSERT_EQ(content.steps.size(), 2u);
    EXPECT_EQ(content.steps[0].signedTravel, 10.123457);
    EXPECT_TRUE(sameStep(content.steps[1], steps[1]));
    // Only the target is left in the folder: the temporary file was renamed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The names of the temporary files in a folder.
std::vector<fs::path> tempFiles(const fs::path& dir)
{
    // Goes by the extension .tmp: the tests below that look into a running save depend on the
    // writer naming its temporary file so.
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".tmp") out.push_back(e.path());
    return out;
}

// Enough steps for the writer to report progress before it has finished.
std::vector<ProgramStep> bigProgram()
{
    return std::vector<ProgramStep>(60000, makeStep(1, 0, 19, 20000, 0, 10));
}

TEST(ProgramFileIo, ReplacingKeepsTheOldFileUntilTheNewOneIsComplete)
{
    TempDir dir;
    const std::string path = dir.file("prog.sc1");
    spit(path, "old content");

    // A save that fails half-way leaves the old file and no temporary file.
    int calls = 0;
    // The progress callback runs inside the save, which makes it a view of the folder half-way.
    // Its exception has to come out of writeProgramFile unchanged, after the temporary file is
    // gone.
    auto failHalfWay = [&](std::uint64_t, std::uint64_t) {
        ++calls;
        EXPECT_EQ(slurp(path), "old content");
        EXPECT_EQ(tempFiles(dir.path()).size(), 1u);
        throw std::runtime_error("disk pulled");
    };
    EXPECT_THROW(writeProgramFile(path, bigProgram(), failHalfWay), std::runtime_error);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(slurp(path), "old content");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"prog.sc1"});

    // A save that completes replaces it whole.
    ASSERT_EQ(writeProgramFile(path, bigProgram()), std::nullopt);
    EXPECT_EQ(slurp(path), programFileText(bigProgram()));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"prog.sc1"});

    // A target that cannot be replaced (a folder of that name) leaves nothing behind.
    fs::create_directory(dir.file("busy.sc1"));
    spit(dir.file("busy.sc1/inside"), "x");
    auto err = writeProgramFile(dir.file("busy.sc1"), {makeStep(3, 0, 1, 1, 0, 0)});
    ASSERT_TRUE(err.has_value());
    EXPECT_FALSE(err->empty());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"busy.sc1", "prog.sc1"}));
}

TEST(ProgramFileIo, ReadOnlyTargetIsRefusedAndKept)
{
    TempDir dir;
    const std::string path = dir.file("prog.sc1");
    spit(path, "old content");
    // All three write bits go, so that the refusal holds for root as well, who may write a file
    // with any of them set.
    const auto writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(path, writeBits, fs::perm_options::remove);
    auto err = writeProgramFile(path, {makeStep(3, 0, 1, 1, 0, 0)});
    // Done before the first ASSERT, which would leave the test at once and the file read-only.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);  // for the clean-up
    ASSERT_TRUE(err.has_value());
#if defined(_WIN32)
    EXPECT_FALSE(err->empty());
#else
    EXPECT_EQ(*err, std::generic_category().message(EACCES));
#endif
    EXPECT_EQ(slurp(path), "old content");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"prog.sc1"});
}

// A file the user may not write, in a folder the user may write: the rename
// alone would replace it, so its own rights are checked as an open would.
TEST(ProgramFileIo, TargetTheUserMayNotWriteIsRefusedInAWritableFolder)
{
#if defined(_WIN32)
    GTEST_SKIP() << "access rights are a list on Windows, not mode bits";
#else
    TempDir dir;
    const std::string path = dir.file("prog.sc1");
    spit(path, "old content");
    const auto attempt = [&]() -> std::optional<std::string> {
        return writeProgramFile(path, {makeStep(3, 0, 1, 1, 0, 0)});
    };
    if (::geteuid() != 0) {
        // Writable for the group only: the owner's own bits say no.
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read |
                                  fs::perms::group_write | fs::perms::others_read);
        // The result is kept and checked only after the rights are given back. The system asks the
        // owner's bits alone when the owner opens a file, so the group's write bit does not help.
        const auto err = attempt();
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(err, std::generic_category().message(EACCES));
    } else {
        // Root may write a file that any write bit allows.
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read |
                                  fs::perms::group_write | fs::perms::others_read);
        EXPECT_EQ(attempt(), std::nullopt);
        // The save just above replaced the file; the check at the end expects the old content in
        // both branches.
        spit(path, "old content");
        // Not so nobody: try as nobody, in a child, on root's file.
        fs::permissions(dir.path(), fs::perms::all);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
        // A child, because a process that has given up root cannot take it back, and the tests
        // after this one would run as nobody.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first: once the user is no longer root, setgid is refused.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            // The folder is open to all, so only the file's own rights can stop this save. The
            // child leaves by _exit, which runs no destructors: the folder is still the parent's
            // to look at and remove.
            const auto err = attempt();
            ::_exit(!err ? 1 : *err == std::generic_category().message(EACCES) ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: another reason, 3: no nobody";
    }
    EXPECT_EQ(slurp(path), "old content");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"prog.sc1"});
#endif
}

TEST(ProgramFileIo, TemporaryFileHasTheTargetsRightsFromTheStart)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows keeps access rights in a list, not in mode bits: the temporary "
                    "file is created with the target's list";
#else
    TempDir dir;
    const std::string path = dir.file("prog.sc1");
    for (fs::perms rights : {fs::perms::owner_read | fs::perms::owner_write,
                             fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::others_read,
                             fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::set_gid}) {
        // Shown in decimal: 384 is 0600, 420 is 0644, 1440 is 02640.
        SCOPED_TRACE(static_cast<int>(rights));
        spit(path, "old content");
        fs::permissions(path, rights);
        int calls = 0;
        auto look = [&](std::uint64_t done, std::uint64_t total) {
            // The last report is left out, so that every look falls while steps are still to be
            // written.
            if (done == total) return;
            ++calls;
            const auto temps = tempFiles(dir.path());
            ASSERT_EQ(temps.size(), 1u);
            EXPECT_EQ(fs::status(temps[0]).permissions() & fs::perms::mask, rights);
        };
        ASSERT_EQ(writeProgramFile(path, bigProgram(), look), std::nullopt);
        // Without a single look the check on the rights would pass unrun.
        EXPECT_GT(calls, 0);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, rights);
    }
#endif
}

TEST(ProgramFileIo, TargetThatIsNotARegularFileIsRefusedAtOnce)
{
#if defined(_WIN32)
    GTEST_SKIP() << "no named pipes in the file system on Windows";
#else
    TempDir dir;
    const std::string fifo = dir.file("pipe.sc1");
    // Opening a pipe normally waits for its other end, so a check made too late would show as a
    // test that hangs, not one that fails.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Neither call may wait for a writer or reader on the other end.
    auto err = writeProgramFile(fifo, {makeStep(3, 0, 1, 1, 0, 0)});
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(*err, "not a regular file");
    ProgramFileContent content;
    EXPECT_EQ(readProgramFile(fifo, content), std::optional<std::string>("not a regular file"));
    // A rename would have put a plain file in the pipe's place.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pipe.sc1"});
#endif
}

// Paths reach the core as UTF-8, also where the system takes wide characters.
TEST(ProgramFileIo, NonAsciiPathsAreUtf8)
{
    TempDir dir;
    const fs::path native = dir.path() / u8"方案一.sc1";
    const std::u8string u8 = native.u8string();
    // u8string() gives char8_t, which does not convert to std::string; the bytes are copied one
    // for one.
    const std::string path(u8.begin(), u8.end());
    const std::vector<ProgramStep> steps = {makeStep(2, 1, 5, 77, 1000, -3)};
    ASSERT_EQ(writeProgramFile(path, steps), std::nullopt);
    // Asked through the native path: a write and a read that misread the name in the same way
    // would still agree with each other.
    EXPECT_TRUE(fs::is_regular_file(native));
    ProgramFileContent content;
    ASSERT_EQ(readProgramFile(path, content), std::nullopt);
    ASSERT_EQ(content.steps.size(), 1u);
    EXPECT_TRUE(sameStep(content.steps[0], steps[0]));
    EXPECT_EQ(fileTitle(path), "方案一");
}

TEST(ProgramFileIo, SymbolicLinkStaysALink)
{
    TempDir dir;
    const std::string real = dir.file("real.sc1");
    spit(real, "old");
    const std::string link = dir.file("link.sc1");
    std::error_code ec;
    fs::create_symlink(real, link, ec);
    if (ec) GTEST_SKIP() << "no symbolic links here";
    ASSERT_EQ(writeProgramFile(link, {makeStep(1, 0, 1, 1, 0, 1)}), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(real), programFileText({makeStep(1, 0, 1, 1, 0, 1)}));

    // A link whose file is gone: the program is still saved under that name.
    fs::remove(real);
    ASSERT_EQ(writeProgramFile(link, {makeStep(2, 0, 1, 1, 0, 1)}), std::nullopt);
    EXPECT_EQ(slurp(link), programFileText({makeStep(2, 0, 1, 1, 0, 1)}));
    // Either the link's file was made anew, which leaves two names, or the link itself became the
    // file, which leaves one. Both are accepted; a temporary file left behind is not.
    EXPECT_EQ(dir.names().size(), 1u + fs::exists(real));
}

TEST(ProgramFileIo, FailuresGiveTheSystemsReason)
{
    TempDir dir;
    ProgramFileContent content;
    auto missing = readProgramFile(dir.file("missing.sc1"), content);
    ASSERT_TRUE(missing.has_value());
    // Compared with the system's own text for the code, since the wording differs between systems.
    EXPECT_EQ(*missing, std::generic_category().message(ENOENT));
    // A folder gets the system's reason, unlike a pipe, which gets the program's own "not a
    // regular file".
    auto folder = readProgramFile(dir.path().string(), content);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, std::generic_category().message(EISDIR));
    auto noFolder = writeProgramFile(dir.file("no/such/folder/p.sc1"), {});
    ASSERT_TRUE(noFolder.has_value());
#if defined(_WIN32)
    EXPECT_FALSE(noFolder->empty());  // the system's own text, in its language
#else
    EXPECT_EQ(*noFolder, std::generic_category().message(ENOENT));
#endif
}

TEST(ProgramFileIo, ProgressReachesTheTotal)
{
    TempDir dir;
    std::vector<ProgramStep> steps(100000, makeStep(1, 0, 19, 20000, 0, 10));
    const std::string path = dir.file("big.sc1");
    std::uint64_t lastDone = 0, lastTotal = 0;
    int calls = 0;
    auto track = [&](std::uint64_t done, std::uint64_t total) {
        // Progress may stand still but not go back.
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        ++calls;
    };
    ASSERT_EQ(writeProgramFile(path, steps, track), std::nullopt);
    EXPECT_GT(calls, 1);
    // Writing counts in steps, reading further down in bytes: here 100000 steps of 38 bytes each,
    // 3800000 bytes.
    EXPECT_EQ(lastDone, steps.size());
    EXPECT_EQ(lastTotal, steps.size());
    calls = 0;
    // Back to 0 because the unit changes: a first report in bytes may well be below the 100000
    // steps that writing ended with, and the check in track would fail.
    lastDone = 0;
    ProgramFileContent content;
    ASSERT_EQ(readProgramFile(path, content, track), std::nullopt);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(lastDone, fs::file_size(path));
    EXPECT_EQ(lastTotal, fs::file_size(path));
    EXPECT_EQ(content.steps.size(), steps.size());
}

}  // namespace
}  // namespace kvt
