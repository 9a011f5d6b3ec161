/*
 * Passes reads through to the live input while recording them; after one seekToStart the record is
 * given back, memory before spill, and then reads reach the live input again.
 */
#include "platform/replayable_input.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace host {

long ReplayableInput::read(void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    if (replaying_) return replay(bytes, size);
    const long got = live_.read(bytes, size);
    // A failed keep costs only the way back: the caller still gets these bytes, and seekToStart
    // refuses from then on.
    if (got > 0 && keeping_ && !keep(bytes, static_cast<std::size_t>(got))) keeping_ = false;
    return got;
}

bool ReplayableInput::seekToStart() {
    if (replaying_ || !keeping_) return false;
    replaying_ = true;
    keeping_ = false;
    return !spill_ || spill_->seekToStart();
}

bool ReplayableInput::keep(const char* bytes, std::size_t count) {
    // With 16000 bytes kept and 1000 more read, 384 go to memory and 616 to the spill.
    const std::size_t room = KEPT_IN_MEMORY - std::min(memory_.size(), KEPT_IN_MEMORY);
    const std::size_t inMemory = std::min(count, room);
    memory_.append(bytes, inMemory);
    if (inMemory == count) return true;
    if (!spill_) spill_ = makeSpill_();
    return spill_ && writeAll(*spill_, std::string_view(bytes + inMemory, count - inMemory));
}

long ReplayableInput::replay(char* bytes, std::size_t size) {
    if (memoryAt_ < memory_.size()) {
        const std::size_t give = std::min(size, memory_.size() - memoryAt_);
        std::memcpy(bytes, memory_.data() + memoryAt_, give);
        memoryAt_ += give;
        return static_cast<long>(give);
    }
    if (spill_) {
        const long got = spill_->read(bytes, size);
        // Zero means the spill is used up, so this call goes on to the live input instead of
        // reporting an end.
        if (got != 0) return got;
        spill_.reset();
    }
    return live_.read(bytes, size);
}

}  // namespace host
