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
// to the token, "give back" leaves it for the next token, "done" completes the token. A
// character with several classes is read by the first column that applies, left to right.
//
// state          | quote D (matched)  | special      | "--" "//" "/*"      | line break   |
// separator  | "*/"          | other
// ---------------+--------------------+--------------+---------------------+--------------+------------+---------------+-----------
// Code, empty    | take, -> String    | take, done   | take both, done,    | (a token of its own,
// taken by NextToken)  | take, word
//                |                    |              | -> a Comment state  |              | | |
// Code, word     | take, -> String    | give back,   | give back, done     | give back, done | take
// | take
//                |                    | done         |                     |              | | |
// String         | D: take, done,     | take         | take                | drop, done,  | take |
// take          | take
//                | -> Code            |              |                     | -> Code      | | |
// LineComment    | take               | take         | take                | give back,   | take |
// take          | take
//                |                    |              |                     | done, -> Code| | |
// BlockComment   | take               | take         | take                | take         | take |
// empty: take   | take
//                |                    |              |                     |              | | both,
//                done,   | |                    |              |                     | | | -> Code;
//                else | |                    |              |                     |              |
//                | give back,done|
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
// - "-" and "/" that open no comment, and "*" that closes none, are "other" characters.
// - The end of the text: TakeChar raises the end flag as it takes the text's last character,
//   and the token then ends with it. When that character is given back, the flag is held
//   down so that the next call delivers it (FLastCharPending). A call that finds nothing
//   left returns an empty token and raises the flag.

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
    FOnStatementDelimiter =
        Value ? std::make_shared<const TEndOfStatement>(std::move(Value)) : nullptr;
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
}

TQueryParserComp::TScanPoint TQueryParserComp::Save() const {
    return {FScanPos,   FTokenStart, FTokenLength, FStatementStart,  FCurrentDelimiter, FWordCount,
            FTokenKind, FState,      FEndOfText,   FLastCharPending, FTokenStripped,    FQuoteChar};
}

void TQueryParserComp::Restore(const TScanPoint& Point) {
    FScanPos = Point.ScanPos;
    FTokenStart = Point.TokenStart;
    FTokenLength = Point.TokenLength;
    FStatementStart = Point.StatementStart;
    FCurrentDelimiter = Point.CurrentDelimiter;
    FWordCount = Point.WordCount;
    FTokenKind = Point.TokenKind;
    FState = Point.State;
    FEndOfText = Point.EndOfText;
    FLastCharPending = Point.LastCharPending;
    FTokenStripped = Point.TokenStripped;
    FQuoteChar = Point.QuoteChar;
    FTokenCached = false;
}

