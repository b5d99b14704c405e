#pragma once
// Named positions (位置点): the positions of chosen addresses kept under a
// name, so that the operator can come back to them. Kept in the profile
// ([Marks]) and exchanged as a small text file, one named position a line:
//
//   StageCtrl named positions 1
//   sample A<TAB>@1=12.5 mm<TAB>@2=-3 mm
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace kvt {

class Profile;

struct MarkedAxis {
    int address = 0;  // 1..15
    double position = 0;
    std::string unit;  // as the address showed it when marked; may be empty
    bool operator==(const MarkedAxis&) const = default;
};

struct NamedPosition {
    std::string name;
    std::vector<MarkedAxis> axes;  // by address, ascending, each once
    bool operator==(const NamedPosition&) const = default;
};

inline constexpr std::size_t kMaxMarkNameBytes = 120;
inline constexpr std::size_t kMaxMarks = 1000;
inline constexpr std::size_t kMaxMarksFileBytes = 1 << 20;
inline constexpr const char* kMarksFileHeader = "StageCtrl named positions 1";
inline constexpr const char* kMarksSection = "Marks";

// The name as kept: blanks at either end taken off. Empty, with the
// operator's message in `why`, when it cannot name a position.
std::string markName(const std::string& typed, std::string& why);

// "@1=12.5 mm" pieces joined by tabs, after the name.
std::string markLine(const NamedPosition& p);
// "@1 12.5 mm, @2 -3 mm": what a list shows.
std::string markSummary(const NamedPosition& p);

class NamedPositions {
public:
    const std::vector<NamedPosition>& all() const { return list_; }
    const NamedPosition* find(const std::string& name) const;
    // One of the same name is replaced where it stands; else it goes last.
    // False (nothing changed) when the list is full.
    bool put(NamedPosition p);
    // False, with the message, for a name that is taken or unusable, or
    // when `from` is not there.
    bool rename(const std::string& from, const std::string& to, std::string& why);
    bool remove(const std::string& name);

    // [Marks] Count and Mark0..: an entry that does not read as a named
    // position (hand-edited) is ignored and left in the file as it is.
    void load(Profile& profile);
    // Written at once, so that a crash does not lose them.
    void save(Profile& profile);

private:
    std::vector<NamedPosition> list_;
    std::set<int> keptEntries_;  // profile entries that did not read; never written over
    int storedCount_ = 0;
};

// The file's text: the header line, then one line a named position.
std::string marksFileText(const std::vector<NamedPosition>& list);

struct MarksImport {
    std::vector<NamedPosition> list;
    std::string error;  // the whole file is refused: what and on which line
};
// A file that does not read whole is refused whole.
MarksImport parseMarksFile(const std::string& text);

}  // namespace kvt
