// The kernel a run uses, chosen once: what the processor has, unless
// KODARIS_KERNEL names another it has.
#include <cstdlib>
#include <string_view>

#include "converter/kernels/kernel.h"

namespace kodaris::kernels {
namespace {

struct Choice {
    const Kernel* kernels[4];
    std::size_t count;
};

Choice detect() {
    Choice choice{{&SCALAR}, 1};
#if defined(__x86_64__) || defined(_M_X64)
    choice.kernels[choice.count++] = &SSE2;
#if !defined(_WIN32)
    // GCC keeps the stack of 64-bit Windows aligned to 16 bytes only, and a
    // 32-byte register spilled there may fault: Windows stays with SSE2.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) choice.kernels[choice.count++] = &AVX2;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2"))
        choice.kernels[choice.count++] = &AVX512;
#endif
#endif
    return choice;
}

const Choice& choice() {
    static const Choice found = detect();
    return found;
}

}  // namespace

std::span<const Kernel* const> available() {
    return {choice().kernels, choice().count};
}

const Kernel& active() {
    static const Kernel* const chosen = []() -> const Kernel* {
        const auto kernels = available();
        if (const char* forced = std::getenv("KODARIS_KERNEL"))
            for (const Kernel* kernel : kernels)
                if (std::string_view(forced) == kernel->name) return kernel;
        return kernels.back();
    }();
    return *chosen;
}

}  // namespace kodaris::kernels
