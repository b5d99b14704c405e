/*
 * Lets several clients share one Commands object, which carries out one command at a time. Fed
 * bytes become lines in a queue per client, and answerHeads answers them from the front, so
 * answers keep the order of the lines. Settings, queries and refusals are answered at once; a
 * command that needs the line sets reserved_ and asks for the pump, which runs it as executing_.
 * All clients write through the one Output, so aimAt must point it at the right client before
 * anything is written and back at the executing one afterwards.
 */
#include "cli/served_clients.h"

#include <deque>
#include <ostream>
#include <streambuf>

#include "panel/panel_status.h"
#include "serve/client_lines.h"

namespace kvt::cli {

namespace {

// What a command's lines become for one client: gathered, then queued for
// its socket a line at a time (Output flushes after each).
class ClientBuf : public std::streambuf {
public:
    explicit ClientBuf(std::function<void(std::string&&)> flush) : flush_(std::move(flush)) {}

protected:
    int_type overflow(int_type ch) override
    {
        if (ch != traits_type::eof()) staged_ += static_cast<char>(ch);
        // The buffer has no put area, so single characters arrive here one by one; not_eof keeps
        // the stream from going bad.
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        staged_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override
    {
        if (!staged_.empty()) flush_(std::move(staged_));
        // flush_ takes a reference and may leave the text in place, and a moved-from string has no
        // defined content; without the clear, old text could be sent twice.
        staged_.clear();
        return 0;
    }

private:
    std::function<void(std::string&&)> flush_;
    std::string staged_;
};

// Swallows output but reports success, so that a stream on it does not enter a failed state.
class NullBuf : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
};

// Clients read an answer or event as one line, so a break inside a text would look like the start
// of the next: "a\nb" becomes "a b".
std::string oneLine(std::string s)
{
    for (char& ch : s)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return s;
}

// True for what can be answered from the panel's present state while another client's command
// runs. Position with confirm, and Limits with limits given, are not queries and have to wait for
// the line like other commands.
bool isQuery(const Options& o)
{
    switch (o.command) {
        case Command::Status:
        case Command::Estimate:
        case Command::Ports:
            return true;
        case Command::Position:
            return !o.confirm;
        case Command::Limits:
            return !o.limits;
        default:
            return false;
    }
}

}  // namespace

// One connection. buf has to be declared before stream, because members are built in that order
// and stream is given buf's address.
struct ServedClient {
    ServedClient(int id, std::string name, std::string token, std::function<void(std::string&&)> flush)
        : id(id), name(std::move(name)), lines(std::move(token)), buf(std::move(flush)), stream(&buf)
    {
    }
    int id;
    std::string name;
    serve::ClientLines lines;
    serve::ClientOutput output;
    struct Waiting {
        serve::ClientInput in;
        bool acted = false;  // a stop, which acted when it was read
    };
    std::deque<Waiting> queue;
    bool verbose = false, json = false, watch = false, yes = false;
    // The connection is lost, but the object stays until forget(), as a command may still be
    // running for it.
    bool gone = false;
    bool closing = false;  // quit, a refusal or a flood: nothing more is read
    ClientBuf buf;
    std::ostream stream;
};

// The state tick() last compared with; events are the differences between it and the present
// state.
struct ServedClients::Snapshot {
    std::map<int, std::string> positions;
    bool running = false;
    std::size_t done = 0, total = 0;
    std::string stopping;
};

namespace {
NullBuf g_nullBuf;
// Static, so it outlives a ServedClients, whose destructor leaves the Output pointing here.
std::ostream g_nowhere(&g_nullBuf);
}  // namespace

ServedClients::ServedClients(Commands& commands, Frontend& front, const Options& globals, Hooks hooks)
    : commands_(commands), front_(front), globals_(globals), hooks_(std::move(hooks)),
      seen_(std::make_unique<Snapshot>())
{
    front_.failuresOnStderr = false;
    front_.view.onMessage = [this](const std::string& t) { message(t); };
    aimAt(nullptr);
}

ServedClients::~ServedClients()
{
    // The callback holds this, and the Output may still point at a client's stream; front_ lives
    // on, so both are detached before the clients go.
    front_.view.onMessage = nullptr;
    front_.out.setStream(g_nowhere);
}

std::size_t ServedClients::count() const
{
    // Clients that are gone but not yet erased do not count, so they take no place from a new one
    // in admit().
    std::size_t n = 0;
    for (const auto& [id, cl] : clients_)
        if (!cl->gone) ++n;
    return n;
}

ServedClient* ServedClients::find(int id)
{
    auto it = clients_.find(id);
    return it == clients_.end() || it->second->gone ? nullptr : it->second.get();
}

// Unlike find(), this also gives the output of a client that is already gone, until forget()
// erases it.
serve::ClientOutput* ServedClients::output(int id)
{
    auto it = clients_.find(id);
    return it == clients_.end() ? nullptr : &it->second->output;
}

int ServedClients::connect(const std::string& name, const std::string& token)
{
    // Admission looks at the count before this client is added. A refused client is still
    // registered, since the refusal needs an id and an output queue to reach the socket.
    const serve::Admission a = serve::admit(count());
    const int id = nextId_++;
    auto cl = std::make_unique<ServedClient>(id, name, token, [this, id](std::string&& text) {
        // Looks the client up by id at each flush, so text for a client that has gone is dropped.
        auto it = clients_.find(id);
        if (it == clients_.end() || it->second->gone) return;
        ServedClient& c = *it->second;
        // When the queue does not take the text, the connection is to be closed rather than the
        // text silently lost.
        if (!c.output.queue(text)) {
            if (hooks_.wantsClose) hooks_.wantsClose(id);
            return;
        }
        if (hooks_.wantsWrite) hooks_.wantsWrite(id);
    });
    ServedClient& c = *cl;
    // Must come before the first send(): the flush function finds the client through this map.
    clients_[id] = std::move(cl);
    if (!a.admitted) {
        c.closing = true;
        send(c, a.refusal);
        if (hooks_.wantsClose) hooks_.wantsClose(id);
    }
    return id;
}

// Writes straight to the client's stream, without the Output's JSON or answer formatting.
void ServedClients::send(ServedClient& cl, const std::string& line)
{
    cl.stream << line << '\n';
    cl.stream.flush();
}

// Points the shared Output and the yes answer of all four views at one client; null means nobody,
// with output discarded and questions answered no. Settings are copied here, so a changed setting
// needs another call to take effect.
void ServedClients::aimAt(ServedClient* cl)
{
    Output& out = front_.out;
    out.setStream(cl ? cl->stream : g_nowhere);
    out.setJson(cl && cl->json);
    out.statusLines = true;
    out.answerLines = !cl || !cl->verbose;
    for (ConsoleView* v : {&front_.view, &front_.paramView, &front_.pulseView, &front_.customView})
        v->setYes(cl && cl->yes);
}

void ServedClients::feed(int id, std::string_view bytes)
{
    ServedClient* cl = find(id);
    if (!cl || cl->closing) return;
    serve::FedLines fed = cl->lines.feed(bytes);
    for (serve::ClientInput& item : fed.items) {
        // A stop acts when it is read, even behind the client's own command;
        // its answer keeps its place.
        std::string why;
        const auto words = item.kind == serve::ClientInput::Kind::Command ? splitLine(item.text, why)
                                                                          : std::nullopt;
        const bool stop = words && words->size() == 1 && (*words)[0] == "stop";
        // Has to run before the push below. If the client holds the line with A running and B
        // queued, B becomes an error answer, while the stop itself joins the queue afterwards and
        // is answered as done.
        if (stop) stopFrom(*cl);
        cl->queue.push_back({std::move(item), stop});
    }
    answerHeads(*cl);
    // The lines before the fault were taken in above and those that could be were answered; what
    // still waits is dropped, so the closing text is the last one queued here.
    if (fed.close != serve::CloseReason::None) {
        cl->closing = true;
        cl->queue.clear();
        if (!fed.closing.empty()) send(*cl, fed.closing);
        if (hooks_.log) hooks_.log(cl->name + ": " + fed.closing);
        if (hooks_.wantsClose) hooks_.wantsClose(id);
    }
}

// Answers from the front until the queue is empty or the client's own command holds or awaits the
// line; lines behind that command wait, which keeps the answers in order.
void ServedClients::answerHeads(ServedClient& cl)
{
    while (!cl.queue.empty() && !cl.gone && executing_ != &cl && reserved_ != &cl) {
        // A copy, because answering quit clears the queue.
        const ServedClient::Waiting item = cl.queue.front();
        if (item.in.kind == serve::ClientInput::Kind::Answer) {
            cl.queue.pop_front();
            answerError(cl, item.in.text);
            continue;
        }
        // The line stays at the front while reserved: busyText() shows it to others, stopAll() can
        // turn it into an error answer, and pump() takes it off.
        if (!answerAtOnce(cl, item.in.text, item.acted)) {
            // It needs the line, which is free: the pump carries it out.
            reserved_ = &cl;
            if (hooks_.wantsPump) hooks_.wantsPump();
            return;
        }
        // quit has already emptied the queue, and pop_front on an empty one is undefined.
        if (!cl.queue.empty()) cl.queue.pop_front();
    }
}

// Takes the prefix off so that done() can word the failure in the client's own format: "error: x"
// is reported as a failure with the text "x". Other text goes out as it is.
void ServedClients::answerError(ServedClient& cl, const std::string& line)
{
    aimAt(&cl);
    const std::string prefix = "error: ";
    if (line.compare(0, prefix.size(), prefix) == 0)
        front_.out.done("", false, line.substr(prefix.size()));
    else
        send(cl, line);
    aimAt(executing_);
}

// True when the line has been answered, false when it must have the line and nothing in the way
// was found. Nothing may be written before a false return, as the real answer comes from finish().
bool ServedClients::answerAtOnce(ServedClient& cl, const std::string& line, bool acted)
{
    aimAt(&cl);
    // This can run in the middle of another client's command; on each return the Output goes back
    // to that command's client, or to nobody.
    struct Back {
        ServedClients& s;
        ~Back() { s.aimAt(s.executing_); }
    } back{*this};
    std::string why;
    const auto words = splitLine(line, why);
    if (!words) {
        front_.out.done("", false, why);
        return true;
    }
    // A socket answers every line, a blank one or a comment too.
    if (words->empty()) {
        front_.out.done("", true, "");
        return true;
    }
    const std::string& w = (*words)[0];
    if (w == "*IDN?" || w == "*idn?") {
        // The answer has four fields split by commas, so a comma in the model would add a fifth:
        // "A,B" is sent as "A B".
        std::string model = front_.c.panel.modelText.empty() ? "-" : front_.c.panel.modelText;
        for (char& ch : model)
            if (ch == ',') ch = ' ';
        const std::string idn = "StageCtrl," + oneLine(model) + ",0," + KVT_VERSION;
        if (cl.json) {
            front_.out.value("idn", idn, "");
            front_.out.done(w, true, "");
        } else {
            send(cl, idn);
        }
        return true;
    }
    if ((w == "verbose" || w == "json" || w == "watch" || w == "yes") && words->size() == 2 &&
        ((*words)[1] == "on" || (*words)[1] == "off")) {
        const bool on = (*words)[1] == "on";
        (w == "verbose" ? cl.verbose : w == "json" ? cl.json : w == "watch" ? cl.watch : cl.yes) = on;
        // Aims again so that the answer already follows the new setting: "json on" is itself
        // answered in JSON.
        aimAt(&cl);
        front_.out.done(w, true, "");
        return true;
    }
    const ParseResult parsed = parseSessionCommand(*words, globals_);
    if (!parsed.options) {
        front_.out.done(w, false, oneLine(parsed.error));
        return true;
    }
    const Options& o = *parsed.options;
    if (o.command == Command::Stop) {
        // A stop that feed() recognised has acted already; acting again here could stop a command
        // begun since.
        if (!acted) stopFrom(cl);
        // stopFrom() tells the watchers and leaves the Output aimed at the executing client, so it
        // has to be brought back for this answer.
        aimAt(&cl);
        front_.out.done(w, true, "");
        return true;
    }
    if (o.command == Command::Quit) {
        front_.out.done(w, true, "");
        cl.closing = true;
        // Lines read after quit are dropped without an answer.
        cl.queue.clear();
        if (hooks_.wantsClose) hooks_.wantsClose(cl.id);
        return true;
    }
    if (isQuery(o)) {
        std::string error;
        bool ok = true;
        switch (o.command) {
            case Command::Status: {
                std::string line = lineWord(front_.c);
                const std::string h = holder();
                if (!h.empty()) line += " (" + h + ")";
                reportStatus(front_.c, front_.out, line);
                break;
            }
            case Command::Position:
                reportPosition(front_.c, front_.out, o.address, true);
                break;
            case Command::Limits:
                reportLimits(front_.c, front_.out, o.address);
                break;
            case Command::Estimate:
                ok = estimateProgram(o, front_.c.records.timeFactors(), front_.out, error) == 0;
                break;
            default:
                listPorts(front_.portNames ? front_.portNames() : std::vector<std::string>{}, front_.out);
                break;
        }
        front_.out.done(w, ok, oneLine(error));
        return true;
    }
    // Tested after the queries, which therefore still get answers once close() was called.
    if (closed_) {
        front_.out.done(w, false, "the panel stops serving the line");
        return true;
    }
    const std::string busy = busyText(cl);
    if (!busy.empty()) {
        front_.out.done(w, false, "line busy (" + busy + ")");
        return true;
    }
    return false;
}

// Names what keeps the line from this client, or gives an empty text when it is free. The client's
// own command does not count against it, and a reserved line blocks others although it has not
// started yet.
std::string ServedClients::busyText(const ServedClient& asking) const
{
    if (executing_ && executing_ != &asking) return executing_->name + ": " + executingLine_;
    if (reserved_ && reserved_ != &asking && !reserved_->queue.empty())
        return reserved_->name + ": " + reserved_->queue.front().in.text;
    if (!executing_ && hooks_.heldElsewhere) return hooks_.heldElsewhere();
    return "";
}

// For the status answer: only a command that is running, including the asking client's own, and
// not one merely reserved.
std::string ServedClients::holder() const
{
    if (executing_) return executing_->name + ": " + executingLine_;
    return "";
}

void ServedClients::pump()
{
    // A command may run the event loop, which can ask for the pump again; the inner call returns
    // and the outer loop takes up what was reserved meanwhile.
    if (pumping_) return;
    pumping_ = true;
    while (reserved_ && !closed_) {
        ServedClient& cl = *reserved_;
        reserved_ = nullptr;
        // The queue can have been cleared since the reservation, as when feed() closes the client.
        if (cl.gone || cl.queue.empty()) break;
        const std::string line = cl.queue.front().in.text;
        cl.queue.pop_front();
        std::string why;
        const auto words = splitLine(line, why);
        // answerAtOnce() parsed this same line with the same globals before reserving it, so both
        // results hold a value.
        const ParseResult parsed = parseSessionCommand(*words, globals_);
        execute(cl, line, *parsed.options);
        answerHeads(cl);
        // The client's own next lines come first, then the others in order of id, until one of
        // them reserves the line.
        if (!reserved_)
            for (auto& [id, other] : clients_) {
                if (reserved_) break;
                answerHeads(*other);
            }
    }
    pumping_ = false;
    // Erasing waits until here, because the loop above holds references to clients that may
    // disconnect during a command.
    forget();
}

void ServedClients::execute(ServedClient& cl, const std::string& line, const Options& o)
{
    // Set for the whole run: it makes other clients' commands busy, and it is where aimAt()
    // returns after an event or answer to someone else.
    executing_ = &cl;
    executingLine_ = line;
    if (hooks_.log) hooks_.log(cl.name + ": " + line);
    aimAt(&cl);
    const int status = commands_.run(o);
    executing_ = nullptr;
    finish(cl, commandName(o.command), status == 0, commands_.failure());
    aimAt(nullptr);
}

void ServedClients::finish(ServedClient& cl, const std::string& command, bool ok, const std::string& error)
{
    // The client may have disconnected during its command; then nobody is left to answer.
    if (cl.gone) return;
    aimAt(&cl);
    front_.out.done(command, ok, oneLine(error));
}

void ServedClients::stopFrom(ServedClient& by)
{
    stopAll(by.name);
}

void ServedClients::stopAll(const std::string& by)
{
    for (ServedClient* h : {executing_, reserved_}) {
        if (!h) continue;
        // What the holder queued would move later, by surprise: dropped,
        // each still answered in its place.
        for (ServedClient::Waiting& w : h->queue)
            if (!w.acted) w.in = {serve::ClientInput::Kind::Answer, "error: cancelled by stop from " + by};
    }
    if (reserved_) {
        ServedClient* r = reserved_;
        // Released first, because answerHeads() skips a client that holds the reservation. Its
        // front line is an error answer by now, so it is answered here and no longer reaches the
        // pump.
        reserved_ = nullptr;
        answerHeads(*r);
    }
    if (hooks_.log) hooks_.log(by + ": stop");
    // Called even when no client holds the line, which also reaches a run that an earlier command
    // left going on.
    commands_.stop();
    watchers([&](ServedClient&) { front_.out.watchEvent("stop", {{"by", by}}, "event stop " + by); });
}

// Marks the client and drops its waiting lines, but erases nothing while the pump is at work,
// since it may be inside this client's command.
void ServedClients::disconnected(int id)
{
    ServedClient* cl = find(id);
    if (!cl) return;
    cl->gone = true;
    cl->queue.clear();
    if (reserved_ == cl) reserved_ = nullptr;
    if (executing_ == cl) {
        if (hooks_.log) hooks_.log(cl->name + " went away: its run stops after the move on the line");
        commands_.stop();
    }
    if (!pumping_) forget();
}

void ServedClients::forget()
{
    for (auto it = clients_.begin(); it != clients_.end();)
        if (it->second->gone && it->second.get() != executing_)
            it = clients_.erase(it);
        else
            ++it;
}

// Nothing further starts: the pump's loop ends and later line commands are refused. A command
// already running is not stopped here.
void ServedClients::close()
{
    closed_ = true;
    reserved_ = nullptr;
}

// Calls f with the Output aimed at each watching client in turn, so f just writes to front_.out;
// afterwards the Output returns to the executing client.
void ServedClients::watchers(const std::function<void(ServedClient&)>& f)
{
    for (auto& [id, cl] : clients_) {
        if (cl->gone || !cl->watch || cl->closing) continue;
        aimAt(cl.get());
        f(*cl);
    }
    aimAt(executing_);
}

void ServedClients::message(const std::string& text)
{
    const std::string t = oneLine(text);
    watchers([&](ServedClient& cl) {
        // The client whose command showed it reads it in its answer already.
        if (&cl == executing_ && cl.verbose) return;
        front_.out.watchEvent("message", {{"text", t}}, "event message " + t);
    });
}

void ServedClients::tick()
{
    bool any = false;
    for (auto& [id, cl] : clients_) any = any || (cl->watch && !cl->gone);
    // Without a watcher seen_ stays as it was, so the next one to watch first gets what changed
    // since the last comparison; the very first gets the position of each axis.
    if (!any) return;
    const PanelStatus s = panelStatus(front_.c);
    Snapshot now;
    // The trust word is part of the compared text, so a change of trust alone also sends a
    // position event.
    for (const AxisRow& r : s.axes) now.positions[r.address] = r.position + " (" + trustWord(r.trust) + ")";
    now.running = s.running;
    now.done = s.progress.done;
    now.total = s.progress.total;
    now.stopping = s.stopping;
    Snapshot& was = *seen_;
    watchers([&](ServedClient&) {
        for (const auto& [address, p] : now.positions) {
            auto it = was.positions.find(address);
            if (it != was.positions.end() && it->second == p) continue;
            front_.out.watchEvent("position", {{"address", std::int64_t{address}}, {"position", p}},
                                  "event position " + addressName(static_cast<std::uint8_t>(address)) +
                                      " " + p);
        }
        // Sent when a run starts, even at 0 done, and then when a figure changes: from 3 to 4 of
        // 10 gives "event progress 4 10".
        if (now.running && (!was.running || now.done != was.done || now.total != was.total))
            front_.out.watchEvent("progress",
                                  {{"done", static_cast<std::int64_t>(now.done)},
                                   {"total", static_cast<std::int64_t>(now.total)}},
                                  "event progress " + std::to_string(now.done) + " " +
                                      std::to_string(now.total));
        // Sent once as the text appears; a change of wording while the run is still stopping sends
        // nothing.
        if (!now.stopping.empty() && was.stopping.empty())
            front_.out.watchEvent("stopping", {{"text", now.stopping}}, "event stopping " + oneLine(now.stopping));
        if (was.running && !now.running) front_.out.watchEvent("idle", {}, "event idle");
    });
    *seen_ = std::move(now);
}

}  // namespace kvt::cli
