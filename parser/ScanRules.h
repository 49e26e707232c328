// The scanner's rules: the state machine, with the table that states it; the common tokens
// found ahead of it, a block at a time; and the characters a client's rules give a meaning.
// The per-token steps are inline, and this file is included by Engine.cpp alone, whose
// members it defines (every definition inline).
// Internal to the parser.
#pragma once

#include "DelimiterMatcher.h"
#include "Dialect.h"
#include "Engine.h"
#include "ParserText.h"
#include "StageOne.h"

#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

// The scanner
// ===========
//
// Each NextToken call takes one token: the state machine below, from the state the last
// token left, until the token is complete; or the next of the common tokens found ahead
// (below the table), which is what the state machine would take there. The token is then
// tested against the statement delimiters, and statements are reported.
//
// States (FCursor.Flags.State) and what a character of each class does in them. "take" adds the
// character to the token, "give back" leaves it for the next token, "done" completes the
// token. The first line that fits a character applies (a quote may also be "-", for one).
//
//   Code, nothing taken yet:
//     separator, line break       a token of its own (taken by NextToken)
//     quote D that matches        take; -> String
//     special                     take; done
//     "--", "//", "/*"            take both; done; -> LineComment or BlockComment
//     other                       take (a word)
//   Code, a word taken:
//     separator, line break       give back; done
//     quote D that matches        take; -> String
//     special, comment opener     give back; done
//     other                       take
//   String:
//     line break                  drop; done; -> Code
//     quote D that matches        take; done; -> Code
//     anything else               take
//   LineComment:
//     line break                  give back; done; -> Code
//     anything else               take
//   BlockComment:
//     "*/", nothing taken yet     take both; done; -> Code
//     "*/", text taken            give back; done
//     anything else               take
//
// Kinds: a token is tkWord when it takes an "other" character in Code, tkString from the
// quote that opens it, tkComment when a comment takes a character that is no separator, and
// tkCommentDelimiter or tkSpecialChar for the tokens so marked. A token that takes only
// separators, or nothing, keeps the kind of the token before it (so a comment text of blanks
// keeps tkCommentDelimiter, and the empty token after a line comment too).
//
// What the table cannot show:
// - A quote matches (MatchStringDelimiter) unless it is followed by itself: a doubled quote
//   is taken, both characters, as text, and does not open or close a string. A character
//   listed n times in StringDelimiters makes n such tests, so it takes up to n doubles.
// - The first quote the rules meet becomes the current delimiter (FCurrentDelimiter) even
//   when it only doubles; it stays after a string that ends at a line break. While it is
//   set, other quote characters are plain characters.
// - "-" and "/" that open no comment, and "*" that closes none, are "other" characters; they
//   leave nothing behind, since a comment's kind is settled by its own opener.
// - A statement ends where its delimiter token began (also a quoted delimiter stripped by
//   RemoveStrDelimiter), and with IsEOFStmtDelimiter the last statement is reported whole.
// - The end of the text: TakeChar raises the end flag as it takes the text's last character,
//   and the token then ends with it. When that character is given back, the flag is held
//   down so that the next call delivers it (FCursor.Flags.LastCharPending). A call that finds
//   nothing left returns an empty token and raises the flag.

namespace ScanRules {

using namespace ParserText;

// Characters of a dollar quote's tag: letters, "_", digits after the first, bytes >= 128.
inline bool IsTagChar(char C, bool First) {
    return IsAsciiLetter(C) || C == '_' || static_cast<unsigned char>(C) >= 128 ||
           (!First && C >= '0' && C <= '9');
}

} // namespace ScanRules

using namespace ScanRules;
using TEngine = sqlscriptsplit::detail::TEngine;

// Whether a client's rules apply, or the component's own.
SQLSCRIPTSPLIT_INLINE bool TEngine::InDialect() const {
    return FClientRules;
}

// The common tokens
// -----------------
// Most tokens of a script are a separator, an operator (a special character) or a word that
// one of them ends, in Code, away from the end of the text, and are not statement delimiters.
// The rules above reduce to a few steps for them: they are found ahead, a block at a time, from
// the block classifier's masks, and NextToken takes the next one found by moving the scan to
// its end: the current token's fields (kind, text, word count, quote character) follow from
// the tokens taken when something reads them (Settle), as most callers read few of them.
// Anything else goes to the state machine (ScanAnyToken), and a delimiter to its report. A
// client's rules find tokens ahead the same way, in a statement known to be plain, where the
// tokens they still look at are candidates (LookAhead). The differential test, the dialects'
// step-by-step comparison and the fuzz target hold both to the one-character rules, reading
// the fields after every call or only now and then.
//
// Where tokens end, in a block whose bytes are all in common tokens: after every byte of a
// class (a separator or an operator is one byte), and after a word's last byte, the one
// before a byte of a class:
//
//     Ends = Any | Any >> 1 | (the next block's first byte has a class) << 63
//
// Taking those ends in order, each token's kind follows from its first byte's class. The
// tokens found stop before the first one that is not common (a quote that opens no string
// taken whole here, a comment opener, a dialect's character, a word that one of these ends),
// where the ring may not hold another block's tokens, and short of the text's last
// character, whose end flag is TakeChar's to raise. At a stop, a plain string and a word that
// runs over doubled quotes are taken whole, and the ends go on after them.
//
// Why found ahead: a branch per token on its kind is mispredicted at every other token, and
// the masks give every end of a block at once; one token per call costs the call only a
// pop. (Choosing one token's end without a branch, by looking up a word's end for every
// token, made A 30 % slower: the branch is the ends' loop's, once per block.)
namespace ScanRules {
// The common token a character of the given class starts (only a dialect marks characters
// ccDialect); NotCommon for a quote, a comment opener, a dialect's character.
constexpr unsigned char NotCommon = 0xff;
constexpr std::array<unsigned char, 256> CommonKinds = [] {
    std::array<unsigned char, 256> Kinds{};
    for (unsigned Class = 0; Class < 256; ++Class) {
        // (The class bits' values, as TCharClass has them: separator 1, special 4, dialect 128.)
        unsigned char Kind = NotCommon;
        if ((Class & (1 | 128)) == 1)
            Kind = tkSeparator;
        else if (Class == 4)
            Kind = tkSpecialChar;
        else if (Class == 0)
            Kind = tkWord;
        Kinds[Class] = Kind;
    }
    return Kinds;
}();
// Whether a common kind is a token of one byte, which ends a word before it.
constexpr bool IsOneByteToken(unsigned char Kind) {
    return Kind == tkSeparator || Kind == tkSpecialChar;
}
} // namespace ScanRules

// A token found ahead whose first byte and length are an entry's: taken as the others, unless
// it is a statement delimiter, whose report reads its fields. (A dialect's candidates are
// the tokens its rules look at.)
SQLSCRIPTSPLIT_NOINLINE inline void TEngine::TakeNextCandidate() {
    if (InDialect()) return TakeClientCandidate();
    const std::size_t Next = AheadNext();
    const std::size_t Start = AheadStart(Next);
    const std::size_t End = FAhead[Next].End;
    const bool Delimiter =
        IsStatementDelimiter(std::string_view(FScanText.data() + Start, End - Start));
    // (The text's last character is never found ahead, so the text does not end here.)
    EndWith(Start, Delimiter, false, [&] {
        ++FCursor.Next;
        FScanPos = End;
        if (Delimiter) SettleFoundAhead(); // (the token just taken is not settled yet)
    });
}

