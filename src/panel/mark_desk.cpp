/*
 * Keeps a list of named positions, stores it in the profile after each successful change, and
 * turns a name into motion steps. goTo copies those steps into plan_ and hands them to the engine,
 * while insertion returns them as an edit and leaves the program as it is. Both get their steps
 * from markSteps, but goTo starts from the positions kept now and insertion from those planned at
 * the row. Refusals return early, mostly after a message, before the list, the profile or the
 * engine is touched.
 */
#include "panel/mark_desk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/exchanges.h"
#include "base/mark_texts.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "link/frame.h"
#include "link/serial_port.h"
#include "panel/engine.h"
#include "panel/panel.h"
#include "platform/file_path.h"
#include "platform/file_replacement.h"
#include "program/program_desk.h"
#include "stage/address_records.h"

namespace kvt {

namespace {

// The separator goes in only once the text has something in it, so one address gives its bare name
// and an empty list an empty string.
std::string names(const std::vector<int>& addresses)
{
    std::string s;
    for (int a : addresses)
        s += (s.empty() ? std::string() : kListSeparator.str()) + addressName(static_cast<std::uint8_t>(a));
    return s;
}

// unique_ptr doesn't call its deleter for a null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void MarkDesk::load()
{
    marks_.load(profile_);
}

AxisPlaces MarkDesk::kept() const
{
    // Indexed by the address itself, from 1, so slot 0 stays at its zero start value.
    AxisPlaces at{};
    for (int a = 1; a <= AddressRecords::kAddresses; ++a) at[static_cast<std::size_t>(a)] = records_.ofAddress(a).position;
    return at;
}

const NamedPosition* MarkDesk::named(const std::string& name)
{
    const NamedPosition* p = marks_.find(name);
    if (!p) screen_.message(fill(text(TxtMarkNotFound), name));
    return p;
}

// The checks run from name to addresses to trust to the replace question, and the list changes
// only after all of them. A No to the question counts as Refused, like a failed check.
MarkDesk::Saved MarkDesk::save(const std::string& typed, std::vector<int> addresses, bool askFirst)
{
    std::string why;
    const std::string name = markName(typed, why);
    if (name.empty()) {
        screen_.message(why);
        return Saved::Refused;
    }
    // unique drops only neighbouring duplicates, so the sort must come first: 2, 1, 2, 0 becomes
    // 0, 1, 2, and the range check then leaves 1, 2. That check also keeps the later lookups by
    // address in bounds.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    addresses.erase(std::remove_if(addresses.begin(), addresses.end(),
                                   [](int a) { return a < 1 || a > AddressRecords::kAddresses; }),
                    addresses.end());
    if (addresses.empty()) {
        screen_.message(text(TxtMarkNoAddress));
        return Saved::Refused;
    }
    // A sum nobody vouches for would bring the stage back to a guess.
    std::vector<int> unknown;
    for (int a : addresses)
        if (records_.ofAddress(a).trust == PositionTrust::Unknown) unknown.push_back(a);
    if (!unknown.empty()) {
        screen_.message(fill(text(TxtMarkUnknown), names(unknown)));
        return Saved::Refused;
    }
    // Looked up before put, because afterwards the name would be found in either case and Added
    // could no longer be told from Replaced.
    const bool replacing = marks_.find(name) != nullptr;
    if (replacing && askFirst && !view_.ask(fill(text(TxtMarkReplaceAsk), name), text(TxtMarksTitle)))
        return Saved::Refused;
    NamedPosition p;
    p.name = name;
    const AxisScales scales = axisScales(records_);
    // The unit is stored with each position, taken from the scale in force at the time of saving.
    for (int a : addresses)
        p.axes.push_back({a, records_.ofAddress(a).position, scales[static_cast<std::size_t>(a)].unit});
    if (!marks_.put(std::move(p))) {
        screen_.message(fill(text(TxtMarkTooMany), std::to_string(kMaxMarks)));
        return Saved::Refused;
    }
    marks_.save(profile_);
    return replacing ? Saved::Replaced : Saved::Added;
}

