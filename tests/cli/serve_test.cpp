// stagectl serve on stagesim: clients on the local socket and TCP, the line
// as one resource (busy, stop from another client, a client that goes away),
// other stagectl calls going through the server, the door (tokens, auth
// and its deadline, the slots of local and TCP clients, the socket's path),
// line ends, hostile input and a load of queries during a run.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "program/program_file.h"
#include "serve_client.h"
#include "stagectl_process.h"

namespace kvt::test {
namespace {

// Runs one stagectl serve process against its own simulator, with a private runtime folder and
// profile. start() or startServe() must succeed before client() is used, since the socket's path
// is read from the server's first line of output. The destructor's body stops the server first;
// the members then go in reverse order, so the simulator and the folder outlive the process.
struct Served {
    QTemporaryDir dir;
    Stagesim sim;
    QProcess serve;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::string socket;
    // Collects all that was read from the server's standard error. startServe() takes a newline in
    // it as the sign that the server has spoken, so a second start on the same object needs it
    // emptied first.
    std::string err;
    int tcp = 0;

    std::string runtime() const { return dir.filePath(QStringLiteral("run")).toStdString(); }
    std::string profile() const { return dir.filePath(QStringLiteral("p.ini")).toStdString(); }

    bool start(const std::vector<std::string>& more = {}, double timeScale = 0.2)
    {
        ::mkdir(runtime().c_str(), 0700);
        // The server and the calls made by stagectl() both run with this env, so they look in the
        // same runtime folder.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime()));
        if (!sim.start({QStringLiteral("--time-scale"), QString::number(timeScale)})) return false;
        tcp = freeTcpPort();
        std::vector<std::string> args = {"--port", sim.path, "--verbose", "--profile", profile(),
                                         "serve",  "--tcp",  std::to_string(tcp)};
        // The extra arguments land behind "serve --tcp PORT", so they are options of serve. Global
        // options such as --log-csv have to come before it and need startServe() directly.
        args.insert(args.end(), more.begin(), more.end());
        return startServe(args);
    }
    bool startServe(const std::vector<std::string>& args)
    {
        serve.setProcessEnvironment(env);
        serve.start(QStringLiteral(STAGECTL_PATH), qargs(args));
        if (!serve.waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        // Waits for one whole line. A server that refuses to start ends the wait early through the
        // state check, and its message then fails the prefix test below, so the caller gets false
        // with the reason left in err.
        while (err.find('\n') == std::string::npos && t.elapsed() < 10000 &&
               serve.state() == QProcess::Running) {
            serve.waitForReadyRead(100);
            err += serve.readAllStandardError().toStdString();
        }
        const auto on = err.find(" on ");
        if (err.rfind("stagectl: serving ", 0) != 0 || on == std::string::npos) return false;
        // Cuts the path out from behind " on " up to the next comma or line end. With " on " at 20
        // and the comma at 45, it takes 45 - 20 - 4 = 21 characters from 24.
        socket = err.substr(on + 4, err.find_first_of(",\n", on) - on - 4);
        return true;
    }
    // Standard error so far, once `text` is in it (or after 5 s).
    std::string log(const std::string& text = "")
    {
        QElapsedTimer t;
        t.start();
        // Reads at least once. The empty default text is found at once in whatever is there, so
        // log() without an argument makes a single round of at most 100 ms.
        do {
            serve.waitForReadyRead(100);
            err += serve.readAllStandardError().toStdString();
        } while (err.find(text) == std::string::npos && t.elapsed() < 5000);
        return err;
    }
    Outcome stagectl(std::vector<std::string> args, const std::string& input = "")
    {
        // The same port and profile as the server's, put before the command because they are
        // global options.
        args.insert(args.begin(), {"--port", sim.path, "--profile", profile()});
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(STAGECTL_PATH), qargs(args));
        p.waitForStarted(5000);
        if (!input.empty()) p.write(input.c_str());
        // Gives the child an end of input even when nothing was written, so a command that reads
        // standard input does not wait for more.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return {p.exitCode(), splitLines(p.readAllStandardOutput()), p.readAllStandardError().toStdString()};
    }
    LineClient client()
    {
        auto c = LineClient::local(socket);
        EXPECT_TRUE(c) << "no server at " << socket;
        return std::move(*c);
    }
    ~Served()
    {
        // Asks the server to end and gives it 10 s before killing it, while the simulator is still
        // there.
        serve.terminate();
        if (!serve.waitForFinished(10000)) serve.kill();
    }
};

bool startsWith(const std::string& s, const std::string& p)
{
    // With position 0, rfind can match only at the very start, so the rest of a long string is not
    // searched.
    return s.rfind(p, 0) == 0;
}

// Waits until another client's `status` shows `text`.
bool waitFor(LineClient& c, const std::string& text)
{
    // 1500 rounds with a pause of 20 ms make at least 30 s before it gives up.
    for (int i = 0; i < 1500; ++i) {
        if (c.ask("status").find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(Serve, TheLineIsOneResourceStopComesFromAnyClientAndAClientGoneStopsItsRun)
{
    Served s;
    ASSERT_TRUE(s.start()) << s.err;
    LineClient a = s.client();
    auto b = LineClient::tcp(s.tcp);
    ASSERT_TRUE(b);
    EXPECT_EQ(a.ask("*IDN?").substr(0, 10), "StageCtrl,");
    EXPECT_EQ(a.ask("stage 1 2"), "ok");
    EXPECT_EQ(a.ask("zero 1"), "ok zero 1 0 mm known");

    // Moves of 5 mm: another client's stop ends the run after the move on
    // the line. A, verbose, sees each move's frames.
    EXPECT_EQ(a.ask("verbose on"), "ok");
    // Sent without waiting for the answer, which comes only when the run ends; b has to act before
    // that.
    ASSERT_TRUE(a.send("jog 1 --travel 5 --cycles 5\n"));
    ASSERT_TRUE(waitFor(*b, "@1 5 mm"));
    EXPECT_EQ(b->ask("jog 1 --travel 1"), "error: line busy (local-1: jog 1 --travel 5 --cycles 5)");
    EXPECT_TRUE(startsWith(b->ask("position 1"), "ok position 1 ")) << "queries are answered meanwhile";
    EXPECT_EQ(b->ask("stop"), "ok");
    std::vector<std::string> jog;
    // Collects the verbose lines up to the final "ok" or error, which is consumed but not kept. A
    // connection that gives no more lines ends the loop too.
    for (auto l = a.line(); l && !(*l == "ok" || startsWith(*l, "error: ")); l = a.line()) jog.push_back(*l);
    // A sent frame is printed as "> " and hex bytes three characters apart, so the fifth byte
    // stands at 2 + 4 * 3 = 14. Hex 47 is 'G', the byte that starts a move. The size test makes
    // sure that both digits are there.
    const auto starts = std::count_if(jog.begin(), jog.end(), [](const std::string& l) {
        return startsWith(l, "> ") && l.size() > 15 && l.substr(14, 2) == "47";
    });
    EXPECT_GE(starts, 1) << joined(jog);
    EXPECT_LT(starts, 5) << joined(jog);
    EXPECT_EQ(a.ask("verbose off"), "ok");
    // The position has to agree with the frames counted: two starts of 5 mm must give 10 mm. It
    // stays "known", so a stop that lets the move finish does not cost the position its trust.
    EXPECT_EQ(a.ask("position 1"), "ok position 1 " + std::to_string(5 * starts) + " mm known") << joined(jog);
    // Back to 0, so that "@1 5 mm" again marks the end of the first move. From 10 mm the next run
    // would pass 15, 20 and so on, and the wait below would not see 5.
    EXPECT_EQ(b->ask("zero 1"), "ok zero 1 0 mm known");

    // A client that goes away mid-run stops its run after the move on the line.
    ASSERT_TRUE(a.send("jog 1 --travel 5 --cycles 5\n"));
    ASSERT_TRUE(waitFor(*b, "@1 5 mm"));
    a.close();
    ASSERT_TRUE(waitFor(*b, "idle"));
    const std::string at = b->ask("position 1");
    // Both are right: the server may notice the closed connection before the second move starts or
    // while it is on the line, and in that case the move is finished first.
    EXPECT_TRUE(at == "ok position 1 5 mm known" || at == "ok position 1 10 mm known") << at;
    const std::string gone = "local-1 went away: its run stops after the move on the line";
    EXPECT_NE(s.log(gone).find(gone), std::string::npos) << s.log();
    // The line is free again for the other client.
    const int before = at == "ok position 1 5 mm known" ? 5 : 10;
    // A jog is relative, so it ends at 6 or 11 mm, depending on where the abandoned run stopped.
    EXPECT_EQ(b->ask("jog 1 --travel 1"), "ok jog 1 " + std::to_string(before + 1) + " mm known");
}

TEST(Serve, OtherCallsGoThroughTheServerUnlessDirect)
{
    Served s;
    ASSERT_TRUE(s.start()) << s.err;
    // This client is gone at the end of the statement. The calls below still count in mm, so the
    // stage it chose belongs to the server, not to the connection.
    EXPECT_EQ(s.client().ask("stage 1 2"), "ok");
    Outcome o = s.stagectl({"jog", "1", "--travel", "2"});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find("served by a panel; going through it"), std::string::npos) << o.err;
    o = s.stagectl({"position", "1"});
    EXPECT_EQ(o.lines, std::vector<std::string>{"position: 2 mm (unknown)"});
    o = s.stagectl({"--json", "position", "1"});
    ASSERT_EQ(o.lines.size(), 1u);
    EXPECT_NE(o.lines[0].find("\"ok\":true"), std::string::npos) << o.lines[0];

    // The unknown command does not end the session: the lines behind it are still answered, and
    // only the exit code tells of the error. The last "ok" answers quit.
    o = s.stagectl({"session"}, "position 1\nbogus\nposition 2\nquit\n");
    EXPECT_EQ(o.code, 1) << "a session with an error line";
    EXPECT_EQ(o.lines, (std::vector<std::string>{"position: 2 mm (unknown)", "ok",
                                                  "error: unknown command 'bogus'", "position: 0 (unknown)",
                                                  "ok", "ok"}));

    // --timeout holds for the call: its run stops after the move on the line,
    // and the quit behind it still ends the connection.
    o = s.stagectl({"--timeout", "0.3", "jog", "1", "--travel", "3"});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("gave up after 0.3 s"), std::string::npos) << o.err;
    // 2 mm from the first jog and 3 mm from this one: the move was carried to its end although the
    // call had given up on it.
    EXPECT_EQ(s.stagectl({"position", "1"}).lines, std::vector<std::string>{"position: 5 mm (unknown)"});

    o = s.stagectl({"--direct", "position", "1"});
    EXPECT_EQ(o.code, 0) << "position needs no port";
    // A scan does need the port, which the server holds, so it fails here. The missing notice
    // shows that --direct did not fall back to the server.
    o = s.stagectl({"--direct", "scan"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err.find("going through"), std::string::npos) << o.err;
}

// A token of 24 characters, as `head -c 18 /dev/urandom | base64` makes one.
const std::string kToken = "k9Qz4TfW2pLx7RvB1mN8sC5d";

// Every call writes the same path, so a later token replaces the earlier one. The mode is set
// after the write, because opening a file that exists leaves its old mode in place.
std::string tokenFile(const QTemporaryDir& dir, const std::string& token, int mode = 0600)
{
    const QString path = dir.filePath(QStringLiteral("token"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((token + "\n").c_str());
    f.close();
    ::chmod(path.toLocal8Bit().constData(), static_cast<mode_t>(mode));
    return path.toStdString();
}

std::vector<std::string> listenWith(int port, const std::string& file)
{
    return {"--listen", "127.0.0.1:" + std::to_string(port), "--token-file", file};
}

// A wrong token, a wrong length and a command sent before auth all get this one answer, so it does
// not tell a client how close its guess was.
const std::string kAuthRequired = "error: authentication required";
const std::string kWaitingFull = "error: too many TCP clients waiting to authenticate (4), try again in a second";

TEST(Serve, AnotherAddressNeedsALongTokenAndEachWrongGuessCostsASecond)
{
    Served s;
    const int port = freeTcpPort();
    ASSERT_FALSE(s.start(listenWith(port, tokenFile(s.dir, kToken, 0644)))) << "a token file others may read is refused";
    EXPECT_NE(s.err.find("token"), std::string::npos) << s.err;
    // start() returns as soon as the message is read, perhaps before the process has ended. The
    // exit code is valid only after that, and the same QProcess cannot be started again while it
    // runs.
    s.serve.waitForFinished(5000);
    EXPECT_EQ(s.serve.exitCode(), 1);

    // Starts the server again on the simulator and env that the first start() set up. Without the
    // clear, startServe() would find the old newline and judge the old message.
    auto serve = [&](const std::string& file) {
        s.err.clear();
        return s.startServe({"--port", s.sim.path, "--profile", s.profile(), "serve", "--listen",
                             "127.0.0.1:" + std::to_string(port), "--token-file", file});
    };
    // One character short of the shortest token.
    ASSERT_FALSE(serve(tokenFile(s.dir, kToken.substr(0, 15))));
    EXPECT_NE(s.err.find("at least 16 characters"), std::string::npos) << s.err;
    EXPECT_NE(s.err.find("head -c 24 /dev/urandom | base64"), std::string::npos) << s.err;
    s.serve.waitForFinished(5000);
    EXPECT_EQ(s.serve.exitCode(), 1);

    ASSERT_TRUE(serve(tokenFile(s.dir, kToken))) << s.err;
    // Every wrong line is wrong somewhere else: at the start, in the middle,
    // at the end, by its length.
    std::string first = kToken, middle = kToken, last = kToken;
    // The first and last letters change only in case; index 12, a '7', becomes 'M'. All three keep
    // the token's length.
    first[0] = 'K';
    middle[12] = 'M';
    last.back() = 'D';
    const std::vector<std::vector<std::string>> guesses = {
        {"auth " + first, "auth " + middle, "auth " + last, "auth " + kToken + "x"},
        {"auth " + kToken.substr(0, kToken.size() - 1), "status", "auth " + kToken + " ", "AUTH " + kToken},
    };
    for (const auto& four : guesses) {
        // Four at once: each is answered and closed, and holds its slot.
        for (const std::string& guess : four) {
            // The client object ends with its round, yet its slot stays taken: the slot is tied to
            // the second that the failed guess costs, not to the open connection.
            auto c = LineClient::tcp(port);
            ASSERT_TRUE(c);
            EXPECT_EQ(c->ask(guess), kAuthRequired) << guess;
            EXPECT_TRUE(c->closedByServer()) << guess;
        }
        // A fifth within the second is not let try.
        auto c = LineClient::tcp(port);
        ASSERT_TRUE(c);
        // Even the right token is turned away while four slots are held, which limits guessing to
        // four tries a second over all connections together.
        EXPECT_EQ(c->ask("auth " + kToken), kWaitingFull);
        EXPECT_TRUE(c->closedByServer());
        // A little more than the second, so that the four slots are free again. Otherwise the next
        // group would get kWaitingFull instead of the answer to its guess.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    auto c = LineClient::tcp(port);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->ask("auth " + kToken), "ok");
    EXPECT_TRUE(startsWith(c->ask("status"), "ok status idle"));
    // The local socket, owner-only, asks for none.
    EXPECT_TRUE(startsWith(s.client().ask("status"), "ok status idle"));
}

// Sixteen connections to the token's address that never authenticate: four
// wait, each for five seconds, the others are turned away, and the owner's
// local clients get all their slots meanwhile.
TEST(Serve, ConnectionsThatNeverAuthenticateNeitherStayNorTakeTheOwnersSlots)
{
    Served s;
    const int port = freeTcpPort();
    ASSERT_TRUE(s.start(listenWith(port, tokenFile(s.dir, kToken)))) << s.err;
    QElapsedTimer since;
    since.start();
    auto slow = LineClient::tcp(port);  // authenticates, a second late
    ASSERT_TRUE(slow);
    std::vector<LineClient> silent;
    for (int i = 0; i < 16; ++i) {
        auto c = LineClient::tcp(port);
        ASSERT_TRUE(c);
        silent.push_back(std::move(*c));
    }
    std::vector<LineClient*> waiting;
    for (LineClient& c : silent) {
        // A client that is turned away has its line at once, so 200 ms of silence marks one that
        // holds a waiting slot. Three such waits take about 0.6 s, well inside the 5 s that slow
        // has left to authenticate.
        const auto l = c.line(200);
        if (!l) {
            // The pointers stay valid because silent is not changed after it has been filled.
            waiting.push_back(&c);
            continue;
        }
        EXPECT_EQ(*l, kWaitingFull);
        EXPECT_TRUE(c.closedByServer());
    }
    // Four slots less the one that slow took by connecting first.
    EXPECT_EQ(waiting.size(), 3u);

    std::vector<LineClient> owners;
    for (int i = 0; i < 16; ++i) owners.push_back(s.client());
    for (LineClient& o : owners) EXPECT_TRUE(startsWith(o.ask("status"), "ok status idle"));
    LineClient extra = s.client();
    // The seventeenth local client meets the limit, while sixteen got in although TCP clients were
    // still waiting: the two kinds are counted apart.
    EXPECT_EQ(extra.line().value_or(""), "error: too many clients (16)");
    // TCP on 127.0.0.1 without a token has slots of its own too.
    auto plain = LineClient::tcp(s.tcp);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(startsWith(plain->ask("status"), "ok status idle"));

    EXPECT_EQ(slow->ask("auth " + kToken), "ok");
    for (LineClient* c : waiting) {
        EXPECT_EQ(c->line(10000).value_or("(none)"), "error: no auth within 5 s, closing");
        EXPECT_TRUE(c->closedByServer());
    }
    // Measured from before the first connection, with half a second of tolerance. It shows that
    // the silent clients were given their time and not closed early.
    EXPECT_GE(since.elapsed(), 4500);
    // The deadline is auth's alone.
    EXPECT_TRUE(startsWith(slow->ask("status"), "ok status idle"));
    // The closed clients have given their slots back, so a newcomer can authenticate at once.
    auto late = LineClient::tcp(port);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->ask("auth " + kToken), "ok");
}

// The server's position log names the client behind each move; a client
// cannot point it elsewhere, nor can a call that goes through the server.
TEST(Serve, AClientsMovesAreLoggedUnderItsNameAndItsLogIsTheServers)
{
    Served s;
    // Does the steps of start() by hand, because --log-csv has to stand before "serve" and start()
    // puts its extra arguments behind it.
    ASSERT_TRUE(s.sim.start({QStringLiteral("--time-scale"), QStringLiteral("0")}));
    ::mkdir(s.runtime().c_str(), 0700);
    s.env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(s.runtime()));
    const std::string csv = s.dir.filePath(QStringLiteral("moves.csv")).toStdString();
    const std::string other = s.dir.filePath(QStringLiteral("other.csv")).toStdString();
    ASSERT_TRUE(s.startServe({"--port", s.sim.path, "--profile", s.profile(), "--log-csv", csv, "serve"})) << s.err;
    auto c = s.client();
    EXPECT_EQ(c.ask("jog 1 --stage 0 --travel 1"), "ok jog 1 1 mm unknown");
    EXPECT_EQ(c.ask("log " + other),
              "error: the position log is set where the line is served (the window, or stagectl --log-csv FILE "
              "serve); a client's moves are logged under its name");
    // Nor a file for the panel to write.
    for (const std::string& writes : {"pattern line --x 1:0:1:3 --out " + other + ".sc1", "marks export " + other})
        EXPECT_EQ(c.ask(writes), "error: a client of the served line names no file for the panel to write");
    // The call is refused as a whole and does not just drop the option: the log read below holds a
    // single move, so this jog did not run.
    const Outcome o = s.stagectl({"--log-csv", other, "jog", "1", "--travel", "1"});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("--log-csv is not taken through it"), std::string::npos) << o.err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(other)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(other + ".sc1")));

    QFile f(QString::fromStdString(csv));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto lines = splitLines(f.readAll());
    ASSERT_EQ(lines.size(), 2u) << joined(lines);
    EXPECT_EQ(lines[0], "time,address,position,unit,trust,cause");
    // The end of a row, from the address on; the time in front of it differs from run to run.
    const std::string tail = ",1,1,mm,unknown,client local-1: jog";
    // Without the min, a row shorter than tail would make the subtraction wrap around and substr
    // throw. With it the offset is 0, and the comparison fails and prints the row.
    EXPECT_EQ(lines[1].substr(lines[1].size() - std::min(lines[1].size(), tail.size())), tail) << lines[1];
}

TEST(Serve, HostileInputGetsAnErrorOrACloseNeverAMove)
{
    Served s;
    ASSERT_TRUE(s.start()) << s.err;
    LineClient a = s.client();
    EXPECT_EQ(a.ask("stage 1 2"), "ok");
    EXPECT_EQ(a.ask("zero 1"), "ok zero 1 0 mm known");
    // The length is given because a string built from the bare literal would end at the NUL: 11
    // characters before it, the NUL and 5 after make 17.
    EXPECT_EQ(a.ask(std::string("jog 1 --tra\0vel 9", 17)), "error: NUL byte in line");
    EXPECT_EQ(a.ask("jog 1 --travel \xff"), "error: line is not UTF-8");
    EXPECT_EQ(a.ask(std::string(70000, 'x')), "error: line longer than 65536 bytes");
    EXPECT_EQ(a.ask("jog 1 --travel \"9"), "error: the line ends inside \"...\"");
    EXPECT_TRUE(startsWith(a.ask("status"), "ok status idle")) << "the connection stays";

    // Random bytes: whatever they say, the client ends answered or closed.
    std::mt19937 rng(7);
    // The seed is fixed, so every run of the test sends the same bytes.
    for (int round = 0; round < 20; ++round) {
        LineClient r = s.client();
        std::string junk(4096, '\0');
        for (char& ch : junk) ch = static_cast<char>(rng() % 256);
        // Never a command word: a letter after each newline is turned into a digit.
        for (std::size_t i = 0; i + 1 < junk.size(); ++i)
            if (junk[i] == '\n') junk[i + 1] = '7';
        // The digit in front spoils the first line as the loop above does those after a newline,
        // and the newline behind completes the last one. The result of send is not checked, since
        // the server may close the connection first.
        r.send("7" + junk + "\n");
    }
    LineClient b = s.client();
    EXPECT_EQ(b.ask("position 1"), "ok position 1 0 mm known") << "nothing moved";

    // One that asks and never reads is cut off past 1 MiB of answers; the
    // others are served meanwhile.
    {
        LineClient deaf = s.client();
        std::string many;
        // One batch asks for 2000 answers of 24 characters and a line end, about 50,000 bytes, so
        // some 21 batches pass 1 MiB. Sixty leave room for what the sockets buffer, and the loop
        // below ends early once a send fails.
        for (int i = 0; i < 2000; ++i) many += "position 1\n";
        for (int i = 0; i < 60 && deaf.send(many); ++i) {
        }
        EXPECT_EQ(b.ask("position 1"), "ok position 1 0 mm known");
        EXPECT_TRUE(deaf.closedByServer(20000));
    }

    // Sixteen clients at most.
    std::vector<LineClient> many;
    for (int i = 0; i < 14; ++i) many.push_back(s.client());  // with a and b: sixteen
    // An answer to the last one shows that the server has taken it in, so the next client really
    // is the seventeenth.
    EXPECT_TRUE(startsWith(many.back().ask("status"), "ok status"));
    LineClient extra = s.client();
    EXPECT_EQ(extra.line().value_or(""), "error: too many clients (16)");
    EXPECT_TRUE(extra.closedByServer());
}

// Fifty steps on @1, there and back.
std::string fiftySteps(const QTemporaryDir& dir)
{
    std::vector<ProgramStep> steps(50);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].address = 1;
        steps[i].speedIndex = 19;
        steps[i].direction = static_cast<int>(i % 2);
        steps[i].setPulseValue(400);
        // Even steps go 0.4 forth and odd ones 0.4 back, so the 25 pairs end where they began.
        steps[i].signedTravel = i % 2 ? -0.4 : 0.4;
    }
    const std::string path = dir.filePath(QStringLiteral("fifty.sc1")).toStdString();
    // writeProgramFile returns something that is true on failure, hence the EXPECT_FALSE.
    EXPECT_FALSE(writeProgramFile(path, steps));
    return path;
}

