#pragma once
// The answers waiting for one client. A client that stops reading must not
// make the panel hold its answers without end, nor wait for it: once more
// than kMaxPendingOutput bytes wait, the client is cut off and nothing more
// is kept for it.
#include <cstddef>
#include <string>
#include <string_view>

#include "serve/client_limits.h"

namespace kvt::serve {

class ClientOutput {
public:
    explicit ClientOutput(std::size_t limit = kMaxPendingOutput) : limit_(limit) {}

    // Appends the bytes as they are (an answer line brings its own "\n").
    // False once the client is cut off, by this text or before.
    bool queue(std::string_view text);
    // What the socket may write next.
    std::string_view pending() const { return std::string_view(buf_).substr(head_); }
    // Drops the first n pending bytes, which the socket has written.
    void take(std::size_t n);
    // The caller closes the client; nothing is queued for it any more.
    bool cutOff() const { return cutOff_; }

private:
    std::size_t limit_;
    std::string buf_;
    std::size_t head_ = 0;  // written bytes still at the front of buf_
    bool cutOff_ = false;
};

}  // namespace kvt::serve
