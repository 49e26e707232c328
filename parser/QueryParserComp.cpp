#include "QueryParserComp.h"

#include <algorithm>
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

const char* const NoTextMessage = "You must set the TextToParse property first.";
const char* const IllegalSpecialMessage = "Illegal special character.";
const char* const IllegalDelimiterMessage = "Illegal string delimiter.";

[[noreturn]] void Fail(const char* Message) {
    throw Exception(Message);
}

constexpr std::array<bool, 256> SeparatorTable = [] {
    std::array<bool, 256> T{};
    for (int C : {'\t', '\n', '\r', ' ', ',', ';'})
        T[static_cast<std::size_t>(C)] = true;
    return T;
}();

bool IsSeparator(char C) {
    return SeparatorTable[static_cast<unsigned char>(C)];
}

// The only case folding there is: a-z onto A-Z, whatever the locale.
constexpr std::array<unsigned char, 256> UpperAZ = [] {
    std::array<unsigned char, 256> T{};
    for (std::size_t C = 0; C < 256; ++C)
        T[C] = static_cast<unsigned char>(C >= 'a' && C <= 'z' ? C - ('a' - 'A') : C);
    return T;
}();

bool SameIgnoringAZCase(std::string_view A, const std::string& B) {
    for (std::size_t I = 0; I < A.size(); ++I) {
        if (UpperAZ[static_cast<unsigned char>(A[I])] != UpperAZ[static_cast<unsigned char>(B[I])])
            return false;
    }
    return true;
}

bool Contains(const std::string& S, char C) {
    return S.find(C) != std::string::npos;
}

// A character may not be special or a string delimiter when it is a separator, occurs in a
// statement delimiter entry, or already belongs to the other of the two sets.
void Validate(const std::string& Value, const TStringList& StatementDelimiters,
              const std::string& OtherSet, const char* Message) {
    for (char C : Value) {
        for (const std::string& Entry : StatementDelimiters) {
            if (Contains(Entry, C)) Fail(Message);
        }
        if (IsSeparator(C) || Contains(OtherSet, C)) Fail(Message);
    }
}

bool IsBlank(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

const TEndOfStatement NoHandler;

} // namespace