std::vector<std::string> framesOf(const std::vector<std::string>& lines)
{
    // Keeps the sent frames and drops other output, so that two runs can be compared by what went
    // out on the line.
    std::vector<std::string> f;
    for (const auto& l : lines)
        if (startsWith(l, "> ")) f.push_back(l);
    return f;
}

TEST(Serve, EightClientsQueryingDoNotChangeTheRunAndGetEveryAnswerInOrder)
{
    Served s;
    ASSERT_TRUE(s.start({}, 0.3)) << s.err;
    const std::string program = fiftySteps(s.dir);
    LineClient runner = s.client();
    EXPECT_EQ(runner.ask("stage 1 2"), "ok");
    EXPECT_EQ(runner.ask("verbose on"), "ok");
    ASSERT_TRUE(runner.send("run " + program + "\n"));

    // Sized before the threads start, and each thread appends to its own element only, so no lock
    // is needed. They are read after the join.
    std::vector<std::vector<std::string>> answers(8);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            auto c = k % 2 ? LineClient::tcp(s.tcp) : LineClient::local(s.socket);
            // Leaves the client's answers empty; the size check after the join reports it.
            if (!c) return;
            // Sent in bursts without waiting, read back after.
            for (int i = 0; i < 500; i += 50) {
                std::string burst;
                // Each burst starts at an even number, so the parity of an answer's index tells
                // which query it belongs to: even for position, odd for status. The check below
                // relies on this.
                for (int j = i; j < i + 50; ++j) burst += j % 2 ? "status\n" : "position 1\n";
                c->send(burst);
                // A missing line is stored as "(none)", which keeps the later answers at their
                // index and lets the failure name the right one.
                for (int j = i; j < i + 50; ++j) answers[k].push_back(c->line().value_or("(none)"));
            }
        });
    std::vector<std::string> ran;
    for (auto l = runner.line(); l; l = runner.line()) {
        ran.push_back(*l);
        if (*l == "ok" || startsWith(*l, "error: ")) break;
    }
    // Must come before the first ASSERT: that returns from the test on failure, and destroying a
    // thread that has not been joined ends the whole process.
    for (auto& t : threads) t.join();
    ASSERT_EQ(ran.back(), "ok") << joined(ran);
    for (int k = 0; k < 8; ++k) {
        ASSERT_EQ(answers[k].size(), 500u) << "client " << k;
        for (int j = 0; j < 500; ++j)
            ASSERT_TRUE(startsWith(answers[k][j], j % 2 ? "ok status " : "ok position 1 "))
                << "client " << k << " answer " << j << ": " << answers[k][j];
    }

    // The same run with no client: the same frames.
    Stagesim alone;
    ASSERT_TRUE(alone.start({QStringLiteral("--time-scale"), QStringLiteral("0")}));
    QTemporaryDir dir;
    const std::string profile = dir.filePath(QStringLiteral("p.ini")).toStdString();
    // A process of its own, so the stage reaches the run below through the profile file they
    // share.
    ASSERT_EQ(stagectl({"--port", alone.path, "--profile", profile, "stage", "1", "2"}).code, 0);
    const Outcome direct = stagectl({"--port", alone.path, "--profile", profile, "--verbose", "run", program});
    ASSERT_EQ(direct.code, 0) << direct.err;
    EXPECT_EQ(framesOf(ran), framesOf(direct.lines));
    // Two empty lists would be equal too; fifty steps need at least a frame each.
    EXPECT_GE(framesOf(ran).size(), 50u);
}

