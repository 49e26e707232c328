// Which StatementDelimiters entries a token may equal. Every token is tested, and almost none
// is a delimiter: one table read by the token's first byte and length turns most away, and
// only the candidates are compared with the entries. Internal to the parser.
#pragma once

#include "ParserText.h"
#include "sqlscriptsplit/Component.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Which StatementDelimiters entries a token may equal: the parser's own, rebuilt when the list
// changes.
class TDelimiterMatcher {
public:
    void Build(const TStringList& Entries) noexcept;
    // Whether the token equals an entry, a-z and A-Z alike. Entries: the list it was built from.
    bool Matches(std::string_view Token, const TStringList& Entries) const;
    // Whether it may: its first byte and length are an entry's.
    bool MayMatch(std::string_view Token) const;
    // Whether a token that starts with B may.
    bool MayStartWith(unsigned char B) const;

private:
    static bool Compare(std::string_view Token, const TStringList& Entries);
    static std::uint64_t LengthBit(std::size_t Length);

    // Per first byte (A-Z folded), the lengths of the entries starting with it.
    std::array<std::uint64_t, 256> FLengths{};
    bool FEmpty = false; // an empty entry, which only an empty token equals
};

inline void TDelimiterMatcher::Build(const TStringList& Entries) noexcept {
    FLengths.fill(0);
    FEmpty = false;
    for (const std::string& Entry : Entries) {
        if (Entry.empty()) {
            FEmpty = true;
            continue;
        }
        FLengths[ParserText::UpperAZ[static_cast<unsigned char>(Entry[0])]] |=
            LengthBit(Entry.size());
    }
}

SQLSCRIPTSPLIT_INLINE bool TDelimiterMatcher::MayMatch(std::string_view Token) const {
    if (Token.empty()) return FEmpty;
    const std::uint64_t Lengths =
        FLengths[ParserText::UpperAZ[static_cast<unsigned char>(Token[0])]];
    return (Lengths & LengthBit(Token.size())) != 0;
}

inline bool TDelimiterMatcher::MayStartWith(unsigned char B) const {
    return FLengths[ParserText::UpperAZ[B]] != 0;
}

// (A token of one byte that may match does: the only entries of its length and first byte,
// a-z and A-Z alike, are that byte.)
SQLSCRIPTSPLIT_INLINE bool TDelimiterMatcher::Matches(std::string_view Token,
                                                      const TStringList& Entries) const {
    return MayMatch(Token) && (Token.size() <= 1 || Compare(Token, Entries));
}

inline bool TDelimiterMatcher::Compare(std::string_view Token, const TStringList& Entries) {
    return std::any_of(Entries.begin(), Entries.end(), [Token](const std::string& Entry) {
        return Entry.size() == Token.size() && ParserText::SameIgnoringAZCase(Token, Entry);
    });
}

// Lengths from 63 on share the last bit.
inline std::uint64_t TDelimiterMatcher::LengthBit(std::size_t Length) {
    return std::uint64_t{1} << std::min<std::size_t>(Length, 63);
}