// The sequence of every token that ends the statement (Delimiter) or the text (EndsText):
// room for the report first (if there is none, nothing has moved), then the token (Store),
// the statement's report, and the end of the text (also where a handler that scanned on from
// inside reached it).
template <typename StoreToken>
SQLSCRIPTSPLIT_INLINE void TEngine::EndWith(std::size_t Start, bool Delimiter, bool EndsText,
                                            StoreToken Store) {
    if (Delimiter || EndsText) MakeRoomForStatement(Start, EndsText);
    Store();
    if (EndsText) FCursor.Flags.EndOfText = true;
    if (Delimiter) ReportDelimiter(Start);
    if (FCursor.Flags.EndOfText) EndText();
}

// Out of line, for the getters' Settle; the body is SettleFoundAhead below, and the depth of
// parentheses where the dialect counts them, as its looks then do. (The depth follows from
// the look's start, not from the last settled token: settling again changes nothing.)
inline void TEngine::SettleAhead() const {
    SettleFoundAhead();
    if (!FRules->CountsParens) return;
    const TAheadToken& Last = FAhead[AheadNext() - 1];
    FShape.SetParens(ParensAfter(FParensAtLook, Last.Depth, Last.Low));
}

// The fields of the last token taken ahead; those before it only add to the word count and
// may have closed a string. (In line where a delimiter's report settles them: a script of
// short statements does so on every other token.)
SQLSCRIPTSPLIT_INLINE void TEngine::SettleFoundAhead() const {
    const std::size_t Taken = AheadNext() - 1;
    const TAheadToken& Last = FAhead[Taken];
    const std::size_t Start = AheadStart(Taken);
    FScanPos = Last.End;
    if (Taken >= FAheadFirstString) FCurrentDelimiter = NoChar; // as a string's close
    SetCurrent(KindOf(FAheadKinds[Taken]), Start, Last.End - Start, WordsTaken());
}

// The words among the tokens taken from those found ahead since they were last settled, which
// are settled now.
SQLSCRIPTSPLIT_INLINE int TEngine::WordsTaken() const {
    const std::size_t Next = AheadNext();
    const std::size_t Settled = static_cast<std::size_t>(FSettled - FAheadKinds.data());
    const int WordsBefore = Settled != 0 ? FAhead[Settled - 1].Words : 0;
    FSettled = FCursor.Next;
    return FAhead[Next - 1].Words - WordsBefore;
}

// The one writer of the current token's fields (a stripped string's text aside, which
// FinishToken puts in after): Length characters from Start, of Kind, Words more words. (The
// count stops at its largest value without a branch: words and other tokens alternate, and a
// branch on them is mispredicted.)
SQLSCRIPTSPLIT_INLINE void TEngine::SetCurrent(TTokenKind Kind, std::size_t Start,
                                               std::size_t Length, int Words) const {
    FTokenKind = Kind;
    FTokenStart = Start;
    FTokenLength = Length;
    FTokenStripped = false;
    FTokenCached = false;
    FQuoteChar = Kind == tkString && Length > 0 ? FScanText[Start] : ' ';
    AddWords(Words);
}

SQLSCRIPTSPLIT_INLINE void TEngine::AddWords(int Words) const {
    FWordCount = static_cast<int32_t>(std::min<std::int64_t>(std::int64_t{FWordCount} + Words,
                                                             std::numeric_limits<int32_t>::max()));
}

// The cursor points into the ring: the engine must stay where it was made.
static_assert(!std::is_copy_constructible_v<TEngine> && !std::is_move_constructible_v<TEngine>);

// Where a token found ahead starts.
SQLSCRIPTSPLIT_INLINE std::size_t TEngine::AheadStart(std::size_t Token) const {
    return Token != 0 ? FAhead[Token - 1].End : FAheadFrom;
}

// The current token's kind and text, without settling the rest.
SQLSCRIPTSPLIT_INLINE TTokenKind TEngine::CurrentKind() const {
    if (FCursor.Next == FSettled) return FTokenKind;
    return KindOf(FCursor.Next[-1]);
}

SQLSCRIPTSPLIT_INLINE std::string_view TEngine::CurrentText() const {
    if (FCursor.Next == FSettled) return TokenText();
    const std::size_t Next = AheadNext();
    const std::size_t Start = AheadStart(Next - 1);
    return std::string_view(FScanText).substr(Start, FAhead[Next - 1].End - Start);
}

// Whether only the state machine can take the token at Start: inside a string or comment, at
// the end of the text (whose last character TakeChar takes), or held to one character.
SQLSCRIPTSPLIT_INLINE bool TEngine::NeedsStateMachine(std::size_t Start) const {
    // (All four flags at once: each is false, and the state ssCode, when zero.)
    static_assert(sizeof(TScanFlags) == sizeof(std::uint32_t) && ssCode == 0);
    std::uint32_t Flags;
    std::memcpy(&Flags, &FCursor.Flags, sizeof Flags);
    return Flags != 0 || Start + 1 >= FScanText.size();
}

// Nothing found ahead where the scan stands: the state machine's token, or common tokens
// found from here. A dialect finds them ahead only in a statement known to be plain, whose
// common tokens teach it nothing (QuietStatement); elsewhere it takes one at a time, each
// looked at by its rules.
// Client: InDialect().
template <bool Client> SQLSCRIPTSPLIT_NOINLINE void TEngine::LookAhead() {
    Settle(); // the rules below read the token before
    const std::size_t Start = FScanPos;
    if (NeedsStateMachine(Start)) return ScanAnyToken();
    if (Client && !QuietStatement()) return TakeClientToken(Start);
    FindAndTakeCommonTokens<Client>(Start);
}

// A dialect's token where its rules look at each: the state machine's, or one common token.
// (Out of line, so that the look's path saves no registers.)
SQLSCRIPTSPLIT_NOINLINE inline void TEngine::TakeClientToken(std::size_t Start) {
    if (StartsClientCommand(Start)) return ScanAnyToken();
    TakeOneToken(Start);
}

// A candidate found ahead in a dialect: the token its rules look at, taken as TakeOneToken
// takes it. The tokens after it hold while the statement stays plain (a report ends it).
SQLSCRIPTSPLIT_NOINLINE inline void TEngine::TakeClientCandidate() {
    const std::size_t Token = AheadNext();
    const TTokenKind Kind = KindOf(FAheadKinds[Token]);
    const std::size_t Start = AheadStart(Token);
    const std::size_t End = FAhead[Token].End;
    // The tokens taken before it: all their fields where it may end the statement (a report
    // reads them, and a failure to make room leaves them); else only their words, as its
    // own fields are stored over the rest.
    // (A look that counted parentheses brings them up to here too: Track reads them.)
    const bool MayEnd = MayEndStatement(Kind, Start, End);
    if (MayEnd || FRules->CountsParens)
        Settle();
    else if (FCursor.Next != FSettled)
        AddWords(WordsTaken());
    FCursor.Next = FSettled = FAheadKinds.data() + Token + 1;
    TakeDialectToken(Kind, Start, End, MayEnd);
    if (!QuietStatement()) ForgetAhead();
}

