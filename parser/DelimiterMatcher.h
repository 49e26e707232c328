// Which StatementDelimiters entries a token may equal. Every token is tested, and almost none
// is a delimiter: one table read by the token's first byte and length turns most away, and
// only the candidates are compared with the entries. The class's members are declared in the
// public header, which needs its size; what they do is here. Internal to the parser.
#pragma once

#include "ParserText.h"
#include "sqlscriptsplit/Component.h"
#include "sqlscriptsplit/QueryParserComp.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#if defined(__GNUC__)
#define KS51_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define KS51_ALWAYS_INLINE inline
#endif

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

KS51_ALWAYS_INLINE bool TDelimiterMatcher::MayMatch(std::string_view Token) const {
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
KS51_ALWAYS_INLINE bool TDelimiterMatcher::Matches(std::string_view Token,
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

// The component's use, in line wherever a token is scanned.
KS51_ALWAYS_INLINE bool TQueryParserComp::IsStatementDelimiter(std::string_view Candidate) const {
    return FDelimiters.Matches(Candidate, FStatementDelimiters);
}
