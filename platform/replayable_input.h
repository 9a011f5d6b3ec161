// Standard input that cannot seek (a pipe, a terminal) read so that the
// reader may go back to its start once, as source detection does: what is
// read is kept, the first 16 KiB in memory and the rest in a temporary file
// the host makes, and given again before the live stream goes on.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/file.h"

namespace host {

class ReplayableInput final : public File {
public:
    // A new temporary file for the bytes past the first 16 KiB, gone when
    // closed; null when none can be made (then the start cannot be read again).
    using SpillMaker = std::unique_ptr<File> (*)();

    ReplayableInput(File& live, SpillMaker makeSpill) : live_(live), makeSpill_(makeSpill) {}

    long read(void* buffer, std::size_t size) override;
    long write(const void*, std::size_t) override { return -1; }
    // Once only, and only with everything read so far kept.
    bool seekToStart() override;
    long long length() override { return -1; }
    bool close() override { return live_.close(); }
    bool sync() override { return true; }

private:
    static constexpr std::size_t KEPT_IN_MEMORY = 16384;

    bool keep(const char* bytes, std::size_t count);
    long replay(char* bytes, std::size_t size);

    File& live_;
    SpillMaker makeSpill_;
    bool keeping_ = true;
    bool replaying_ = false;
    std::string memory_;
    std::size_t memoryAt_ = 0;
    std::unique_ptr<File> spill_;
};

}  // namespace host
