// What the parser, its dialects and the tests' one-character reference share besides the
// scanning rules: the fixed messages, the separators, the one case folding, the check of the
// two character properties, and the small text tests the clients' rules are made of.
// Internal to the parser; not part of its interface.
#pragma once

#include "sqlscriptsplit/Component.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ParserText {

inline const char* const NoTextMessage = "You must set the TextToParse property first.";
inline const char* const IllegalSpecialMessage = "Illegal special character.";
inline const char* const IllegalDelimiterMessage = "Illegal string delimiter.";
inline const char* const InvalidVariableMessage = "Invalid variable name.";
inline const char* const UnknownReadErrorMessage = "the read failed";

// Whether the character at I ends a line: a line feed, or a carriage return that none follows
// (then the line feed ends it). Lines are counted so everywhere.
inline bool EndsLine(std::string_view Text, std::size_t I) {
    return Text[I] == '\n' || (Text[I] == '\r' && (I + 1 == Text.size() || Text[I + 1] != '\n'));
}

// How many characters from From to To end a line (EndsLine), 16 at a time where a line
// feed may follow each: a statement's line is counted on from the one before, over every
// byte of a script.
inline std::size_t CountLineEnds(std::string_view Text, std::size_t From, std::size_t To) {
    using TBytes = unsigned char __attribute__((vector_size(16)));
    using TCounts = signed char __attribute__((vector_size(16)));
    const char* const Data = Text.data();
    std::size_t Ends = 0;
    std::size_t I = From;
    // Lanes of 0 or -1 per line end, at most 31 deep: eight lanes sum to less than 256, and
    // one multiplication adds them up (a lane at a time cost a statement more than its count).
    const auto SumOfLanes = [](TCounts Counts) {
        const TBytes Lanes = reinterpret_cast<TBytes>(-Counts);
        std::uint64_t Halves[2];
        std::memcpy(Halves, &Lanes, 16);
        constexpr std::uint64_t Ones = 0x0101010101010101;
        return static_cast<std::size_t>((Halves[0] * Ones >> 56) + (Halves[1] * Ones >> 56));
    };
    // The line ends of the block at At: -1 in each lane whose byte ends a line (a byte and the
    // one after it, so a block stops one short of the text's end).
    const auto BlockEnds = [Data](std::size_t At) {
        TBytes Here;
        TBytes Next;
        std::memcpy(&Here, Data + At, 16);
        std::memcpy(&Next, Data + At + 1, 16);
        return reinterpret_cast<TCounts>((Here == '\n') | ((Here == '\r') & (Next != '\n')));
    };
    while (I + 17 <= std::min(To + 1, Text.size())) {
        TCounts Counts{}; // over at most 31 blocks
        for (int Block = 0; Block < 31 && I + 17 <= std::min(To + 1, Text.size()); ++Block, I += 16)
            Counts += BlockEnds(I);
        Ends += SumOfLanes(Counts);
    }
    // The rest, shorter than a block (all of it between most statements), as one block whose
    // lanes from To on are masked off, where the text has the bytes to load.
    if (I < To && I + 17 <= Text.size()) {
        constexpr TBytes Lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        return Ends + SumOfLanes(BlockEnds(I) & (Lane < static_cast<unsigned char>(To - I)));
    }
    const auto* const Bytes = reinterpret_cast<const unsigned char*>(Data);
    for (const std::size_t Paired = std::min(To, Text.size() - 1); I < Paired; ++I)
        Ends += static_cast<std::size_t>((Bytes[I] == '\n') |
                                         ((Bytes[I] == '\r') & (Bytes[I + 1] != '\n')));
    for (; I < To; ++I) // (the text's last byte)
        Ends += EndsLine(Text, I);
    return Ends;
}

// Every failure goes through here.
[[noreturn]] inline void Fail(const char* Message) {
    throw Exception(Message);
}

inline constexpr std::array<bool, 256> SeparatorTable = [] {
    std::array<bool, 256> T{};
    for (int C : {'\t', '\n', '\r', ' ', ',', ';'})
        T[static_cast<std::size_t>(C)] = true;
    return T;
}();

inline bool IsSeparator(int C) {
    return SeparatorTable[static_cast<unsigned char>(C)];
}

// The only case folding there is: a-z onto A-Z, whatever the locale.
inline constexpr std::array<unsigned char, 256> UpperAZ = [] {
    std::array<unsigned char, 256> T{};
    for (std::size_t C = 0; C < 256; ++C)
        T[C] = static_cast<unsigned char>(C >= 'a' && C <= 'z' ? C - ('a' - 'A') : C);
    return T;
}();

