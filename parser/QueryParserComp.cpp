#include "QueryParserComp.h"

#include <algorithm>
#include <utility>

// The per-token path is a handful of small steps; calls between them would cost as much as
// the steps themselves.
#if defined(__GNUC__)
#define KS51_HOT_INLINE [[gnu::always_inline]] inline
#else
#define KS51_HOT_INLINE inline
#endif

namespace {

const char* const NoTextMessage = "You must set the TextToParse property first.";
const char* const IllegalSpecialMessage = "Illegal special character.";
const char* const IllegalDelimiterMessage = "Illegal string delimiter.";

[[noreturn]] void Fail(const char* Message) {
    throw Exception(Message);
}

constexpr int CR = 13;
constexpr int LF = 10;

constexpr std::array<bool, 256> SeparatorTable = [] {
    std::array<bool, 256> T{};
    for (int C : {'\t', '\n', '\r', ' ', ',', ';'})
        T[static_cast<std::size_t>(C)] = true;
    return T;
}();

bool IsSeparator(int C) {
    return SeparatorTable[static_cast<unsigned char>(C)];
}

bool IsLineBreak(int C) {
    return C == CR || C == LF;
}

// The only case folding there is: a-z onto A-Z, whatever the locale.
constexpr std::array<unsigned char, 256> UpperAZ = [] {
    std::array<unsigned char, 256> T{};
    for (std::size_t C = 0; C < 256; ++C)
        T[C] = static_cast<unsigned char>(C >= 'a' && C <= 'z' ? C - ('a' - 'A') : C);
    return T;
}();

bool SameIgnoringAZCase(const char* A, const char* B, std::size_t Length) {
    for (std::size_t I = 0; I < Length; ++I) {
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
        if (IsSeparator(static_cast<unsigned char>(C)) || Contains(OtherSet, C)) Fail(Message);
    }
}

bool IsBlank(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

} // namespace

TQueryParserComp::TQueryParserComp(TComponent* AOwner)
    : TComponent(AOwner), FStatementDelimiters{"GO", ";"} {
    UpdateRunTables();
}

TQueryParserComp::~TQueryParserComp() = default;

void TQueryParserComp::SetStringDelimiters(const std::string& Value) {
    Validate(Value, FStatementDelimiters, FSpecialCharacters, IllegalDelimiterMessage);
    FStringDelimiters = Value;
    FDelimiterCount.fill(0);
    for (char C : Value)
        ++FDelimiterCount[static_cast<unsigned char>(C)];
    UpdateRunTables();
}

void TQueryParserComp::SetSpecialCharacters(const std::string& Value) {
    Validate(Value, FStatementDelimiters, FStringDelimiters, IllegalSpecialMessage);
    FSpecialCharacters = Value;
    FIsSpecial.fill(false);
    for (char C : Value)
        FIsSpecial[static_cast<unsigned char>(C)] = true;
    UpdateRunTables();
}

void TQueryParserComp::SetTextToParse(const std::string& Value) {
    if (Value.empty()) return;
    FScanText = Value;
    ResetState();
}

void TQueryParserComp::SetTextToParse(std::string&& Value) {
    if (Value.empty()) return;
    FScanText = std::move(Value);
    ResetState();
}

void TQueryParserComp::ResetState() {
    if (FScanText.empty()) Fail(NoTextMessage);
    FScanPos = 0;
    ClearToken();
    FTokenKind = tkString;
    FInComment = false;
    FCommentKinds = 0;
    FEndOfText = false;
    FWordCount = 0;
    FStatementStart = 0;
    FCurrentDelimiter = NoChar;
    FStringClosed = false;
    FInString = false;
    FTokenStart = 0;
    FStatementEnd = 0;
    FLastCharPending = false;
}

void TQueryParserComp::NextToken() {
    if (FEndOfText) return;
    if (FScanText.empty()) Fail(NoTextMessage);
    FQuoteChar = ' ';
    FTokenStart = FScanPos;
    if (!FTakeRuns || !TakeCommonToken()) ScanAnyToken();

    if (CheckStatementDelimiter()) FTokenKind = tkStatementDelimiter;

    if (FEndOfText) {
        FCurrentDelimiter = NoChar;
        FStringClosed = false;
        FInString = false;
        if (FIsEOFStmtDelimiter) {
            FStatementEnd = FScanText.size();
            DoStatementDelimiter();
        }
    }
}

// One token of any kind by the character rules, with the word count and the quote character
// it brings.
void TQueryParserComp::ScanAnyToken() {
    ClearToken();

    if (const int C = TakeChar(); C == NoChar) {
        FEndOfText = true;
    } else if (IsSeparator(C) && !FInString && !FInComment) {
        TakeSeparator(C);
    } else {
        GiveBack();
        ScanToken();
        // The last character was given back after the end was reached: hold the end off so
        // that the next call delivers it.
        if (FEndOfText && FScanPos < FScanText.size()) {
            FEndOfText = false;
            FLastCharPending = true;
        }
    }
    if (FLastCharPending && FScanPos >= FScanText.size()) {
        FLastCharPending = false;
        FEndOfText = true;
    }

    if (FTokenKind == tkString) {
        if (!FToken.empty()) FQuoteChar = FToken.front();
        if (FRemoveStrDelimiter) StripStringDelimiters();
    } else if (FTokenKind == tkWord) {
        ++FWordCount;
    }
}

std::string TQueryParserComp::NextWord() {
    while (!FEndOfText) {
        NextToken();
        if (FTokenKind == tkWord) return std::string(TokenText());
    }
    return std::string();
}

void TQueryParserComp::ScanToken() {
    bool Complete = false;
    while (!Complete && !FEndOfText) {
        if (FTakeRuns && TakeRun()) break;
        if (AtLastChar()) FEndOfText = true;
        const int C = TakeChar();
        if (C == NoChar) {
            FEndOfText = true;
            break;
        }
        if (!IsSeparator(C)) {
            Complete = ProcessChar(C);
        } else if (!FInString && !FInComment) {
            GiveBack();
            Complete = true;
        } else if (FInString && IsLineBreak(C)) {
            // An unfinished string ends at the line break, which belongs to no token.
            FInString = false;
            FStringClosed = false;
            Complete = true;
        } else if (FInComment && (FCommentKinds & (ckDoubleSlash | ckDoubleDash)) != 0 &&
                   IsLineBreak(C)) {
            GiveBack();
            FInComment = false;
            FCommentKinds = 0;
            Complete = true;
        } else {
            AppendChar(C);
        }
    }
}

namespace {

// What a comment takes without a rule firing: everything but what may end it ("*" of "*/"
// in a block comment, a line break in a line comment).
struct CommentRunTables {
    std::array<std::array<bool, 256>, 4> ByStop{}; // index: (stops at "*") | (stops at CR LF) << 1
    CommentRunTables() {
        for (unsigned Stop = 0; Stop < 4; ++Stop) {
            ByStop[Stop].fill(true);
            if ((Stop & 1) != 0) ByStop[Stop]['*'] = false;
            if ((Stop & 2) != 0) ByStop[Stop][CR] = ByStop[Stop][LF] = false;
        }
    }
};

const CommentRunTables CommentRuns;

} // namespace

// A word or an open string ends, or changes state, only at the characters left out of these
// tables; every other character is appended with the kind the rules would give it.
void TQueryParserComp::UpdateRunTables() {
    for (int C = 0; C < 256; ++C) {
        const auto I = static_cast<std::size_t>(C);
        const bool Delimiter = FDelimiterCount[I] > 0;
        // "-" and "/" may open a comment and change FCommentKinds, so they take the rules.
        const bool MayOpenComment = C == '-' || C == '/';
        FWordRun[I] = !IsSeparator(C) && !FIsSpecial[I] && !Delimiter && !MayOpenComment;
        FStringRun[I] = !IsLineBreak(C) && !Delimiter && !MayOpenComment;
        // A delimiter listed more than once makes IsStringDelimiter look ahead further.
        FPlainQuote[I] = FDelimiterCount[I] == 1 && !MayOpenComment;
    }
}

// Takes, at once, what the one-character rules would take one by one while nothing happens
// but the token's text, its kind and the string state growing: runs of word, string or
// comment characters, a string opening in a word, doubled delimiters, and the delimiter that
// closes a string (which completes the token: the result). It stops before the text's last
// character, whose taking raises the end flag, and leaves every other case to the rules.
bool TQueryParserComp::TakeRun() {
    const std::size_t Last = FScanText.size() - 1;
    if (FScanPos >= Last) return false;
    const auto* Text = reinterpret_cast<const unsigned char*>(FScanText.data());
    std::size_t End = FScanPos;
    bool Complete = false;
    if (FInComment) {
        const unsigned Stop = ((FCommentKinds & ckBlock) != 0 ? 1U : 0U) |
                              ((FCommentKinds & (ckDoubleSlash | ckDoubleDash)) != 0 ? 2U : 0U);
        const std::array<bool, 256>& Takes = CommentRuns.ByStop[Stop];
        while (End < Last && Takes[Text[End]])
            ++End;
        // Separators inside a comment keep the token's kind; anything else makes it a comment.
        if (FTokenKind != tkComment &&
            std::any_of(Text + FScanPos, Text + End,
                        [](unsigned char C) { return !IsSeparator(C); })) {
            FTokenKind = tkComment;
        }
    } else {
        // Local copies: the text is read through unsigned char, which may alias any member.
        const bool* WordRun = FWordRun.data();
        const bool* StringRun = FStringRun.data();
        const bool* PlainQuote = FPlainQuote.data();
        bool InString = FInString;
        int Current = FCurrentDelimiter;
        TTokenKind Kind = FTokenKind;
        for (;;) {
            if (!InString) {
                const std::size_t From = End;
                while (End < Last && WordRun[Text[End]])
                    ++End;
                if (End > From) Kind = tkWord;
                if (End >= Last) break;
                const unsigned char C = Text[End];
                if (!PlainQuote[C] || (Current != NoChar && Current != C) || Text[End + 1] == C)
                    break;
                ++End; // the delimiter opens a string
                InString = true;
                Current = C;
                Kind = tkString;
            } else {
                while (End < Last && StringRun[Text[End]])
                    ++End;
                Kind = tkString;
                if (End >= Last) break;
                const unsigned char C = Text[End];
                if (!PlainQuote[C] || C != Current) break;
                if (Text[End + 1] == C) {
                    End += 2; // a doubled delimiter stays in the string
                    continue;
                }
                ++End; // the delimiter closes the string and completes the token
                InString = false;
                Current = NoChar;
                Complete = true;
                break;
            }
        }
        FInString = InString;
        FCurrentDelimiter = Current;
        FTokenKind = Kind;
    }
    FToken.append(FScanText, FScanPos, End - FScanPos);
    FScanPos = End;
    return Complete;
}

// The commonest tokens whole, outside strings and comments and away from the end of the text:
// a separator, or a run of word characters ended by a separator. For them ScanAnyToken comes
// down to this; for anything else it returns false, having changed nothing.
KS51_HOT_INLINE bool TQueryParserComp::TakeCommonToken() {
    const std::size_t Last = FScanText.size() - 1;
    const std::size_t Start = FScanPos;
    if (FInString || FInComment || FLastCharPending || Start >= Last) return false;
    const char* Text = FScanText.data();
    const auto At = [Text](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
    if (IsSeparator(At(Start))) {
        FTokenInText = true;
        FTokenInTextLength = 1;
        FTokenKind = tkSeparator;
        FScanPos = Start + 1;
    } else {
        std::size_t End = Start;
        while (End < Last && FWordRun[At(End)])
            ++End;
        if (End == Start || End >= Last || !IsSeparator(At(End))) return false;
        FTokenInText = true;
        FTokenInTextLength = End - Start;
        FTokenKind = tkWord;
        FScanPos = End;
        ++FWordCount;
    }
    return true;
}

bool TQueryParserComp::ProcessChar(int C) {
    switch (ClassifyChar(C)) {
    case ccPlain:
        AppendChar(C);
        if (FInComment) {
            FTokenKind = tkComment;
            return false;
        }
        if (FStringClosed) {
            FTokenKind = tkString;
            FStringClosed = false;
            return true;
        }
        FTokenKind = FInString ? tkString : tkWord;
        return false;
    case ccCommentStart:
        if (!FToken.empty()) {
            GiveBack();
            FTokenKind = tkWord;
            return true;
        }
        FInComment = true;
        AppendChar(C);
        if (const int Second = TakeChar(); Second != NoChar) AppendChar(Second);
        FTokenKind = tkCommentDelimiter;
        return true;
    case ccCommentEnd:
        if (!FToken.empty()) {
            GiveBack();
            FTokenKind = tkComment;
            return true;
        }
        FInComment = false;
        AppendChar(C);
        if (FCommentKinds == ckBlock) {
            if (const int Slash = TakeChar(); Slash != NoChar) AppendChar(Slash);
        }
        FTokenKind = tkCommentDelimiter;
        return true;
    case ccSpecial:
        if (!FToken.empty()) {
            GiveBack();
            FTokenKind = tkWord;
            return true;
        }
        AppendChar(C);
        FTokenKind = tkSpecialChar;
        return true;
    }
    return true;
}

// Later tests override earlier ones, and the comment tests run even when a later test wins:
// their effect on FCommentKinds is part of the scanner's behaviour.
TQueryParserComp::TCharClass TQueryParserComp::ClassifyChar(int C) {
    TCharClass Class = ccPlain;
    if (C == '*') {
        if (IsCommentEnd()) Class = ccCommentEnd;
    } else if (C == '-' && !FInComment) {
        FCommentKinds = ckDoubleDash;
        if (IsCommentStart()) Class = ccCommentStart;
    } else if (C == '/' && !FInComment) {
        FCommentKinds = ckBlock | ckDoubleSlash;
        if (IsCommentStart()) Class = ccCommentStart;
    }
    if (!FInString && !FInComment && IsSpecialChar(C)) Class = ccSpecial;
    if (!FInComment && IsStringDelimiter(C)) {
        Class = ccPlain;
        if (FInString) {
            FCurrentDelimiter = NoChar;
            FStringClosed = true;
            FInString = false;
        } else {
            FStringClosed = false;
            FInString = true;
        }
    }
    return Class;
}

bool TQueryParserComp::IsCommentStart() {
    if (FEndOfText || FInString) return false;
    const int Next = TakeChar();
    bool Confirmed = false;
    if ((FCommentKinds & ckBlock) != 0 && Next == '*') {
        FCommentKinds = ckBlock;
        Confirmed = true;
    }
    if ((FCommentKinds & ckDoubleSlash) != 0 && Next == '/') {
        FCommentKinds = ckDoubleSlash;
        Confirmed = true;
    }
    if ((FCommentKinds & ckDoubleDash) != 0 && Next == '-') {
        FCommentKinds = ckDoubleDash;
        Confirmed = true;
    }
    GiveBack();
    return Confirmed;
}

bool TQueryParserComp::IsCommentEnd() {
    if (!FInComment || FInString || FEndOfText) return false;
    if ((FCommentKinds & ckBlock) == 0) return false;
    const bool Closes = TakeChar() == '/';
    GiveBack();
    return Closes;
}

// Each listing of C in StringDelimiters is one match. Once a match has seen a look-ahead
// that is not C (or none), every further match would see the same and decide the same, so
// the loop stops there; only doubled delimiters keep it going, and they are consumed.
bool TQueryParserComp::IsStringDelimiter(int C) {
    std::size_t Matches = FDelimiterCount[static_cast<unsigned char>(C)];
    if (Matches == 0) return false;
    if (FCurrentDelimiter == NoChar) FCurrentDelimiter = C;
    if (FCurrentDelimiter != C) return false;
    for (; Matches > 0; --Matches) {
        if (FEndOfText) return true;
        const int LookAhead = TakeChar();
        if (LookAhead == NoChar) return true;
        if (LookAhead != C) {
            GiveBack();
            return true;
        }
        AppendChar(LookAhead);
    }
    return false;
}

void TQueryParserComp::TakeSeparator(int C) {
    AppendChar(C);
    FTokenKind = tkSeparator;
}

// Every listed delimiter leaves the token in one pass. FCurrentDelimiter ends where deleting
// them one at a time, in list order, would leave it: at the last listed character that still
// had occurrences when its turn came (a character listed twice has none the second time).
void TQueryParserComp::StripStringDelimiters() {
    std::array<bool, 256> Left{};
    for (char C : FToken)
        Left[static_cast<unsigned char>(C)] = true;
    for (char C : FStringDelimiters) {
        const auto D = static_cast<unsigned char>(C);
        if (Left[D]) {
            FCurrentDelimiter = D;
            Left[D] = false;
        }
    }
    std::erase_if(FToken,
                  [this](char C) { return FDelimiterCount[static_cast<unsigned char>(C)] > 0; });
}

KS51_HOT_INLINE bool TQueryParserComp::CheckStatementDelimiter() {
    if (FInString) return false;
    const std::string_view Candidate = TokenText();
    const std::size_t Length = Candidate.size();
    for (const std::string& Entry : FStatementDelimiters) {
        if (Entry.size() == Length && SameIgnoringAZCase(Candidate.data(), Entry.data(), Length)) {
            if (FCountFromStatement) FWordCount = 0;
            FStatementEnd = FTokenStart;
            DoStatementDelimiter();
            return true;
        }
    }
    return false;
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
    struct Reporting {
        bool& Flag;
        const bool Before;
        ~Reporting() { Flag = Before; }
    } Guard{FReporting, FReporting};
    FReporting = true;
    FOnStatementDelimiter(this, Statement);
}
