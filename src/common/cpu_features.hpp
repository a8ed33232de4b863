#pragma once
// What the processor the program runs on can do beyond its build's baseline, asked once. Asked
// of the processor itself (cpuid), not through the compiler's __builtin_cpu_supports: that needs
// a runtime library record (__cpu_model) which not every target's toolchain links in (macOS
// through a cross toolchain does not).

namespace qv {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// SSSE3 (byte shuffles).
bool cpu_has_ssse3();
// AVX2, and a system that saves the wide registers across switches (without that the
// instructions fault even on a processor that has them).
bool cpu_has_avx2();
#endif

}  // namespace qv