template <bool Client>
SQLSCRIPTSPLIT_NOINLINE void TEngine::FindAndTakeCommonTokens(std::size_t Start) {
    // (A token that is no common one, nor a plain string, starts none: not worth a look.)
    const unsigned char First = static_cast<unsigned char>(FScanText[Start]);
    if (FTokenStarts[First] == NotCommon && First != FPlainQuote) return ScanAnyToken();
    // (Nor a dialect's candidate, such as a delimiter, which ends the look at once.)
    if (Client && (FTokenStarts[First] & StartsCandidate) != 0) return TakeClientToken(Start);
    if (Client && FRules->CountsParens)
        FindCommonTokens<true, true>(Start);
    else
        FindCommonTokens<Client, false>(Start);
    if (FAheadEnd == FAheadKinds.data()) { // no common token here
        // (A dialect's one-byte tokens that may end a statement are stops: see ClassesChanged.)
        return Client ? TakeClientToken(Start) : ScanAnyToken();
    }
    if ((*FCursor.Next & StartsCandidate) != 0) return TakeNextCandidate();
    ++FCursor.Next;
}

// The token at Start alone, if it is common: a dialect takes its tokens so.
SQLSCRIPTSPLIT_INLINE void TEngine::TakeOneToken(std::size_t Start) {
    static_assert(ccSeparator == 1 && ccSpecial == 4 && ccDialect == 128, "CommonKinds");
    const unsigned char Kind = CommonKinds[ClassOf(FScanText[Start])];
    if (Kind == NotCommon) return ScanAnyToken();
    // (Two calls, not one with the end chosen: for a one-byte token the delimiter test folds
    // to its first byte; one call cost a dialect 3 % of its instructions.)
    if (Kind != tkWord) {
        const auto One = static_cast<TTokenKind>(Kind);
        return TakeDialectToken(One, Start, Start + 1, MayEndStatement(One, Start, Start + 1));
    }
    // (The last character is TakeChar's to take.)
    const std::size_t End =
        FStageOne->FirstOf(FScanText, Start + 1, FScanText.size() - 1, RunStops::AnyClass);
    if (!EndsCommonWord(End)) return ScanAnyToken();
    TakeDialectToken(tkWord, Start, End, MayEndStatement(tkWord, Start, End));
}

// A dialect looks at a statement's first token for its client's commands, where that token's
// first character may start one.
SQLSCRIPTSPLIT_INLINE bool TEngine::StartsClientCommand(std::size_t Start) const {
    return !FShape.HasCode() && FRules->CommandStarts[static_cast<unsigned char>(FScanText[Start])];
}

// A word is common when a separator or an operator ends it, short of the last character.
SQLSCRIPTSPLIT_INLINE bool TEngine::EndsCommonWord(std::size_t End) const {
    const unsigned char Next = CommonKinds[ClassOf(FScanText[End])];
    return End + 1 < FScanText.size() && IsOneByteToken(Next);
}

// The common tokens from Start, which one starts, block by block while the ring has room for
// a block's; see the top of this section. Bit I of a mask stands for its block's byte I.
// CountParens: the dialect counts parentheses (Track), and the look counts them for it.
template <bool Client, bool CountParens>
SQLSCRIPTSPLIT_NOINLINE inline void TEngine::FindCommonTokens(std::size_t Start) {
    const char* Text = FScanText.data();
    const std::size_t Size = FScanText.size();
    constexpr std::uint64_t All = ~std::uint64_t{0};
    TAheadToken* Out = FAhead.data(); // the next entry to fill, and its kind byte
    unsigned char* OutKind = FAheadKinds.data();
    std::size_t From = Start; // where the next token starts; before Base if a word goes on
    std::uint16_t Words = 0;
    std::int16_t Depth = 0; // of parentheses, where counted
    std::int16_t Low = 0;
    static_assert(AheadSize <= std::numeric_limits<decltype(Depth)>::max());
    const auto Put = [&](std::size_t End, unsigned char Kind) {
        Out->End = End;
        Out->Words = Words;
        if constexpr (CountParens) {
            Out->Depth = Depth;
            Out->Low = Low;
        }
        *OutKind++ = Kind;
        ++Out;
    };
    const auto Keep = [&] { KeepAhead(Start, static_cast<std::size_t>(Out - FAhead.data())); };
    if constexpr (CountParens) FParensAtLook = FShape.Parens();
    FAheadFirstString = AheadSize;
    const TAheadToken* const Mark = FAhead.data() + AheadSize - 1; // the last entry is the mark's
    for (std::size_t Base = Start / 64 * 64; Base < Size && Out + 64 <= Mark; Base += 64) {
        const TAheadBlock& Block = AheadBlock(Base);
        const std::uint64_t Ends = Block.Ends;
        const std::uint64_t Stops = Block.Stops;
        const std::uint64_t Common = Block.Common;
        const unsigned NextStop = Block.NextStop;
        while (From < Base + 64) {
            const std::uint64_t Ahead = From > Base ? All << (From - Base) : All;
            const unsigned Stop = (Stops & Ahead) != 0
                                      ? static_cast<unsigned>(std::countr_zero(Stops & Ahead))
                                      : NextStop;
            // Every token before the stop but a word right before it, unless the stop is a
            // one-byte token (in a dialect, a delimiter's first byte: select 1;), which ends
            // the word as it ends one taken alone (EndsCommonWord). (In the generic rules
            // every one-byte token is common: no stop is one.)
            std::uint64_t Take = Ends & Ahead;
            if (Stop <= 64) {
                const std::uint64_t Before = Stop <= 1 ? 0 : All >> (65 - Stop); // below Stop - 1
                const std::uint64_t Last = Stop == 0 ? 0 : std::uint64_t{1} << (Stop - 1);
                const bool WordEnds =
                    Client && (Common & Last) == 0 && Last != 0 && EndsCommonWord(Base + Stop);
                Take &= Before | (WordEnds ? Last : Common & Last);
            }
            for (; Take != 0; Take &= Take - 1) {
                const std::size_t End = Base + static_cast<unsigned>(std::countr_zero(Take)) + 1;
                const auto Byte = static_cast<unsigned char>(Text[From]);
                const unsigned char Kind = FTokenStarts[Byte];
                Words = static_cast<std::uint16_t>(Words + ((Kind & StartsWord) != 0));
                if constexpr (CountParens) {
                    Depth = static_cast<std::int16_t>(Depth + FParenSteps[Byte]);
                    Low = std::min(Low, Depth);
                }
                Put(End, Kind);
                From = End;
            }
            if (Stop == 65 || (Stop == 64 && From == Base + 64)) break; // on in the next block
            std::size_t End = 0;
            unsigned char Kind = 0;
            if (From != Base + Stop) { // a word before a stop, which only doubled quotes continue
                if constexpr (!Client) End = QuotedWordEnd(Base + Stop);
                if (End == 0) return Keep();
                Kind = FTokenStarts[static_cast<unsigned char>(Text[From])];
            } else if ((End = PlainStringEnd(From)) != 0) {
                Kind = FPlainStringStart;
                if (FAheadFirstString == AheadSize)
                    FAheadFirstString = static_cast<std::size_t>(Out - FAhead.data());
            } else {
                // (A dialect has no plain quote; its strings leave the current delimiter alone.)
                if constexpr (Client)
                    End = ClientStringEnd(From);
                else
                    End = QuotedWordEnd(From);
                if (End == 0) return Keep();
                Kind = Client ? static_cast<unsigned char>(tkString) : FQuotedWordStart;
            }
            Words = static_cast<std::uint16_t>(Words + ((Kind & StartsWord) != 0));
            Put(End, Kind);
            From = End;
        }
        // (A string that ended in a later block: its masks are next.)
        if (From >= Base + 128) Base = From / 64 * 64 - 64;
    }
    Keep();
}

