// The positions journal's file: one writer at a time, and whatever lies at its
// name (a link, a pipe, a huge or foreign file) neither followed nor grown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/journal_file.h"
#include "rig/temp_dir.h"

namespace kvt::platform {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::TempDir;

// Ends the refusals below. The too-large problem does not carry it, because that open still hands
// back a file to write to.
const std::string kNotJournaled = "; positions are not journaled this time";

#if !defined(_WIN32)
// Binary mode keeps "\r\n" and zero bytes as given. The temporary stream closes at the end of the
// statement, so the bytes are on file before a following chmod or open.
void spit(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

unsigned modeOf(const std::string& path)
{
    struct stat st {};
    // lstat describes a link itself, not its target. The failure value 01000000 lies above the
    // 07777 mask, so a missing file can never equal an expected mode.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
}

// Runs `f` in a child process; its exit code, or 128 + the signal that ended it.
int inChild(const std::function<int()>& f)
{
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stdio buffers copied from the parent, so the child neither
    // repeats pending output nor runs the rest of the tests.
    if (child == 0) ::_exit(f());
    int status = 0;
    // -1 stands for a failed fork or wait; no exit code equals it, so a caller that expects 0 or 1
    // fails.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    // A child ended by SIGKILL (9) gives 137. An exit code keeps 8 bits, so callers use small
    // numbers.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

// The scopes matter: each earlier Opened must be destroyed, and with it the lock released, before
// the same path can be opened again.
TEST(JournalFile, WhatIsAppendedAndReplacedIsReadBack)
{
    TempDir dir;
    const std::string path = dir.file("rig.journal");
    {
        JournalFile::Opened o = JournalFile::open(path);
        ASSERT_TRUE(o.file) << o.problem;
        EXPECT_EQ(o.problem, "");
        EXPECT_EQ(o.content, "");
        EXPECT_EQ(o.file->append("one\n"), std::nullopt);
        // The explicit length 4 carries the zero byte along; built from the bare literal, the
        // string would end after "t".
        EXPECT_EQ(o.file->append(std::string("t\0o\n", 4)), std::nullopt);
        EXPECT_EQ(o.file->sync(), std::nullopt);
    }
    {
        JournalFile::Opened o = JournalFile::open(path);
        ASSERT_TRUE(o.file) << o.problem;
        // Four bytes from each append, eight in all, with the zero byte intact.
        EXPECT_EQ(o.content, std::string("one\nt\0o\n", 8));
        // Appends go after what was read, never over it.
        EXPECT_EQ(o.file->append("three\n"), std::nullopt);
        EXPECT_EQ(slurp(path), std::string("one\nt\0o\nthree\n", 14));
        EXPECT_EQ(o.file->replace("compact\n"), std::nullopt);
        EXPECT_EQ(slurp(path), "compact\n");
        // Appends follow the new content, not the file it replaced.
        EXPECT_EQ(o.file->append("after\n"), std::nullopt);
        EXPECT_EQ(o.file->sync(), std::nullopt);
        EXPECT_EQ(slurp(path), "compact\nafter\n");
        // Replacing with nothing must also move the append position back to the start, or
        // "again\n" would not be the whole file.
        EXPECT_EQ(o.file->replace(""), std::nullopt);
        EXPECT_EQ(o.file->append("again\n"), std::nullopt);
        EXPECT_EQ(slurp(path), "again\n");
    }
    JournalFile::Opened o = JournalFile::open(path);
    ASSERT_TRUE(o.file) << o.problem;
    EXPECT_EQ(o.content, "again\n");
    // Nothing left beside it; the lock file stays, as a lock must.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"rig.journal", "rig.journal.lock"}));
#if !defined(_WIN32)
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(path + ".lock"), 0600u);
#endif
}

#if !defined(_WIN32)
TEST(JournalFile, FilesAreTheOwnersAloneWhateverTheUmask)
{
    TempDir dir;
    const std::string path = dir.file("rig.journal");
    // Umask 0 takes no permission bits away, so the 0600 found below must come from the modes the
    // journal code asks for itself.
    const mode_t old = ::umask(0);
    JournalFile::Opened o = JournalFile::open(path);
    ASSERT_TRUE(o.file) << o.problem;
    // Replacing brings new content under the journal's name, so the mode is checked after it and
    // not just after the first open.
    EXPECT_EQ(o.file->replace("x\n"), std::nullopt);
    ::umask(old);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(path + ".lock"), 0600u);
}
#endif

TEST(JournalFile, OneWriterInThisProcess)
{
    TempDir dir;
    const std::string path = dir.file("rig.journal");
    // Held by pointer so that the first writer can be let go in the middle of the test.
    auto first = std::make_unique<JournalFile::Opened>(JournalFile::open(path));
    ASSERT_TRUE(first->file) << first->problem;
    ASSERT_EQ(first->file->append("mine\n"), std::nullopt);

    JournalFile::Opened second = JournalFile::open(path);
    EXPECT_FALSE(second.file);
    // The journal already holds "mine\n" here; a refused open hands none of it back.
    EXPECT_EQ(second.content, "");
    EXPECT_EQ(second.problem, "the positions journal " + path +
                                  " is in use by another panel or stagectl" + kNotJournaled);
    // A compaction of the first keeps its lock: the lock is not the journal.
    EXPECT_EQ(first->file->replace("compact\n"), std::nullopt);
    // This also shows that the refused second attempt did not loosen the first one's lock.
    EXPECT_FALSE(JournalFile::open(path).file);

    // Destroying the Opened closes the journal and frees its lock; without this the third open
    // would be refused like the second.
    first.reset();
    JournalFile::Opened third = JournalFile::open(path);
    ASSERT_TRUE(third.file) << third.problem;
    EXPECT_EQ(third.content, "compact\n");
}

#if !defined(_WIN32)
TEST(JournalFile, OneWriterAmongProcessesAndAKilledOneLetsGo)
{
    TempDir dir;
    const std::string path = dir.file("rig.journal");
    const std::string inUse =
        "the positions journal " + path + " is in use by another panel or stagectl" + kNotJournaled;
    // 0: refused as in use; 1: taken; 2: refused for another reason.
    auto tryFromChild = [&] {
        // The verdict has to travel as an exit code, since the child's memory is a copy. An opened
        // journal is closed again when the inner lambda returns, so a successful try leaves no
        // lock behind.
        return inChild([&] {
            JournalFile::Opened o = JournalFile::open(path);
            return o.file ? 1 : o.problem == inUse ? 0 : 2;
        });
    };
    {
        JournalFile::Opened o = JournalFile::open(path);
        ASSERT_TRUE(o.file) << o.problem;
        // The forked child inherits copies of the parent's descriptors, yet its own open must
        // still be refused.
        EXPECT_EQ(tryFromChild(), 0);
    }
    EXPECT_EQ(tryFromChild(), 1);

    // A child holds it until it is killed; the system drops its lock then.
    int ready[2];
    // The pipe orders the two processes: the parent goes on only after the child has tried its
    // open and written one byte.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this branch: it reports 'y' or 'n', then sleeps with the journal open
    // until the signal comes, so no destructor runs to release the lock.
    if (child == 0) {
        JournalFile::Opened o = JournalFile::open(path);
        const char c = o.file ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    // The parent has closed its own write end, so if the child dies before reporting, the read
    // returns 0 and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(c, 'y');
    JournalFile::Opened whileHeld = JournalFile::open(path);
    EXPECT_FALSE(whileHeld.file);
    EXPECT_EQ(whileHeld.problem, inUse);
    ::kill(child, SIGKILL);
    int status = 0;
    // SIGKILL takes effect at its own time. Waiting until the child is gone makes sure its
    // descriptors are closed before the next open.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    JournalFile::Opened after = JournalFile::open(path);
    EXPECT_TRUE(after.file) << after.problem;
}

// Set up in a folder of its own; `other` is a file the case must leave alone.
struct Hostile {
    const char* what;
    // `path` is the name under attack by the case: the journal itself in the first table, the lock
    // in the second.
    std::function<void(const std::string& path, const std::string& other)> make;
    // Whether open must still hand back a file; a usable case can carry a problem as well, as the
    // too-large one does.
    bool usable;
    std::string content;
    // Rows for the journal spell out the kNotJournaled ending where it applies; for the lock rows
    // the test adds it.
    std::string problem;  // after "the positions journal PATH "; empty: none
};

TEST(JournalFile, WhatLiesAtTheJournalsNameIsNeitherFollowedNorGrown)
{
    // The 15 bytes include the literal's own closing zero, so the content both starts and ends
    // with a zero byte.
    const std::string garbage("\x00\xff\xfe record?\r\n\x01", 15);
    const std::string atLimit(kMaxJournalBytes, 'j');
    // The numbers are written out, so this text holds only while kMaxJournalBytes is 1048576; the
    // row below adds one byte to reach 1048577.
    const std::string tooLarge =
        "is larger than 1048576 bytes (1048577 bytes); the positions in it are not read";
    const std::vector<Hostile> cases = {
        {"empty", [](auto& p, auto&) { spit(p, ""); }, true, "", ""},
        {"garbage is handed back as it is", [&](auto& p, auto&) { spit(p, garbage); }, true,
         garbage, ""},
        {"the largest read", [&](auto& p, auto&) { spit(p, atLimit); }, true, atLimit, ""},
        {"one byte more", [&](auto& p, auto&) { spit(p, atLimit + "j"); }, true, "", tooLarge},
        {"open to others: made the owner's alone",
         [](auto& p, auto&) {
             // chmod comes after the write because the mode of a newly created file is cut by the
             // umask, while chmod sets the bits exactly.
             spit(p, "r\n");
             ::chmod(p.c_str(), 0666);
         },
         true, "r\n", ""},
        {"open to its group: made the owner's alone",
         [](auto& p, auto&) {
             spit(p, "g\n");
             ::chmod(p.c_str(), 0640);
         },
         true, "g\n", ""},
        {"a symbolic link to another file",
         [](auto& p, auto& other) { fs::create_symlink(other, p); }, false, "",
         "is a symbolic link, which is not followed" + kNotJournaled},
        {"a symbolic link to nothing",
         [](auto& p, auto&) { fs::create_symlink(p + ".elsewhere", p); }, false, "",
         "is a symbolic link, which is not followed" + kNotJournaled},
        {"a hard link to another file",
         [](auto& p, auto& other) { fs::create_hard_link(other, p); }, false, "",
         "has other names (hard links)" + kNotJournaled},
        {"a named pipe", [](auto& p, auto&) { ::mkfifo(p.c_str(), 0600); }, false, "",
         "is a named pipe, not a file" + kNotJournaled},
        {"a folder", [](auto& p, auto&) { fs::create_directory(p); }, false, "",
         "is a folder, not a file" + kNotJournaled},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("rig.journal");
        const std::string other = dir.file("profile.ini");
        spit(other, "[profile]\n");
        // 0644 differs from the 0600 given to journals, so a chmod that went through a link would
        // be seen on this file.
        ASSERT_EQ(::chmod(other.c_str(), 0644), 0);
        c.make(path, other);
        const std::vector<std::string> before = dir.names();

        ::alarm(10);  // an open that waits for a pipe's writer ends the run here
        JournalFile::Opened o = JournalFile::open(path);
        ::alarm(0);
        // Compared as a bool so that a failure prints the size and first 40 bytes, not a megabyte
        // of text.
        EXPECT_TRUE(o.content == c.content)
            << o.content.size() << " bytes: " << o.content.substr(0, 40);
        EXPECT_EQ(o.problem,
                  c.problem.empty() ? "" : "the positions journal " + path + " " + c.problem);
        // An assertion, since the branch below dereferences o.file.
        ASSERT_EQ(o.file != nullptr, c.usable);
        if (c.usable) {
            EXPECT_EQ(modeOf(path), 0600u);
            // A journal too large to read is bounded by its first compaction.
            EXPECT_EQ(o.file->replace("r\n"), std::nullopt);
            EXPECT_EQ(o.file->append("s\n"), std::nullopt);
            // Old content is gone in every usable case, including the one whose bytes were never
            // read.
            EXPECT_EQ(slurp(path), "r\ns\n");
        } else {
            // A refusal over the journal comes with the lock file already made, so one new name is
            // expected. For the link to nothing, a created "rig.journal.elsewhere" would break the
            // match.
            std::vector<std::string> withLock = before;
            withLock.push_back("rig.journal.lock");
            std::sort(withLock.begin(), withLock.end());
            EXPECT_EQ(dir.names(), withLock);
        }
        // Lets go of the file and lock first, so the checks on the other file also cover whatever
        // closing does.
        o = {};
        EXPECT_EQ(slurp(other), "[profile]\n");
        EXPECT_EQ(modeOf(other), 0644u);
    }
}

TEST(JournalFile, WhatLiesAtTheLocksNameIsNotFollowed)
{
    const std::vector<Hostile> cases = {
        {"a symbolic link to another file",
         [](auto& lock, auto& other) { fs::create_symlink(other, lock); }, false, "",
         "is a symbolic link, which is not followed"},
        {"a symbolic link to nothing",
         [](auto& lock, auto&) { fs::create_symlink(lock + ".elsewhere", lock); }, false, "",
         "is a symbolic link, which is not followed"},
        {"a named pipe", [](auto& lock, auto&) { ::mkfifo(lock.c_str(), 0600); }, false, "",
         "is a named pipe, not a file"},
        {"a folder", [](auto& lock, auto&) { fs::create_directory(lock); }, false, "",
         "is a folder, not a file"},
        {"open to others: made the owner's alone",
         [](auto& lock, auto&) {
             spit(lock, "");
             ::chmod(lock.c_str(), 0666);
         },
         true, "", ""},
        {"open to its group: made the owner's alone",
         [](auto& lock, auto&) {
             spit(lock, "");
             ::chmod(lock.c_str(), 0660);
         },
         true, "", ""},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("rig.journal");
        const std::string other = dir.file("profile.ini");
        spit(other, "[profile]\n");
        ASSERT_EQ(::chmod(other.c_str(), 0644), 0);
        // The obstacle sits at the lock's name while the journal does not exist yet, so the usable
        // rows start with empty content.
        c.make(path + ".lock", other);
        const std::vector<std::string> before = dir.names();

        ::alarm(10);
        JournalFile::Opened o = JournalFile::open(path);
        ::alarm(0);
        EXPECT_EQ(o.problem, c.problem.empty() ? ""
                                               : "the positions journal's lock " + path + ".lock " +
                                                     c.problem + kNotJournaled);
        ASSERT_EQ(o.file != nullptr, c.usable);
        if (c.usable) {
            EXPECT_EQ(modeOf(path + ".lock"), 0600u);
        } else {
            EXPECT_EQ(dir.names(), before);  // not even the journal is made
        }
        EXPECT_EQ(slurp(other), "[profile]\n");
        EXPECT_EQ(modeOf(other), 0644u);
    }
}

// Root reads anything: a file it cannot read is tried as nobody, in a child.
TEST(JournalFile, AnUnreadableOrForeignJournalIsRefused)
{
    TempDir dir;
    const std::string path = dir.file("rig.journal");
    spit(path, "secret\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const std::string unreadable =
        "the positions journal " + path + " cannot be opened: Permission denied" + kNotJournaled;
    // Mode 0 stops an ordinary user directly. The rest needs root, which alone may switch to
    // another user and give files away.
    if (::geteuid() != 0) {
        JournalFile::Opened o = JournalFile::open(path);
        EXPECT_FALSE(o.file);
        EXPECT_EQ(o.content, "");
        EXPECT_EQ(o.problem, unreadable);
        return;
    }
    // The child needs write access to the folder to make the lock; otherwise it would fail there
    // and never reach the unreadable journal.
    fs::permissions(dir.path(), fs::perms::all);
    // 0: refused with the system's reason; 1: opened; 2: another problem; 3: no nobody.
    EXPECT_EQ(inChild([&] {
                  // The group goes first: once setuid has dropped root, setgid would be refused.
                  // Neither can be undone, hence the child.
                  if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
                  JournalFile::Opened o = JournalFile::open(path);
                  return o.file ? 1 : o.problem == unreadable && o.content.empty() ? 0 : 2;
              }),
              0);
    // Removed so that the journal is the one foreign file the next open meets.
    ASSERT_EQ(::unlink((path + ".lock").c_str()), 0);  // nobody's

    // Another user's journal, even one root could write, is left to that user.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    // From here the owner is the reason to refuse, as root could open the file whatever its mode.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    JournalFile::Opened o = JournalFile::open(path);
    EXPECT_FALSE(o.file);
    EXPECT_EQ(o.content, "");
    EXPECT_EQ(o.problem,
              "the positions journal " + path + " belongs to another user" + kNotJournaled);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(slurp(path), "secret\n");
}

TEST(JournalFile, AFailedCompactionKeepsTheJournal)
{
    TempDir dir;
    const std::string path = dir.file("rig.journal");
    {
        JournalFile::Opened o = JournalFile::open(path);
        ASSERT_TRUE(o.file) << o.problem;
        ASSERT_EQ(o.file->append("kept\n"), std::nullopt);
    }
    // The new copy cannot be written whole: the system allows a file of 64
    // bytes at most, in a child alone.
    // 0: refused, and appends still reach the journal; 1: replaced; 2: opened not.
    EXPECT_EQ(inChild([&] {
                  JournalFile::Opened o = JournalFile::open(path);
                  if (!o.file) return 2;
                  ::signal(SIGXFSZ, SIG_IGN);
                  // With SIGXFSZ ignored, a write past the limit fails with "File too large"
                  // instead of killing the child. The 100-byte copy exceeds 64 bytes, while the
                  // journal with both lines is 10 and still takes appends.
                  const rlimit small{64, 64};
                  ::setrlimit(RLIMIT_FSIZE, &small);
                  const auto why = o.file->replace(std::string(100, 'n'));
                  if (!why || *why != "File too large") return 1;
                  // append returns a reason when it fails, so a value here means the journal was
                  // lost to the writer.
                  return o.file->append("more\n") ? 2 : 0;
              }),
              0);
    EXPECT_EQ(slurp(path), "kept\nmore\n");
    // The partly written copy must be removed when the replacement fails.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"rig.journal", "rig.journal.lock"}));

    // No room for a new file beside it at all.
    if (::geteuid() != 0) {
        JournalFile::Opened o = JournalFile::open(path);
        ASSERT_TRUE(o.file) << o.problem;
        // Without write permission on the folder no new name can be made in it, but the journal
        // already open can still be written. Root ignores these bits, hence the check above.
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(o.file->replace("new\n"), "Permission denied");
        // Write permission has to return before the folder's entries can be removed.
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(o.file->append("still\n"), std::nullopt);
        EXPECT_EQ(slurp(path), "kept\nmore\nstill\n");
    }
}
#endif

}  // namespace
}  // namespace kvt::platform
