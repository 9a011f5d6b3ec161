// Finds the standard a file is written in: UTF-8 when the whole file is
// UTF-8 by its form; otherwise the first byte that only one of the
// detectable standards can explain, checked against the rest of the text.
#pragma once

#include <cstdint>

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

enum class DetectionStatus { DECIDED, NOT_DETECTED, READ_FAILED };

struct DetectionResult {
    DetectionStatus status;
    StandardId standard = UNDETECTED;
    // NOT_DETECTED, and no byte lies above 0x7F and no CROSCII character is a
    // letter by the context rules (an empty file too): the text is plain ASCII.
    bool plainAscii = false;
};

// No byte above 0x7F and no CROSCII character that the context rules make a letter.
bool isPlainAsciiBlock(const BlockView& block);

// Reads the input block by block into `block` (INPUT_BLOCK_SIZE bytes), no
// further than `length` bytes: on to its end while it is UTF-8 by its form
// (a file that is well-formed UTF-8 throughout, with a character beyond
// ASCII, is UTF-8), and until a byte decides. The bytes from 0x80 up in the
// blocks read to decide then check an 8-bit decision: when fewer than half
// are letters of the decided standard and another 8-bit standard reads more
// of them as letters, the one that reads the most is the source. On a
// decision the input is positioned at its start again. Writes nothing and
// reports nothing: the caller owns messages and files.
DetectionResult scanForSourceStandard(host::File& input, std::uint64_t length, std::uint8_t* block);

}  // namespace kodaris
