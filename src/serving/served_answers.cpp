// What a served client is answered at once: its own settings, *IDN?, the
// queries answered from what the panel keeps, stop, quit, and the refusal
// of a command that needs the line while another holds it.
#include "serving/served_client.h"

#include "serving/served_clients.h"

namespace kvt::cli {

void ServedClients::answerError(ServedClient& cl, const std::string& line)
{
    Output::Results held = front_.out.setAside();
    aimAt(&cl);
    const std::string prefix = "error: ";
    if (line.compare(0, prefix.size(), prefix) == 0)
        front_.out.done("", false, line.substr(prefix.size()));
    else
        send(cl, line);
    aimAt(executing_);
    front_.out.putBack(std::move(held));
}

bool ServedClients::answerAtOnce(ServedClient& cl, const std::string& line, bool acted)
{
    aimAt(&cl);
    // The running command's results so far stay its own.
    struct Back {
        ServedClients& s;
        Output::Results held;
        ~Back()
        {
            s.aimAt(s.executing_);
            s.front_.out.putBack(std::move(held));
        }
    } back{*this, front_.out.setAside()};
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
        // Before a controller is read, the panel's own name and version.
        std::string model = front_.c.panel.modelText.empty() ? std::string("StageCtrl ") + KVT_VERSION
                                                             : front_.c.panel.modelText;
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
        if (!acted) stopFrom(cl);
        aimAt(&cl);
        front_.out.done(w, true, "");
        return true;
    }
    if (o.command == Command::Quit) {
        front_.out.done(w, true, "");
        cl.closing = true;
        cl.queue.clear();
        if (hooks_.wantsClose) hooks_.wantsClose(cl.id);
        return true;
    }
    const bool writesFile = o.command == Command::Pattern ||
                            (o.command == Command::Marks && !o.marksWords.empty() && o.marksWords[0] == "export");
    if (writesFile) {
        // Nor a file for the panel to write: the served side may be another
        // user's reach (TCP on 127.0.0.1), and stagectl writes these without a port.
        front_.out.done(w, false, "a client of the served line names no file for the panel to write");
        return true;
    }
    if (o.command == Command::Log) {
        // A client names no file for the panel to append to: the log is the
        // record of the whole line, placed where the line is served.
        front_.out.done(w, false,
                        "the position log is set where the line is served (the window, or "
                        "stagectl --log-csv FILE serve); a client's moves are logged under its name");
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
            case Command::Marks:
                reportMarks(front_.c, front_.out);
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

}  // namespace kvt::cli
