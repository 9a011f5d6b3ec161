// Finds the standard a file is written in: UTF-8 when the whole file is
// UTF-8 by its form; otherwise the first byte that only one of the
// detectable standards can explain, checked against the rest of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "converter/block_view.h"
#include "converter/standards.h"
#include "platform/host.h"

namespace kodaris {

// A first block that is UTF-8 (a sequence cut at its end counts) and holds
// one of the ten letters in their UTF-8 forms is UTF-8; the other rules never
// see such a file, and see every other file as they always did.
bool isUtf8WithLetters(const BlockView& block);

// The standard that decides the block (CROSCII, LATIN2, D_STANDARD, WIN_EE or
// ISO_8859_2), or UNDETECTED when no byte of it decides.
StandardId detectInBlock(const BlockView& block);

// WRITE_FAILED: the output could not take a piece detection wrote into it,
// and could not go back to where the pieces it took end.
enum class DetectionStatus { DECIDED, NOT_DETECTED, READ_FAILED, WRITE_FAILED };

struct DetectionResult {
    DetectionStatus status;
    StandardId standard = UNDETECTED;
    // NOT_DETECTED, and no byte lies above 0x7F and no CROSCII character is a
    // letter by the context rules (an empty file too): the text is plain ASCII.
    bool plainAscii = false;
    // Above 0: every byte read is at the buffer's start, this many, and the
    // input stands right after them (when DECIDED, instead of back at its
    // start); see HeldInput.
    std::size_t held = 0;
    // The input's first bytes, already in the output as they stand (see
    // scanForSourceStandard): a number of whole pieces, and the input stands
    // right after them. 0 when held.
    std::uint64_t inOutput = 0;
};

// No byte above 0x7F and no CROSCII character that the context rules make a letter.
bool isPlainAsciiBlock(const BlockView& block);

// Reads the input in pieces of `size` bytes (whole blocks of INPUT_BLOCK_SIZE)
// into `buffer`, no further than `length` bytes, and looks at it block by
// block, exactly as a pass sees it: on to its end while it is UTF-8 by its
// form (a file that is well-formed UTF-8 throughout, with a character beyond
// ASCII, is UTF-8), and until a byte decides. The bytes from 0x80 up in the
// blocks read to decide then check an 8-bit decision: when fewer than half
// are letters of the decided standard and another 8-bit standard reads more
// of them as letters, the one that reads the most is the source. On a
// decision the input is positioned at its start again, unless all it read is
// still in the buffer (`held`). Reports nothing: the caller owns messages.
//
// With an `output`, the pieces from the file's start on that hold nothing
// any conversion from a detected standard changes (no signature byte,
// candidate, high byte, NUL or '$': most plain prose) go there as they are
// while the scan goes on, so that a file decided late is not read twice:
// `inOutput` tells how many bytes, and a decision leaves the input right
// after them. Nothing goes there from a file read in one piece.
DetectionResult scanForSourceStandard(host::File& input, std::uint64_t length, std::uint8_t* buffer,
                                      std::size_t size = INPUT_BLOCK_SIZE, host::File* output = nullptr);

// Detection for a conversion of the input (whose length is none for a
// stream, 0 for a file that tells none): on a decision, or for plain ASCII,
// the input is left ready to be read from its first byte, replaced by a
// HeldInput where all detection read is still in the buffer. A stream keeps
// what is read for a second reading only until it goes back to its start:
// it is read a block at a time and always taken from its start again. An
// `output` (a file, never for a stream) may take the quiet pieces at the
// input's start, as scanForSourceStandard tells; the input is then left
// right after them.
DetectionResult detectForConversion(std::unique_ptr<host::File>& input, std::optional<std::uint64_t> length,
                                    std::uint8_t* buffer, std::size_t size, host::File* output = nullptr);

// The input as detection left it: first the bytes it holds in its buffer,
// then on from the file, so a file detection read whole is not read twice.
// Whoever reads it reads the held bytes into the same buffer at or before
// the place they stand (as a pass reads its pieces), so they are never
// overwritten before they are taken; a seek drops them and starts the file
// again.
class HeldInput final : public host::File {
public:
    HeldInput(std::unique_ptr<host::File> file, const std::uint8_t* held, std::size_t count)
        : file_(std::move(file)), held_(held), count_(count) {}

    long read(void* buffer, std::size_t size) override;
    long write(const void* buffer, std::size_t size) override { return file_->write(buffer, size); }
    bool seekToStart() override;
    std::optional<host::FileState> state() override { return file_->state(); }
    long long length() override { return file_->length(); }
    bool close() override { return file_->close(); }
    bool sync() override { return file_->sync(); }

private:
    std::unique_ptr<host::File> file_;
    const std::uint8_t* held_;
    std::size_t count_;
    std::size_t taken_ = 0;
};

}  // namespace kodaris
