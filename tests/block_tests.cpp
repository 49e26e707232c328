// The block classifier's masks bit for bit, with each classifier this processor runs; and the
// scanner on texts long enough for tokens to cross 64-byte blocks (and 16 of them) at every
// offset, against the rules taken one character at a time.
#include "BlockClassifier.h"
#include "ParserTestSupport.h"
#include "ReferenceParser.h"

#include <gtest/gtest.h>
#include <random>
#include <type_traits>

namespace {

class ClassifierTable : public ::testing::TestWithParam<ClassifierRow> {};

// Masks of texts of every length up to a few blocks, against a byte loop over the same table.
TEST_P(ClassifierTable, MasksAreTheClassesOfEveryByte) {
    using TP = TClassifierProgram;
    std::mt19937 Random(64);
    for (int Round = 0; Round < 40; ++Round) {
        std::array<unsigned char, 256> MasksOf{};
        for (int I = 0; I < 1 + Round; ++I) {
            MasksOf[Random() % 256] = static_cast<unsigned char>(Random() % 128);
        }
        const TP Program = TP::FromMasks(MasksOf);
        for (std::size_t Size = 1; Size <= 200; Size += 1 + static_cast<std::size_t>(Round % 7)) {
            std::string Text(Size, '\0');
            for (char& C : Text)
                C = static_cast<char>(Random() % 4 == 0 ? Random() % 256 : 'a' + Random() % 8);
            const std::size_t Blocks = (Size + 63) / 64;
            std::vector<TBlockMasks> Out(Blocks);
            GetParam().Classify(Text.data(), Size, 0, Blocks, Program, Out.data());
            for (std::size_t I = 0; I < Size; ++I) {
                const unsigned char M = MasksOf[static_cast<unsigned char>(Text[I])];
                const TBlockMasks& B = Out[I / 64];
                const auto Bit = [&](std::uint64_t Mask) { return (Mask >> (I % 64)) & 1; };
                ASSERT_EQ(Bit(B.Any), M != 0 ? 1U : 0U) << "byte " << I;
                ASSERT_EQ(Bit(B.Separator), (M & TP::mSeparator) != 0 ? 1U : 0U) << "byte " << I;
                ASSERT_EQ(Bit(B.LineBreak), (M & TP::mLineBreak) != 0 ? 1U : 0U) << "byte " << I;
                ASSERT_EQ(Bit(B.Quote), (M & TP::mQuote) != 0 ? 1U : 0U) << "byte " << I;
                ASSERT_EQ(Bit(B.Star), (M & TP::mStar) != 0 ? 1U : 0U) << "byte " << I;
                ASSERT_EQ(Bit(B.Slash), (M & TP::mSlash) != 0 ? 1U : 0U) << "byte " << I;
                ASSERT_EQ(Bit(B.Common), (M & TP::mCommon) != 0 ? 1U : 0U) << "byte " << I;
            }
        }
    }
}

// A text of two-byte tokens with long tokens of each kind starting at Offset, long enough to
// cross a block: a word, a string with doubled quotes and a ";", block and line comments, a
// string that a line break ends, and runs of separators.
std::string LongTokensAt(std::size_t Offset) {
    std::string Text;
    while (Text.size() < Offset)
        Text += Text.size() + 1 == Offset ? " " : "x ";
    Text += std::string(70, 'w') + " 'it''s a string; " + std::string(60, 's') + "' /* " +
            std::string(90, 'c') + " */ -- " + std::string(80, 'l') + "\r\n'open " +
            std::string(66, 'o') + "\n" + std::string(65, ' ') + "GO;" + std::string(70, ',') +
            " end";
    return Text;
}

// Words over doubled quotes, which a string cut by a line break leaves current, at every
// offset into a block: a pair inside a word, one that starts it, one a block or the refill
// cuts, and the pairs that end no word found ahead (a third quote that opens a string, a
// comment after the pair, a pair after a string closed, the text's last character).
std::string QuotedWordsAt(std::size_t Offset) {
    std::string Text = "'cut by a line break\r\n";
    while (Text.size() < Offset)
        Text += Text.size() + 1 == Offset ? " " : "x ";
    Text += "O''Neil ''" + std::string(70, 'q') + "'' it''s,''+a''b''c;''; x''-y " +
            std::string(60, 'w') + "'''tripled' d''e 'closed' f''g x''--note\n''" +
            std::string(64, ' ') + "''';'' end\n''x'' ''";
    return Text;
}

template <typename Parser>
std::vector<std::string> GenericTrace(const std::string& Text, const ParserSettings& Settings,
                                      bool Words, TClassifyBlocks Classify = nullptr) {
    Parser P(nullptr);
    if constexpr (std::is_same_v<Parser, TQueryParserComp>)
        if (Classify != nullptr) TQueryParserCompTestAccess::SetClassifier(P, Classify);
    try {
        Apply(P, Settings);
    } catch (const Exception&) {
        // Settings the component refuses are part of the test too: it goes on with the rest.
    }
    P.SetTextToParse(Text);
    return Trace(P, Words);
}

// The scanner on long texts, with each classifier the processor runs (Swar is portable C++).
class LongTexts : public ::testing::TestWithParam<ClassifierRow> {};

// A text made for each offset into a block, with the settings it runs under in turn.
struct OffsetTextRow {
    const char* Name;
    std::string (*TextAt)(std::size_t Offset);
    std::vector<ParserSettings> Rows;
};

// Tokens that cross blocks at every offset into a block, and the masks' refill (16 blocks).
TEST_P(LongTexts, GenericRulesAtEveryOffset) {
    const OffsetTextRow Texts[] = {
        {"LongTokens",
         LongTokensAt,
         {Settings().Quotes("'").EndEnds(), Settings().Quotes("'").Specials("+").Remove(),
          Settings().Quotes("*").Specials("/")}},
        {"WordsOverDoubledQuotes",
         QuotedWordsAt,
         {Settings().Quotes("'"), Settings().Quotes("'").Remove(),
          Settings().Quotes("'").Specials("+").EndEnds(), Settings().Quotes("''")}},
    };
    std::vector<std::size_t> Offsets;
    for (std::size_t Offset = 0; Offset < 130; ++Offset)
        Offsets.push_back(Offset);
    for (std::size_t Offset = 16 * 64 - 200; Offset < 16 * 64 + 70; ++Offset)
        Offsets.push_back(Offset);
    for (const OffsetTextRow& Row : Texts) {
        for (const std::size_t Offset : Offsets) {
            const std::string Text = Row.TextAt(Offset);
            const ParserSettings& S = Row.Rows[Offset % Row.Rows.size()];
            const bool Words = Offset % 5 == 0;
            ASSERT_EQ(GenericTrace<TQueryParserComp>(Text, S, Words, GetParam().Classify),
                      GenericTrace<TReferenceParser>(Text, S, Words))
                << Row.Name << ", offset " << Offset;
        }
    }
}

// Long random texts of the characters every rule turns on, against the reference.
TEST_P(LongTexts, GenericRulesOnLongRandomTexts) {
    const std::string Alphabet = "ab'\"*-/ ;,\r\n\tGOx+";
    std::mt19937 Random(1216);
    for (int I = 0; I < 300; ++I) {
        std::string Text;
        while (Text.size() < 200 + Random() % 1200) {
            const char C = Alphabet[Random() % Alphabet.size()];
            Text.append(Random() % 6 == 0 ? 1 + Random() % 90 : 1, C);
        }
        static const char* const Strings[] = {"", "'", "'\"", "''", "*", "-"};
        static const char* const Specials[] = {"", "+", "/", "x"};
        ParserSettings S =
            Settings().Quotes(Strings[Random() % 6]).Specials(Specials[Random() % 4]);
        if (Random() % 2 == 0) S.Remove();
        if (Random() % 2 == 0) S.EndEnds();
        if (Random() % 4 == 0) S.Delimiters({"x", "", "--"});
        const bool Words = Random() % 3 == 0;
        ASSERT_EQ(GenericTrace<TQueryParserComp>(Text, S, Words, GetParam().Classify),
                  GenericTrace<TReferenceParser>(Text, S, Words))
            << "text " << Quoted(Text);
    }
}

// Each client's rules, taken in runs, give what they give one character at a time on long
// texts of the characters the clients treat specially.
TEST_P(LongTexts, DialectsAsOneCharacterAtATime) {
    const std::string Alphabet = DialectAlphabet();
    std::mt19937 Random(2026);
    for (int I = 0; I < 250; ++I) {
        std::string Text;
        while (Text.size() < 100 + Random() % 1300) {
            const char C = Alphabet[Random() % Alphabet.size()];
            Text.append(Random() % 5 == 0 ? 1 + Random() % 80 : 1, C);
        }
        const auto Dialect = EveryDialectButGeneric(static_cast<std::uint64_t>(I));
        ASSERT_EQ(DialectTrace(Dialect, Text, false, false, GetParam().Classify),
                  DialectTrace(Dialect, Text, true))
            << "dialect " << Dialect << " text " << Quoted(Text);
    }
}

INSTANTIATE_TEST_SUITE_P(Classifiers, ClassifierTable, ::testing::ValuesIn(Classifiers()),
                         [](const auto& Info) { return std::string(Info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Classifiers, LongTexts, ::testing::ValuesIn(Classifiers()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
