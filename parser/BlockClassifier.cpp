#include "BlockClassifier.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KS51_X86_64 1
// Windows' ABI keeps the stack 16-byte aligned, and mingw's compiler spills 32-byte vectors
// there as if it were 32: no AVX2 in the Windows build (its classifier is SSE2).
#if !defined(_WIN32)
#define KS51_AVX2 1
#endif
#endif

TClassifierProgram TClassifierProgram::FromMasks(const std::array<unsigned char, 256>& MasksOf) {
    TClassifierProgram P;
    for (std::size_t B = 0; B < 256; ++B) {
        if (MasksOf[B] == 0) continue;
        const auto Class = static_cast<unsigned char>(MasksOf[B] | mAny);
        P.Bytes[P.ByteCount] = static_cast<unsigned char>(B);
        P.Classes[P.ByteCount++] = Class;
        // (Bytes come in order: a new high nibble starts a new group.)
        const auto High = static_cast<unsigned char>(B >> 4);
        if (P.HighCount == 0 || P.Highs[P.HighCount - 1] != High) P.Highs[P.HighCount++] = High;
        P.ByLow[P.HighCount - 1][B & 15] = Class;
    }
    return P;
}

namespace {

namespace Swar {

// Eight bytes in a 64-bit word; a compare leaves 0x80 in each byte that matched.
struct TVec {
    using T = std::uint64_t;
    static constexpr std::size_t Width = 8;
    static constexpr bool Shuffles = false; // no lookup by low nibble: a compare per byte
    static constexpr T Lows = 0x0101010101010101;
    static T Load(const unsigned char* P) {
        T V = 0;
        for (std::size_t I = 0; I < 8; ++I)
            V |= T{P[I]} << (8 * I);
        return V;
    }
    static T Zero() { return 0; }
    static T Splat(unsigned char B) { return Lows * B; }
    static T Or(T A, T B) { return A | B; }
    static T And(T A, T B) { return A & B; }
    static T Equal(T A, T B) {
        const T X = A ^ B; // zero bytes where equal
        const T NonZero = ((X & (Lows * 0x7f)) + Lows * 0x7f) | X;
        return ((~NonZero & (Lows * 0x80)) >> 7) * 0xff;
    }
    // Bit 7 - Up of each byte, gathered into the low 8 bits.
    template <unsigned Up> static std::uint64_t HighBits(T V) {
        return (((V >> (7 - Up)) & Lows) * 0x0102040810204080) >> 56;
    }
};
#define KS51_TARGET
#include "BlockClassifierBody.h"
#undef KS51_TARGET

} // namespace Swar

#if defined(KS51_X86_64)
namespace Sse2 {

struct TVec {
    using T = __m128i;
    static constexpr std::size_t Width = 16;
    static constexpr bool Shuffles = false; // (the lookup needs SSSE3)
    static T Load(const unsigned char* P) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    }
    static T Zero() { return _mm_setzero_si128(); }
    static T Splat(unsigned char B) { return _mm_set1_epi8(static_cast<char>(B)); }
    static T Or(T A, T B) { return _mm_or_si128(A, B); }
    static T And(T A, T B) { return _mm_and_si128(A, B); }
    static T Equal(T A, T B) { return _mm_cmpeq_epi8(A, B); }
    // Bit 7 - Up of each byte: shifted up to bit 7, which the byte mask reads (a 16-bit shift
    // brings only lower bits of the lane's low byte into the high byte's low bits).
    template <unsigned Up> static std::uint64_t HighBits(T V) {
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(V, Up))));
    }
};
#define KS51_TARGET
#include "BlockClassifierBody.h"
#undef KS51_TARGET

} // namespace Sse2
#endif

