/*
 * Keeps a list of named axis positions and turns it into text lines and back. The profile and the
 * exchange file share one line format: markLine writes it and readLine reads it, with names
 * checked by markName on both the typed and the read path. The two readers differ in strictness:
 * load passes over a bad entry and remembers its number so that save leaves it alone, while
 * parseMarksFile gives up at the first bad line. Since save relies on what load learned about the
 * stored entries, load has to run first.
 */
#include "stage/named_positions.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/mark_texts.h"
#include "base/numbers.h"
#include "base/texts.h"
#include "stage/profile.h"

namespace kvt {

namespace {

std::string address(int a)
{
    return "@" + std::to_string(a);
}

// Checks that each lead byte is followed by as many continuation bytes as it announces. 0xC3 0xA9
// passes: 0xC3 >> 5 is 6, so one more byte is due, and 0xA9 >> 6 is 2.
bool wellFormedUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For a lead byte, the last byte it announces must lie inside the string, which keeps the
        // loop below within bounds. A single-byte character gets the extra 1 and so always passes
        // this test.
        if (more < 0 || i + static_cast<std::size_t>(more) >= s.size() + (more == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) >> 6) != 2) return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// Empty pieces are kept, and there is at least one piece even for an empty string: "a\n" split at
// the line end gives "a" and "".
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

// Takes off spaces only; a tab stays, since it separates fields.
std::string trimmed(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// "@1=12.5 mm": the address, the number, then the unit after a blank.
std::optional<MarkedAxis> readAxis(const std::string& field)
{
    const std::size_t eq = field.find('=');
    // The shortest field that can read has four characters, as in "@1=5".
    if (field.size() < 4 || field[0] != '@' || eq == std::string::npos) return std::nullopt;
    std::int64_t a = 0;
    if (!parseInt(field.substr(1, eq - 1), a) || a < 1 || a > 15) return std::nullopt;
    const std::string rest = trimmed(field.substr(eq + 1));
    const std::size_t blank = rest.find(' ');
    MarkedAxis m;
    m.address = static_cast<int>(a);
    // Without a blank the whole rest is the number and the unit stays empty. Infinities and NaN
    // are refused even where they scan as numbers.
    if (!scanDouble(rest.substr(0, blank), m.position) || !std::isfinite(m.position))
        return std::nullopt;
    if (blank != std::string::npos) m.unit = trimmed(rest.substr(blank));
    return m;
}

// One line after the header; the reason when it does not read.
std::optional<NamedPosition> readLine(const std::string& line, std::string& why)
{
    const std::vector<std::string> fields = split(line, '\t');
    if (fields.size() < 2) {
        why = text(TxtMarkLineFields);
        return std::nullopt;
    }
    NamedPosition p;
    // The same rules as for a typed name. They refuse control characters, so a name can hold no
    // tab and splitting the line at tabs cannot cut it.
    p.name = markName(fields[0], why);
    if (p.name.empty()) return std::nullopt;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const auto axis = readAxis(fields[i]);
        if (!axis) {
            why = fill(text(TxtMarkLineAxis), fields[i]);
            return std::nullopt;
        }
        for (const MarkedAxis& seen : p.axes)
            if (seen.address == axis->address) {
                why = fill(text(TxtMarkLineAddressTwice), address(axis->address));
                return std::nullopt;
            }
        p.axes.push_back(*axis);
    }
    // The file may list addresses in any order; sorting keeps the ascending order that
    // NamedPosition promises, and makes equal positions compare equal.
    std::sort(p.axes.begin(), p.axes.end(),
              [](const MarkedAxis& x, const MarkedAxis& y) { return x.address < y.address; });
    return p;
}

std::string entryKey(int i)
{
    return "Mark" + std::to_string(i);
}

}  // namespace

std::string markName(const std::string& typed, std::string& why)
{
    const std::string name = trimmed(typed);
    if (name.empty()) {
        why = text(TxtMarkNameBlank);
        return {};
    }
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        // The cast matters where char is signed: the bytes of a non-ASCII character would be
        // negative there and count as control characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    // The limit is in bytes, not characters, and applies after the blanks are taken off.
    if (control || name.size() > kMaxMarkNameBytes || !wellFormedUtf8(name)) {
        why = fill(text(TxtMarkNameBad), std::to_string(kMaxMarkNameBytes));
        return {};
    }
    return name;
}

std::string markLine(const NamedPosition& p)
{
    std::string line = p.name;
    for (const MarkedAxis& a : p.axes)
        line += "\t" + address(a.address) + "=" + exactNumber(a.position) +
                (a.unit.empty() ? "" : " " + a.unit);
    return line;
}

std::string markSummary(const NamedPosition& p)
{
    std::string s;
    for (const MarkedAxis& a : p.axes)
        s += (s.empty() ? "" : ", ") + address(a.address) + " " + formatDouble(a.position) +
             (a.unit.empty() ? "" : " " + a.unit);
    return s;
}

// The pointer goes into the list itself, so it must not be kept across a put, remove or load.
const NamedPosition* NamedPositions::find(const std::string& name) const
{
    for (const NamedPosition& p : list_)
        if (p.name == name) return &p;
    return nullptr;
}