void TQueryParserComp::NextToken() {
    if (FEndReportDue) {
        // A handler threw in the call that reached the end; its report comes now.
        FEndOfText = true;
        ReportEndOfText();
        return;
    }
    if (FEndOfText) return;
    if (FScanText.empty()) Fail(NoTextMessage);
    const TScanPoint Before = Save();
    std::string Replaced; // the token text a stripped token replaces, kept for a rollback
    bool EndReported = false;
    FHandlerRan = false;
    try {
        FQuoteChar = ' ';
        FTokenStart = FScanPos;
        FTokenLength = 0;
        FTokenStripped = false;
        FTokenCached = false;
        if (FScanPos >= FScanText.size()) {
            FEndOfText = true; // nothing left: an empty token of the kind before
        } else if (FState == ssCode && IsSeparator(FScanText[FScanPos])) {
            ++FScanPos; // a separator is a token of its own, even the last character
            Append();
            FTokenKind = tkSeparator;
        } else {
            ScanToken();
        }
        if (FLastCharPending && FScanPos >= FScanText.size()) {
            FLastCharPending = false;
            FEndOfText = true;
        }
        if (FTokenKind == tkString) {
            if (FTokenLength > 0) FQuoteChar = FScanText[FTokenStart];
            if (FRemoveStrDelimiter) {
                Replaced = StrippedToken();
                FToken.swap(Replaced);
                FTokenStripped = true;
            }
        } else if (FTokenKind == tkWord && FWordCount < std::numeric_limits<int32_t>::max()) {
            ++FWordCount;
        }
        if (FState != ssString && IsStatementDelimiter()) {
            FTokenKind = tkStatementDelimiter;
            if (FCountFromStatement) FWordCount = 0;
            FStatementEnd = FTokenStart;
            DoStatementDelimiter();
        }
        if (FEndOfText) {
            FCurrentDelimiter = NoChar;
            if (FState == ssString) FState = ssCode;
            FEndReportDue = FIsEOFStmtDelimiter;
            EndReported = true;
            ReportEndOfText();
        }
    } catch (...) {
        const bool HandlerThrew = std::exchange(FHandlerThrew, false);
        if (!HandlerThrew && !FHandlerRan) {
            // Nothing was reported yet: the call changes nothing.
            if (FTokenStripped) FToken.swap(Replaced);
            Restore(Before);
            throw;
        }
        // A statement was handed out: the token and the state stay complete. If the text
        // ended here, an end-of-text report that did not reach the handler is still due, and
        // the end flag waits for it.
        if (FEndOfText) {
            FCurrentDelimiter = NoChar;
            if (FState == ssString) FState = ssCode;
            if (FIsEOFStmtDelimiter && !(EndReported && HandlerThrew)) {
                FEndReportDue = true;
                FEndOfText = false;
            }
        }
        throw;
    }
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
void TQueryParserComp::ScanToken() {
    int C = NoChar;
    bool Done = false;
    while (!Done && TakeChar(C)) {
        switch (FState) {
        case ssCode: Done = CodeChar(C); break;
        case ssString: Done = StringChar(C); break;
        case ssLineComment:
        case ssBlockComment: Done = CommentChar(C); break;
        }
        if (FEndOfText) break;
    }
    // The last character was given back after the end was reached: hold the end off so
    // that the next call delivers it.
    if (FEndOfText && FScanPos < FScanText.size()) {
        FEndOfText = false;
        FLastCharPending = true;
    }
}

// Code: outside strings and comments. The token holds word characters, or nothing yet.
bool TQueryParserComp::CodeChar(int C) {
    const unsigned char Class = ClassOf(C);
    if ((Class & ccSeparator) != 0) {
        GiveBack();
        return true;
    }
    // Looked at before the quote test, which may take a doubled quote after C.
    const bool OpensComment = (Class & (ccDash | ccSlash)) != 0 && PeekOpensComment(C);
    if ((Class & ccQuote) != 0 && MatchStringDelimiter(C)) {
        Append();
        FState = ssString;
        FTokenKind = tkString;
        return false;
    }
    if ((Class & ccSpecial) != 0 || OpensComment) {
        if (FTokenLength > 0) {
            GiveBack();
            FTokenKind = tkWord;
            return true;
        }
        Append();
        if ((Class & ccSpecial) != 0) {
            FTokenKind = tkSpecialChar;
            return true;
        }
        const int Second = Peek();
        ++FScanPos;
        Append();
        FState = (C == '/' && Second == '*') ? ssBlockComment : ssLineComment;
        FTokenKind = tkCommentDelimiter;
        return true;
    }
    Append();
    FTokenKind = tkWord;
    // A run of plain word characters, short of the last character (TakeChar's to take).
    const std::size_t Last = FScanText.size() - 1;
    const char* Text = FScanText.data();
    std::size_t End = FScanPos;
    while (End < Last && FClass[static_cast<unsigned char>(Text[End])] == 0)
        ++End;
    FTokenLength += End - FScanPos;
    FScanPos = End;
    return false;
}

bool TQueryParserComp::StringChar(int C) {
    const unsigned char Class = ClassOf(C);
    if ((Class & ccLineBreak) != 0) {
        // An unfinished string ends at the line break, which belongs to no token.
        FState = ssCode;
        return true;
    }
    if ((Class & ccQuote) != 0 && MatchStringDelimiter(C)) {
        Append();
        FCurrentDelimiter = NoChar;
        FState = ssCode;
        FTokenKind = tkString;
        return true;
    }
    Append();
    FTokenKind = tkString;
    // A run of what a string takes without a rule: anything but quotes and line breaks.
    const std::size_t Last = FScanText.size() - 1;
    const char* Text = FScanText.data();
    std::size_t End = FScanPos;
    while (End < Last &&
           (FClass[static_cast<unsigned char>(Text[End])] & (ccQuote | ccLineBreak)) == 0)
        ++End;
    FTokenLength += End - FScanPos;
    FScanPos = End;
    return false;
}

bool TQueryParserComp::CommentChar(int C) {
    const unsigned char Class = ClassOf(C);
    if (FState == ssLineComment && (Class & ccLineBreak) != 0) {
        GiveBack();
        FState = ssCode;
        return true;
    }
    if (FState == ssBlockComment && (Class & ccStar) != 0 && Peek() == '/') {
        if (FTokenLength > 0) {
            GiveBack();
            FTokenKind = tkComment;
            return true;
        }
        ++FScanPos;
        FTokenLength = 2;
        FState = ssCode;
        FTokenKind = tkCommentDelimiter;
        return true;
    }
    Append();
    if ((Class & ccSeparator) == 0) FTokenKind = tkComment; // separators keep the kind
    // A run of comment text up to what may end it: a line break, or the "*" of "*/".
    const unsigned char Stop = FState == ssLineComment ? ccLineBreak : ccStar;
    const std::size_t Last = FScanText.size() - 1;
    const char* Text = FScanText.data();
    std::size_t End = FScanPos;
    bool SawText = false;
    while (End < Last) {
        const unsigned char K = FClass[static_cast<unsigned char>(Text[End])];
        if ((K & Stop) != 0) break;
        SawText = SawText || (K & ccSeparator) == 0;
        ++End;
    }
    if (SawText) FTokenKind = tkComment;
    FTokenLength += End - FScanPos;
    FScanPos = End;
    return false;
}

// Whether C ("-" or "/", not yet kept) and the character after it open a comment.
bool TQueryParserComp::PeekOpensComment(int C) const {
    const int Next = Peek();
    return C == '-' ? Next == '-' : Next == '*' || Next == '/';
}

// Each listing of C in StringDelimiters is one test: C matches unless the character after
// it is C again, which is then taken (a doubled quote) for the next test. A quote other than
// the current delimiter never matches.
bool TQueryParserComp::MatchStringDelimiter(int C) {
    if (FCurrentDelimiter == NoChar) FCurrentDelimiter = C;
    if (FCurrentDelimiter != C) return false;
    for (std::size_t Tests = FDelimiterCount[static_cast<unsigned char>(C)]; Tests > 0; --Tests) {
        if (Peek() != C) return true;
        ++FScanPos;
        Append();
    }
    return false;
}

// Every listed delimiter leaves the token in one pass. FCurrentDelimiter ends where deleting
// them one at a time, in list order, would leave it: at the last listed character that still
// had occurrences when its turn came (a character listed twice has none the second time).
std::string TQueryParserComp::StrippedToken() {
    const std::string_view Text = TokenText();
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
            FCurrentDelimiter = D;
            Left[D] = false;
        }
    }
    return Stripped;
}

bool TQueryParserComp::IsStatementDelimiter() const {
    const std::string_view Candidate = TokenText();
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
    // Kept alive here: the handler may replace or clear itself.
    const std::shared_ptr<const TEndOfStatement> Handler = FOnStatementDelimiter;
    struct Reporting {
        bool& Flag;
        const bool Before;
        ~Reporting() { Flag = Before; }
    } Guard{FReporting, FReporting};
    FReporting = true;
    try {
        (*Handler)(this, Statement);
    } catch (...) {
        FHandlerThrew = true; // NextToken tells it from a failure of its own
        throw;
    }
    FHandlerRan = true;
}