// The socket's name on `--port sim`, in a runtime folder of the test's own.
struct SimSocket {
    QTemporaryDir dir;
    // Uses dir, and path uses runtime, so the three have to be declared in this order.
    std::string runtime = dir.filePath(QStringLiteral("run")).toStdString();
    std::string path = runtime + "/stagectrl-sim.sock";
    SimSocket() { ::mkdir(runtime.c_str(), 0700); }
    // Tells a refusal from a running server by time. A process that ends within `ms` gives its
    // exit code and message; one still running is asked for a position, and its answer comes back
    // as the only line, with code 0.
    Outcome serve(const std::string& folder, int ms = 3000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(folder));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(STAGECTL_PATH),
                qargs({"--port", "sim", "--profile", dir.filePath(QStringLiteral("p.ini")).toStdString(), "serve"}));
        p.waitForStarted(5000);
        if (!p.waitForFinished(ms)) {
            // Serving: a client must be answered on the socket.
            auto c = LineClient::local(path);
            // Asked through path, not through folder, so the answer proves that the server listens
            // at the expected name.
            const std::string answer = c ? c->ask("position 1") : "(no socket)";
            p.terminate();
            p.waitForFinished(10000);
            return {0, {answer}, p.readAllStandardError().toStdString()};
        }
        return {p.exitCode(), {}, p.readAllStandardError().toStdString()};
    }
};

