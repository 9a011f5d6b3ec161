// Any bytes through the library's entry points: the first bytes pick the
// matrix, the flags, a user table's text and the piece size; the rest is the
// text. One call and the converter fed in pieces must agree, a user table's
// text of any bytes must give a status, and detection must answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "converter/libkodaris/include/kodaris.h"

namespace {

int gather(void* context, const void* bytes, std::size_t len) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    out.insert(out.end(), b, b + len);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t HEADER = 5;
    if (size < HEADER) return 0;
    // The built-in letters, the table's letter x, and a few that name nothing given.
    constexpr char LETTERS[] = "aclDwiuxqU";
    const char matrix[3] = {LETTERS[data[0] % 10], data[1] & 0x80 ? '\0' : LETTERS[data[1] % 10], '\0'};
    const unsigned flags = data[2] & 0x7F;
    const std::size_t tableLength = std::min<std::size_t>(data[3], size - HEADER);
    const std::size_t piece = 1 + data[4] * 67u;
    const kodaris_user_table table{'x', data + HEADER, tableLength};
    const std::uint8_t* text = data + HEADER + tableLength;
    const std::size_t length = size - HEADER - tableLength;

    void* out = nullptr;
    std::size_t outLength = 0;
    kodaris_result result;
    const int status = kodaris_convert_tables(matrix, flags, &table, 1, text, length, &out, &outLength, &result);
    const bool converted = status == KODARIS_OK || status == KODARIS_REPLACED;
    if (converted != (out != nullptr)) std::abort();

    kodaris_converter* conv = nullptr;
    const int opened = kodaris_open_tables(&conv, matrix, flags, &table, 1);
    if (opened == KODARIS_OK) {
        std::vector<std::uint8_t> streamed;
        int written = KODARIS_OK;
        for (std::size_t at = 0; at < length && written == KODARIS_OK; at += piece)
            written = kodaris_write(conv, text + at, std::min(piece, length - at), gather, &streamed);
        const int finished = written == KODARIS_OK ? kodaris_finish(conv, gather, &streamed, nullptr) : written;
        kodaris_close(conv);
        if (finished != status) std::abort();
        if (converted &&
            (streamed.size() != outLength || (outLength > 0 && std::memcmp(streamed.data(), out, outLength))))
            std::abort();
    } else if (opened != status || conv != nullptr) {
        std::abort();
    }
    kodaris_free(out);

    char letter = 0;
    const int detected = kodaris_detect(text, length, &letter);
    if (detected == KODARIS_OK ? std::strchr("acldwiu", letter) == nullptr || letter == 0
                               : detected != KODARIS_NOT_DETECTED)
        std::abort();
    return 0;
}
