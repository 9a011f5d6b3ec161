// The conversion of one text block by block: every byte classified by the
// source standard and written in the destination standard, the "$off$" and
// "$on$" markers honoured and letters counted. Knows no files and no screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "converter/block_view.h"
#include "converter/byte_scan.h"
#include "converter/code_pages.h"
#include "converter/croscii_context.h"
#include "converter/letter_substitution.h"
#include "converter/run_options.h"
#include "converter/standards.h"
#include "converter/utf8.h"

namespace kodaris {

// What the byte steps need to know of the run.
struct PassSettings {
    StandardId source;
    StandardId destination;
    LetterTable sourceTable;
    LetterTable destinationTable;
    MarkerOutput markerOutput;
    bool contextRulesOff;
    // Every character through the code pages, not only the ten letters.
    bool allCharacters = false;
};

// The letter code of the byte at p by a table search, with the guard for
// box-drawing neighbours and the case rule for Đ.
LetterCode classifyByTable(const LetterTable& table, const BlockView& block, std::ptrdiff_t p);

struct PassCounters {
    std::uint64_t bytesRead = 0;
    std::uint64_t changes = 0;       // bytes (or characters) that got a letter code
    std::uint64_t replacements = 0;  // characters the destination cannot hold, and bytes that are no UTF-8
    bool endedEarly = false;         // the input ended before the length it had when opened
    bool identical = true;           // the output is the input, byte for byte
};

// The byte steps for one file's settings, with every byte's class worked out
// once, so the per-byte work is a table look-up for all but the letters.
class BlockConverter {
public:
    explicit BlockConverter(const PassSettings& settings, const kernels::Kernel& kernel = kernels::active());

    // Converts one block of n bytes (1 to INPUT_BLOCK_SIZE) into `out`, which
    // has room for OUTPUT_BLOCK_SIZE bytes. Returns the bytes put there;
    // updates the marker state and the counters. A UTF-8 sequence that the
    // block's end cuts off is completed from the next block.
    std::size_t convert(const std::uint8_t* in, std::size_t n, std::uint8_t* out, MarkerState& markerState,
                        PassCounters& counters);
    // At the end of the input: a UTF-8 sequence still cut off is one
    // replacement. Returns the bytes put at `out`.
    std::size_t finish(std::uint8_t* out, PassCounters& counters);
    // A block went by that holds only bytes copied as they are (no '$'),
    // already in the output: the converter stands as if it had converted it.
    void passOver() { atFileStart_ = false; }

private:
    enum ByteKind : std::uint8_t {
        PLAIN,              // copied as it is
        FIXED_LETTER,       // always the same letter
        TABLE_LETTER,       // a letter unless its neighbours say otherwise
        CROSCII_CANDIDATE,  // a letter by the CROSCII context rules
        MAPPED,             // into UTF-8, or all characters: its character in the source's code page
        UTF8_START,         // from UTF-8: a byte that begins or continues a sequence
    };

    // What a block starts with: the UTF-8 sequence the last one cut off, a
    // byte-order mark. The position the block goes on from.
    std::size_t startBlock(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t& o,
                           PassCounters& counters);
    // Copies the run of bytes from p that nothing can change; where it ends.
    std::size_t copyRun(const std::uint8_t* in, std::size_t n, std::size_t p, std::uint8_t* out, std::size_t& o,
                        MarkerState state, ByteScanner::Window& window) const;
    // The byte at p (with a marker there, the byte after it); the next position.
    std::size_t convertByte(const BlockView& view, std::size_t p, std::uint8_t* out, std::size_t& o, MarkerState& state,
                            PassCounters& counters, CrosciiClassifier& croscii);
    // From UTF-8: the sequence at p; the next position.
    std::size_t convertSequence(const BlockView& view, std::size_t p, std::uint8_t* out, std::size_t& o,
                                PassCounters& counters);
    // A marker at p switches the state and puts its output at `out`; returns
    // the bytes it took (0 when none is there).
    std::size_t takeMarker(const std::uint8_t* in, std::size_t n, std::size_t p, std::uint8_t* out, std::size_t& o,
                           MarkerState& state) const;
    // The letters of a table source that the vector can swap, when every
    // one has a one-byte output.
    void prepareSubstitution();
    // Into UTF-8 from a table source, and from UTF-8 into one byte: what the
    // kernel may write itself.
    void prepareExpansion();
    void prepareContraction();
    // CROSCII: what the kernel decides itself, and what it asks of the rules.
    void prepareCroscii();
    struct CrosciiAsked {
        const BlockConverter& self;
        const BlockView& view;
        CrosciiClassifier& croscii;
    };
    static std::uint8_t resolveCroscii(void* context, std::size_t p, std::uint8_t known);
    static std::size_t undottedCroscii(void* context, std::size_t p);
    static std::size_t undrivenCroscii(void* context, std::size_t p);
    LetterCode classify(const BlockView& view, std::ptrdiff_t p, std::uint8_t byte, CrosciiClassifier& croscii) const;
    // A byte of a legacy source that is no letter.
    void putUnconverted(std::uint8_t byte, std::uint8_t* out, std::size_t& o, PassCounters& counters) const;
    void putLetter(LetterCode code, std::uint8_t* out, std::size_t& o, PassCounters& counters) const;
    // From UTF-8: the character of `length` bytes at `bytes`.
    void putCharacter(char32_t point, const std::uint8_t* bytes, std::size_t length, std::uint8_t before,
                      std::uint8_t after, std::uint8_t* out, std::size_t& o, PassCounters& counters) const;
    void putReplacement(std::uint8_t* out, std::size_t& o, PassCounters& counters) const;
    // A character beyond ASCII, other than the ten letters, into a legacy
    // destination: its byte there, else its fallback, else "?".
    void putOther(char32_t point, std::uint8_t* out, std::size_t& o, PassCounters& counters) const;
    // The sequence cut off by the last block, completed from this one; the
    // bytes of this block it took.
    std::size_t completePending(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t& o,
                                PassCounters& counters);

    PassSettings settings_;
    const kernels::Kernel& kernel_;
    const LetterTable* recognitionTable_;  // the table searched for this source
    bool fromUtf8_;
    bool intoUtf8_;
    bool atFileStart_ = true;
    ByteKind kind_[256];
    LetterCode fixedCode_[256];
    std::uint8_t letterBytes_[12][2];
    std::uint8_t letterLength_[12];
    // Into UTF-8: each byte of the source's code page as UTF-8.
    const Utf8Table* sourcePage_ = nullptr;
    // All characters between legacy standards: the code page the source's
    // other bytes are read in.
    std::optional<CodePage> sourceCodePage_;
    // From UTF-8: the code page whose bytes the destination writes; none for
    // ASCII and UTF-8.
    const ReverseTable* destinationPage_ = nullptr;
    // Bytes of the destination that read back as another character than
    // the code page's: the letters of the D-standard, CROSCII and user
    // tables. No other character is written as one of them.
    std::array<bool, 256> misread_{};
    CarriedSequence carried_;
    // Stops at every byte that is not PLAIN, and at '$'.
    ByteScanner scanner_;
    // Table sources into one-byte letters: the letters swapped in the vector.
    LetterSubstitution substitution_;
    kernels::ExpansionTables expansion_;
    kernels::ContractionTables contraction_;
    kernels::CrosciiTables croscii_;
};

}  // namespace kodaris
