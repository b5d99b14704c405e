/*
 * Turns what a command reports into lines on one stream, either plain text or one JSON object a
 * line. Notices go through event() or text(), where muting and the one-line answers of a served
 * client can drop them, and reach the stream in put(). Results given to value() are printed at
 * once in plain form; otherwise they gather in results_ until done() sends them with the end of
 * the command.
 */
#include "serving/output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

namespace kvt::cli {

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A sum of travels such as 0.01 + 0.01 + 0.01 reads as the panel shows it
// (0.03), not with the last bits of a double.
double shown(double v)
{
    // 0.1 + 0.2 is held as 0.30000000000000004; 15 digits give "0.3", which reads back as the
    // nearest double to 0.3. The longest text, sign and exponent included, is 22 characters.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return std::strtod(buf, nullptr);
}

QJsonValue toJson(const Value& v)
{
    struct {
        QJsonValue operator()(const std::string& s) const { return q(s); }
        // std::int64_t is long on some platforms and qint64 is long long; the cast picks one
        // QJsonValue constructor there.
        QJsonValue operator()(std::int64_t i) const { return static_cast<qint64>(i); }
        QJsonValue operator()(double d) const { return shown(d); }
        QJsonValue operator()(const std::map<int, double>& m) const
        {
            QJsonObject o;
            // JSON keys are text, so address 10 becomes "10", in decimal.
            for (const auto& [address, d] : m) o.insert(QString::number(address), shown(d));
            return o;
        }
        QJsonValue operator()(const std::vector<int>& l) const
        {
            QJsonArray a;
            for (int i : l) a.append(i);
            return a;
        }
        QJsonValue operator()(const std::vector<std::string>& l) const
        {
            QJsonArray a;
            for (const auto& s : l) a.append(q(s));
            return a;
        }
    } visit;
    return std::visit(visit, v);
}

}  // namespace

std::string oneLine(std::string s)
{
    // Each character is replaced singly, so "\r\n" becomes two spaces.
    for (char& ch : s)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return s;
}

void Output::put(const std::string& line)
{
    *out_ << line << '\n';
    // Flushing after each line lets a reader on a pipe see it at once, and brings a write failure
    // into the stream's state before the test below.
    out_->flush();
    if (!*out_ && !closedSaid_ && closed) {
        // Set before the call, so that a closed() which prints something itself does not come back
        // here.
        closedSaid_ = true;
        closed();
    }
}

void Output::text(const std::string& line, bool evenMuted)
{
    if (!evenMuted && muted && muted()) return;
    if (answerLines && !evenMuted) return;
    put(line);
}

void Output::event(const std::string& name,
                   const std::vector<std::pair<std::string, Value>>& fields)
{
    QJsonObject o;
    o.insert(QStringLiteral("event"), q(name));
    // Inserting replaces an equal key, so a field named "event" would overwrite the event's name.
    for (const auto& [key, v] : fields) o.insert(q(key), toJson(v));
    write(o);
}

void Output::write(const QJsonObject& o, bool evenMuted)
{
    if (!evenMuted && muted && muted()) return;
    if (answerLines && !evenMuted) return;
    // The compact form has no line breaks and escapes those inside strings, which keeps one object
    // on one line.
    put(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
}

void Output::watchEvent(const std::string& name,
                        const std::vector<std::pair<std::string, Value>>& fields, const std::string& line)
{
    // Goes straight to put(), past muting and answerLines, so a client that gets single answer
    // lines still receives its watch events.
    if (!json_) return put(line);
    QJsonObject o;
    o.insert(QStringLiteral("event"), q(name));
    for (const auto& [key, v] : fields) o.insert(q(key), toJson(v));
    put(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
}

void Output::frame(const std::string& hex)
{
    if (json_)
        event("frame", {{"bytes", hex}});
    else
        text("> " + hex);
}

void Output::reply(const std::string& line)
{
    if (json_)
        event("reply", {{"line", line}});
    else
        text(line);
}

void Output::message(const std::string& t)
{
    lastMessage_ = t;
    if (json_)
        event("message", {{"text", t}});
    else
        text("message: " + t);
}

void Output::question(const std::string& t, bool answer)
{
    const std::string a = answer ? "yes" : "no";
    // A No that leaves the command undone is why it failed.
    if (!answer) lastMessage_ = t + " -> no (--yes answers yes)";
    if (json_)
        event("question", {{"text", t}, {"answer", a}});
    else
        text("question: " + t + " -> " + a);
}

void Output::note(const std::string& t)
{
    if (json_)
        event("port", {{"text", t}});
    else
        text("port: " + t);
}

void Output::value(const std::string& key, const Value& v, const std::string& line)
{
    // In the answer form nothing may be printed before the end, so the value waits although the
    // output is plain text.
    if (json_ || answerLines)
        results_.emplace_back(key, v);
    else if (!line.empty())
        text(line);
}

void Output::done(const std::string& command, bool ok, const std::string& error)
{
    std::vector<std::pair<std::string, Value>> results;
    // Emptied before the branches, so results never run on into the next command, even when this
    // one prints no end.
    results.swap(results_);
    if (json_) {
        QJsonObject o;
        o.insert(QStringLiteral("event"), QStringLiteral("done"));
        o.insert(QStringLiteral("ok"), ok);
        o.insert(QStringLiteral("command"), q(command));
        if (!ok) o.insert(QStringLiteral("error"), q(error));
        // A failed command still carries the results it gave, beside its error.
        for (const auto& [key, v] : results) o.insert(q(key), toJson(v));
        write(o, true);
    } else if (answerLines) {
        text(ok ? oneLineAnswer(command, results) : "error: " + error, true);
    } else if (statusLines) {
        text(ok ? std::string("ok") : "error: " + error, true);
    }
}

}  // namespace kvt::cli