bool MarkDesk::rename(const std::string& from, const std::string& to)
{
    std::string why;
    if (!marks_.rename(from, to, why)) {
        screen_.message(why);
        return false;
    }
    marks_.save(profile_);
    return true;
}

bool MarkDesk::remove(const std::string& name)
{
    if (!marks_.remove(name)) {
        screen_.message(fill(text(TxtMarkNotFound), name));
        return false;
    }
    marks_.save(profile_);
    return true;
}

// Gathers each address once, in the order the steps first use it, so a single question covers them
// all. With nothing gathered the answer is true and no box opens.
bool MarkDesk::unknownAccepted(const std::vector<ProgramStep>& steps)
{
    std::vector<int> unknown;
    for (const ProgramStep& s : steps) {
        const AddressRecord& r = records_.ofAddress(s.address);
        // One with limits is asked about by the limit check.
        if (r.trust == PositionTrust::Unknown && !r.limits.any() &&
            std::find(unknown.begin(), unknown.end(), s.address) == unknown.end())
            unknown.push_back(s.address);
    }
    return unknown.empty() || view_.ask(fill(text(TxtMarkAskUnknown), names(unknown)), kAskUnknownCaption);
}

bool MarkDesk::goTo(const std::string& name, RunMode mode)
{
    // One exchange at a time, as for a jog.
    if (exchanges_.busy()) return false;
    if (!port_.isOpen()) {
        screen_.message(text(TxtOpenPortFirst));
        return false;
    }
    const NamedPosition* mark = named(name);
    if (!mark || !panel_.readPanel()) return false;
    // The last argument is the delay: a direct move passes 0, where insertion passes the panel's
    // delay unless autoSequence is 1.
    const MarkSteps m = markSteps(*mark, kept(), axisScales(records_), mode, panel_.speedIndex, 0);
    if (!m.error.empty()) {
        screen_.message(m.error);
        return false;
    }
    if (m.steps.empty()) {
        screen_.message(fill(text(TxtMarkAlreadyThere), name));
        return false;
    }
    if (!unknownAccepted(m.steps)) return false;
    // plan_ is a member because the engine reads the steps while the move runs; a local would be
    // gone when this method returns. It is refilled only after the busy check at the top.
    plan_.clear();
    for (const ProgramStep& s : m.steps) plan_.append(s);
    // The requested mode counts only if markSteps could form a synchronized group; otherwise the
    // steps run as Sequential. The result is the engine's own state, so a run that did not start
    // gives false.
    engine_.runManual(plan_, MoveKind::GoTo, {}, m.synchronized ? mode : RunMode::Sequential);
    return engine_.running();
}

