/*
 * Cuts one command line into words at blanks, tabs and carriage returns, honouring quotes and a
 * leading # comment. One pass carries the open quote and whether a word has begun, and a word is
 * checked for NUL before it is kept. A refused line gives nullopt and a reason in `why`; a blank
 * or comment line gives an empty list.
 */
#include "serving/options.h"

namespace kvt::cli {

namespace {

// A NUL would end the word wherever it is read as a C string: "0.5\0" + "99"
// would move 0.5. The word is refused as a whole, as "1junk" is.
bool holdsNul(const std::string& word, std::string& why)
{
    if (word.find('\0') == std::string::npos) return false;
    std::string shown;
    for (char ch : word) shown += ch == '\0' ? std::string("\\0") : std::string(1, ch);
    why = "the word '" + shown + "' holds a NUL byte";
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> splitLine(const std::string& line, std::string& why)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty(), so that "" yields an empty word and not nothing.
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quote) {
            if (ch == quote) {
                quote = 0;
            } else if (quote == '"' && ch == '\\' && i + 1 < line.size() &&
                       (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else {
                word += ch;
            }
        } else if (ch == ' ' || ch == '\t' || ch == '\r') {
            if (inWord && holdsNul(word, why)) return std::nullopt;
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else if (ch == '#' && !inWord && words.empty()) {
            return words;  // a comment
        } else {
            if (ch == '"' || ch == '\'')
                quote = ch;
            else
                word += ch;
            // A quote does not end a word: ab"c d" is the single word abc d.
            inWord = true;
        }
    }
    if (quote) {
        why = std::string("the line ends inside ") + (quote == '"' ? "\"...\"" : "'...'");
        return std::nullopt;
    }
    if (inWord && holdsNul(word, why)) return std::nullopt;
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace kvt::cli
