// The plain kernel: a byte at a time, on every machine.
#include <cstring>

#include "converter/kernels/croscii_steps.h"
#include "converter/kernels/kernel.h"
#include "converter/kernels/scalar_steps.h"

namespace kodaris::kernels {
namespace {

// Looks bytes up in `set` itself, so a stop before n is exactly a byte of the set.
std::size_t next(const ScanTests& tests, const std::uint8_t* in, std::size_t p, std::size_t n) {
    return scanBytes(tests, in, p, n);
}

// The window goes unused: nothing is stored ahead of the copy, so there is no stretch to go on
// from.
std::size_t copyUntil(const ScanTests& tests, const std::uint8_t* in, std::size_t p, std::size_t n, std::uint8_t* out,
                      std::size_t& o, ScanWindow&) {
    const std::size_t q = scanBytes(tests, in, p, n);
    std::memcpy(out + o, in + p, q - p);
    o += q - p;
    return q;
}

std::size_t substitute(const SubstitutionTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
                       std::uint8_t* out, std::size_t& o, std::uint64_t& changes) {
    if (!tables.enabled) return p;
    // Each byte puts one byte, so one offset serves the whole run. With p = 5 and o = 3 it wraps
    // to 2^64 - 2, and at q = 7 the sum wraps back to 5.
    const std::size_t shift = o - p;  // unsigned, so it may wrap
    std::size_t q = p;
    // The last byte's neighbour lies past the block: the byte steps take it.
    while (q + 1 < n && substituteByte(tables, in, q, out, shift, changes)) ++q;
    o = q + shift;
    return q;
}

std::size_t transliterate(const SubstitutionTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
                          std::uint8_t* out, std::size_t& o, std::uint64_t& changes) {
    if (!tables.enabled) return p;
    // No fixed offset here: a two-byte letter moves o by two, so the step moves o itself.
    std::size_t q = p;
    while (q + 1 < n && transliterateByte(tables, in, q, out, o, changes)) ++q;
    return q;
}

std::size_t expand(const ExpansionTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
                   std::uint8_t* out, std::size_t& o, std::uint64_t& changes) {
    // Takes the last byte too: expandedLetter counts what follows the block as no box drawing.
    return tables.enabled ? expandBytes(tables, in, p, n, out, o, changes) : p;
}

std::size_t contract(const ContractionTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
                     std::uint8_t* out, std::size_t& o, std::uint64_t& changes) {
    // The limit and the block's end are both n, so a lead byte in last place is left.
    return tables.enabled ? contractBytes(tables, in, p, n, n, out, o, changes) : p;
}

std::size_t decideCroscii(const CrosciiTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
                          std::uint8_t* out, std::size_t& o, std::uint64_t& changes, const CrosciiResolver& resolver) {
    return tables.enabled ? crosciiBytes(tables, in, p, n, n, out, o, changes, resolver) : p;
}

}  // namespace

// Filled by position: substitute and transliterate share a type, so swapping them would still
// compile.
const Kernel SCALAR = {"scalar", next, copyUntil, substitute, transliterate, expand, contract, decideCroscii};

}  // namespace kodaris::kernels