std::optional<ProgramEdit> MarkDesk::insertion(std::size_t row, const std::string& name)
{
    if (engine_.running()) {
        screen_.message(kRunningNoEdit);
        return std::nullopt;
    }
    const NamedPosition* mark = named(name);
    if (!mark || !panel_.readPanel()) return std::nullopt;
    const auto& steps = program_.motionProgram().steps();
    const ProgramState& state = program_.programState();
    const RunMode mode = state.runMode;
    // A row past the end means appending. The clamp comes before the group check and
    // plannedPlaces, which both use the row.
    row = std::min(row, steps.size());
    const int n = groupSize(mode);
    if (mode != RunMode::Sequential) {
        std::string group;
        for (int a = 1; a <= n; ++a) group += (a > 1 ? kListSeparator.str() : std::string()) + addressName(static_cast<std::uint8_t>(a));
        // For distinct addresses from 1 up, as save stores them, n axes with none above n can only
        // be 1 to n.
        const bool whole = static_cast<int>(mark->axes.size()) == n &&
                           std::all_of(mark->axes.begin(), mark->axes.end(),
                                       [&](const MarkedAxis& x) { return x.address <= n; });
        if (!whole) {
            screen_.message(fill(text(TxtMarkSyncGroup), group));
            return std::nullopt;
        }
        // Steps of a synchronized program stand in groups of n, so an insertion inside a group
        // would shift the ones after it. Rows count from 0 but are shown from 1: with n = 2 and
        // row 3, the message names 3 - 1 + 1 = 3, the first row of that group.
        if (row % static_cast<std::size_t>(n) != 0) {
            screen_.message(fill(text(TxtMarkSyncRow), std::to_string(row - row % static_cast<std::size_t>(n) + 1)));
            return std::nullopt;
        }
    }
    // Where the plot draws each address from: the position kept when known, else 0.
    AxisPlaces starts{};
    for (int a = 1; a <= AddressRecords::kAddresses; ++a) {
        const AddressRecord& r = records_.ofAddress(a);
        if (r.trust != PositionTrust::Unknown) starts[static_cast<std::size_t>(a)] = r.position;
    }
    const MarkSteps m = markSteps(*mark, plannedPlaces(steps, row, starts), axisScales(records_), mode,
                                  panel_.speedIndex, state.autoSequence == 1 ? 0 : panel_.delay);
    if (!m.error.empty()) {
        screen_.message(m.error);
        return std::nullopt;
    }
    if (m.steps.empty()) {
        screen_.message(fill(text(TxtMarkAlreadyThere), name));
        return std::nullopt;
    }
    ProgramEdit e;
    // The steps go in at the clamped row, and the selection covers exactly them.
    e.splices.push_back({row, {}, m.steps});
    e.selectFirst = row;
    e.selectCount = m.steps.size();
    return e;
}

std::optional<std::string> MarkDesk::exportTo(const std::string& path)
{
    const std::string body = marksFileText(marks_.all());
    platform::FileReplacement file;
    // Each stage runs only if the one before it left no error text, so commit is reached only
    // after a complete write.
    std::optional<std::string> failed = file.begin(path);
    if (!failed) failed = file.write(body.data(), body.size());
    if (!failed) failed = file.commit();
    if (failed) {
        screen_.message(fill(text(TxtMarkWriteFailed), path, *failed));
        return std::nullopt;
    }
    return fill(text(TxtMarkExported), std::to_string(marks_.all().size()));
}

std::optional<std::string> MarkDesk::importFrom(const std::string& path)
{
    // Cleared so that the message can't report an error left over from an earlier call.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> f(platform::openFile(path, "rb"));
    if (!f) {
        screen_.message(fill(text(TxtMarkReadFailed), path, std::string(std::strerror(errno))));
        return std::nullopt;
    }
    // One byte past the bound says the file is too large without reading it all.
    std::string body(kMaxMarksFileBytes + 1, '\0');
    const std::size_t got = std::fread(body.data(), 1, body.size(), f.get());
    // A short read is normal at the end of the file; only ferror tells a failed read from that.
    if (std::ferror(f.get())) {
        screen_.message(fill(text(TxtMarkReadFailed), path, std::string(std::strerror(errno))));
        return std::nullopt;
    }
    body.resize(got);
    const MarksImport in = parseMarksFile(body);
    if (!in.error.empty()) {
        screen_.message(in.error);
        return std::nullopt;
    }
    // The merge works on a copy. If put refuses halfway, the list in use and the profile are still
    // as they were.
    NamedPositions merged = marks_;
    int replaced = 0;
    for (const NamedPosition& p : in.list) {
        // Counted before put, while a hit still means that the name was already in the merged
        // list.
        replaced += merged.find(p.name) ? 1 : 0;
        if (!merged.put(p)) {
            screen_.message(fill(text(TxtMarkTooMany), std::to_string(kMaxMarks)));
            return std::nullopt;
        }
    }
    marks_ = std::move(merged);
    marks_.save(profile_);
    return fill(text(TxtMarkImported), std::to_string(in.list.size()), std::to_string(replaced));
}

}  // namespace kvt
