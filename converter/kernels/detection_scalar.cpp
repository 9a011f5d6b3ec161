// The plain scans of detection, and the choice of scans to go with a kernel.
#include "converter/kernels/detection_steps.h"
#include "converter/kernels/kernel.h"

namespace kodaris::kernels {
namespace {

std::size_t wellFormed(const std::uint8_t* in, std::size_t n, bool& multibyte) {
    return wellFormedFrom(in, 0, n, multibyte);
}

std::size_t firstStirring(const std::uint8_t* in, std::size_t n) {
    return firstStirringFrom(in, 0, n);
}

}  // namespace

const DetectionKernel SCALAR_DETECTION = {"scalar", wellFormed, firstStirring};

const DetectionKernel& detectionKernelFor(const Kernel& kernel) {
#if defined(__x86_64__) || defined(_M_X64)
    if (&kernel == &AVX512) return AVX512_DETECTION;
    if (&kernel == &AVX2) return AVX2_DETECTION;
    if (&kernel == &SSE2) return SSE2_DETECTION;
#endif
    (void)kernel;
    return SCALAR_DETECTION;
}

}  // namespace kodaris::kernels
