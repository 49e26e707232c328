// Stage one of a two-stage scanner: bit masks of the character classes over 64-byte blocks,
// from which runs and token boundaries follow by counting trailing zeros instead of testing
// every byte (StageOne.h keeps a window of them; ScanRules.h finds tokens ahead from them).
// Internal to the parser.
//
// Bit I of a block's mask stands for the block's byte I. Which bytes belong to which mask is
// the parser's class table, handed over as a TClassifierProgram whenever it changes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TBlockMasks {
    std::uint64_t Any;       // a byte of any class: where a word run stops
    std::uint64_t Separator; // where a comment's text stops being only separators
    std::uint64_t LineBreak; // where a line comment, or an unfinished string, stops
    std::uint64_t Quote;     // a string delimiter
    std::uint64_t Star;      // "*", which may close a block comment
    std::uint64_t Slash;     // "/", which may open a nested one
    std::uint64_t Common;    // a token of its own with no other meaning: a separator, an operator
};

// The bytes to look for, each with its class byte: the masks it sets, one bit each as below,
// and bit 5 (Any) for every one.
struct TClassifierProgram {
    enum : unsigned char {
        mSeparator = 1,
        mLineBreak = 2,
        mQuote = 4,
        mStar = 8,
        mSlash = 16,
        mAny = 32,
        mCommon = 64,
    };
    std::array<unsigned char, 256> Bytes{};
    std::array<unsigned char, 256> Classes{};
    std::size_t ByteCount = 0;
    // The same table by high nibble, for a classifier that looks a byte's class up by its low
    // nibble (one lookup per high nibble the table has, instead of one compare per byte):
    // Highs[G] is the G-th such high nibble, and ByLow[G] the classes of its 16 bytes.
    std::array<unsigned char, 16> Highs{};
    std::array<std::array<unsigned char, 16>, 16> ByLow{};
    std::size_t HighCount = 0;

    // MasksOf[B]: the masks byte B sets (mAny alone for a byte that only stops word runs); 0
    // for a byte of no class.
    static TClassifierProgram FromMasks(const std::array<unsigned char, 256>& MasksOf);
};

// Classifies the blocks starting at Text + 64 * FirstBlock, Blocks of them, into Out. Bytes past
// Size are classified as whatever: callers never look past the text.
using TClassifyBlocks = void (*)(const char* Text, std::size_t Size, std::size_t FirstBlock,
                                 std::size_t Blocks, const TClassifierProgram& Program,
                                 TBlockMasks* Out);

namespace BlockClassifier {
// Eight bytes at a time in a 64-bit register: runs anywhere.
void Swar(const char* Text, std::size_t Size, std::size_t FirstBlock, std::size_t Blocks,
          const TClassifierProgram& Program, TBlockMasks* Out);
// 16-byte compares, which every x86-64 processor has; null on other processors.
extern const TClassifyBlocks Sse2;
// 32-byte compares; null where the build has none, and not to be called unless HasAvx2().
extern const TClassifyBlocks Avx2;
bool HasAvx2();
// What runs on any processor of the build's kind: SSE2 on x86-64, WebAssembly's SIMD in a
// module built with it, else SWAR.
TClassifyBlocks Portable();
// The fastest one this processor runs.
TClassifyBlocks Best();
} // namespace BlockClassifier