// What a block's masks give the tokens found ahead, kept for the block the scan is in: a
// token of another kind ends them, and the next call looks again from the same block.
SQLSCRIPTSPLIT_INLINE const TEngine::TAheadBlock& TEngine::AheadBlock(std::size_t Base) {
    if (FAheadBlock.Base == Base) return FAheadBlock;
    const char* Text = FScanText.data();
    const std::size_t Size = FScanText.size();
    const TBlockMasks& M = FStageOne->MasksAt(FScanText, Base / 64);
    TAheadBlock& B = FAheadBlock;
    B.Base = Base;
    B.Common = M.Common;
    // A client's delimiter's first byte, which the masks may still count in common tokens
    // (MarkClientDelimiter), stops them: the state machine takes the delimiter whole.
    if (const int Marked = InDialect() ? ClientDelimiterByte() : NoChar; Marked != NoChar) {
        // (Bits past the text's end stand for no byte of it.)
        const std::uint64_t InText =
            Size - Base < 64 ? (std::uint64_t{1} << (Size - Base)) - 1 : ~std::uint64_t{0};
        for (std::uint64_t Bits = M.Common & InText; Bits != 0; Bits &= Bits - 1) {
            const unsigned At = static_cast<unsigned>(std::countr_zero(Bits));
            if (static_cast<unsigned char>(Text[Base + At]) == Marked)
                B.Common &= ~(std::uint64_t{1} << At);
        }
    }
    // Bytes that are no common token, and the text's last one, which TakeChar takes.
    B.Stops = M.Any & ~B.Common;
    if (Size - 1 - Base < 64) B.Stops |= std::uint64_t{1} << (Size - 1 - Base);
    // The next block's first byte ends a word at this block's end, or is a stop (at 64), or
    // a word goes on past the end (no stop: 65).
    std::uint64_t NextEnds = 0;
    B.NextStop = 65;
    if (Base + 64 < Size) {
        const unsigned char Next =
            Base + 64 == Size - 1 ? NotCommon : CommonKinds[ClassOf(Text[Base + 64])];
        if (IsOneByteToken(Next))
            NextEnds = std::uint64_t{1} << 63;
        else if (Next == NotCommon)
            B.NextStop = 64;
    }
    B.Ends = M.Any | M.Any >> 1 | NextEnds;
    return B;
}

// What the state machine makes of the plain quote at At, with Current the delimiter it holds:
// MatchStringDelimiter's answer (a quote that opens or closes a string, or else text: another
// quote is current, or it is doubled), asked with a scan of that one character. Current
// follows; Next is where the scan stands after it (after the pair, for a doubled quote).
SQLSCRIPTSPLIT_INLINE bool TEngine::PlainQuoteMatches(std::size_t At, int& Current,
                                                      std::size_t& Next) const {
    TScan S{FScanText.data(), FScanText.size(), At + 1, 1,     Current,
            tkWord,           ssCode,           false,  false, 0};
    const bool Matches = MatchStringDelimiter(S, FPlainQuote);
    Current = S.CurrentDelimiter;
    Next = S.Pos;
    return Matches;
}

// Where a string that opens at At ends, when it is plain: one quote character listed once,
// which opens at At and closes at the next one that is not doubled, with no line break
// between, short of the text's last character. 0 otherwise: the state machine takes it.
// (A quote that the settings no longer list may still be current, left by a string that a
// line break ended: then no quote opens a string until the state machine says otherwise.)
SQLSCRIPTSPLIT_INLINE std::size_t TEngine::PlainStringEnd(std::size_t At) {
    const char* Text = FScanText.data();
    const std::size_t Size = FScanText.size();
    if (FPlainQuote == NoChar || FRemoveStrDelimiter || Text[At] != static_cast<char>(FPlainQuote))
        return 0;
    int Current = FCurrentDelimiter;
    std::size_t Next = 0;
    if (!PlainQuoteMatches(At, Current, Next)) return 0;
    // A line break ends it, which belongs to no token; the last character is TakeChar's.
    const std::size_t Close = StringTextEnd(At + 1, Size - 1, FPlainQuote);
    if (Close >= Size - 1 || Text[Close] != static_cast<char>(FPlainQuote) ||
        !PlainQuoteMatches(Close, Current, Next))
        return 0;
    return Close + 1;
}

// Where a word ends that runs over the doubled plain quote at At, when the state machine
// would take it whole: in code a doubled quote is two characters of a word, as long as the
// quote is already the current delimiter (the first quote met becomes it, and a string found
// ahead clears it); each quote of the word doubled, and a separator or an operator ending it
// short of the text's last character. 0 otherwise. (Scripts whose multi-line strings the
// line breaks cut are full of them: O''Neil.)
SQLSCRIPTSPLIT_INLINE std::size_t TEngine::QuotedWordEnd(std::size_t At) const {
    const char* Text = FScanText.data();
    const std::size_t Last = FScanText.size() - 1;
    if (FPlainQuote == NoChar || FCurrentDelimiter != FPlainQuote || FAheadFirstString != AheadSize)
        return 0;
    for (;;) {
        int Current = FPlainQuote;
        std::size_t Next = 0;
        if (At + 1 >= Last || Text[At] != static_cast<char>(FPlainQuote) ||
            PlainQuoteMatches(At, Current, Next))
            return 0;
        At = FStageOne->FirstOf(FScanText, Next, Last, RunStops::AnyClass);
        if (EndsCommonWord(At)) return At;
    }
}

// Where a client's string that opens at At ends, when the state machine would take it whole
// as a plain quoted string: a quote character with no other meaning, not stripped, whose
// token it starts (so no prefix changes it), closing short of the text's last character. 0
// otherwise. Its text is QuotedChar's run.
SQLSCRIPTSPLIT_NOINLINE inline std::size_t TEngine::ClientStringEnd(std::size_t At) const {
    const char* Text = FScanText.data();
    const std::size_t Size = FScanText.size();
    const char Quote = Text[At];
    if (ClassOf(Quote) != ccQuote || FRemoveStrDelimiter) return 0;
    const std::size_t Close =
        QuotedTextEnd(At + 1, Size - 1, Quote, EscapesWithBackslash(Quote, {}, At));
    if (Close >= Size - 1 || Text[Close] != Quote || Text[Close + 1] == Quote) return 0;
    return Close + 1;
}

// A common token taken alone (a separator, an operator or a word: a string found ahead is
// settled, never taken so), without the TScan that Store reads.
SQLSCRIPTSPLIT_INLINE void TEngine::StoreCommonToken(TTokenKind Kind, std::size_t Start,
                                                     std::size_t End) {
    FScanPos = End;
    SetCurrent(Kind, Start, End - Start, Kind == tkWord);
}

