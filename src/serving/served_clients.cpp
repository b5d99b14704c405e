/*
 * Takes the clients' lines from bytes to answers, and carries out at most one command on the line
 * at a time. feed() queues what was read, answerOne() deals with the head of one queue, and a
 * command that needs the line is only noted in reserved_ until pump() hands it to
 * executeReserved(). The panel has one Output for everybody, so aimAt() has to point it at a
 * client before anything is written for that client. A running command may run the event loop, so
 * these methods can be entered again meanwhile; pumping_ then keeps a second command from starting
 * and a client from being erased.
 */
#include "serving/served_clients.h"

#include "serving/served_client.h"

namespace kvt::cli {

namespace {
NullBuf g_nullBuf;
// Static, so that it outlives the ServedClients whose destructor leaves the panel's Output
// pointing here.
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
    // The callback holds this, and the Output may still point at the stream of a client about to
    // be destroyed with clients_; both are detached first.
    front_.view.onMessage = nullptr;
    front_.out.setStream(g_nowhere);
}

std::size_t ServedClients::count() const
{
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

// Unlike find(), this still answers for a client marked gone, until forget() erases it.
serve::ClientOutput* ServedClients::output(int id)
{
    auto it = clients_.find(id);
    return it == clients_.end() ? nullptr : &it->second->output;
}

// 999 short lines waiting still pass, 1000 do not, and one line of 1048576 bytes is enough to stop
// reading. The bounds are checked between reads, so a single feed() can take a queue past them.
bool ServedClients::accepting(int id) const
{
    auto it = clients_.find(id);
    if (it == clients_.end()) return false;
    const ServedClient& cl = *it->second;
    if (cl.queue.size() >= kMaxWaitingLines) return false;
    std::size_t bytes = 0;
    for (const ServedClient::Waiting& w : cl.queue) bytes += w.in.text.size();
    return bytes < kMaxWaitingBytes;
}

int ServedClients::connect(const std::string& name, const std::string& token, serve::Reach reach)
{
    // Asked before the newcomer is in clients_, so counts() holds only those who came earlier.
    const serve::Admission a = door_.admit(reach, !token.empty(), counts(), doorClockMs());
    const int id = nextId_++;
    auto cl = std::make_unique<ServedClient>(id, name, token, [this, id](std::string&& text) {
        auto it = clients_.find(id);
        if (it == clients_.end() || it->second->gone) return;
        ServedClient& c = *it->second;
        // A failed auth is answered through here like every line.
        noteFailedAuth(c);
        if (!c.output.queue(text)) {
            if (hooks_.wantsClose) hooks_.wantsClose(id);
            return;
        }
        if (hooks_.wantsWrite) hooks_.wantsWrite(id);
    });
    ServedClient& c = *cl;
    c.reach = reach;
    // This comes before the refusal is sent: the flush callback looks the client up by id and
    // would drop the text of one it cannot find.
    clients_[id] = std::move(cl);
    if (!a.admitted) {
        c.refused = true;
        c.closing = true;
        send(c, a.refusal);
        if (hooks_.wantsClose) hooks_.wantsClose(id);
    }
    return id;
}

void ServedClients::send(ServedClient& cl, const std::string& line)
{
    cl.stream << line << '\n';
    cl.stream.flush();
}

// With null, output goes nowhere and json and yes are off. The settings are read here, so a client
// that changes one has to be aimed at again before it shows in its answers.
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

namespace {

bool isWord(const serve::ClientInput& in, const char* word)
{
    if (in.kind != serve::ClientInput::Kind::Command) return false;
    std::string why;
    const auto words = splitLine(in.text, why);
    return words && words->size() == 1 && (*words)[0] == word;
}

}  // namespace

void ServedClients::feed(int id, std::string_view bytes)
{
    ServedClient* cl = find(id);
    if (!cl || cl->closing) return;
    serve::FedLines fed = cl->lines.feed(bytes);
    for (serve::ClientInput& item : fed.items) {
        // A stop acts when it is read, on what this client sent before it
        // as on the holder's; its answer keeps its place.
        const bool stop = isWord(item, "stop");
        // Stopping before the push spares the stop itself and what follows it. If a move, a stop
        // and a status arrive together, the move becomes a cancelled answer, the stop is queued as
        // acted and the status stays as sent.
        if (stop) stopFrom(*cl);
        cl->queue.push_back({std::move(item), stop});
    }
    if (fed.close != serve::CloseReason::None) {
        cl->closing = true;
        cl->queue.clear();
        if (!fed.closing.empty()) send(*cl, fed.closing);
        if (hooks_.log) hooks_.log(cl->name + ": " + fed.closing);
        if (hooks_.wantsClose) hooks_.wantsClose(id);
        return;
    }
    // One at once, for a client that asks and waits; the rest in turns.
    answerOne(*cl);
    if (turnWaits()) wantsPump();
}

void ServedClients::wantsPump()
{
    if (hooks_.wantsPump) hooks_.wantsPump();
}

// True when a line was answered or promised the line. A client whose command runs or is promised
// gets nothing further until then, which keeps its answers in the order of its lines.
bool ServedClients::answerOne(ServedClient& cl)
{
    if (cl.queue.empty() || cl.gone || executing_ == &cl || reserved_ == &cl) return false;
    // A copy, because answering may clear the queue, as a quit does.
    const ServedClient::Waiting item = cl.queue.front();
    if (item.in.kind == serve::ClientInput::Kind::Answer) {
        cl.queue.pop_front();
        answerError(cl, item.in.text);
    } else if (closed_ && !item.acted && !isWord(item.in, "quit")) {
        cl.queue.pop_front();
        answerError(cl, "error: server stopping");
    } else if (!answerAtOnce(cl, item.in.text, item.acted)) {
        // It needs the line, which is free: promised to it, carried out by the pump.
        reserved_ = &cl;
        // The command stays at the head of the queue, where busyText() shows it to others and
        // executeReserved() takes it.
        wantsPump();
        return true;
    } else if (!cl.queue.empty()) {  // a quit emptied it
        cl.queue.pop_front();
    }
    if (hooks_.wantsRead && !cl.gone) hooks_.wantsRead(cl.id);
    return true;
}

bool ServedClients::turn()
{
    // Round robin from the client after the one served last.
    auto it = clients_.upper_bound(lastTurn_);
    // With clients 2, 5 and 9 and lastTurn_ 5, the order tried is 9, 2, 5. The client served last
    // need not exist any more.
    for (std::size_t n = 0; n < clients_.size(); ++n, ++it) {
        if (it == clients_.end()) it = clients_.begin();
        const int id = it->first;
        if (answerOne(*it->second)) {
            lastTurn_ = id;
            return true;
        }
    }
    return false;
}

bool ServedClients::turnWaits() const
{
    // A promise counts only when a pump could start it; otherwise each pump during a run would ask
    // for another.
    if (reserved_ && !pumping_ && !closed_) return true;
    for (const auto& [id, cl] : clients_)
        if (!cl->gone && !cl->queue.empty() && executing_ != cl.get() && reserved_ != cl.get()) return true;
    return false;
}

// Empty means the asking client may have the line. A promise holds it as much as a run does, so
// two clients are not promised it at once.
std::string ServedClients::busyText(const ServedClient& asking) const
{
    if (executing_ && executing_ != &asking) return executing_->name + ": " + executingLine_;
    if (reserved_ && reserved_ != &asking && !reserved_->queue.empty())
        return reserved_->name + ": " + reserved_->queue.front().in.text;
    if (!executing_ && hooks_.heldElsewhere) return hooks_.heldElsewhere();
    return "";
}

std::string ServedClients::holder() const
{
    if (executing_) return executing_->name + ": " + executingLine_;
    return "";
}

void ServedClients::pump()
{
    turn();
    if (reserved_ && !pumping_ && !closed_) executeReserved();
    // Not while a command is under way: executeReserved() further up the stack still uses its
    // client.
    if (!pumping_) forget();
    if (turnWaits()) wantsPump();
}

void ServedClients::executeReserved()
{
    pumping_ = true;
    ServedClient& cl = *reserved_;
    reserved_ = nullptr;
    // The queue may have been emptied since the promise, when feed() or authDeadline() closed the
    // client.
    if (!cl.gone && !cl.queue.empty()) {
        const std::string line = cl.queue.front().in.text;
        // Taken off before the run, so a stop meanwhile cancels only the lines behind it.
        cl.queue.pop_front();
        std::string why;
        const auto words = splitLine(line, why);
        const ParseResult parsed = words ? parseSessionCommand(*words, globals_) : ParseResult{};
        if (parsed.options)  // read once already when it was promised the line
            execute(cl, line, *parsed.options);
    }
    pumping_ = false;
    if (hooks_.wantsRead && !cl.gone) hooks_.wantsRead(cl.id);
    // Its next line first: a client's own commands follow one another on the line.
    answerOne(cl);
}

void ServedClients::execute(ServedClient& cl, const std::string& line, const Options& o)
{
    executing_ = &cl;
    executingLine_ = line;
    if (hooks_.log) hooks_.log(cl.name + ": " + line);
    // Answers and events for other clients during the run aim the Output away and then back at
    // executing_, so the rest of this command's lines still arrive here.
    aimAt(&cl);
    if (commandStarts) commandStarts();
    // What it moves is logged as the client's.
    front_.c.engine.actFor(cl.name);
    const int status = commands_.run(o);
    front_.c.engine.actFor("");
    if (commandEnds) commandEnds();
    executing_ = nullptr;
    finish(cl, commandName(o.command), status == 0, commands_.failure());
    aimAt(nullptr);
}

void ServedClients::finish(ServedClient& cl, const std::string& command, bool ok, const std::string& error)
{
    // A client gone still has its results taken, or the next answer would carry them.
    aimAt(cl.gone ? nullptr : &cl);
    front_.out.done(command, ok, oneLine(error));
}

void ServedClients::stopFrom(ServedClient& by)
{
    if (hooks_.log) hooks_.log(by.name + ": stop");
    cancelWaiting(by, "error: cancelled by stop from " + by.name);
    stopAll(by.name);
}

void ServedClients::cancelWaiting(ServedClient& cl, const std::string& answer)
{
    // What waits would move later, by surprise: each still answered in its
    // place. A stop has acted already; a quit still ends the client, as in a session.
    for (ServedClient::Waiting& w : cl.queue) {
        if (w.acted || isWord(w.in, "quit")) continue;
        w.in = {serve::ClientInput::Kind::Answer, answer};
    }
}

void ServedClients::stopAll(const std::string& by)
{
    // Lines of other clients, which neither run nor are promised the line, stay as they are.
    for (ServedClient* h : {executing_, reserved_})
        if (h) cancelWaiting(*h, "error: cancelled by stop from " + by);
    reserved_ = nullptr;  // its command is now an answer
    commands_.stop();
    watchers([&](ServedClient&) { front_.out.watchEvent("stop", {{"by", by}}, "event stop " + by); });
    if (turnWaits()) wantsPump();
}

void ServedClients::disconnected(int id)
{
    ServedClient* cl = find(id);
    if (!cl) return;
    // Only marked here; the object stays until forget(), as a running command may still refer to
    // it.
    cl->gone = true;
    cl->queue.clear();
    if (reserved_ == cl) reserved_ = nullptr;
    if (executing_ == cl) {
        if (hooks_.log) hooks_.log(cl->name + " went away: its run stops after the move on the line");
        commands_.stop();
    }
    // Not here: this may run inside a write to that very client.
    wantsPump();
}

void ServedClients::forget()
{
    for (auto it = clients_.begin(); it != clients_.end();)
        if (it->second->gone && it->second.get() != executing_)
            it = clients_.erase(it);
        else
            ++it;
}

void ServedClients::close()
{
    // What runs is left to finish; only new starts are barred.
    closed_ = true;
    reserved_ = nullptr;  // answered in its turn
    if (turnWaits()) wantsPump();
}

void ServedClients::end(const std::string& why)
{
    if (closed_) return;
    if (hooks_.log) hooks_.log(why + ": serving ends; what runs stops after the move on the line");
    // Closed before the stop, so that no waiting line is promised the line while the run winds
    // down.
    close();
    commands_.stop();
    watchers([&](ServedClient&) { front_.out.watchEvent("stop", {{"by", why}}, "event stop " + why); });
}

bool ServedClients::settled() const
{
    return !pumping_ && !executing_ && !turnWaits();
}

void ServedClients::answerWaiting()
{
    if (pumping_) return;
    // This ends because each turn shortens a queue or promises the line, and a promised client is
    // then passed over. The promised command itself is not carried out here.
    while (turn()) {
    }
}

}  // namespace kvt::cli
