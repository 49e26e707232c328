#include "QueryParserComp.h"

#include "Dialect.h"
#include "ParserText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

// The scanner
// ===========
//
// Each NextToken call scans one token: the state machine below, from the state the last
// token left, until the token is complete. The token is then tested against the statement
// delimiters, and statements are reported.
//
// States (FState) and what a character of each class does in them. "take" adds the character
// to the token, "give back" leaves it for the next token, "done" completes the token. The
// first line that fits a character applies (a quote may also be "-", for one).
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
//   down so that the next call delivers it (FLastCharPending). A call that finds nothing
//   left returns an empty token and raises the flag.

// The per-token steps are small; calls between them would cost as much as the steps.
#if defined(__GNUC__)
#define KS51_INLINE [[gnu::always_inline]] inline
#else
#define KS51_INLINE inline
#endif

namespace {

using namespace ParserText;

const TEndOfStatement NoHandler;

// Characters of a dollar quote's tag: letters, "_", digits after the first, bytes >= 128.
bool IsTagChar(char C, bool First) {
    return IsAsciiLetter(C) || C == '_' || static_cast<unsigned char>(C) >= 128 ||
           (!First && C >= '0' && C <= '9');
}

char ClosingBracket(char C) {
    switch (C) {
    case '[': return ']';
    case '{': return '}';
    case '(': return ')';
    case '<': return '>';
    default: return C;
    }
}

} // namespace

TQueryParserComp::TQueryParserComp(TComponent* AOwner)
    : TComponent(AOwner), FStatementDelimiters{"GO", ";"}, FRules(&GenericDialect) {
    RebuildClasses();
}

TQueryParserComp::~TQueryParserComp() = default;

void TQueryParserComp::SetStringDelimiters(const std::string& Value) {
    Validate(Value, FStatementDelimiters, FSpecialCharacters, IllegalDelimiterMessage);
    FStringDelimiters = Value;
    RebuildClasses();
}

void TQueryParserComp::SetSpecialCharacters(const std::string& Value) {
    Validate(Value, FStatementDelimiters, FStringDelimiters, IllegalSpecialMessage);
    FSpecialCharacters = Value;
    RebuildClasses();
}

void TQueryParserComp::SetStatementDelimiters(const TStringList& Value) {
    TStringList Copy = Value; // whole or not at all
    FStatementDelimiters.swap(Copy);
}

const TEndOfStatement& TQueryParserComp::OnStatementDelimiter() const {
    return FOnStatementDelimiter ? *FOnStatementDelimiter : NoHandler;
}

void TQueryParserComp::SetOnStatementDelimiter(TEndOfStatement Value) {
    auto New = Value ? std::make_unique<const TEndOfStatement>(std::move(Value)) : nullptr;
    // A handler replacing itself is still running: it is kept until the report ends.
    if (FReporting && FOnStatementDelimiter) FRetired.push_back(std::move(FOnStatementDelimiter));
    FOnStatementDelimiter = std::move(New);
}

// Whether a client's rules apply, or the component's own.
KS51_INLINE bool TQueryParserComp::InDialect() const {
    return FRules->ClientRules;
}

void TQueryParserComp::SetDialect(TSQLDialect Value) {
    // Every client's table, in the order of TSQLDialect.
    static constexpr std::array<const TDialect*, 6> Dialects{&GenericDialect,     &SQLiteDialect,
                                                             &PostgreSQLDialect,  &MySQLDialect,
                                                             &TransactSQLDialect, &OracleDialect};
    static_assert(sdOracle + 1 == Dialects.size());
    const TDialect& R = *Dialects.at(static_cast<std::size_t>(Value));
    std::string Quotes = R.Quotes;
    std::string Specials = R.Specials;
    TStringList Delimiters;
    for (const char* D : R.Delimiters)
        if (D != nullptr) Delimiters.push_back(D);
    // Nothing below can fail.
    FDialect = Value;
    FRules = &R;
    FCommonPath = FStepByStep ? cpNone : R.ClientRules ? cpDialect : cpGeneric;
    FStringDelimiters.swap(Quotes);
    FSpecialCharacters.swap(Specials);
    FStatementDelimiters.swap(Delimiters);
    FShape = {};
    FCommentDepth = 0;
    FClientDelimiterLength = 0;
    if (FState == ssQuoted || FState == ssCopyData) FState = ssCode;
    RebuildClasses();
}

std::string_view TQueryParserComp::CopyData() const {
    if (!FReporting || FState != ssCopyData) return {};
    return std::string_view(FScanText).substr(FCopyFrom, FCopyTo - FCopyFrom);
}

void TQueryParserComp::SetTextToParse(std::string Value) {
    if (Value.empty()) return;
    FScanText = std::move(Value);
    ResetState();
}

const std::string& TQueryParserComp::Token() const {
    if (!FTokenStripped && !FTokenCached) {
        FToken.assign(FScanText, FTokenStart, FTokenLength);
        FTokenCached = true;
    }
    return FToken;
}