TQueryParserComp::TQueryParserComp(TComponent* AOwner)
    : TComponent(AOwner), FStatementDelimiters{"GO", ";"} {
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

void TQueryParserComp::NextToken() {
    if (TakeCommonToken()) return;
    ScanAnyToken();
}

// The common tokens
// -----------------
// Most tokens of a script are a separator or a word that a separator ends, in Code, away
// from the end of the text, and are not statement delimiters. They take this short path,
// which the rules above reduce to for them; anything else goes to ScanAnyToken. The
// differential test and the fuzz target hold both paths to the one-character rules.
KS51_INLINE bool TQueryParserComp::TakeCommonToken() {
    const std::size_t Start = FScanPos;
    const std::size_t Size = FScanText.size();
    if (FEndOfText || FState != ssCode || FLastCharPending || Start + 1 >= Size) return false;
    const char* Text = FScanText.data();
    std::size_t End = Start;
    TTokenKind Kind = tkSeparator;
    if ((ClassOf(Text[Start]) & ccSeparator) != 0) {
        End = Start + 1;
    } else {
        const std::size_t Last = Size - 1;
        while (End < Last && ClassOf(Text[End]) == 0)
            ++End;
        if (End == Start || End >= Last || (ClassOf(Text[End]) & ccSeparator) == 0) return false;
        Kind = tkWord;
    }
    const bool Delimiter = IsStatementDelimiter(std::string_view(Text + Start, End - Start));
    if (Delimiter && FOnStatementDelimiter) MakeRoomForStatement(Start, false);
    // What Store does, written out: building a TScan for it here costs 3 % of a split.
    FScanPos = End;
    FTokenKind = Kind;
    FTokenStart = Start;
    FTokenLength = End - Start;
    FTokenCached = false;
    FTokenStripped = false;
    FQuoteChar = ' ';
    if (Kind == tkWord && FWordCount < std::numeric_limits<int32_t>::max()) ++FWordCount;
    if (Delimiter) {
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
            FLastCharPending};
    ScanToken(S);
    const std::size_t Start = FScanPos;
    const bool Strip = S.Kind == tkString && FRemoveStrDelimiter;
    // Most tokens are none of these: they are stored and done.
    const bool Delimiter = !Strip && S.State != ssString &&
                           IsStatementDelimiter(std::string_view(S.Text + Start, S.Length));
    if (S.EndOfText || S.LastCharPending || Strip || Delimiter) {
        FinishToken(S, Start, Strip, Delimiter);
        return;
    }
    Store(S, Start);
}

// Stores the scanned state back: the token becomes the current one.
KS51_INLINE void TQueryParserComp::Store(const TScan& S, std::size_t Start) {
    FScanPos = S.Pos;
    FState = S.State;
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
}

// The rest of a call for a token that is stripped, is a statement delimiter, or ends the
// text. Whether a stripped token is a delimiter is known only here.
void TQueryParserComp::FinishToken(TScan& S, std::size_t Start, bool Strip, bool Delimiter) {
    if (S.LastCharPending && S.Pos >= S.Size) {
        S.LastCharPending = false;
        S.EndOfText = true;
    }
    std::string Stripped;
    if (Strip) {
        int Current = S.CurrentDelimiter;
        Stripped = StrippedToken(std::string_view(S.Text + Start, S.Length), Current);
        S.CurrentDelimiter = Current;
    }
    if (Strip) Delimiter = S.State != ssString && IsStatementDelimiter(Stripped);
    if (Delimiter || S.EndOfText) MakeRoomForStatement(Start, S.EndOfText);
    Store(S, Start);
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
    try {
        DoStatementDelimiter();
    } catch (...) {
        // The handler's exception: the token and the state are complete. If the text ended
        // here, the end-of-text report is still due, and the end flag waits for it.
        if (FEndOfText) {
            FCurrentDelimiter = NoChar;
            if (FState == ssString) FState = ssCode;
            FEndOfText = !FIsEOFStmtDelimiter;
            FEndReportDue = FIsEOFStmtDelimiter;
        }
        throw;
    }
}

void TQueryParserComp::EndText() {
    FCurrentDelimiter = NoChar;
    if (FState == ssString) FState = ssCode;
    FEndReportDue = FIsEOFStmtDelimiter;
    ReportEndOfText();
}

std::string TQueryParserComp::NextWord() {
    while (!FEndOfText) {
        const bool OnlyReport = FEndReportDue; // a call that takes no token
        NextToken();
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
    if (S.State == ssCode && (ClassOf(S.Text[S.Pos]) & ccSeparator) != 0) {
        ++S.Pos; // a separator is a token of its own, even the last character
        S.Length = 1;
        S.Kind = tkSeparator;
        return;
    }
    int C = NoChar;
    bool Done = false;
    while (!Done && TakeChar(S, C)) {
        switch (S.State) {
        case ssCode: Done = CodeChar(S, C); break;
        case ssString: Done = StringChar(S, C); break;
        case ssLineComment:
        case ssBlockComment: Done = CommentChar(S, C); break;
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
    ++S.Length;
    S.Kind = tkWord;
    // A run of plain word characters, short of the last character (TakeChar's to take).
    const auto* Text = reinterpret_cast<const unsigned char*>(S.Text);
    const unsigned char* Classes = FClass.data();
    const std::size_t Last = S.Size - 1;
    std::size_t End = S.Pos;
    while (End < Last && Classes[Text[End]] == 0)
        ++End;
    S.Length += End - S.Pos;
    S.Pos = End;
    // A word ended by a separator is done; the separator is the next token. (The text's
    // last character is left to TakeChar, which raises the end flag.)
    return End < Last && (Classes[Text[End]] & ccSeparator) != 0;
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
    const auto* Text = reinterpret_cast<const unsigned char*>(S.Text);
    const unsigned char* Classes = FClass.data();
    const std::size_t Last = S.Size - 1;
    std::size_t End = S.Pos;
    while (End < Last && (Classes[Text[End]] & (ccQuote | ccLineBreak)) == 0)
        ++End;
    S.Length += End - S.Pos;
    S.Pos = End;
    return false;
}

KS51_INLINE bool TQueryParserComp::CommentChar(TScan& S, int C) const {
    const unsigned char Class = ClassOf(C);
    if (S.State == ssLineComment && (Class & ccLineBreak) != 0) {
        --S.Pos;
        S.State = ssCode;
        return true;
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
    const unsigned char Stop = S.State == ssLineComment ? ccLineBreak : ccStar;
    const auto* Text = reinterpret_cast<const unsigned char*>(S.Text);
    const unsigned char* Classes = FClass.data();
    const std::size_t Last = S.Size - 1;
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
    for (const std::string& Entry : FStatementDelimiters) {
        if (Entry.size() == Candidate.size() && SameIgnoringAZCase(Candidate, Entry)) return true;
    }
    return false;
}

void TQueryParserComp::ReportEndOfText() {
    if (!FEndReportDue) return;
    FEndReportDue = false;
    FStatementEnd = FScanText.size();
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
