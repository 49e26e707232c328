// Which StatementDelimiters entries a token may equal. Every token is tested, and almost none
// is a delimiter: one table read by the token's first byte and length turns most away, and
// only the candidates are compared with the entries. Internal to the parser.
#pragma once

#include "ParserText.h"
#include "sqlscriptsplit/Component.h"
#include "sqlscriptsplit/QueryParserComp.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

class TDelimiterMatcher {
public:
    // Learns the entries; cannot fail.
    void Build(const TStringList& Entries) noexcept {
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
        FBuiltFrom = Entries.ChangeCount();
        FBuilt = true;
    }
    bool IsFor(const TStringList& Entries) const {
        return FBuilt && FBuiltFrom == Entries.ChangeCount();
    }
    // Whether the token equals an entry, a-z and A-Z alike. Entries: the list it was built from.
#if defined(__GNUC__)
    [[gnu::always_inline]]
#endif
    bool
    Matches(std::string_view Token, const TStringList& Entries) const {
        if (Token.empty()) return FEmpty;
        const std::uint64_t Lengths =
            FLengths[ParserText::UpperAZ[static_cast<unsigned char>(Token[0])]];
        return (Lengths & LengthBit(Token.size())) != 0 && Compare(Token, Entries);
    }

private:
    static bool Compare(std::string_view Token, const TStringList& Entries) {
        return std::any_of(Entries.begin(), Entries.end(), [Token](const std::string& Entry) {
            return Entry.size() == Token.size() && ParserText::SameIgnoringAZCase(Token, Entry);
        });
    }

    // Lengths from 63 on share the last bit.
    static std::uint64_t LengthBit(std::size_t Length) {
        return std::uint64_t{1} << std::min<std::size_t>(Length, 63);
    }

    // Per first byte (A-Z folded), the lengths of the entries starting with it.
    std::array<std::uint64_t, 256> FLengths{};
    bool FEmpty = false; // an empty entry, which only an empty token equals
    std::uint64_t FBuiltFrom = 0;
    bool FBuilt = false;
};

// The component's two uses, in line wherever a token is scanned.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void
TQueryParserComp::RefreshDelimiters() {
    if (!FDelimiters->IsFor(FStatementDelimiters)) FDelimiters->Build(FStatementDelimiters);
}

#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline bool
TQueryParserComp::IsStatementDelimiter(std::string_view Candidate) const {
    return FDelimiters->Matches(Candidate, FStatementDelimiters);
}