// B is at least as long as A.
inline bool SameIgnoringAZCase(std::string_view A, std::string_view B) {
    for (std::size_t I = 0; I < A.size(); ++I) {
        if (UpperAZ[static_cast<unsigned char>(A[I])] != UpperAZ[static_cast<unsigned char>(B[I])])
            return false;
    }
    return true;
}

inline bool Contains(const std::string& S, char C) {
    return S.find(C) != std::string::npos;
}

// A character may not be special or a string delimiter when it is a separator, occurs in a
// statement delimiter entry, or already belongs to the other of the two sets.
inline void Validate(const std::string& Value, const TStringList& StatementDelimiters,
                     const std::string& OtherSet, const char* Message) {
    for (char C : Value) {
        for (const std::string& Entry : StatementDelimiters) {
            if (Contains(Entry, C)) Fail(Message);
        }
        if (IsSeparator(C) || Contains(OtherSet, C)) Fail(Message);
    }
}

// Room for one more element, made before a state moves so that the push after it cannot fail;
// grown geometrically, as a reserve of one more at a time is quadratic.
template <typename Vector> void MakeRoomForOne(Vector& Items) {
    if (Items.size() == Items.capacity()) Items.reserve(Items.size() < 4 ? 4 : 2 * Items.size());
}

// What a reported statement is trimmed of.
inline bool IsBlank(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

// The part of Text from From to To without the blanks around it (empty: at To).
struct TTrimmed {
    std::size_t First;
    std::size_t Last;
};
inline TTrimmed Trimmed(const char* Text, std::size_t From, std::size_t To) {
    while (From < To && IsBlank(Text[From]))
        ++From;
    while (To > From && IsBlank(Text[To - 1]))
        --To;
    return {From, To};
}

inline bool IsKeyword(std::string_view Word, std::string_view Keyword) {
    return Word.size() == Keyword.size() && SameIgnoringAZCase(Word, Keyword);
}

inline bool IsBlankOrTab(char C) {
    return C == ' ' || C == '\t';
}

inline bool IsLineBreak(char C) {
    return C == '\n' || C == '\r';
}

inline bool IsAsciiLetter(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// Where the line holding From ends: at its line break, or at the text's end.
inline std::size_t LineEnd(std::string_view Text, std::size_t From) {
    while (From < Text.size() && !IsLineBreak(Text[From]))
        ++From;
    return From;
}

// Whether only blanks and tabs stand before Pos on its line.
inline bool AtLineStart(std::string_view Text, std::size_t Pos) {
    while (Pos > 0 && IsBlankOrTab(Text[Pos - 1]))
        --Pos;
    return Pos == 0 || IsLineBreak(Text[Pos - 1]);
}

// The run of ASCII letters at From.
inline std::string_view LettersAt(std::string_view Text, std::size_t From) {
    std::size_t End = From;
    while (End < Text.size() && IsAsciiLetter(Text[End]))
        ++End;
    return Text.substr(From, End - From);
}

// The length of the UTF-8 character Text begins with, when it is a whole one of more than a
// byte; else 1 (0 for no text).
inline std::size_t Utf8SequenceLength(std::string_view Text) {
    if (Text.empty()) return 0;
    const auto Byte = [Text](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
    const unsigned char Lead = Byte(0);
    const std::size_t Length = Lead >= 0xC2 && Lead <= 0xDF   ? 2
                               : Lead >= 0xE0 && Lead <= 0xEF ? 3
                               : Lead >= 0xF0 && Lead <= 0xF4 ? 4
                                                              : 1;
    if (Length > Text.size()) return 1;
    for (std::size_t I = 1; I < Length; ++I)
        if ((Byte(I) & 0xC0) != 0x80) return 1;
    return Length;
}

// Whether Text is UTF-8 throughout (overlong forms and surrogates aside).
inline bool IsUtf8(std::string_view Text) {
    while (!Text.empty()) {
        const std::size_t Length = Utf8SequenceLength(Text);
        if (Length == 1 && static_cast<unsigned char>(Text[0]) >= 0x80) return false;
        Text.remove_prefix(Length);
    }
    return true;
}

// A character of a psql variable's name: letters (any byte past ASCII counts as one), digits,
// "_".
inline bool IsNameChar(char C) {
    return IsAsciiLetter(C) || (C >= '0' && C <= '9') || C == '_' ||
           static_cast<unsigned char>(C) >= 0x80;
}

// A name psql takes for a variable (it refuses one with any other character).
inline bool IsVariableName(std::string_view Name) {
    for (char C : Name)
        if (!IsNameChar(C)) return false;
    return !Name.empty();
}

// What closes a string or name that opens with C: the matching bracket, or C itself.
inline char ClosingBracket(char C) {
    switch (C) {
    case '[': return ']';
    case '{': return '}';
    case '(': return ')';
    case '<': return '>';
    default: return C;
    }
}

} // namespace ParserText
