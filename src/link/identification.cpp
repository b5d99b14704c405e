/*
 * Cuts the fixed-width hexadecimal digits of d3 to d7 out of a reply's log line and builds the
 * model text from them; each read goes through the bounds checks of replyDataDigits.
 */
#include "link/identification.h"

#include <string>

namespace kvt {

namespace {

constexpr const char* kModelTemplate = "KVS7730,Ver01";

// Offset of d3 in a reply line with a one-character letter.
constexpr std::size_t kFirstDataColumn = 6;

std::size_t dataColumn(int index)
{
    // Each byte takes two digits and a space, so d4 starts at 6 + 3 = 9. An index below 3 would
    // wrap; the caller has ruled it out.
    return kFirstDataColumn + 3 * static_cast<std::size_t>(index - 3);
}

int digitValue(char ch)
{
    if (ch >= '1' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return 0;
}

}  // namespace

std::string replyDataDigits(const std::string& line, int index)
{
    if (index < 3 || index > 7) return "00";
    const std::size_t at = dataColumn(index);
    if (at + 2 > line.size()) return "00";
    return line.substr(at, 2);
}

std::uint8_t replyDataByte(const std::string& line, int index)
{
    const std::string d = replyDataDigits(line, index);
    return static_cast<std::uint8_t>(digitValue(d[0]) * 16 + digitValue(d[1]));
}

std::string modelFromReply(const std::string& line)
{
    std::string model = kModelTemplate;
    // d3 is a character code (54 gives 'T'), while d4 to d6 go in as the digits shown; the rest
    // stays from the template.
    model[2] = static_cast<char>(replyDataByte(line, 3));
    const std::string d4 = replyDataDigits(line, 4);
    const std::string d5 = replyDataDigits(line, 5);
    const std::string d6 = replyDataDigits(line, 6);
    model[3] = d4[0];
    model[4] = d4[1];
    model[5] = d5[0];
    model[6] = d5[1];
    model[11] = d6[0];
    model[12] = d6[1];
    return model;
}

}  // namespace kvt
