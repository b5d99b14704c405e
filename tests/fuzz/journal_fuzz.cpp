// Fuzz target: reading back a positions journal as a power cut, a crash or a
// hostile hand left it. Besides not crashing:
//   - a journal with a problem is taken not at all;
//   - what is taken is whole records: each, written again, reads back the same;
//   - restoring from it never makes a position known, a restored one has no
//     range and a range is in order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "stage/address_records.h"
#include "stage/journal_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kvt;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const JournalReading r = readJournal(in);
    if (!r.problem.empty()) {
        if (r.any || r.clean) std::abort();
        for (const auto& n : r.newest)
            if (n) std::abort();
    }
    std::string again;
    for (const auto& n : r.newest)
        if (n) again += encodeRecord(*n);
    const JournalReading back = readJournal(again);
    if (!back.problem.empty()) std::abort();
    for (std::size_t a = 0; a < r.newest.size(); ++a)
        if (r.newest[a] != back.newest[a]) std::abort();

    AddressRecords records;
    // Half of them with a stage, so that units match as well as differ.
    for (int a = 1; a <= 15; a += 2) records.ofAddress(a).stageType = StageKvtA;
    restoreFromJournal(records, r);
    for (int a = 1; a <= 15; ++a) {
        const AddressRecord& rec = records.ofAddress(a);
        if (rec.trust == PositionTrust::Known) std::abort();
        if (rec.trust == PositionTrust::Restored && rec.range) std::abort();
        if (rec.range && !(rec.range->lo <= rec.range->hi)) std::abort();
    }
    return 0;
}
