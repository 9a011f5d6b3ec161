// Any bytes as a file: every detection kernel the processor runs finds what
// the plain one finds (where the whole UTF-8 sequences end, and the first
// byte the rules look at, from each of the first few offsets), and the file
// read in pieces is detected as when read block by block. The first byte
// tells how many copies of the rest make the file, so the blocks' edges
// fall among its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "converter/kernels/kernel.h"
#include "converter/source_detection.h"

namespace {

class BytesFile final : public host::File {
public:
    explicit BytesFile(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    long read(void* buffer, std::size_t size) override {
        // Short reads now and then, as from a pipe.
        const std::size_t give = std::min({size, bytes_.size() - at_, at_ % 3 == 1 ? std::size_t{700} : size});
        std::memcpy(buffer, bytes_.data() + at_, give);
        at_ += give;
        return static_cast<long>(give);
    }
    long write(const void*, std::size_t) override { return -1; }
    bool seekToStart() override {
        at_ = 0;
        return true;
    }
    long long length() override { return static_cast<long long>(bytes_.size()); }
    bool close() override { return true; }
    bool sync() override { return true; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

kodaris::DetectionResult detect(const std::vector<std::uint8_t>& file, std::size_t size) {
    BytesFile input(file);
    std::vector<std::uint8_t> buffer(size);
    return kodaris::scanForSourceStandard(input, file.size(), buffer.data(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kodaris;
    if (size < 2) return 0;
    const kernels::DetectionKernel& plain = kernels::detectionKernelFor(kernels::SCALAR);
    for (std::size_t from = 1; from < std::min<std::size_t>(size, 5); ++from) {
        // A copy of exactly the bytes, so that the sanitizer catches any read past them.
        const std::vector<std::uint8_t> bytes(data + from, data + size);
        bool plainMultibyte = false;
        const std::size_t plainWhole = plain.wellFormed(bytes.data(), bytes.size(), plainMultibyte);
        const std::size_t plainStirring = plain.firstStirring(bytes.data(), bytes.size());
        for (const kernels::Kernel* kernel : kernels::available()) {
            const kernels::DetectionKernel& scans = kernels::detectionKernelFor(*kernel);
            bool multibyte = false;
            if (scans.wellFormed(bytes.data(), bytes.size(), multibyte) != plainWhole) std::abort();
            if (multibyte != plainMultibyte) std::abort();
            if (scans.firstStirring(bytes.data(), bytes.size()) != plainStirring) std::abort();
        }
    }

    std::vector<std::uint8_t> file;
    for (int copies = 1 + data[0] % 24; copies > 0; --copies) file.insert(file.end(), data + 1, data + size);
    const DetectionResult byBlock = detect(file, INPUT_BLOCK_SIZE);
    const DetectionResult byPiece = detect(file, INPUT_PIECE_SIZE);
    if (byBlock.status != byPiece.status || byBlock.standard != byPiece.standard ||
        byBlock.plainAscii != byPiece.plainAscii)
        std::abort();
    return 0;
}