// A common token in a dialect, which may end a statement by the client's rules and teaches
// what the statement is. MayEnd: MayEndStatement's answer for it (EndsStatement's first half,
// which a caller may need before).
SQLSCRIPTSPLIT_INLINE void TEngine::TakeDialectToken(TTokenKind Kind, std::size_t Start,
                                                     std::size_t End, bool MayEnd) {
    std::size_t DelimiterEnd = End; // a delimiter may take the rest of its line
    if (MayEnd && DialectDelimiter(Kind, Start, DelimiterEnd))
        return TakeCommonDelimiter(Kind, Start, DelimiterEnd);
    StoreCommonToken(Kind, Start, End);
    Track(Kind, Start, End, false);
}

// A common token that ends a statement by a client's rules.
SQLSCRIPTSPLIT_NOINLINE inline void TEngine::TakeCommonDelimiter(TTokenKind Kind, std::size_t Start,
                                                                 std::size_t End) {
    // The report starts another statement, which its tokens may teach: none found ahead hold.
    ForgetAhead();
    // (A GO that took its repeat count may have taken the text's last character. The report
    // closes the statement: the token has nothing to teach it.)
    EndWith(Start, true, End >= FScanText.size(), [&] { StoreCommonToken(Kind, Start, End); });
}

// One token from the state the last one left; see the table at the top.
SQLSCRIPTSPLIT_INLINE void TEngine::ScanToken(TScan& S) const {
    if (S.Pos >= S.Size) {
        S.EndOfText = true; // nothing left: an empty token of the kind before
        return;
    }
    if (InDialect()) {
        // Whole-line tokens of a dialect: COPY data, and a client's command where a
        // statement would start.
        std::size_t Line = 0;
        if (S.State == ssCopyData && S.Pos < FCopy.At) {
            S.State = ssCode; // the rest of the COPY's line first
            S.CopyDue = true;
        }
        if (S.State == ssCopyData) {
            S.State = ssCode;
            // (A handler that scanned on from inside has taken the data already.)
            Line = FCopy.End > S.Pos ? FCopy.End - S.Pos : 0;
            if (Line > 0) S.Kind = tkCopyData;
        } else if (S.State == ssCode && !FShape.HasCode()) {
            Line = ClientCommandLength(S.Pos);
            if (Line > 0) S.Kind = tkClientCommand;
        }
        if (Line > 0) {
            TakeMore(S, Line);
            return;
        }
    }
    if (S.State == ssCode && (ClassOf(S.Text[S.Pos]) & (ccSeparator | ccDialect)) == ccSeparator) {
        ++S.Pos; // a separator is a token of its own, even the last character
        S.Length = 1;
        S.Kind = tkSeparator;
        return;
    }
    int C = NoChar;
    bool Done = false;
    while (!Done && TakeChar(S, C)) {
        switch (S.State) {
        case ssCode: Done = InDialect() ? DialectCodeChar(S, C) : CodeChar(S, C); break;
        case ssString: Done = StringChar(S, C); break;
        case ssLineComment:
        case ssBlockComment: Done = CommentChar(S, C); break;
        case ssQuoted: Done = QuotedChar(S, C); break;
        case ssCopyData: break; // taken whole above
        }
        if (S.EndOfText) break;
    }
    // The last character was given back after the end was reached: hold the end off so
    // that the next call delivers it.
    if (S.EndOfText && S.Pos < S.Size) {
        S.EndOfText = false;
        S.LastCharPending = true;
    }
}

// Code: outside strings and comments. The token holds word characters, or nothing yet.
SQLSCRIPTSPLIT_INLINE bool TEngine::CodeChar(TScan& S, int C) const {
    const unsigned char Class = ClassOf(C);
    if ((Class & ccSeparator) != 0) {
        --S.Pos; // given back
        return true;
    }
    // Looked at before the quote test, which may take a doubled quote after C.
    const bool OpensComment = (Class & (ccDash | ccSlash)) != 0 && PeekOpensComment(S, C);
    if ((Class & ccQuote) != 0 && MatchStringDelimiter(S, C)) {
        ++S.Length;
        S.State = ssString;
        S.Kind = tkString;
        return false;
    }
    if ((Class & ccSpecial) != 0 || OpensComment) {
        if (GiveBack(S)) {
            S.Kind = tkWord;
            return true;
        }
        if ((Class & ccSpecial) != 0) {
            S.Length = 1;
            S.Kind = tkSpecialChar;
            return true;
        }
        const int Second = Peek(S);
        ++S.Pos;
        S.Length = 2;
        S.State = (C == '/' && Second == '*') ? ssBlockComment : ssLineComment;
        S.Kind = tkCommentDelimiter;
        return true;
    }
    return TakeWord(S);
}

// A word character (just taken), and the run of plain word characters after it, short of
// the last character (TakeChar's to take). A word ended by a separator is done; the separator
// is the next token. (The text's last character is left to TakeChar, which raises the end
// flag.)
SQLSCRIPTSPLIT_INLINE bool TEngine::TakeWord(TScan& S) const {
    ++S.Length;
    S.Kind = tkWord;
    return TakeRun(S, RunStops::AnyClass) && (ClassOf(S.Text[S.Pos]) & ccSeparator) != 0;
}

// Takes the run of characters up to the first in Stop's mask (RunStops), short of the text's
// last character (TakeChar's to take); whether it stopped before that character.
template <typename Stops> SQLSCRIPTSPLIT_INLINE bool TEngine::TakeRun(TScan& S, Stops Stop) const {
    const std::size_t Last = RunEnd(S);
    const std::size_t End = S.Pos < Last ? FStageOne->FirstOf(FScanText, S.Pos, Last, Stop) : S.Pos;
    TakeUpTo(S, End);
    return End < Last;
}

SQLSCRIPTSPLIT_INLINE bool TEngine::StringChar(TScan& S, int C) const {
    const unsigned char Class = ClassOf(C);
    if ((Class & ccLineBreak) != 0) {
        // An unfinished string ends at the line break, which belongs to no token.
        S.State = ssCode;
        return true;
    }
    if ((Class & ccQuote) != 0 && MatchStringDelimiter(S, C)) {
        ++S.Length;
        S.CurrentDelimiter = NoChar;
        S.State = ssCode;
        S.Kind = tkString;
        return true;
    }
    ++S.Length;
    S.Kind = tkString;
    // A run of what a string takes without a rule.
    TakeUpTo(S, StringTextEnd(S.Pos, RunEnd(S), S.CurrentDelimiter));
    return false;
}

// The end of a run of a string's text from Pos, short of Last: the first line break, or the
// first quote that may close the string. Other quote characters are text, and so is a pair
// of the string's own quote when it is listed once: each pair is taken whole, as
// MatchStringDelimiter takes it (a quote listed more often is left to it). A script's strings
// are full of pairs ('O''Brien'), so they are skipped here, event by event over the masks,
// not a call of the state machine each.
SQLSCRIPTSPLIT_INLINE std::size_t TEngine::StringTextEnd(std::size_t Pos, std::size_t Last,
                                                         int Own) const {
    const char* Text = FScanText.data();
    const bool Pairs = Own != NoChar && FDelimiterCount[static_cast<unsigned char>(Own)] == 1;
    if (Pos >= Last) return Pos; // (past the last character already: no run)
    while (Pos < Last) {
        const std::size_t Base = Pos / 64 * 64;
        const TBlockMasks& M = FStageOne->MasksAt(FScanText, Pos / 64);
        std::uint64_t Events = (M.Quote | M.LineBreak) & (~std::uint64_t{0} << (Pos - Base));
        std::size_t Next = Base + 64;
        for (; Events != 0; Events &= Events - 1) {
            const unsigned Bit = static_cast<unsigned>(std::countr_zero(Events));
            const std::size_t At = Base + Bit;
            if (At >= Last) return Last;
            if (((M.LineBreak >> Bit) & 1) != 0) return At;
            const int C = static_cast<unsigned char>(Text[At]);
            if (C != Own) continue; // another quote: text
            if (!Pairs || At + 1 >= Last || static_cast<unsigned char>(Text[At + 1]) != Own)
                return At;
            if (At + 1 == Base + 64) { // the pair's second quote is the next block's first byte
                Next = At + 2;
                break;
            }
            Events &= Events - 1; // the pair's second quote, the next event
        }
        Pos = Next;
    }
    return Last;
}