void TQueryParserComp::RebuildClasses() {
    FDelimiterCount.fill(0);
    for (char C : FStringDelimiters)
        ++FDelimiterCount[static_cast<unsigned char>(C)];
    for (std::size_t C = 0; C < 256; ++C) {
        unsigned char Class = 0;
        if (SeparatorTable[C]) Class |= ccSeparator;
        if (C == '\r' || C == '\n') Class |= ccLineBreak;
        if (Contains(FSpecialCharacters, static_cast<char>(C))) Class |= ccSpecial;
        if (FDelimiterCount[C] > 0) Class |= ccQuote;
        if (C == '-') Class |= ccDash;
        if (C == '/') Class |= ccSlash;
        if (C == '*') Class |= ccStar;
        FClass[C] = Class;
    }
    for (const char* C = FRules->Openers; *C != '\0'; ++C)
        FClass[static_cast<unsigned char>(*C)] |= ccDialect;
    MarkClientDelimiter(true);
}

// The client's delimiter's first character stops words and separators for a look at it; off
// again, it keeps only what the dialect gives it.
void TQueryParserComp::MarkClientDelimiter(bool On) {
    if (FClientDelimiterLength == 0) return;
    const char C = FClientDelimiterFirst;
    unsigned char& Class = FClass[static_cast<unsigned char>(C)];
    if (On || (C != '\0' && std::strchr(FRules->Openers, C) != nullptr))
        Class |= ccDialect;
    else
        Class &= static_cast<unsigned char>(~ccDialect);
}

void TQueryParserComp::ResetState() {
    if (FScanText.empty()) Fail(NoTextMessage);
    FScanPos = 0;
    FEndOfText = false;
    FState = ssCode;
    FCurrentDelimiter = NoChar;
    FTokenKind = tkString;
    FTokenStart = 0;
    FTokenLength = 0;
    FTokenStripped = false;
    FTokenCached = false;
    FToken.clear();
    FWordCount = 0;
    FStatementStart = 0;
    FStatementEnd = 0;
    FLastCharPending = false;
    FEndReportDue = false;
    FStatementOffset = 0;
    FLinesCountedTo = 0;
    FLineEndsBefore = 0;
    FShape = {};
    FCommentDepth = 0;
    FCopyFrom = FCopyTo = FCopyEnd = 0;
    MarkClientDelimiter(false);
    FClientDelimiterLength = 0;
}

int32_t TQueryParserComp::StatementLine() const {
    const std::size_t To = std::min(FStatementOffset, FScanText.size());
    if (To < FLinesCountedTo) { // an earlier place (a handler scanned on): count afresh
        FLinesCountedTo = 0;
        FLineEndsBefore = 0;
    }
    const char* Text = FScanText.data();
    for (std::size_t I = FLinesCountedTo; I < To; ++I) {
        // A CR ends a line unless an LF follows, which then ends it.
        if (Text[I] == '\n' ||
            (Text[I] == '\r' && (I + 1 == FScanText.size() || Text[I + 1] != '\n')))
            ++FLineEndsBefore;
    }
    FLinesCountedTo = To;
    return static_cast<int32_t>(
        std::min<std::size_t>(FLineEndsBefore, std::numeric_limits<int32_t>::max() - 1) + 1);
}

// One function per copy of the common-token path, each with the registers of its own.
#if defined(__GNUC__)
#define KS51_NOINLINE [[gnu::noinline]]
#else
#define KS51_NOINLINE
#endif

KS51_NOINLINE void TQueryParserComp::NextGenericToken() {
    if (!TakeCommonToken<false>()) ScanAnyToken();
}

KS51_NOINLINE void TQueryParserComp::NextDialectToken() {
    if (!TakeCommonToken<true>()) ScanAnyToken();
}

// The common tokens
// -----------------
// Most tokens of a script are a separator or a word that a separator ends, in Code, away
// from the end of the text, and are not statement delimiters. They take this short path,
// which the rules above reduce to for them; anything else goes to ScanAnyToken. The
// differential test and the fuzz target hold both paths to the one-character rules.
// In a dialect, operators are common too, and words they end; the generic rules have none
// unless asked, and their copy of this path does not look for them.
template <bool Dialect> KS51_INLINE bool TQueryParserComp::TakeCommonToken() {
    const std::size_t Start = FScanPos;
    const std::size_t Size = FScanText.size();
    if (FEndOfText || FState != ssCode || FLastCharPending || Start + 1 >= Size) return false;
    // A dialect looks at a statement's first token for its client's commands, where that
    // token's first character may start one.
    if (Dialect && !FShape.HasCode &&
        FRules->CommandStarts[static_cast<unsigned char>(FScanText[Start])])
        return false;
    const char* Text = FScanText.data();
    std::size_t End = Start;
    TTokenKind Kind = tkSeparator;
    char QuoteChar = ' ';
    const unsigned char First = ClassOf(Text[Start]);
    // (Only a dialect marks characters ccDialect.)
    if (Dialect ? (First & (ccSeparator | ccDialect)) == ccSeparator : (First & ccSeparator) != 0) {
        End = Start + 1;
    } else if (Dialect && First == ccSpecial) { // no comment opener, no dialect's character
        End = Start + 1;
        Kind = tkSpecialChar;
    } else if (Dialect && First == ccQuote && !FRemoveStrDelimiter) {
        // A string without a prefix, closed before the text's last character (which is
        // TakeChar's to take): doubled quotes and escapes as QuotedChar takes them.
        const char Quote = Text[Start];
        const char Escape = EscapesWithBackslash(Quote, {}) ? '\\' : Quote;
        const std::size_t Last = Size - 1;
        End = Start + 1;
        for (;;) {
            while (End < Last && Text[End] != Quote && Text[End] != Escape)
                ++End;
            if (End >= Last) return false;
            if (Text[End] != Quote || Text[End + 1] == Quote) {
                End += 2; // an escape and its character, or a doubled quote
                continue;
            }
            ++End;
            break;
        }
        Kind = tkString;
        QuoteChar = Quote;
    } else {
        const std::size_t Last = Size - 1;
        while (End < Last && ClassOf(Text[End]) == 0)
            ++End;
        if (End == Start || End >= Last) return false;
        const unsigned char Next = ClassOf(Text[End]);
        if ((Next & ccSeparator) == 0 && (!Dialect || Next != ccSpecial)) return false;
        Kind = tkWord;
    }
    const bool Delimiter = Dialect
                               ? Kind != tkString && EndsStatement(Kind, Start, End)
                               : IsStatementDelimiter(std::string_view(Text + Start, End - Start));
    if (Delimiter && FOnStatementDelimiter) MakeRoomForStatement(Start, Dialect && End >= Size);
    // What Store does, written out: building a TScan for it here costs 3 % of a split.
    FScanPos = End;
    FTokenKind = Kind;
    FTokenStart = Start;
    FTokenLength = End - Start;
    FTokenCached = false;
    FTokenStripped = false;
    FQuoteChar = QuoteChar;
    if (Kind == tkWord && FWordCount < std::numeric_limits<int32_t>::max()) ++FWordCount;
    if (Dialect) Track(Kind, Start, End, Delimiter);
    if (Delimiter) {
        // A GO that took its repeat count may have taken the text's last character: the end
        // flag rises with it, as TakeMore raises it on the other path.
        if (Dialect && End >= Size) FEndOfText = true;
        ReportDelimiter(Start);
        if (FEndOfText) EndText();
    }
    return true;
}