std::string contents(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    // A missing file reads as "(gone)", which keeps it apart from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "(gone)";
}

TEST(Serve, OnlyASocketThatNoOneAnswersIsTakenOver)
{
    {
        SimSocket s;
        QFile f(QString::fromStdString(s.path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\n");
        f.close();
        const Outcome o = s.serve(s.runtime);
        EXPECT_EQ(o.code, 1);
        EXPECT_NE(o.err.find(s.path + " is not a socket"), std::string::npos) << o.err;
        EXPECT_EQ(contents(s.path), "x\n") << "the file is left as it was";
    }
    {
        SimSocket s;
        const std::string elsewhere = s.dir.filePath(QStringLiteral("kept")).toStdString();
        QFile f(QString::fromStdString(elsewhere));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept\n");
        f.close();
        ASSERT_EQ(::symlink(elsewhere.c_str(), s.path.c_str()), 0);
        const Outcome o = s.serve(s.runtime);
        EXPECT_EQ(o.code, 1);
        EXPECT_NE(o.err.find(s.path + " is not a socket"), std::string::npos) << o.err;
        // The link and its target are checked separately: the server must neither replace the link
        // nor write through it.
        EXPECT_TRUE(QFileInfo(QString::fromStdString(s.path)).isSymLink());
        EXPECT_EQ(contents(elsewhere), "kept\n");
    }
    {
        // Left by a server that ended without removing it.
        SimSocket s;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds; the zeroed struct supplies the end of
        // the string.
        std::strncpy(a.sun_path, s.path.c_str(), sizeof a.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind creates the name in the file system and closing the descriptor does not remove it,
        // so what stays is a socket on which nobody listens.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
        const Outcome o = s.serve(s.runtime);
        // An answer at this path means that the server replaced the dead socket. The position has
        // no unit because no stage was chosen.
        EXPECT_EQ(o.lines, std::vector<std::string>{"ok position 1 0 unknown"}) << o.err;
    }
}

TEST(Serve, ARuntimeFolderThatIsASymbolicLinkIsRefusedAsOne)
{
    SimSocket s;
    const std::string link = s.dir.filePath(QStringLiteral("link")).toStdString();
    // The target is the usual folder with mode 0700, so the link is the one thing to object to.
    ASSERT_EQ(::symlink(s.runtime.c_str(), link.c_str()), 0);
    const Outcome o = s.serve(link);
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("the folder of " + link + "/stagectrl-sim.sock is a symbolic link (to " + s.runtime + ")"),
              std::string::npos)
        << o.err;
    // On Linux a link itself shows mode 0777. A check of permissions made on the link would blame
    // those and hide the real reason.
    EXPECT_EQ(o.err.find("others may write"), std::string::npos) << o.err;
}

// CR, LF and CRLF each end a line; a CRLF is one ending, not two.
TEST(Serve, AnyLineEndIsTakenAndIdnNamesThePanelBeforeAController)
{
    Served s;
    ASSERT_TRUE(s.start()) << s.err;
    LineClient a = s.client();
    const std::string idn = std::string("StageCtrl,StageCtrl ") + KVT_VERSION + ",0," + KVT_VERSION;
    ASSERT_TRUE(a.send("*IDN?\rposition 1\r"));
    EXPECT_EQ(a.line().value_or("(none)"), idn);
    EXPECT_EQ(a.line().value_or("(none)"), "ok position 1 0 unknown");
    // If a CRLF counted as two endings, additional "ok" answers for empty lines would come between
    // these and shift the ones expected below.
    ASSERT_TRUE(a.send("stage 1 2\r\nzero 1\r\n\r\njog 1 --travel 0.5\n"));
    EXPECT_EQ(a.line().value_or("(none)"), "ok");
    EXPECT_EQ(a.line().value_or("(none)"), "ok zero 1 0 mm known");
    EXPECT_EQ(a.line().value_or("(none)"), "ok") << "the blank line";
    EXPECT_EQ(a.line().value_or("(none)"), "ok jog 1 0.5 mm known");
    // CR and LF in separate writes are still one ending.
    ASSERT_TRUE(a.send("position 1\r"));
    EXPECT_EQ(a.line().value_or("(none)"), "ok position 1 0.5 mm known");
    // The LF in front belongs to the CR of the write before. Taken as a line of its own it would
    // bring an "ok" first, as the blank line above did.
    ASSERT_TRUE(a.send("\nposition 2\r"));
    EXPECT_TRUE(startsWith(a.line().value_or("(none)"), "ok position 2 ")) << "no answer to an empty line between";
    // Once a controller is read, its model.
    const std::string model = a.ask("*IDN?");
    EXPECT_TRUE(startsWith(model, "StageCtrl,")) << model;
    EXPECT_NE(model, idn);
}

}  // namespace
}  // namespace kvt::test