SQLSCRIPTSPLIT_INLINE bool TEngine::CommentChar(TScan& S, int C) const {
    const unsigned char Class = ClassOf(C);
    if (S.State == ssLineComment && (Class & ccLineBreak) != 0) {
        --S.Pos;
        S.State = ssCode;
        return true;
    }
    const bool Nests = S.State == ssBlockComment && FRules->NestedComments;
    if (Nests &&
        ((Class & ccSlash) != 0 ? Peek(S) == '*'
                                : (Class & ccStar) != 0 && Peek(S) == '/' && S.CommentDepth > 1)) {
        // "/*" opens and "*/" closes a comment inside the comment: text of it.
        if (C == '/')
            ++S.CommentDepth;
        else
            --S.CommentDepth;
        ++S.Length;
        TakeMore(S, 1);
        S.Kind = tkComment;
        return false;
    }
    if (S.State == ssBlockComment && (Class & ccStar) != 0 && Peek(S) == '/') {
        if (GiveBack(S)) {
            S.Kind = tkComment;
            return true;
        }
        ++S.Pos;
        S.Length = 2;
        S.State = ssCode;
        S.Kind = tkCommentDelimiter;
        return true;
    }
    ++S.Length;
    bool SawText = (Class & ccSeparator) == 0; // separators keep the kind
    // A run of comment text up to what may end it: a line break, or the "*" of "*/".
    const std::size_t Last = RunEnd(S);
    if (S.Pos < Last) {
        const std::size_t End =
            S.State == ssLineComment
                ? FStageOne->FirstOf(FScanText, S.Pos, Last, RunStops::LineBreak)
            : Nests ? FStageOne->FirstOf(FScanText, S.Pos, Last, RunStops::StarOrSlash)
                    : FStageOne->FirstOf(FScanText, S.Pos, Last, RunStops::Star);
        SawText = SawText || FStageOne->FirstOf(FScanText, S.Pos, End, RunStops::NoSeparator) < End;
        TakeUpTo(S, End);
    }
    if (SawText) S.Kind = tkComment;
    return false;
}

// Whether C ("-" or "/", just taken) and the character after it open a comment.
SQLSCRIPTSPLIT_INLINE bool TEngine::PeekOpensComment(const TScan& S, int C) {
    const int Next = Peek(S);
    return C == '-' ? Next == '-' : Next == '*' || Next == '/';
}

// Each listing of C in StringDelimiters is one test: C matches unless the character after
// it is C again, which is then taken (a doubled quote) for the next test. A quote other than
// the current delimiter never matches.
SQLSCRIPTSPLIT_INLINE bool TEngine::MatchStringDelimiter(TScan& S, int C) const {
    if (S.CurrentDelimiter == NoChar) S.CurrentDelimiter = C;
    if (S.CurrentDelimiter != C) return false;
    for (std::size_t Tests = FDelimiterCount[static_cast<unsigned char>(C)]; Tests > 0; --Tests) {
        if (Peek(S) != C) return true;
        ++S.Pos;
        ++S.Length;
    }
    return false;
}

// Every listed delimiter leaves the token in one pass. The current delimiter ends where
// deleting them one at a time, in list order, would leave it: at the last listed character
// that still had occurrences when its turn came (a character listed twice has none the
// second time).
inline std::string TEngine::StrippedToken(std::string_view Text, int& Current) const {
    std::string Stripped;
    Stripped.reserve(Text.size());
    std::array<bool, 256> Left{};
    for (char C : Text) {
        Left[static_cast<unsigned char>(C)] = true;
        if (FDelimiterCount[static_cast<unsigned char>(C)] == 0) Stripped += C;
    }
    for (char C : FStringDelimiters) {
        const auto D = static_cast<unsigned char>(C);
        if (Left[D]) {
            Current = D;
            Left[D] = false;
        }
    }
    return Stripped;
}

// Dialects
// ========
//
// A dialect keeps the scanner's states and adds what the database's own command-line client
// does with a script. In every dialect a string runs over line breaks and a doubled quote is
// text of it; "//" opens no comment; a statement of nothing but blanks and comments is not
// reported. What each client adds is its table (Dialect.h) in its own file under dialects/;
// the rules below read only the table's behaviours.
//
// - A string in a dialect (ssQuoted) always ends in the call that opened it; a word right
//   before its quote is its prefix (E'', N'', q'[]').
// - A client command is a token of its own (tkClientCommand) and part of no statement. It is
//   looked for where a statement's first token starts (the table's CommandLength hook).
// - Which delimiters end a statement is learnt from the code tokens (TStatementShape):
//   the statement's first words, parentheses, BEGIN / CASE / END, the tokens before a
//   trigger's ";".
// - Characters a dialect looks at where a token starts carry ccDialect (the table's openers,
//   and the first character of a delimiter a client's command set): runs stop at them.

SQLSCRIPTSPLIT_INLINE bool TEngine::DialectCodeChar(TScan& S, int C) const {
    const unsigned char Class = ClassOf(C);
    if ((Class & ccDialect) != 0) {
        const TOpened Opened = TakeOpener(S, C);
        if (Opened != opNone) return Opened == opDone;
    }
    if ((Class & ccSeparator) != 0) {
        if (GiveBack(S)) return true;
        S.Length = 1; // one that might have begun the client's delimiter
        S.Kind = tkSeparator;
        return true;
    }
    if ((Class & (ccDash | ccSlash)) != 0 && OpensDialectComment(S, C)) {
        if (GiveBack(S)) return true;
        const bool Block = Peek(S) == '*';
        S.Length = 1;
        TakeMore(S, 1);
        S.State = Block ? ssBlockComment : ssLineComment;
        S.CommentDepth = Block ? 1 : 0;
        S.Kind = tkCommentDelimiter;
        return true;
    }
    if ((Class & ccQuote) != 0) return OpenQuote(S, C);
    if ((Class & ccSpecial) != 0) {
        if (GiveBack(S)) return true;
        S.Length = 1;
        S.Kind = tkSpecialChar;
        return true;
    }
    return TakeWord(S);
}