// Any token, by the state machine.
void TQueryParserComp::ScanAnyToken() {
    if (FEndOfText || FEndReportDue) {
        if (FEndReportDue) {
            // A handler threw in the call that reached the end; its report comes now.
            FEndOfText = true;
            ReportEndOfText();
        }
        return;
    }
    if (FScanText.empty()) Fail(NoTextMessage);

    // The token is scanned on a copy of the state, which is stored back only after all
    // that can fail (stripping, room for the statement): a failure changes nothing.
    TScan S{FScanText.data(),  FScanText.size(), FScanPos, 0,
            FCurrentDelimiter, FTokenKind,       FState,   false,
            FLastCharPending,  FCommentDepth};
    ScanToken(S);
    const std::size_t Start = FScanPos;
    const bool Strip = S.Kind == tkString && FRemoveStrDelimiter;
    // Most tokens are none of these: they are stored and done.
    bool Delimiter = false;
    if (!InDialect()) {
        Delimiter = !Strip && S.State != ssString &&
                    IsStatementDelimiter(std::string_view(S.Text + Start, S.Length));
    } else {
        std::size_t End = S.Pos; // a delimiter may take the rest of its line
        Delimiter = EndsStatement(S.Kind, Start, End);
        TakeMore(S, End - S.Pos);
    }
    if (S.EndOfText || S.LastCharPending || Strip || Delimiter) {
        FinishToken(S, Start, Strip, Delimiter);
        return;
    }
    Store(S, Start, false);
}

// Stores the scanned state back: the token becomes the current one.
KS51_INLINE void TQueryParserComp::Store(const TScan& S, std::size_t Start, bool Delimiter) {
    FScanPos = S.Pos;
    FState = S.State;
    FCommentDepth = S.CommentDepth;
    FCurrentDelimiter = S.CurrentDelimiter;
    FTokenKind = S.Kind;
    FEndOfText = S.EndOfText;
    FLastCharPending = S.LastCharPending;
    FTokenStart = Start;
    FTokenLength = S.Length;
    FTokenCached = false;
    FTokenStripped = false;
    FQuoteChar = S.Kind == tkString && S.Length > 0 ? S.Text[Start] : ' ';
    if (S.Kind == tkWord && FWordCount < std::numeric_limits<int32_t>::max()) ++FWordCount;
    if (InDialect()) Track(S.Kind, Start, S.Pos, Delimiter);
}

// The rest of a call for a token that is stripped, is a statement delimiter, or ends the
// text. Whether a stripped token is a delimiter is known only here.
void TQueryParserComp::FinishToken(TScan& S, std::size_t Start, bool Strip, bool Delimiter) {
    if (S.LastCharPending && S.Pos >= S.Size) {
        S.LastCharPending = false;
        S.EndOfText = true;
    }
    std::string Stripped;
    if (Strip && InDialect()) {
        Stripped = DialectStrippedToken(std::string_view(S.Text + Start, S.Length));
    } else if (Strip) {
        int Current = S.CurrentDelimiter;
        Stripped = StrippedToken(std::string_view(S.Text + Start, S.Length), Current);
        S.CurrentDelimiter = Current;
        Delimiter = S.State != ssString && IsStatementDelimiter(Stripped);
    }
    if (Delimiter || S.EndOfText) MakeRoomForStatement(Start, S.EndOfText);
    Store(S, Start, Delimiter);
    if (Strip) {
        FToken.swap(Stripped);
        FTokenStripped = true;
    }
    if (Delimiter) ReportDelimiter(Start);
    if (FEndOfText) EndText();
}

