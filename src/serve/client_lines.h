#pragma once
// One client's bytes cut into command lines, as a pure state machine: no
// socket, no clock, so that it can be tested and fuzzed alone.
//
// A line ends at "\r", "\n" or "\r\n" (one ending, not two). A bad line is not
// passed on but answered in its place: longer than kMaxLineBytes, holding a
// NUL byte, or not UTF-8 (overlong forms, surrogates, beyond U+10FFFF, a
// sequence cut short by the line's end). An overlong line is dropped as it
// comes, so at most one line's bytes are held, whatever the client sends.
//
// Flooding: a client is closed after kBadLinesInARow bad lines with no good
// line between them, or as soon as one line runs past kMaxEndlessBytes
// without ending. A good line starts the count again.
//
// With a token, the first line must be exactly "auth TOKEN", answered "ok";
// anything else closes the client, and so does the server's deadline
// (expire()) before it. Nothing of the token shows in when a guess is
// closed: a line is compared whole, and held up to a length no token
// reaches. Without a token, "auth" is an ordinary line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "serve/client_limits.h"

namespace kvt::serve {

inline constexpr int kBadLinesInARow = 8;
inline constexpr std::size_t kMaxEndlessBytes = 16 * kMaxLineBytes;
// Before authentication: longer than any "auth TOKEN" a token file holds.
inline constexpr std::size_t kMaxAuthLineBytes = 8192;

enum class CloseReason { None, NotAuthenticated, AuthTimedOut, BadLines, EndlessLine };

// What came out of one feed, in the client's order.
struct ClientInput {
    enum class Kind { Command, Answer };
    Kind kind;
    std::string text;  // a command line, or a line to answer at its place
};

struct FedLines {
    std::vector<ClientInput> items;
    // Set when the client is to be closed once `closing` has been sent.
    CloseReason close = CloseReason::None;
    std::string closing;
};

class ClientLines {
public:
    // An empty token: no authentication.
    explicit ClientLines(std::string token = {});

    // Nothing comes out once the client is to be closed.
    FedLines feed(std::string_view bytes);

    // The deadline for `auth` has passed: closes the client if it has not
    // authenticated; nothing otherwise.
    FedLines expire();

    bool closed() const { return closed_ != CloseReason::None; }
    bool awaitingAuth() const { return !expected_.empty() && !closed(); }
    bool failedAuth() const { return closed_ == CloseReason::NotAuthenticated; }
    // Bytes held of the unfinished line.
    std::size_t held() const { return line_.size(); }

private:
    void endLine(FedLines& out);
    void bad(FedLines& out, std::string answer);
    void close(FedLines& out, CloseReason why, std::string line);
    bool authenticates(std::string_view line) const;
    std::size_t heldLimit() const;

    std::string expected_;  // "auth TOKEN", until authenticated
    std::string line_;
    bool dropping_ = false;      // the rest of an overlong line
    bool afterCr_ = false;       // a "\n" next is the rest of a "\r\n"
    std::size_t lineBytes_ = 0;  // of the current line, dropped ones included
    int badInARow_ = 0;
    CloseReason closed_ = CloseReason::None;
};

// Strict UTF-8: what a session can take as text.
bool isUtf8(std::string_view s);

}  // namespace kvt::serve
