// The byte-by-byte form of the CROSCII kernel: the whole of it in the plain
// kernel, and the first byte and last pieces of a block in the vector ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "converter/croscii_context.h"
#include "converter/kernels/kernel.h"

namespace kodaris::kernels {

// A letter code's bytes (or, for none, the byte itself) at out + o. Both
// bytes of a letter are written, whatever its length: the output has room.
inline void putCroscii(const CrosciiTables& t, std::uint8_t byte, std::uint8_t code, std::uint8_t* out, std::size_t& o,
                       std::uint64_t& changes) {
    if (code == NOT_A_LETTER) {
        out[o++] = byte;
        return;
    }
    out[o] = t.letter[code][0];
    out[o + 1] = t.letter[code][1];
    o += t.length[code];
    ++changes;
}

// The bytes from q up to `end` at out + o, each read with its neighbours as
// the block view reads them (a colon before the block, NUL after its n
// bytes), up to the first LEAVE byte. Returns where it stopped.
inline std::size_t crosciiBytes(const CrosciiTables& t, const std::uint8_t* in, std::size_t q, std::size_t end,
                                std::size_t n, std::uint8_t* out, std::size_t& o, std::uint64_t& changes,
                                const CrosciiResolver& resolver) {
    for (; q < end; ++q) {
        const std::uint8_t byte = in[q];
        const CrosciiTables::Kind kind = t.kind[byte];
        if (kind == CrosciiTables::PLAIN) {
            out[o++] = byte;
            continue;
        }
        if (kind == CrosciiTables::LEAVE) break;
        LetterCode code = NOT_A_LETTER;
        if (kind == CrosciiTables::LOCAL)
            code = crosciiLetterBeside(q > 0 ? in[q - 1] : ':', byte, q + 1 < n ? in[q + 1] : 0x00);
        if (code == NOT_A_LETTER) code = resolver.classify(resolver.context, q, 0);
        putCroscii(t, byte, code, out, o, changes);
    }
    return q;
}

}  // namespace kodaris::kernels
