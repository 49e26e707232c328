// Stage one of the scanner: the block classifier's masks over a window of the text, which the
// state machine's runs read instead of testing every byte. A run (a word, a string's text, a
// comment's text) ends at the first byte of a class that may end it: one count of trailing
// zeros per 64 bytes, and no branch per byte to mispredict where the run ends. Internal to the
// parser; the component holds one and refreshes it when its classes or its text change.
#pragma once

#include "BlockClassifier.h"
#include "sqlscriptsplit/Export.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

// Which bytes end a run, as a function of a block's masks. Each run names one.
namespace RunStops {
inline std::uint64_t AnyClass(const TBlockMasks& M) {
    return M.Any;
}
inline std::uint64_t LineBreak(const TBlockMasks& M) {
    return M.LineBreak;
}
inline std::uint64_t Star(const TBlockMasks& M) {
    return M.Star;
}
inline std::uint64_t StarOrSlash(const TBlockMasks& M) {
    return M.Star | M.Slash;
}
inline std::uint64_t NoSeparator(const TBlockMasks& M) {
    return ~M.Separator;
}
} // namespace RunStops

class TStageOne {
public:
    explicit TStageOne(TClassifyBlocks Classify) : FClassify(Classify) {}

    // The scanner's classes changed (ClassOf: its class bits per byte; IsCommon: whether a byte
    // is a token of its own with no other meaning): what the masks hold.
    template <typename ClassOf, typename IsCommon>
    void SetClasses(ClassOf Class, IsCommon Common, unsigned char Separator,
                    unsigned char LineBreak, unsigned char Quote, unsigned char Star,
                    unsigned char Slash) {
        std::array<unsigned char, 256> MasksOf{};
        for (std::size_t B = 0; B < 256; ++B) {
            const unsigned char C = Class(B);
            if (C == 0) continue;
            using TP = TClassifierProgram;
            unsigned char M = TP::mAny;
            if ((C & Separator) != 0) M |= TP::mSeparator;
            if ((C & LineBreak) != 0) M |= TP::mLineBreak;
            if ((C & Quote) != 0) M |= TP::mQuote;
            if ((C & Star) != 0) M |= TP::mStar;
            if ((C & Slash) != 0) M |= TP::mSlash;
            if (Common(B)) M |= TP::mCommon;
            MasksOf[B] = M;
        }
        FProgram = TClassifierProgram::FromMasks(MasksOf);
        Forget();
    }
    // The text changed, or the classes: nothing classified holds.
    void Forget() { FCount = 0; }
    void SetClassifier(TClassifyBlocks Classify) {
        FClassify = Classify;
        Forget();
    }

    // The first position from Pos, short of Last, whose byte is in Stop's mask; Last if none.
    // Last is at most the text's size.
    template <typename Stops>
    SQLSCRIPTSPLIT_INLINE std::size_t FirstOf(std::string_view Text, std::size_t Pos,
                                              std::size_t Last, Stops Stop) {
        while (Pos < Last) {
            const std::size_t Block = Pos / 64;
            const std::uint64_t Bits = Stop(MasksAt(Text, Block)) >> (Pos % 64);
            if (Bits != 0)
                return std::min(Pos + static_cast<std::size_t>(std::countr_zero(Bits)), Last);
            Pos = (Block + 1) * 64;
        }
        return Last;
    }

    // The masks of a block of the text, classified as needed.
    SQLSCRIPTSPLIT_INLINE const TBlockMasks& MasksAt(std::string_view Text, std::size_t Block) {
        // (Unsigned: a block before the window wraps round to a large number.)
        if (Block - FFirst >= FCount) Refill(Text, Block);
        return FWindow[Block - FFirst];
    }

private:
    // The window moves a window at a time as the scan goes forward; a scan sent back (a new
    // text, Reset) starts it again where it stands.
    SQLSCRIPTSPLIT_NOINLINE void Refill(std::string_view Text, std::size_t Block) {
        const std::size_t Blocks = (Text.size() + 63) / 64;
        FFirst = Block;
        FCount = std::min<std::size_t>(FWindow.size(), Blocks - Block);
        FClassify(Text.data(), Text.size(), FFirst, FCount, FProgram, FWindow.data());
    }

    TClassifyBlocks FClassify;
    TClassifierProgram FProgram;
    std::size_t FFirst = 0;
    std::size_t FCount = 0;
    std::array<TBlockMasks, 16> FWindow{};
};
