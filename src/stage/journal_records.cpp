/*
 * Writes the position journal as checksummed text lines, reads it back, and applies what was read
 * to the address records. On the way out, positionRecord or movingRecord takes a snapshot of an
 * address, encodeRecord lays out its fields and sealedLine adds the checksum. On the way in,
 * readJournal checks each line with parseLine and keeps the newest record of each address, which
 * restoreFromJournal then puts over what the profile gave. That last step therefore belongs after
 * the profile has been read, with the stage settings in place, since units are compared.
 */
#include "stage/journal_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/numbers.h"
#include "stage/address_records.h"

namespace kvt {

namespace {

constexpr std::string_view kMagic = "KVTJ";

// The common reflected CRC-32, as in zip and PNG: "123456789" gives cbf43926. The table is built
// once, on the first call. Any change here makes existing journal lines unreadable.
std::uint32_t crc32(std::string_view s)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : s) c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Units and causes are the user's words: anything but plain letters, digits
// and a few marks is written as %XX, so a field never holds a blank.
std::string escaped(const std::string& s)
{
    if (s.empty()) return "-";
    std::string out;
    for (const char ch : s) {
        // Unsigned, so that a byte from 0x80 up prints as two hex digits and not as a
        // sign-extended number.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            c == '.' || c == '_' || c == ':' || c == '/') {
            out += ch;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The reverse of escaped. It takes only upper-case hex digits, the form escaped writes; a broken
// escape gives nothing, and parseLine then rejects the line.
std::optional<std::string> unescaped(std::string_view s)
{
    if (s == "-") return std::string();
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be there: "%4" at the end is refused, while "%41" just fits.
        if (i + 2 >= s.size()) return std::nullopt;
        int v = 0;
        for (int k = 1; k <= 2; ++k) {
            const char h = s[i + static_cast<std::size_t>(k)];
            v *= 16;
            if (h >= '0' && h <= '9') v += h - '0';
            else if (h >= 'A' && h <= 'F') v += h - 'A' + 10;
            else return std::nullopt;
        }
        out += static_cast<char>(v);
        i += 2;
    }
    return out;
}

struct Word {
    PositionDoubt doubt;
    const char* word;
};
// The words are part of the file format. Entries may change places, but a renamed word makes lines
// already written count as bad. A new doubt needs an entry here, or doubtWord writes it as
// "not-referenced".
constexpr Word kDoubtWords[] = {
    {PositionDoubt::NotReferenced, "not-referenced"}, {PositionDoubt::EndNotSeen, "end-not-seen"},
    {PositionDoubt::PortLost, "port-lost"},           {PositionDoubt::Interrupted, "interrupted"},
    {PositionDoubt::StageChanged, "stage-changed"},   {PositionDoubt::Restarted, "restarted"},
    {PositionDoubt::UncleanEnd, "unclean-end"},       {PositionDoubt::MovedAtEnd, "moved-at-end"},
};

const char* doubtWord(PositionDoubt d)
{
    for (const Word& w : kDoubtWords)
        if (w.doubt == d) return w.word;
    return "not-referenced";
}

std::optional<PositionDoubt> doubtOf(std::string_view s)
{
    for (const Word& w : kDoubtWords)
        if (s == w.word) return w.doubt;
    return std::nullopt;
}

std::optional<PositionTrust> trustOf(std::string_view s)
{
    if (s == "known") return PositionTrust::Known;
    if (s == "restored") return PositionTrust::Restored;
    if (s == "unknown") return PositionTrust::Unknown;
    return std::nullopt;
}

std::optional<double> numberOf(std::string_view s)
{
    double v = 0;
    if (s.empty() || s.front() == ' ' || !parseDouble(std::string(s), v) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Empty fields are kept: two blanks in a row give an empty field between them, so a malformed line
// fails the field count or a field check. The views point into the given line, which must outlive
// them.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> f;
    std::size_t at = 0;
    // With "<=" a blank at the very end still yields a last, empty field.
    while (at <= line.size()) {
        const std::size_t space = line.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        f.push_back(line.substr(at, end - at));
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    return f;
}

// Two fields in either case, so the number of fields in a line does not depend on whether there is
// a range.
std::string rangeFields(const std::optional<PositionRange>& r)
{
    return r ? exactNumber(r->lo) + " " + exactNumber(r->hi) : std::string("- -");
}

// "- -" is no range; anything else must be two numbers in order.
bool rangeOf(std::string_view lo, std::string_view hi, std::optional<PositionRange>& out)
{
    if (lo == "-" && hi == "-") {
        out.reset();
        return true;
    }
    const auto l = numberOf(lo), h = numberOf(hi);
    if (!l || !h || *l > *h) return false;
    out = PositionRange{*l, *h};
    return true;
}

enum class LineIs { Record, Bad, Later };

// Checks from the outside in: checksum, magic, version, kind, then the fields. No field is
// interpreted before the checksum matches, and r holds a usable record only when the result is
// Record.
LineIs parseLine(std::string_view line, JournalRecord& r)
{
    const std::size_t last = line.rfind(' ');
    if (last == std::string_view::npos || line.size() - last - 1 != 8) return LineIs::Bad;
    char want[9];
    // The sum covers the blank before it as well, just as sealedLine computes it.
    std::snprintf(want, sizeof want, "%08x", crc32(line.substr(0, last + 1)));
    if (line.substr(last + 1) != want) return LineIs::Bad;
    const std::vector<std::string_view> f = fieldsOf(line.substr(0, last));
    if (f.size() < 3 || f[0] != kMagic) return LineIs::Bad;
    std::int64_t version = 0;
    if (!parseInt(std::string(f[1]), version) || version < 1) return LineIs::Bad;
    // Decided before the kind is looked at, since another version may have other kinds. To be
    // recognised as Later and not as Bad, such a line must keep the magic, the place of the
    // version and the checksum.
    if (version != kJournalVersion) return LineIs::Later;
    r = {};
    if (f[2] == "C") {
        r.kind = JournalRecord::Kind::Clean;
        return f.size() == 3 ? LineIs::Record : LineIs::Bad;
    }
    std::int64_t address = 0;
    // readJournal uses the address as an index into the newest records, so the bounds must hold
    // from here on.
    if (f.size() < 4 || !parseInt(std::string(f[3]), address) || address < 1 || address > 15)
        return LineIs::Bad;
    r.address = static_cast<int>(address);
    // Ten fields: magic, version, kind, address, position, unit, trust, doubt, and the two of the
    // range.
    if (f[2] == "P" && f.size() == 10) {
        r.kind = JournalRecord::Kind::Position;
        const auto position = numberOf(f[4]);
        const auto unit = unescaped(f[5]);
        const auto trust = trustOf(f[6]);
        const auto doubt = doubtOf(f[7]);
        if (!position || !unit || !trust || !doubt || !rangeOf(f[8], f[9], r.range)) return LineIs::Bad;
        r.position = *position;
        r.unit = *unit;
        r.trust = *trust;
        r.doubt = *doubt;
        return LineIs::Record;
    }
    // Also ten, in another order: after the address come the start, the expected end, the unit,
    // the range and the cause.
    if (f[2] == "M" && f.size() == 10) {
        r.kind = JournalRecord::Kind::Moving;
        const auto before = numberOf(f[4]);
        const auto end = numberOf(f[5]);
        const auto unit = unescaped(f[6]);
        const auto cause = unescaped(f[9]);
        if (!before || !end || !unit || !cause || !rangeOf(f[7], f[8], r.range)) return LineIs::Bad;
        r.before = *before;
        r.position = *end;
        r.unit = *unit;
        r.cause = *cause;
        // Not in the line, because the kind implies them: a move without a later record has an end
        // nobody saw.
        r.trust = PositionTrust::Unknown;
        r.doubt = PositionDoubt::MovedAtEnd;
        return LineIs::Record;
    }
    return LineIs::Bad;
}

}  // namespace

// The order of the fields must match parseLine, which finds them by place. Free text goes through
// escaped so that it adds no blanks.
std::string encodeRecord(const JournalRecord& r)
{
    std::string line = std::string(kMagic) + " " + std::to_string(kJournalVersion) + " ";
    switch (r.kind) {
        case JournalRecord::Kind::Clean:
            line += "C";
            break;
        case JournalRecord::Kind::Position:
            line += "P " + std::to_string(r.address) + " " + exactNumber(r.position) + " " +
                    escaped(r.unit) + " " + trustWord(r.trust) + " " + doubtWord(r.doubt) + " " +
                    rangeFields(r.range);
            break;
        case JournalRecord::Kind::Moving:
            line += "M " + std::to_string(r.address) + " " + exactNumber(r.before) + " " +
                    exactNumber(r.position) + " " + escaped(r.unit) + " " + rangeFields(r.range) +
                    " " + escaped(r.cause);
            break;
    }
    return sealedLine(line);
}

// The body must hold no line break, because readJournal splits the content there. The buffer takes
// eight hex digits and the closing zero.
std::string sealedLine(const std::string& body)
{
    const std::string line = body + " ";
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", crc32(line));
    return line + sum + "\n";
}

JournalReading readJournal(std::string_view content)
{
    JournalReading out;
    std::size_t at = 0;
    std::size_t lineNo = 0;
    std::size_t badLine = 0;  // the first bad line, when one came
    while (at < content.size()) {
        const std::size_t nl = content.find('\n', at);
        // A last line without its end was cut while being written.
        if (nl == std::string_view::npos) break;
        const std::string_view line = content.substr(at, nl - at);
        at = nl + 1;
        ++lineNo;
        JournalRecord r;
        const LineIs is = parseLine(line, r);
        // Ends the reading at once, even after bad lines, since what this version understood of
        // the rest could be out of date.
        if (is == LineIs::Later) {
            out = {};
            out.problem = "written by a later version (line " + std::to_string(lineNo) + ")";
            return out;
        }
        if (is == LineIs::Bad) {
            if (!badLine) badLine = lineNo;
            continue;
        }
        if (badLine) {
            // Not a torn end: the file was damaged or written by something else.
            out = {};
            out.problem = "damaged at line " + std::to_string(badLine);
            return out;
        }
        out.any = true;
        // Follows the last good line: any record after a clean mark makes the journal unclean
        // again.
        out.clean = r.kind == JournalRecord::Kind::Clean;
        // Later lines replace earlier ones of the same address; a clean mark leaves them in place.
        if (r.kind != JournalRecord::Kind::Clean) out.newest[static_cast<std::size_t>(r.address)] = r;
    }
    return out;
}

JournalRecord positionRecord(int address, const AddressRecord& r)
{
    JournalRecord j;
    j.kind = JournalRecord::Kind::Position;
    j.address = address;
    j.position = r.position;
    j.unit = unitOf(r);
    j.trust = r.trust;
    // Doubt and range go along only for an unknown position. Otherwise they keep their defaults,
    // so a leftover doubt in the record is not written.
    if (r.trust == PositionTrust::Unknown) {
        j.doubt = r.doubt;
        j.range = r.range;
    }
    return j;
}

// Describes a move by its start, its expected end and all the places between. The expected end
// becomes the position, as the best guess if no later record of the address follows.
JournalRecord movingRecord(int address, const AddressRecord& r, double travel, bool reset,
                           const std::string& cause)
{
    JournalRecord j;
    j.kind = JournalRecord::Kind::Moving;
    j.address = address;
    j.before = r.position;
    j.position = reset ? 0.0 : r.position + travel;
    j.unit = unitOf(r);
    j.trust = PositionTrust::Unknown;
    j.doubt = PositionDoubt::MovedAtEnd;
    j.cause = cause;
    // From where it may stand now to where it may end: an open-loop stage
    // passes through all of it and goes no farther.
    std::optional<PositionRange> from;
    // A known or restored position is a range of one point. An unknown one without a range has no
    // starting place, so the record gets no range either.
    if (r.trust != PositionTrust::Unknown)
        from = PositionRange{r.position, r.position};
    else
        from = r.range;
    if (from) {
        const double shift = reset ? 0.0 : travel;
        const double endLo = reset ? 0.0 : from->lo + shift;
        const double endHi = reset ? 0.0 : from->hi + shift;
        // Spans start and end together. Known at 2 with a travel of 3 gives 2 to 5; a range of 2
        // to 5 with a travel of -4 gives -2 to 5; a reset from 2 to 5 gives 0 to 5.
        j.range = PositionRange{std::min(from->lo, endLo), std::max(from->hi, endHi)};
    }
    return j;
}

// The journal wins over the profile for each address. With an empty reading, every position that
// was not unknown becomes so.
void restoreFromJournal(AddressRecords& records, const JournalReading& reading)
{
    for (int a = 1; a <= AddressRecords::kAddresses; ++a) {
        AddressRecord& r = records.ofAddress(a);
        const auto& j = reading.newest[static_cast<std::size_t>(a)];
        if (!j) {
            // Whatever the profile says of it is older than the journal.
            if (r.trust != PositionTrust::Unknown) markUnknown(r, PositionDoubt::UncleanEnd);
            continue;
        }
        r.position = j->position;
        // A position summed in another unit means nothing in this one.
        if (j->unit != unitOf(r)) {
            markUnknown(r, PositionDoubt::StageChanged);
            continue;
        }
        if (j->kind == JournalRecord::Kind::Moving) {
            // markUnknown clears the range, so the journal's range has to be assigned after it;
            // the same holds for the unknown case below.
            markUnknown(r, PositionDoubt::MovedAtEnd);
            r.range = j->range;
            continue;
        }
        if (j->trust == PositionTrust::Unknown) {
            markUnknown(r, j->doubt);
            r.range = j->range;
            continue;
        }
        // Even a position journaled as known comes back only as restored, for the operator to
        // confirm. The journaled flag makes trustNote choose the note for this origin.
        r.trust = PositionTrust::Restored;
        r.range.reset();
        r.journaled = true;
    }
}

}  // namespace kvt
