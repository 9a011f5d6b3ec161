/*
 * Turns the bytes of a File into text lines and back, and gives Files openers that wrap a binary
 * file or return null when there is none. In TextReader, readLine draws on nextByte, so both share
 * one buffer and calls to them can be mixed. TextWriter gathers failures in ok_, which its close
 * reports.
 */
#include "platform/text_file.h"

#include <utility>

#include "platform/host.h"

namespace host {

namespace {
constexpr unsigned char CARRIAGE_RETURN = 0x0D;
constexpr unsigned char END_OF_TEXT = 0x1A;
}  // namespace

TextReader::TextReader(std::unique_ptr<File> file) : file_(std::move(file)) {}

int TextReader::nextByte() {
    for (;;) {
        if (ended_ || !file_) return -1;
        if (pos_ == count_) {
            const long n = file_->read(buffer_, sizeof buffer_);
            if (n <= 0) {
                // Only a negative count is a failure, zero being a plain end; after either, the
                // file is not read again.
                failed_ = n < 0;
                ended_ = true;
                return -1;
            }
            pos_ = 0;
            count_ = static_cast<std::size_t>(n);
        }
        unsigned char c = buffer_[pos_++];
        // Dropped wherever it stands, not only before a line feed.
        if (c == CARRIAGE_RETURN) continue;
        if (c == END_OF_TEXT) {
            ended_ = true;
            return -1;
        }
        return c;
    }
}

bool TextReader::readLine(std::string& line, std::size_t capacity) {
    line.clear();
    // The capacity counts the closing zero of fgets, so 1 leaves no room for a byte, and 0 would
    // wrap around in the subtraction below.
    if (capacity < 2) return false;
    // With capacity 4, "abcdef" and a line feed come back as "abc", "def" and the line feed alone.
    while (line.size() < capacity - 1) {
        const int c = nextByte();
        if (c < 0) break;
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

void TextReader::close() {
    if (file_) file_->close();
    file_.reset();
    ended_ = true;
}

TextWriter::TextWriter(std::unique_ptr<File> file) : file_(std::move(file)) {}

TextWriter::~TextWriter() {
    close();
}

bool TextWriter::write(std::string_view text) {
    if (!file_) return false;
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16 + 2);
    for (char c : text) {
        if (c == '\n') bytes.push_back('\r');
        bytes.push_back(c);
    }
    // Nothing sets ok_ back to true, so a write after a failed one also returns false.
    if (!writeAll(*file_, bytes)) ok_ = false;
    return ok_;
}

bool TextWriter::close() {
    // A second close, such as the destructor's, finds no file and repeats the result.
    if (file_) {
        if (!file_->close()) ok_ = false;
        file_.reset();
    }
    return ok_;
}

std::unique_ptr<TextReader> Files::openTextRead(std::string_view name) {
    auto file = openRead(name);
    if (!file) return nullptr;
    return std::make_unique<TextReader>(std::move(file));
}

std::unique_ptr<TextReader> Files::openTextReadHostPath(std::string_view path) {
    auto file = openReadHostPath(path);
    if (!file) return nullptr;
    return std::make_unique<TextReader>(std::move(file));
}

std::unique_ptr<TextWriter> Files::createText(std::string_view name) {
    auto file = createReadWrite(name);
    if (!file) return nullptr;
    return std::make_unique<TextWriter>(std::move(file));
}

}  // namespace host
