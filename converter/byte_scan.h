// Finds the next byte of a block that can change, a vector register at a time
// where the kernel has one (converter/kernels/), a byte at a time elsewhere.
// Most text is bytes that pass through as they are; this is where the pass
// spends its time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "converter/kernels/kernel.h"

namespace kodaris {

class ByteScanner {
public:
    using ByteSet = std::array<bool, 256>;
    using Window = kernels::ScanWindow;

    // The bytes to stop at. Those below 0x80 are compared exactly; where the
    // set holds any byte from 0x80 up, the vector scan stops at every such
    // byte, and the caller passes over those that are not in the set (in
    // Croatian text nearly every one is a letter).
    explicit ByteScanner(const ByteSet& set, const kernels::Kernel& kernel = kernels::active()) : kernel_(&kernel) {
        tests_.set = set;
        for (int b = 0x80; b < 256; ++b) tests_.highBytes = tests_.highBytes || set[b];
        // A byte from 0x40 to 0x7F whose other case is in the set too is
        // tested once for both, with bit 5 cleared: CROSCII's "[\]^" and
        // "{|}~" are one range then, "@" and "`" one byte.
        ByteSet folded{};
        ByteSet single{};
        for (int b = 0; b < 0x80; ++b) {
            if (!set[b]) continue;
            if (b >= 0x40 && set[b ^ 0x20])
                folded[b & 0xDF] = true;
            else
                single[b] = true;
        }
        // Bytes next to each other are one range, folded or not: the end of
        // a run (NUL to '!') is one too.
        for (int b = 0; b < 0x80; ++b) {
            for (const bool fold : {true, false}) {
                const ByteSet& bytes = fold ? folded : single;
                if (!bytes[b] || (b > 0 && bytes[b - 1])) continue;
                int last = b;
                while (last + 1 < 0x80 && bytes[last + 1]) ++last;
                if (!add(fold, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(last))) return;
            }
        }
        tests_.vector = true;
    }

    bool stopsAt(std::uint8_t byte) const { return tests_.set[byte]; }

    // The first position from p on (at most n) whose byte may be in the set.
    std::size_t next(const std::uint8_t* in, std::size_t p, std::size_t n) const {
        return kernel_->next(tests_, in, p, n);
    }

    // Copies the bytes from p up to the next that may be in the set into
    // out + o, and moves o on by as many; returns that byte's position. The
    // vector scan stores whole pieces: bytes past the copy, up to where
    // input byte n would go, may be written, where `out` must have room for
    // them. The window carries what a stored piece showed to the next call.
    std::size_t copyUntil(const std::uint8_t* in, std::size_t p, std::size_t n, std::uint8_t* out, std::size_t& o,
                          Window& window) const {
        return kernel_->copyUntil(tests_, in, p, n, out, o, window);
    }

private:
    bool add(bool folded, std::uint8_t first, std::uint8_t last) {
        constexpr std::size_t MAX = kernels::ScanTests::MAX_TESTS;
        if (tests_.exactCount + tests_.foldedCount + tests_.rangeCount == MAX) return false;  // byte by byte then
        if (first != last)
            tests_.ranges[tests_.rangeCount++] = {folded, kernels::broadcast(first),
                                                  kernels::broadcast(static_cast<std::uint8_t>(last - first))};
        else if (folded)
            tests_.folded[tests_.foldedCount++] = kernels::broadcast(first);
        else
            tests_.exact[tests_.exactCount++] = kernels::broadcast(first);
        return true;
    }

    const kernels::Kernel* kernel_;
    kernels::ScanTests tests_;
};

}  // namespace kodaris