// A character a dialect gives a meaning where a token starts (ccDialect), just taken: the
// client's delimiter, or one of the table's openers, each with a reader of its own.
inline TEngine::TOpened TEngine::TakeOpener(TScan& S, int C) const {
    const std::size_t At = S.Pos - 1;
    const std::string_view Delimiter = FClient->Delimiter();
    if (!Delimiter.empty() && FScanText.compare(At, Delimiter.size(), Delimiter) == 0) {
        if (GiveBack(S)) return opDone;
        S.Length = 1;
        TakeMore(S, Delimiter.size() - 1);
        S.Kind = tkSpecialChar;
        return opDone;
    }
    if (!FRules->Opens(static_cast<unsigned char>(C))) return opNone;
    switch (C) {
    case '$': // a dollar quote opens no token inside a word, where "$1" is text
        return S.Length == 0 && ReadDollarQuote(S, At) ? opTaken : opNone;
    case '[':
    case '#':
    case '\\':
        if (GiveBack(S)) return opDone; // they end a word
        if (C == '[') {
            ReadBracketName(S);
            return opTaken;
        }
        if (C == '#') {
            S.Length = 1;
            S.State = ssLineComment;
            S.Kind = tkCommentDelimiter;
        } else {
            ReadBackslashCommand(S, At);
        }
        return opDone;
    default: return opNone;
    }
}

// "$tag$" (or "$$") opens a string that the same tag closes; without its closing "$" it is
// no tag, and nothing is taken.
inline bool TEngine::ReadDollarQuote(TScan& S, std::size_t At) const {
    std::size_t Tag = 1;
    while (At + Tag < S.Size && IsTagChar(S.Text[At + Tag], Tag == 1))
        ++Tag;
    if (At + Tag >= S.Size || S.Text[At + Tag] != '$') return false;
    S.Form = qfDollar;
    S.Close = '$';
    S.TagStart = At;
    S.TagLength = Tag + 1;
    S.Length = 1;
    TakeMore(S, Tag);
    S.State = ssQuoted;
    S.Kind = tkString;
    return true;
}

// "[name]": a string that "]" closes (doubled, it is text where the dialect says so).
inline void TEngine::ReadBracketName(TScan& S) const {
    S.Form = FRules->BracketsDouble ? qfQuote : qfFirstClose;
    S.Close = ']';
    S.Escapes = false;
    S.Length = 1;
    S.State = ssQuoted;
    S.Kind = tkString;
}

// A backslash command, as long as the dialect's CommandLength makes it: a token of its own.
inline void TEngine::ReadBackslashCommand(TScan& S, std::size_t At) const {
    const std::size_t Length =
        FRules->CommandLength(std::string_view(S.Text, S.Size), At, FClient->Delimiter());
    S.Length = 1;
    if (Length == 0) { // "\;": a character put into the statement, no command
        TakeMore(S, 1);
        S.Kind = tkSpecialChar;
        return;
    }
    TakeMore(S, Length - 1);
    S.Kind = tkClientCommand;
}

// A quote (just taken) opens a string; the word before it, if any, is its prefix.
inline bool TEngine::OpenQuote(TScan& S, int C) const {
    const std::string_view Prefix(S.Text + S.Pos - 1 - S.Length, S.Length);
    S.Form = qfQuote;
    S.Close = C;
    S.Escapes = EscapesWithBackslash(static_cast<char>(C), Prefix, S.Pos - 1);
    ++S.Length;
    S.State = ssQuoted;
    S.Kind = tkString;
    if (C == '\'' && IsQQuotePrefix(Prefix) && S.Pos < S.Size && !IsBlank(S.Text[S.Pos])) {
        S.Form = qfBracketQuote;
        S.Close = ClosingBracket(S.Text[S.Pos]);
        TakeMore(S, 1);
    }
    return false;
}

SQLSCRIPTSPLIT_INLINE bool TEngine::QuotedChar(TScan& S, int C) const {
    const char* Text = S.Text;
    switch (S.Form) {
    case qfQuote:
        if (S.Escapes && C == '\\') {
            ++S.Length;
            if (S.Pos < S.Size) TakeMore(S, 1);
            return false;
        }
        if (C == S.Close) {
            ++S.Length;
            if (Peek(S) != C) {
                S.State = ssCode;
                return true;
            }
            TakeMore(S, 1); // doubled: one quote of text
            return false;
        }
        break;
    case qfFirstClose:
        if (C == S.Close) {
            ++S.Length;
            S.State = ssCode;
            return true;
        }
        break;
    case qfDollar:
        if (C == '$' && S.Pos - 1 + S.TagLength <= S.Size &&
            std::memcmp(Text + S.Pos - 1, Text + S.TagStart, S.TagLength) == 0) {
            ++S.Length;
            TakeMore(S, S.TagLength - 1);
            S.State = ssCode;
            return true;
        }
        break;
    case qfBracketQuote:
        if (C == S.Close && Peek(S) == '\'') {
            ++S.Length;
            TakeMore(S, 1);
            S.State = ssCode;
            return true;
        }
        break;
    }
    ++S.Length;
    // A run of text up to what may end the string or escape a character.
    const char Close = static_cast<char>(S.Close);
    const char Escape = S.Escapes ? '\\' : Close;
    const std::size_t Last = RunEnd(S);
    std::size_t End = S.Pos;
    if (S.Form == qfQuote) {
        End = QuotedTextEnd(S.Pos, Last, Close, S.Escapes);
    } else {
        while (End < Last && Text[End] != Close && Text[End] != Escape)
            ++End;
    }
    TakeUpTo(S, End);
    return false;
}

// The end of a run of a quoted string's text (qfQuote) from Pos, short of Last: its closing
// quote, or where the rules above must look one character at a time (a pair or an escape
// whose second character is Last), or Last. Line breaks, other quotes, pairs of its own quote
// and, where a backslash escapes, a backslash with the character after it are text, as
// QuotedChar takes them. Where the quote is a string delimiter and nothing escapes, the masks
// find the events (StringTextEnd, which takes pairs itself when it can); else a byte loop.
SQLSCRIPTSPLIT_INLINE std::size_t TEngine::QuotedTextEnd(std::size_t Pos, std::size_t Last,
                                                         char Close, bool Escapes) const {
    const char* Text = FScanText.data();
    const bool ByMasks = !Escapes && (ClassOf(Close) & ccQuote) != 0;
    if (Pos >= Last) return Pos; // (past the last character already: no run)
    while (Pos < Last) {
        std::size_t At = Pos;
        if (ByMasks) {
            At = StringTextEnd(Pos, Last, static_cast<unsigned char>(Close));
        } else {
            while (At < Last && Text[At] != Close && !(Escapes && Text[At] == '\\'))
                ++At;
        }
        if (At >= Last) return Last;
        if (Text[At] == Close || (Escapes && Text[At] == '\\')) {
            // A closing quote; else a pair, or a backslash that escapes (Escapes: the quote is
            // no backslash), both taken whole if their second character is short of Last.
            const bool Pair = Text[At] != Close || (At + 1 < Last && Text[At + 1] == Close);
            if (!Pair || At + 1 >= Last) return At;
            Pos = At + 2;
        } else {
            Pos = At + 1; // a line break
        }
    }
    return Last;
}

