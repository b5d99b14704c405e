#include "serve/client_output.h"

#include <algorithm>

namespace kvt::serve {

bool ClientOutput::queue(std::string_view text)
{
    if (cutOff_) return false;
    if (text.size() > limit_ - pending().size()) {
        cutOff_ = true;
        std::string().swap(buf_);
        head_ = 0;
        return false;
    }
    // Written bytes are dropped from the front only when they are the larger
    // part, so that taking a little at a time stays linear.
    if (head_ > 0 && head_ >= buf_.size() - head_) {
        buf_.erase(0, head_);
        head_ = 0;
    }
    buf_.append(text);
    return true;
}

void ClientOutput::take(std::size_t n)
{
    head_ += std::min(n, buf_.size() - head_);
    if (head_ == buf_.size()) {
        buf_.clear();
        head_ = 0;
    }
}

}  // namespace kvt::serve