// The statement reports must not fail for want of room once the state has moved.
void TQueryParserComp::MakeRoomForStatement(std::size_t Start, bool EndOfText) {
    if (!FOnStatementDelimiter || FReporting) return;
    const std::size_t From = std::min(FStatementStart, Start);
    const std::size_t Room =
        EndOfText && FIsEOFStmtDelimiter ? FScanText.size() - From : Start - From;
    if (FStatement.capacity() < Room) FStatement.reserve(Room);
}

void TQueryParserComp::ReportDelimiter(std::size_t Start) {
    FTokenKind = tkStatementDelimiter;
    if (FCountFromStatement) FWordCount = 0;
    FStatementEnd = Start;
    if (InDialect() && !EndDialectStatement()) {
        FStatementStart = FScanPos; // nothing but blanks and comments: no report
        return;
    }
    try {
        DoStatementDelimiter();
    } catch (...) {
        // The handler's exception: the token and the state are complete. If the text ended
        // here, the end-of-text report is still due, and the end flag waits for it.
        if (FEndOfText) {
            FCurrentDelimiter = NoChar;
            if (FState == ssString || FState == ssQuoted) FState = ssCode;
            FEndOfText = !FIsEOFStmtDelimiter;
            FEndReportDue = FIsEOFStmtDelimiter;
        }
        throw;
    }
}

void TQueryParserComp::EndText() {
    FCurrentDelimiter = NoChar;
    if (FState == ssString || FState == ssQuoted || FState == ssCopyData) FState = ssCode;
    FEndReportDue = FIsEOFStmtDelimiter;
    ReportEndOfText();
}

std::string TQueryParserComp::NextWord() {
    while (!FEndOfText) {
        const bool OnlyReport = FEndReportDue; // a call that takes no token
        RefreshDelimiters();
        // The generic common path in line here, as most tokens are no words.
        if (FCommonPath != cpGeneric)
            NextToken();
        else if (!TakeCommonToken<false>())
            ScanAnyToken();
        if (!OnlyReport && FTokenKind == tkWord) return std::string(TokenText());
    }
    return std::string();
}

