// Any bytes as a file: every detection kernel the processor runs finds what
// the plain one finds (where the whole UTF-8 sequences end, and the first
// byte the rules look at, from each of the first few offsets), and the file
// read in pieces is detected as when read block by block, and as when the
// quiet pieces at its start go to an output while it is read: the output then
// holds exactly those bytes, and the input stands right after them. The first
// byte tells how many copies of the rest make the file, so the blocks' edges
// fall among its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "converter/kernels/detection_steps.h"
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
    bool seekTo(std::uint64_t offset) override {
        if (offset > bytes_.size()) return false;
        at_ = static_cast<std::size_t>(offset);
        return true;
    }
    long long length() override { return static_cast<long long>(bytes_.size()); }
    bool close() override { return true; }
    bool sync() override { return true; }
    std::size_t at() const { return at_; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

class SinkFile final : public host::File {
public:
    std::vector<std::uint8_t> bytes;
    long read(void*, std::size_t) override { return -1; }
    long write(const void* buffer, std::size_t size) override {
        bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(buffer),
                     static_cast<const std::uint8_t*>(buffer) + size);
        return static_cast<long>(size);
    }
    bool seekToStart() override { return false; }
    long long length() override { return static_cast<long long>(bytes.size()); }
    bool close() override { return true; }
    bool sync() override { return true; }
};

kodaris::DetectionResult detect(const std::vector<std::uint8_t>& file, std::size_t size, SinkFile* output = nullptr) {
    BytesFile input(file);
    // Kept from run to run: a fresh large block each time costs more than the scan.
    static std::vector<std::uint8_t> buffer;
    buffer.assign(size, 0);
    const kodaris::DetectionResult result =
        kodaris::scanForSourceStandard(input, file.size(), buffer.data(), size, output);
    if (output) {
        if (result.inOutput % size != 0 || output->bytes.size() != result.inOutput ||
            !std::equal(output->bytes.begin(), output->bytes.end(), file.begin()))
            std::abort();
        if (result.status == kodaris::DetectionStatus::DECIDED && result.held == 0 && input.at() != result.inOutput)
            std::abort();
    }
    return result;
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
    // Long enough for pieces to go out: the bytes from the third on as they
    // come, the first two as many times as make two pieces ahead of them,
    // when the rules pass over both (else nothing goes out).
    if (size > 3 && !kernels::STIRRING_BYTES[data[1]] && !kernels::STIRRING_BYTES[data[2]]) {
        static std::vector<std::uint8_t> late;
        late.resize(2 * INPUT_PIECE_SIZE);
        for (std::size_t i = 0; i < late.size(); i += 2) {
            late[i] = data[1];
            late[i + 1] = data[2];
        }
        late.insert(late.end(), data + 3, data + size);
        static SinkFile output;
        output.bytes.clear();
        const DetectionResult plainly = detect(late, INPUT_PIECE_SIZE);
        const DetectionResult writing = detect(late, INPUT_PIECE_SIZE, &output);
        if (plainly.status != writing.status || plainly.standard != writing.standard ||
            plainly.plainAscii != writing.plainAscii || plainly.held != writing.held)
            std::abort();
    }
    return 0;
}
