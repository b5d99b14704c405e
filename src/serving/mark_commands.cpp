// The named positions (位置点): mark, goto and marks, carried out by the
// panel's own MarkDesk so that the window and stagectl keep the same list.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/mark_texts.h"
#include "serving/commands.h"

namespace kvt::cli {

// Emits two fields: "marks" carries the bare names with the readable list as its text, "lines"
// carries name, tab and summary per mark. With no marks the text is the no-marks message instead
// of an empty string.
void reportMarks(const StageCtrl& c, Output& out)
{
    std::vector<std::string> names, lines;
    for (const NamedPosition& p : c.marks.marks().all()) {
        names.push_back(p.name);
        lines.push_back(p.name + "\t" + markSummary(p));
    }
    std::string shown;
    for (const std::string& l : lines) shown += (shown.empty() ? "" : "\n") + l;
    out.value("marks", names, lines.empty() ? text(TxtMarkNoMarks) : shown);
    out.value("lines", lines, "");
}

int Commands::mark()
{
    // The positions the panel keeps: no port is needed.
    MarkDesk::Saved saved = MarkDesk::Saved::Refused;
    // saved starts as Refused, so a call that ends before assigning it still counts as a failure.
    s_.c.guarded([&] { saved = s_.c.marks.save(o_->name, o_->addresses, false); });
    if (saved == MarkDesk::Saved::Refused) return 1;
    const NamedPosition* p = s_.c.marks.marks().find(o_->name);
    std::string name = p ? p->name : o_->name;
    if (!p) {  // kept trimmed
        std::string why;
        name = markName(o_->name, why);
        p = s_.c.marks.marks().find(name);
    }
    // Both lookups have missed by now: the name as typed, and the form markName gives it.
    if (!p) return fail(fill(text(TxtMarkNotFound), o_->name));
    const std::string said = fill(text(saved == MarkDesk::Saved::Replaced ? TxtMarkReplaced : TxtMarkSaved), name);
    s_.out.value("mark", name, said + " " + markSummary(*p));
    s_.out.value("replaced", std::int64_t{saved == MarkDesk::Saved::Replaced ? 1 : 0}, "");
    return 0;
}

int Commands::goTo()
{
    if (!connect()) return 1;
    // Counted before the move starts, so that shownSince looks only at messages this move adds,
    // not at a done message from an earlier one.
    const std::size_t from = s_.view.messages.size();
    bool started = false;
    s_.c.guarded([&] { started = s_.c.marks.goTo(o_->name, o_->mode); });
    if (!started) return 1;  // refused, or there already: its box says which
    const bool ended = wait([&] { return !s_.c.engine.running(); });
    // The axes are reported before ended is tested, so a wait that broke off still shows where
    // they stand.
    if (const NamedPosition* p = s_.c.marks.marks().find(o_->name))
        for (const MarkedAxis& a : p->axes) showPosition(a.address, true);
    if (!ended) return 1;
    // Success needs one of the two done messages; an engine that merely stopped running is not
    // enough.
    return shownSince(from, text(TxtRunDone)) || shownSince(from, text(TxtSyncRunDone)) ? 0 : 1;
}

int Commands::marks()
{
    const std::vector<std::string>& w = o_->marksWords;
    MarkDesk& desk = s_.c.marks;
    if (w.empty()) {
        reportMarks(s_.c, s_.out);
        return 0;
    }
    const std::string& verb = w[0];
    // The count includes the verb: "rename A B" is 3 words, "delete A" is 2.
    const std::size_t want = verb == "rename" ? 3 : 2;
    if ((verb != "rename" && verb != "delete" && verb != "export" && verb != "import") || w.size() != want)
        return fail("marks takes nothing, rename OLD NEW, delete NAME, export FILE or import FILE");
    bool ok = false;
    // For export and import the text doubles as the success flag; rename and delete leave it
    // empty, and the list is printed instead.
    std::optional<std::string> said;
    s_.c.guarded([&] {
        if (verb == "rename")
            ok = desk.rename(w[1], w[2]);
        else if (verb == "delete")
            ok = desk.remove(w[1]);
        else if (verb == "export")
            ok = static_cast<bool>(said = desk.exportTo(w[1]));
        else
            ok = static_cast<bool>(said = desk.importFrom(w[1]));
    });
    if (!ok) return 1;
    if (said)
        s_.out.value("said", *said, *said);
    else
        reportMarks(s_.c, s_.out);
    return 0;
}

}  // namespace kvt::cli
