// Text files as DOS keeps them: every CR dropped on reading, a byte 1A ending
// the text, every line feed written as CR LF.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace host {

class TextReader {
public:
    explicit TextReader(std::unique_ptr<File> file);
    // The next byte, or -1 at the end of the text (or on a read failure).
    int nextByte();
    // Reads like C's fgets with a buffer of `capacity` bytes: up to
    // capacity - 1 bytes, stopping after a line feed. False when nothing was
    // read because the text had ended.
    bool readLine(std::string& line, std::size_t capacity);
    bool failed() const { return failed_; }
    void close();

private:
    std::unique_ptr<File> file_;
    unsigned char buffer_[4096];
    std::size_t pos_ = 0;
    std::size_t count_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

class TextWriter {
public:
    explicit TextWriter(std::unique_ptr<File> file);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    bool write(std::string_view text);
    // False when any write or the close failed.
    bool close();

private:
    std::unique_ptr<File> file_;
    bool ok_ = true;
};

}  // namespace host