bool NamedPositions::put(NamedPosition p)
{
    // Looked for before the limit is checked, so a full list still lets an existing name be
    // replaced.
    for (NamedPosition& q : list_)
        if (q.name == p.name) {
            q = std::move(p);
            return true;
        }
    if (list_.size() >= kMaxMarks) return false;
    list_.push_back(std::move(p));
    return true;
}

bool NamedPositions::rename(const std::string& from, const std::string& to, std::string& why)
{
    const std::string name = markName(to, why);
    if (name.empty()) return false;
    auto it = std::find_if(list_.begin(), list_.end(),
                           [&](const NamedPosition& p) { return p.name == from; });
    if (it == list_.end()) {
        why = fill(text(TxtMarkNotFound), from);
        return false;
    }
    // Keeping the same name is no clash, for instance when only blanks were typed around it.
    if (name != from && find(name)) {
        why = fill(text(TxtMarkNameTaken), name);
        return false;
    }
    it->name = name;
    return true;
}

bool NamedPositions::remove(const std::string& name)
{
    const auto before = list_.size();
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [&](const NamedPosition& p) { return p.name == name; }),
                list_.end());
    return list_.size() != before;
}

void NamedPositions::load(Profile& profile)
{
    list_.clear();
    keptEntries_.clear();
    const int count = profile.readInt(kMarksSection, "Count", 0);
    // A hand-edited count does not make start-up read a million keys.
    storedCount_ = std::clamp(count, 0, static_cast<int>(2 * kMaxMarks));
    for (int i = 0; i < storedCount_; ++i) {
        const std::string line = profile.readText(kMarksSection, entryKey(i), "");
        // Entries that save emptied are passed over without being kept, so their numbers can be
        // used again.
        if (line.empty()) continue;
        std::string why;
        auto p = readLine(line, why);
        // A line that reads but repeats an earlier name, or finds the list full, is treated like
        // one that does not read: the first of two equal names wins.
        if (p && !find(p->name) && list_.size() < kMaxMarks)
            list_.push_back(std::move(*p));
        // No more are kept than the list may hold: beside them, a full list
        // still fits below the count the next start reads.
        else if (keptEntries_.size() < kMaxMarks)
            keptEntries_.insert(i);
    }
}

void NamedPositions::save(Profile& profile)
{
    int entry = 0;
    for (const NamedPosition& p : list_) {
        while (keptEntries_.count(entry)) ++entry;
        profile.writeText(kMarksSection, entryKey(entry++), markLine(p));
    }
    // The count must reach past the last kept entry, or the next load would not see it: two
    // positions and a kept entry 7 give 8.
    const int used = std::max(entry, keptEntries_.empty() ? 0 : *keptEntries_.rbegin() + 1);
    // Entries of names deleted since are emptied, not left to come back.
    for (int i = entry; i < storedCount_; ++i)
        if (!keptEntries_.count(i)) profile.writeText(kMarksSection, entryKey(i), "");
    profile.writeText(kMarksSection, "Count", std::to_string(used));
    // Does not shrink, so later saves go on emptying up to the highest entry read or written so
    // far.
    storedCount_ = std::max(used, storedCount_);
    profile.flush();
}

std::string marksFileText(const std::vector<NamedPosition>& list)
{
    std::string out = std::string(kMarksFileHeader) + "\n";
    for (const NamedPosition& p : list) out += markLine(p) + "\n";
    return out;
}

MarksImport parseMarksFile(const std::string& text)
{
    MarksImport r;
    if (text.size() > kMaxMarksFileBytes) {
        // The parameter hides the function of the same name, hence kvt::text here and below.
        r.error = fill(kvt::text(TxtMarkFileTooLarge), std::to_string(kMaxMarksFileBytes));
        return r;
    }
    std::vector<std::string> lines = split(text, '\n');
    // The line end that closes the last line leaves one empty piece, which is not a line. Empty
    // text leaves no lines at all and is refused after the loop.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    auto refuse = [&](std::size_t i, const std::string& why) {
        // Drops the positions read so far, so an error never comes with half a list.
        r.list.clear();
        r.error = fill(kvt::text(TxtMarkFileLine), std::to_string(i + 1), why);
        return r;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (i == 0) {
            // A byte-order mark from an editor is not the file's business.
            const std::string bom = {static_cast<char>(0xEF), static_cast<char>(0xBB), static_cast<char>(0xBF)};
            if (line.rfind(bom, 0) == 0) line.erase(0, bom.size());
            // The whole line must match, including the number at its end.
            if (line != kMarksFileHeader)
                return refuse(0, fill(kvt::text(TxtMarkFileHeader), kMarksFileHeader));
            continue;
        }
        // Blank lines are skipped but still counted, so a reported line number matches what an
        // editor shows.
        if (trimmed(line).empty()) continue;
        std::string why;
        auto p = readLine(line, why);
        if (!p) return refuse(i, why);
        for (const NamedPosition& q : r.list)
            if (q.name == p->name) return refuse(i, fill(kvt::text(TxtMarkLineNameTwice), p->name));
        if (r.list.size() >= kMaxMarks)
            return refuse(i, fill(kvt::text(TxtMarkTooMany), std::to_string(kMaxMarks)));
        r.list.push_back(std::move(*p));
    }
    if (lines.empty()) return refuse(0, fill(kvt::text(TxtMarkFileHeader), kMarksFileHeader));
    return r;
}

}  // namespace kvt
