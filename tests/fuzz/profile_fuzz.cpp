// Fuzz target: the core reading a hand-edited profile.
//
// The input is INI text ("[section]" lines and "key=value" lines, values kept
// as written), read through the profile seam as the INI profile reads it. The
// core starts with it on the simulated bus, the operator selects and jogs the
// addresses, and it shuts down. Besides not crashing:
//   - every record the core keeps is usable: a row from the list or none, a
//     finite positive resolution, a stored custom stage of a known kind with
//     finite positive mechanics;
//   - what it saves, read and saved again, gives the same profile (but for a
//     resolution too small for six decimals);
//   - the file check before reading takes any such text in a plain file: it
//     looks at the kind of file and its size, never at what it holds.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "panel/panel.h"
#include "rig/sim_rig.h"
#include "stage/address_records.h"
#include "stage/profile_file.h"

namespace {

using kvt::AddressRecord;
using kvt::AddressRecords;
using Sections = std::map<std::string, std::map<std::string, std::string>>;

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "profile: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Sections and keys as an INI file gives them: the last value of a key holds.
Sections parseIni(std::string_view text)
{
    Sections out;
    std::string section = "General";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) lf = text.size();
        std::string_view line = text.substr(start, lf - start);
        start = lf + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        out[section][std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
    return out;
}

// Fills the rig's in-memory profile, which reads integers as the INI profile
// does (a whole decimal integer, else the default).
void fill(kvt::test::FakeProfile& p, const Sections& s) { p.values = s; }

void checkRecords(const AddressRecords& records)
{
    for (int i = 0; i < AddressRecords::kCount; ++i) {
        const AddressRecord& r = records[static_cast<std::size_t>(i)];
        const std::string at = "entry " + std::to_string(i);
        if (r.stageType != kvt::kNoStageType && !kvt::validStageType(r.stageType))
            fail("stage type", at + " row " + std::to_string(r.stageType));
        if (!std::isfinite(r.resolution) || r.resolution <= 0)
            fail("resolution", at + " " + std::to_string(r.resolution));
        const kvt::CustomStageRecord& c = r.custom;
        if (!c.stored) continue;
        if (c.kind < 0 || c.kind > 2) fail("custom kind", at);
        if (!std::isfinite(c.baseResolution) || c.baseResolution <= 0)
            fail("custom base", at);
        for (float v : {c.stepAngle, c.lead, c.gearRatio})
            if (!std::isfinite(v) || v <= 0) fail("custom mechanics", at);
    }
}

// Start-up and shutdown alone, without a port: what the core saves.
Sections startAndSave(const Sections& in)
{
    kvt::test::Rig rig;
    fill(rig.profile, in);
    rig.start();
    checkRecords(rig.ctrl.records);
    rig.ctrl.onDestroy();
    return rig.profile.values;
}

// The first value that differs, for the report.
std::string firstDifference(const Sections& a, const Sections& b)
{
    for (const Sections* x : {&a, &b})
        for (const auto& [section, keys] : *x)
            for (const auto& [key, value] : keys) {
                const Sections& other = x == &a ? b : a;
                auto s = other.find(section);
                const std::string* v = nullptr;
                if (s != other.end()) {
                    auto k = s->second.find(key);
                    if (k != s->second.end()) v = &k->second;
                }
                if (!v || *v != value)
                    return section + "/" + key + ": '" + (x == &a ? value : v ? *v : "(none)") +
                           "' then '" + (x == &a ? (v ? *v : "(none)") : value) + "'";
            }
    return "";
}

}  // namespace

// A file of this process's own, rewritten for every input.
const std::string& profilePath()
{
    static const std::string path = [] {
        char dir[] = "/tmp/profile_fuzz.XXXXXX";
        if (!mkdtemp(dir)) fail("temporary folder", dir);
        return std::string(dir) + "/StageCtrl.ini";
    }();
    static const bool cleaned = [] {
        std::atexit([] {
            std::remove(path.c_str());
            rmdir(path.substr(0, path.rfind('/')).c_str());
        });
        return true;
    }();
    (void)cleaned;
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream(profilePath(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (const auto problem = kvt::profileFileProblem(profilePath()))
            fail("file check refused a plain file", *problem);
    }

    const Sections given =
        parseIni(std::string_view(reinterpret_cast<const char*>(data), size));

    // The operator's side: select every address on the bus and jog it.
    {
        kvt::test::SimRig rig;
        fill(rig.profile, given);
        rig.connect();
        checkRecords(rig.ctrl.records);
        rig.advance(500);
        for (int address = 1; address <= 5; ++address) {
            rig.choose(kvt::AddressList, address - 1);
            rig.advance(300);
            rig.type(kvt::TravelEdit, "0.5");
            rig.press(kvt::JogButton);
            rig.advance(3000);
        }
        checkRecords(rig.ctrl.records);
        rig.ctrl.onDestroy();
    }

    // A saved profile reads back to itself, once the hand-edited values have
    // been through one start.
    // Six decimals print a resolution under half a millionth as 0.000000, which
    // reads back as the default: the one change the file's format allows.
    const Sections once = startAndSave(given);
    Sections expected = once;
    // Only the keys the core writes: a foreign key keeps its text as given.
    auto& resolutions = expected[kvt::kResolutionSection];
    for (int i = 0; i < AddressRecords::kCount; ++i) {
        auto it = resolutions.find(kvt::resolutionKey(i));
        if (it != resolutions.end() && it->second == "0.000000") it->second = "0.001000";
    }
    const Sections twice = startAndSave(once);
    if (twice != expected)
        fail("saved profile changes when read and saved again", firstDifference(expected, twice));
    return 0;
}