#if defined(KS51_AVX2)
namespace Avx2 {

#define KS51_TARGET [[gnu::target("avx2")]]
struct TVec {
    using T = __m256i;
    static constexpr std::size_t Width = 32;
    static constexpr bool Shuffles = true;
    // A 16-byte table in both 16-byte lanes, and each byte's entry by its low nibble.
    KS51_TARGET static T LoadTable(const unsigned char* P) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)));
    }
    KS51_TARGET static T Lookup(T Table, T Low) { return _mm256_shuffle_epi8(Table, Low); }
    KS51_TARGET static T HighNibbles(T V) {
        return _mm256_and_si256(_mm256_srli_epi16(V, 4), _mm256_set1_epi8(0x0f));
    }
    KS51_TARGET static T LowNibbles(T V) { return _mm256_and_si256(V, _mm256_set1_epi8(0x0f)); }
    KS51_TARGET static T Load(const unsigned char* P) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P));
    }
    KS51_TARGET static T Zero() { return _mm256_setzero_si256(); }
    KS51_TARGET static T Splat(unsigned char B) { return _mm256_set1_epi8(static_cast<char>(B)); }
    KS51_TARGET static T Or(T A, T B) { return _mm256_or_si256(A, B); }
    KS51_TARGET static T And(T A, T B) { return _mm256_and_si256(A, B); }
    KS51_TARGET static T Equal(T A, T B) { return _mm256_cmpeq_epi8(A, B); }
    template <unsigned Up> KS51_TARGET static std::uint64_t HighBits(T V) {
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(V, Up))));
    }
};
#include "BlockClassifierBody.h"
#undef KS51_TARGET

} // namespace Avx2
#endif

#if defined(__wasm_simd128__)
// WebAssembly's 128-bit SIMD, where the module is built for it (a module either has it or
// not: the runtime picks the module, not the function).
namespace Simd128 {

struct TVec {
    using T = v128_t;
    static constexpr std::size_t Width = 16;
    static constexpr bool Shuffles = true; // swizzle looks bytes up by their low nibble
    static T LoadTable(const unsigned char* P) { return wasm_v128_load(P); }
    static T Lookup(T Table, T Low) { return wasm_i8x16_swizzle(Table, Low); }
    static T HighNibbles(T V) { return wasm_u8x16_shr(V, 4); }
    static T LowNibbles(T V) { return wasm_v128_and(V, wasm_i8x16_splat(0x0f)); }
    static T Load(const unsigned char* P) { return wasm_v128_load(P); }
    static T Zero() { return wasm_i64x2_splat(0); }
    static T Splat(unsigned char B) { return wasm_i8x16_splat(static_cast<signed char>(B)); }
    static T Or(T A, T B) { return wasm_v128_or(A, B); }
    static T And(T A, T B) { return wasm_v128_and(A, B); }
    static T Equal(T A, T B) { return wasm_i8x16_eq(A, B); }
    // (Bytes shift on their own here: no bits come in from a neighbour.)
    template <unsigned Up> static std::uint64_t HighBits(T V) {
        return static_cast<std::uint64_t>(wasm_i8x16_bitmask(wasm_i8x16_shl(V, Up)));
    }
};
#define KS51_TARGET
#include "BlockClassifierBody.h"
#undef KS51_TARGET

} // namespace Simd128
#endif

} // namespace

namespace BlockClassifier {

void Swar(const char* Text, std::size_t Size, std::size_t FirstBlock, std::size_t Blocks,
          const TClassifierProgram& Program, TBlockMasks* Out) {
    ::Swar::ClassifyBlocks(Text, Size, FirstBlock, Blocks, Program, Out);
}

#if defined(KS51_X86_64)
const TClassifyBlocks Sse2 = ::Sse2::ClassifyBlocks;
#else
const TClassifyBlocks Sse2 = nullptr;
#endif

#if defined(KS51_AVX2)
const TClassifyBlocks Avx2 = ::Avx2::ClassifyBlocks;
bool HasAvx2() {
    return __builtin_cpu_supports("avx2");
}
#else
const TClassifyBlocks Avx2 = nullptr;
bool HasAvx2() {
    return false;
}
#endif

TClassifyBlocks Portable() {
#if defined(KS51_X86_64)
    return Sse2;
#elif defined(__wasm_simd128__)
    return ::Simd128::ClassifyBlocks;
#else
    return Swar;
#endif
}

TClassifyBlocks Best() {
    return HasAvx2() ? Avx2 : Portable();
}

} // namespace BlockClassifier