// One token from the state the last one left; see the table at the top.
KS51_INLINE void TQueryParserComp::ScanToken(TScan& S) const {
    if (S.Pos >= S.Size) {
        S.EndOfText = true; // nothing left: an empty token of the kind before
        return;
    }
    if (InDialect()) {
        // Whole-line tokens of a dialect: COPY data, and a client's command where a
        // statement would start.
        std::size_t Line = 0;
        if (S.State == ssCopyData) {
            S.State = ssCode;
            // (A handler that scanned on from inside has taken the data already.)
            Line = FCopyEnd > S.Pos ? FCopyEnd - S.Pos : 0;
            if (Line > 0) S.Kind = tkCopyData;
        } else if (S.State == ssCode && !FShape.HasCode) {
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
KS51_INLINE bool TQueryParserComp::CodeChar(TScan& S, int C) const {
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
        if (S.Length > 0) {
            --S.Pos;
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
KS51_INLINE bool TQueryParserComp::TakeWord(TScan& S) const {
    ++S.Length;
    S.Kind = tkWord;
    return TakeRun(S, 0xff) && (ClassOf(S.Text[S.Pos]) & ccSeparator) != 0;
}

// Takes the run of characters whose class has none of the Stop bits, short of the text's
// last character (TakeChar's to take); whether it stopped before that character.
KS51_INLINE bool TQueryParserComp::TakeRun(TScan& S, unsigned char Stop) const {
    const auto* Text = reinterpret_cast<const unsigned char*>(S.Text);
    const unsigned char* Classes = FClass.data();
    const std::size_t Last = RunEnd(S);
    std::size_t End = S.Pos;
    while (End < Last && (Classes[Text[End]] & Stop) == 0)
        ++End;
    S.Length += End - S.Pos;
    S.Pos = End;
    return End < Last;
}

KS51_INLINE bool TQueryParserComp::StringChar(TScan& S, int C) const {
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
    // A run of what a string takes without a rule: anything but quotes and line breaks.
    TakeRun(S, ccQuote | ccLineBreak);
    return false;
}

KS51_INLINE bool TQueryParserComp::CommentChar(TScan& S, int C) const {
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
        if (S.Length > 0) {
            --S.Pos;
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
    const unsigned char Stop = S.State == ssLineComment ? ccLineBreak
                               : Nests                  ? ccStar | ccSlash
                                                        : ccStar;
    const auto* Text = reinterpret_cast<const unsigned char*>(S.Text);
    const unsigned char* Classes = FClass.data();
    const std::size_t Last = RunEnd(S);
    std::size_t End = S.Pos;
    while (End < Last) {
        const unsigned char K = Classes[Text[End]];
        if ((K & Stop) != 0) break;
        SawText = SawText || (K & ccSeparator) == 0;
        ++End;
    }
    if (SawText) S.Kind = tkComment;
    S.Length += End - S.Pos;
    S.Pos = End;
    return false;
}

// Whether C ("-" or "/", just taken) and the character after it open a comment.
KS51_INLINE bool TQueryParserComp::PeekOpensComment(const TScan& S, int C) {
    const int Next = Peek(S);
    return C == '-' ? Next == '-' : Next == '*' || Next == '/';
}

// Each listing of C in StringDelimiters is one test: C matches unless the character after
// it is C again, which is then taken (a doubled quote) for the next test. A quote other than
// the current delimiter never matches.
KS51_INLINE bool TQueryParserComp::MatchStringDelimiter(TScan& S, int C) const {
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
std::string TQueryParserComp::StrippedToken(std::string_view Text, int& Current) const {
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

KS51_INLINE bool TQueryParserComp::IsStatementDelimiter(std::string_view Candidate) const {
    return FDelimiters.Matches(Candidate, FStatementDelimiters);
}

void TQueryParserComp::ReportEndOfText() {
    if (!FEndReportDue) return;
    FEndReportDue = false;
    FStatementEnd = FScanText.size();
    if (InDialect() && !EndDialectStatement()) return;
    DoStatementDelimiter();
}

void TQueryParserComp::DoStatementDelimiter() {
    if (!FOnStatementDelimiter) return;
    const std::size_t P = FScanPos;
    // A handler may have set a shorter text; never cut outside the buffer.
    const std::size_t End = std::min(FStatementEnd, FScanText.size());
    std::size_t First = std::min(FStatementStart, End);
    std::size_t Last = End;
    while (First < Last && IsBlank(FScanText[First]))
        ++First;
    while (Last > First && IsBlank(FScanText[Last - 1]))
        --Last;
    // The text goes into a buffer kept between reports, so a script's statements cost no
    // allocation each. A handler that scans from inside gets a buffer of its own, so the text
    // it was handed never changes under it.
    std::string Nested;
    std::string& Statement = FReporting ? Nested : FStatement;
    Statement.assign(FScanText, First, Last - First);

    if (P >= FScanText.size()) FEndOfText = true;
    FStatementStart = P;
    if (FCountFromStatement) FWordCount = 0;
    // The handler may replace or clear itself: SetOnStatementDelimiter then keeps it in
    // FRetired until the outermost report ends. A handler that scans from inside sees its
    // own statement's place again afterwards.
    const TEndOfStatement& Handler = *FOnStatementDelimiter;
    struct Reporting {
        TQueryParserComp& Parser;
        const bool Outermost;
        const std::size_t OffsetBefore;
        ~Reporting() {
            Parser.FReporting = !Outermost;
            Parser.FStatementOffset = OffsetBefore;
            if (Outermost) Parser.FRetired.clear();
        }
    } Guard{*this, !FReporting, FStatementOffset};
    FReporting = true;
    FStatementOffset = First;
    Handler(this, Statement);
}

// Dialects
// ========
//
// A dialect keeps the scanner's states and adds what the database's own command-line client
// does with a script. In every dialect a string runs over line breaks and a doubled quote is
// text of it; "//" opens no comment; a statement of nothing but blanks and comments is not
// reported. Then, per client:
//
//   sqlite3    strings ' " ` [name]. A trigger (CREATE [TEMP] TRIGGER) ends only at the ";"
//              after "; END". Commands: a "." or "#" line from the first column.
//   psql       strings ' ", E'...' with backslash escapes, $$...$$ and $tag$...$tag$.
//              Comments nest. No ";" inside parentheses ends a statement, nor one inside
//              BEGIN ... END of CREATE [OR REPLACE] FUNCTION/PROCEDURE (CASE ... END
//              counted). Commands: a backslash and the rest of its line, anywhere; after
//              statement text it ends the statement, as "\g" does. COPY ... FROM STDIN
//              is followed by data lines up to "\." (ssCopyData, one token).
//   mysql      strings ' " with backslash escapes, `name`. Comments "#", and "--" only
//              before a blank or control character. Command: DELIMITER x, after which x
//              (matched anywhere in code) ends statements instead of StatementDelimiters.
//   sqlcmd     strings ' " [name]. Comments nest. A batch ends at a line holding GO (and a
//              repeat count, which the delimiter token takes); ";" ends nothing. Commands:
//              ":name ..." and "!!" lines.
//   SQL*Plus   strings ' ", q'[...]' (any bracket or character). A PL/SQL unit (DECLARE,
//              BEGIN, CREATE [OR REPLACE] [NON]EDITIONABLE FUNCTION/PROCEDURE/PACKAGE/
//              TRIGGER/TYPE/LIBRARY/JAVA) ends only at a line holding "/", which also ends
//              a plain statement. Commands: its own (SET, PROMPT, REM, @file, ...), with "-"
//              at a line's end continuing them.
//
// - A string in a dialect (ssQuoted) always ends in the call that opened it; a word right
//   before its quote is its prefix (E'', N'', q'[]').
// - A client command is a token of its own (tkClientCommand) and part of no statement. It is
//   looked for where a statement's first token starts, at the start of its line.
// - Which ";" end a statement is learnt from the code tokens (TShape): the statement's first
//   words, parentheses, BEGIN / CASE / END, the tokens before a trigger's ";".
// - Characters a dialect looks at where a token starts carry ccDialect ("$", "\", "[",
//   "#", and the first character of MySQL's delimiter): runs stop at them.

KS51_INLINE bool TQueryParserComp::DialectCodeChar(TScan& S, int C) const {
    const unsigned char Class = ClassOf(C);
    if ((Class & ccDialect) != 0) {
        const std::size_t At = S.Pos - 1;
        if (FClientDelimiterLength > 0 && MatchesClientDelimiter(At)) {
            if (S.Length > 0) {
                --S.Pos;
                return true;
            }
            S.Length = 1;
            TakeMore(S, FClientDelimiterLength - 1);
            S.Kind = tkSpecialChar;
            return true;
        }
        const bool Opens = C != 0 && std::strchr(FRules->Openers, C) != nullptr;
        if (Opens && C != '$' && S.Length > 0) {
            --S.Pos; // "[", "#" and "\" end a word
            return true;
        }
        if (Opens && C == '$' && S.Length == 0) {
            std::size_t Tag = 1;
            while (At + Tag < S.Size && IsTagChar(S.Text[At + Tag], Tag == 1))
                ++Tag;
            if (At + Tag < S.Size && S.Text[At + Tag] == '$') {
                S.Form = qfDollar;
                S.Close = '$';
                S.TagStart = At;
                S.TagLength = Tag + 1;
                S.Length = 1;
                TakeMore(S, Tag);
                S.State = ssQuoted;
                S.Kind = tkString;
                return false;
            }
        }
        if (Opens && C == '[') {
            S.Form = qfQuote;
            S.Close = ']';
            S.Escapes = false;
            S.Length = 1;
            S.State = ssQuoted;
            S.Kind = tkString;
            return false;
        }
        if (Opens && C == '#') {
            S.Length = 1;
            S.State = ssLineComment;
            S.Kind = tkCommentDelimiter;
            return true;
        }
        if (Opens && C == '\\') {
            std::size_t End = At;
            while (End < S.Size && !IsLineBreak(S.Text[End]))
                ++End;
            S.Length = 1;
            TakeMore(S, End - S.Pos);
            S.Kind = tkClientCommand;
            return true;
        }
    }
    if ((Class & ccSeparator) != 0) {
        if (S.Length > 0) {
            --S.Pos;
            return true;
        }
        S.Length = 1; // one that might have begun the client's delimiter
        S.Kind = tkSeparator;
        return true;
    }
    if ((Class & (ccDash | ccSlash)) != 0 && OpensDialectComment(S, C)) {
        if (S.Length > 0) {
            --S.Pos;
            return true;
        }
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
        if (S.Length > 0) {
            --S.Pos;
            return true;
        }
        S.Length = 1;
        S.Kind = tkSpecialChar;
        return true;
    }
    return TakeWord(S);
}

// A quote (just taken) opens a string; the word before it, if any, is its prefix.
bool TQueryParserComp::OpenQuote(TScan& S, int C) const {
    const std::string_view Prefix(S.Text + S.Pos - 1 - S.Length, S.Length);
    S.Form = qfQuote;
    S.Close = C;
    S.Escapes = EscapesWithBackslash(static_cast<char>(C), Prefix);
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

KS51_INLINE bool TQueryParserComp::QuotedChar(TScan& S, int C) const {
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
    while (End < Last && Text[End] != Close && Text[End] != Escape)
        ++End;
    S.Length += End - S.Pos;
    S.Pos = End;
    return false;
}

// MySQL's strings (not its `names`) and PostgreSQL's E'' strings take a backslash as an
// escape, unless the backslash is itself the quote.
bool TQueryParserComp::EscapesWithBackslash(char Quote, std::string_view Prefix) const {
    if (Quote == '\\') return false;
    switch (FRules->Backslash) {
    case bsNever: return false;
    case bsButInBackticks: return Quote != '`';
    case bsAfterE: return Quote == '\'' && IsKeyword(Prefix, "E");
    }
    return false;
}

// q'[...]' and nq'[...]', where the client has them.
bool TQueryParserComp::IsQQuotePrefix(std::string_view Prefix) const {
    return FRules->QQuotes && (IsKeyword(Prefix, "Q") || IsKeyword(Prefix, "NQ"));
}

// Whether C ("-" or "/", just taken) and what follows open a comment. "//" opens none, and
// MySQL's "--" only before a blank, a control character or the end.
bool TQueryParserComp::OpensDialectComment(const TScan& S, int C) const {
    const int Next = Peek(S);
    if (C == '/') return Next == '*';
    if (Next != '-') return false;
    if (!FRules->DashDashNeedsBlank) return true;
    return S.Pos + 1 >= S.Size || IsBlank(S.Text[S.Pos + 1]);
}

bool TQueryParserComp::MatchesClientDelimiter(std::size_t Pos) const {
    return FScanText.compare(Pos, FClientDelimiterLength, FScanText, FClientDelimiterStart,
                             FClientDelimiterLength) == 0;
}

// The length of a client's command starting at Pos, where a statement's first token starts;
// 0 when there is none. The first character turns most statements away at once.
std::size_t TQueryParserComp::ClientCommandLength(std::size_t Pos) const {
    if (!FRules->CommandStarts[static_cast<unsigned char>(FScanText[Pos])]) return 0;
    return FRules->CommandLength(FScanText, Pos);
}

// Whether the token from Start to End ends the statement. End may grow: a T-SQL GO takes its
// repeat count. Most tokens are no delimiter by any rule: they take the first return.
KS51_INLINE bool TQueryParserComp::EndsStatement(TTokenKind Kind, std::size_t Start,
                                                 std::size_t& End) const {
    const bool ByListOnly =
        FClientDelimiterLength == 0 && Kind != tkClientCommand &&
        (Kind != tkSpecialChar || !FRules->SlashLineEnds || FScanText[Start] != '/');
    if (ByListOnly &&
        !IsStatementDelimiter(std::string_view(FScanText.data() + Start, End - Start)))
        return false;
    return DialectDelimiter(Kind, Start, End);
}

bool TQueryParserComp::DialectDelimiter(TTokenKind Kind, std::size_t Start,
                                        std::size_t& End) const {
    switch (Kind) {
    case tkString:
    case tkComment:
    case tkCommentDelimiter:
    case tkCopyData: return false;
    case tkClientCommand: return FShape.HasCode; // psql: a command after statement text
    default: break;
    }
    const std::string_view Token(FScanText.data() + Start, End - Start);
    if (FClientDelimiterLength > 0)
        return Token ==
               std::string_view(FScanText).substr(FClientDelimiterStart, FClientDelimiterLength);
    if (FRules->SlashLineEnds && Kind == tkSpecialChar && Token == "/")
        return AloneOnLine(Start, End);
    if (!IsStatementDelimiter(Token)) return false;
    switch (FRules->EndRule) {
    case erAlways: return true;
    case erAfterTriggerEnd: return FShape.Head != hBlock || FShape.Trigger == tsEnd;
    case erOutsideBlocks: return FShape.Parens == 0 && FShape.Blocks == 0;
    case erAloneOnLine: return AloneOnLine(Start, End);
    case erOutsideUnit: return FShape.Head != hBlock;
    }
    return true;
}

// Whether the token is alone on its line, blanks aside; sqlcmd also allows a repeat count,
// which End then takes, and a comment after GO.
bool TQueryParserComp::AloneOnLine(std::size_t Start, std::size_t& End) const {
    const char* T = FScanText.data();
    const std::size_t Size = FScanText.size();
    while (Start > 0 && IsBlankOrTab(T[Start - 1]))
        --Start;
    if (Start > 0 && !IsLineBreak(T[Start - 1])) return false;
    std::size_t After = End;
    while (After < Size && IsBlankOrTab(T[After]))
        ++After;
    if (FRules->GoTakesCount) {
        std::size_t Digits = After;
        while (Digits < Size && T[Digits] >= '0' && T[Digits] <= '9')
            ++Digits;
        if (Digits > After && After > End) {
            std::size_t Rest = Digits;
            while (Rest < Size && IsBlankOrTab(T[Rest]))
                ++Rest;
            if (Rest == Size || IsLineBreak(T[Rest]) || FScanText.compare(Rest, 2, "--") == 0) {
                End = Digits;
                return true;
            }
            return false;
        }
        if (FScanText.compare(After, 2, "--") == 0) return true;
    }
    return After == Size || IsLineBreak(T[After]);
}

// Learns from a stored token what the statement under way is. Most tokens teach nothing:
// separators outside a trigger, and, once a statement is known to be plain, its words,
// strings and (but in PostgreSQL, which counts parentheses) operators.
KS51_INLINE void TQueryParserComp::Track(TTokenKind Kind, std::size_t Start, std::size_t End,
                                         bool Delimiter) {
    if (Delimiter) return; // the report closes the statement
    if (Kind == tkSeparator) {
        if (FShape.Head == hBlock && FScanText[Start] == ';') FShape.Trigger = tsSemicolon;
        return;
    }
    const bool Plain =
        Kind == tkWord || Kind == tkString || (Kind == tkSpecialChar && !FRules->CountsParens);
    if (Plain && FShape.HasCode && FShape.Head == hOther) return;
    TrackToken(Kind, Start, End);
}

void TQueryParserComp::TrackToken(TTokenKind Kind, std::size_t Start, std::size_t End) {
    const std::string_view Token(FScanText.data() + Start, End - Start);
    switch (Kind) {
    case tkCommentDelimiter:
        // MySQL runs the text of a "/*! ... */" comment: it is code.
        if (FRules->BangCommentIsCode && Token == "/*" && End < FScanText.size() &&
            FScanText[End] == '!')
            FShape.HasCode = true;
        return;
    case tkComment:
    case tkStatementDelimiter: return;
    case tkClientCommand:
        ClientCommandRan(Token);
        FStatementStart = End; // the command is part of no statement, nor is COPY data
        return;
    case tkCopyData: FStatementStart = End; return;
    default: break;
    }
    FShape.HasCode = true;
    if (Kind == tkSpecialChar && Token == "(") ++FShape.Parens;
    if (Kind == tkSpecialChar && Token == ")" && FShape.Parens > 0) --FShape.Parens;
    if (FShape.Head == hBlock && FRules->EndRule == erAfterTriggerEnd) {
        // A trigger ends at "; END ;" only, so a CASE ... END inside does not.
        FShape.Trigger =
            FShape.Trigger == tsSemicolon && ClassOfWord(Token) == wcEnd ? tsEnd : tsBody;
        return;
    }
    if (Kind == tkWord) TrackWord(Token);
}

// The statement-head machine: the statement's first words tell whether its ";" may end it.
// What a word is (TWordClass) comes from the client's word list; the machine is the same
// for every client, so a client without COPY, say, never reaches hCopy.
//
//                      CREATE  OR     REPLACE TEMP   option unit   block  COPY  FROM   STDIN  other
//   hStart             Create  Other  Other   Other  Other  Other  Block  Copy  Other  Other  Other
//   hCreate            Other   Or     Other   Temp   OrRepl Block  Other  Other Other  Other  Other
//   hCreateOr          Other   Other  OrRepl  Other  Other  Other  Other  Other Other  Other  Other
//   hCreateOrReplace   Other   Other  Other   Other  OrRepl Block  Other  Other Other  Other  Other
//   hCreateTemp        Other   Other  Other   Other  Other  Block  Other  Other Other  Other  Other
//   hCopy              Copy    Copy   Copy    Copy   Copy   Copy   Copy   Copy  From*  Copy   Copy
//   hCopyFrom          Copy    Copy   Copy    Copy   Copy   Copy   Copy   Copy  Copy   Stdin  Copy
//   hCopyFromStdin, hBlock, hOther: stay
//
// (BEGIN, CASE and END are "other" here.) * FROM inside parentheses is "other". In hBlock a
// client that holds ";" in a routine's BEGIN ... END (erOutsideBlocks) counts those words.
void TQueryParserComp::TrackWord(std::string_view Word) {
    constexpr THead O = hOther, C = hCreate, R = hCreateOrReplace, B = hBlock, P = hCopy;
    static constexpr THead Grid[][wcCount] = {
        //  other CREATE OR   REPLACE TEMP    option unit block COPY FROM  STDIN BEGIN CASE END
        {O, C, O, O, O, O, O, B, P, O, O, O, O, O},                   // hStart
        {O, O, hCreateOr, O, hCreateTemp, R, B, O, O, O, O, O, O, O}, // hCreate
        {O, O, O, R, O, O, O, O, O, O, O, O, O, O},                   // hCreateOr
        {O, O, O, O, O, R, B, O, O, O, O, O, O, O},                   // hCreateOrReplace
        {O, O, O, O, O, O, B, O, O, O, O, O, O, O},                   // hCreateTemp
        {P, P, P, P, P, P, P, P, P, hCopyFrom, P, P, P, P},           // hCopy
        {P, P, P, P, P, P, P, P, P, P, hCopyFromStdin, P, P, P},      // hCopyFrom
    };
    static_assert(std::size(Grid) == hCopyFromStdin);
    const TWordClass Class = ClassOfWord(Word);
    THead& Head = FShape.Head;
    if (Head == hBlock) {
        if (FRules->EndRule != erOutsideBlocks || FShape.Parens > 0) return;
        if (Class == wcBegin || (FShape.Blocks > 0 && Class == wcCase))
            ++FShape.Blocks;
        else if (FShape.Blocks > 0 && Class == wcEnd)
            --FShape.Blocks;
        return;
    }
    if (Head >= hCopyFromStdin) return;
    Head = Grid[Head][Class == wcFrom && FShape.Parens > 0 ? wcOther : Class];
}

TWordClass TQueryParserComp::ClassOfWord(std::string_view Word) const {
    for (const TDialectWord& W : FRules->Words)
        if (IsKeyword(Word, W.Word)) return W.Class;
    return wcOther;
}

// A client's command that changes how the rest is split: a DELIMITER command.
void TQueryParserComp::ClientCommandRan(std::string_view Command) {
    if (FRules->DelimiterCommand == nullptr) return;
    const TDelimiterChange Change = FRules->DelimiterCommand(Command);
    if (Change.What == TDelimiterChange::None) return;
    MarkClientDelimiter(false);
    FClientDelimiterStart =
        static_cast<std::size_t>(Command.data() - FScanText.data()) + Change.From;
    // The client's default again: StatementDelimiters hold once more.
    FClientDelimiterLength = Change.What == TDelimiterChange::Set ? Change.Length : 0;
    FClientDelimiterFirst = Command[Change.From];
    MarkClientDelimiter(true);
}

// The statement under way ends; whether it had more than blanks and comments.
bool TQueryParserComp::EndDialectStatement() {
    const bool HasCode = FShape.HasCode;
    if (FShape.Head == hCopyFromStdin) StartCopyData();
    FShape = {};
    return HasCode;
}

// psql sends the data lines after COPY ... FROM STDIN; up to a line "\." to the server.
// They start on the line after the statement's end.
void TQueryParserComp::StartCopyData() {
    const char* T = FScanText.data();
    const std::size_t Size = FScanText.size();
    auto AfterLineBreak = [T, Size](std::size_t P) {
        if (P < Size && T[P] == '\r') ++P;
        if (P < Size && T[P] == '\n') ++P;
        return P;
    };
    std::size_t Line = FScanPos;
    while (Line < Size && !IsLineBreak(T[Line]))
        ++Line;
    Line = AfterLineBreak(Line);
    if (Line >= Size) return;
    FCopyFrom = Line;
    FCopyTo = FCopyEnd = Size;
    while (Line < Size) {
        std::size_t End = Line;
        while (End < Size && !IsLineBreak(T[End]))
            ++End;
        if (End - Line == 2 && T[Line] == '\\' && T[Line + 1] == '.') {
            FCopyTo = Line;
            FCopyEnd = AfterLineBreak(End);
            break;
        }
        Line = AfterLineBreak(End);
    }
    FState = ssCopyData;
}

// A dialect's string without its quotes: the text between them, a doubled quote made single.
std::string TQueryParserComp::DialectStrippedToken(std::string_view Text) const {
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