// A dialect's string without its quotes: the text between them, a doubled quote made single.
inline std::string TEngine::DialectStrippedToken(std::string_view Text) const {
    std::size_t Open = 0;
    while (Open < Text.size() && (ClassOf(Text[Open]) & (ccQuote | ccDialect)) == 0)
        ++Open;
    if (Open == Text.size()) return std::string(Text);
    const char Quote = Text[Open];
    std::string_view Body = Text.substr(Open + 1);
    if (Quote == '$') {
        const std::size_t Tag = Text.find('$', Open + 1) + 1 - Open;
        Body = Text.substr(Open + Tag);
        if (Body.size() >= Tag && Body.substr(Body.size() - Tag) == Text.substr(Open, Tag))
            Body.remove_suffix(Tag);
        return std::string(Body);
    }
    const std::string_view Prefix = Text.substr(0, Open);
    if (Quote == '\'' && !Body.empty() && IsQQuotePrefix(Prefix)) {
        const char Close = ClosingBracket(Body[0]);
        Body.remove_prefix(1);
        if (Body.size() >= 2 && Body[Body.size() - 2] == Close && Body.back() == '\'')
            Body.remove_suffix(2);
        return std::string(Body);
    }
    const char Close = Quote == '[' ? ']' : Quote;
    if (!Body.empty() && Body.back() == Close) Body.remove_suffix(1);
    std::string Stripped;
    Stripped.reserve(Body.size());
    for (std::size_t I = 0; I < Body.size(); ++I) {
        Stripped += Body[I];
        if (Body[I] == Close && I + 1 < Body.size() && Body[I + 1] == Close) ++I;
    }
    return Stripped;
}

// Whether a string opened by Quote after Prefix takes a backslash as an escape (the table's
// Backslash); never when the backslash is itself the quote.
// (QuoteAt: where the quote stands in the text. A string with no prefix of its own may still
// follow a "U&" that begins a token, psql's string with Unicode escapes, in which a backslash
// is never an escape; after a longer name, "XU&'", the "&" is an operator and the string
// follows the session.)
inline bool TEngine::EscapesWithBackslash(char Quote, std::string_view Prefix,
                                          std::size_t QuoteAt) const {
    if (Quote == '\\') return false;
    switch (FRules->Backslash) {
    case bsNever: return false;
    case bsButInBackticks: return Quote != '`';
    case bsAfterE: {
        // E'...' always, B'...' and X'...' never; any other word before the quote is a name
        // of its own to psql (N'...' too), and the string follows the session.
        if (Quote != '\'') return false;
        if (IsKeyword(Prefix, "E")) return true;
        if (IsKeyword(Prefix, "B") || IsKeyword(Prefix, "X") || !FClient->StringEscapes(QuoteAt))
            return false;
        if (!Prefix.empty()) return true;
        const char* T = FScanText.data();
        const auto InName = [](char C) {
            return IsAsciiLetter(C) || (C >= '0' && C <= '9') || C == '_' || C == '$' ||
                   static_cast<unsigned char>(C) >= 0x80;
        };
        const bool Unicode = QuoteAt >= 2 && T[QuoteAt - 1] == '&' &&
                             (T[QuoteAt - 2] == 'U' || T[QuoteAt - 2] == 'u') &&
                             (QuoteAt == 2 || !InName(T[QuoteAt - 3]));
        return !Unicode;
    }
    }
    return false;
}

// q'[...]' and nq'[...]', where the client has them.
inline bool TEngine::IsQQuotePrefix(std::string_view Prefix) const {
    return FRules->QQuotes && (IsKeyword(Prefix, "Q") || IsKeyword(Prefix, "NQ"));
}

// Whether C ("-" or "/", just taken) and what follows open a comment. "//" opens none, and
// where the table says so "--" only before a blank, a control character or the end.
inline bool TEngine::OpensDialectComment(const TScan& S, int C) const {
    const int Next = Peek(S);
    // "/*!" is code to a client that runs it: no comment, so a ";" inside ends the statement.
    if (C == '/')
        return Next == '*' &&
               !(FRules->BangCommentIsCode && S.Pos + 1 < S.Size && S.Text[S.Pos + 1] == '!');
    if (Next != '-') return false;
    if (!FRules->DashDashNeedsBlank) return true;
    return S.Pos + 1 >= S.Size || IsBlank(S.Text[S.Pos + 1]);
}

// The length of a client's command starting at Pos, where a statement's first token starts;
// 0 when there is none. The first character turns most statements away at once.
inline std::size_t TEngine::ClientCommandLength(std::size_t Pos) const {
    if (!FRules->CommandStarts[static_cast<unsigned char>(FScanText[Pos])]) return 0;
    return FRules->CommandLength(FScanText, Pos, FClient->Delimiter());
}

// Whether the token from Start to End ends the statement. End may grow: a GO takes its
// repeat count. Most tokens are no delimiter by any rule: they take the first return.
SQLSCRIPTSPLIT_INLINE bool TEngine::EndsStatement(TTokenKind Kind, std::size_t Start,
                                                  std::size_t& End) const {
    return MayEndStatement(Kind, Start, End) && DialectDelimiter(Kind, Start, End);
}

// Whether the client's rules need a look at the token: only entries of the list end a
// statement unless a client's delimiter is set, the token is a command, or a "/" may end a
// unit. A client's delimiter starts only at the byte it marks (MarkClientDelimiter), where
// the scan makes it a token of its own: a token that starts elsewhere is none.
SQLSCRIPTSPLIT_INLINE bool TEngine::MayEndStatement(TTokenKind Kind, std::size_t Start,
                                                    std::size_t End) const {
    if (ListEndsStatements())
        return Kind == tkClientCommand ||
               (Kind == tkSpecialChar && FRules->SlashLineEnds && FScanText[Start] == '/') ||
               IsStatementDelimiter(std::string_view(FScanText.data() + Start, End - Start));
    return Kind == tkClientCommand || FClient->LineEndsStatement() ||
           (ClassOf(FScanText[Start]) & ccDialect) != 0;
}

// Whether the common tokens of the statement under way teach it nothing but their
// parentheses, which a look counts where the dialect does (Track returns at once for them:
// the lines run and the statement is plain), and end it nowhere but at the candidates and
// stops: the list's entries, or a client's delimiter, whose first byte stops a look
// (AheadBlock); no line break ends it.
SQLSCRIPTSPLIT_INLINE bool TEngine::QuietStatement() const {
    return FShape.Plain() && LinesRun() && !FClient->LineEndsStatement();
}

// Whether the lines under way run: where they do not (a client's conditional block), their
// tokens are part of no statement.
SQLSCRIPTSPLIT_INLINE bool TEngine::LinesRun() const {
    return FClient->LinesRun();
}

// Whether only the list's entries end a statement (besides a client's command and a "/" line
// where one ends a unit, neither ever a common token): no client's delimiter is set, and no
// line break ends one.
SQLSCRIPTSPLIT_INLINE bool TEngine::ListEndsStatements() const {
    return FClient->Delimiter().empty() && !FClient->LineEndsStatement();
}

// Learns from a stored token what the statement under way is: the client's commands, COPY
// data, and the code tokens of lines that run (TStatementShape::Learn).
SQLSCRIPTSPLIT_INLINE void TEngine::Track(TTokenKind Kind, std::size_t Start, std::size_t End,
                                          bool Delimiter) {
    if (Delimiter) return; // the report closes the statement
    if (Kind == tkClientCommand) return CommandRan(Start, End);
    if (!LinesRun()) return;
    if (Kind == tkCopyData) {
        // Part of no statement; one that began on the COPY's line goes on after it, as psql
        // keeps that rest of the line and reads on after the data. (Room was made.)
        if (FShape.HasCode()) return static_cast<void>(FCuts.emplace_back(Start, End));
        return StartStatementAt(End);
    }
    FShape.Learn(Kind, std::string_view(FScanText.data() + Start, End - Start), Start);
}
