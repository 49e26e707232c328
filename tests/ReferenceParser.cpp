/*
 * Splits a text into tokens one character at a time and hands the statements between delimiters to
 * a callback. NextToken takes either a single separator or a run that ScanToken builds with
 * ProcessChar, then compares the finished token with the statement delimiters. A character that
 * belongs to the next token is given back and read again by the next call. Open strings and
 * comments are remembered in fields between calls, since a comment's opener, body and closer are
 * separate tokens. A non-empty text must be set before scanning.
 */
#include "ReferenceParser.h"

#include "ParserText.h"

#include <algorithm>
#include <utility>

namespace {

using namespace ParserText;

constexpr int CR = 13;
constexpr int LF = 10;

bool IsLineBreak(int C) {
    return C == CR || C == LF;
}

} // namespace

TReferenceParser::TReferenceParser(TComponent* AOwner)
    : TComponent(AOwner), FStatementDelimiters{"GO", ";"} {}

void TReferenceParser::SetStringDelimiters(const std::string& Value) {
    Validate(Value, FStatementDelimiters, FSpecialCharacters, IllegalDelimiterMessage);
    FStringDelimiters = Value;
    // Counts listings rather than mere presence: a quote listed twice gets 2, and
    // IsStringDelimiter looks ahead up to that many times.
    FDelimiterCount.fill(0);
    for (char C : Value)
        ++FDelimiterCount[static_cast<unsigned char>(C)];
}

void TReferenceParser::SetSpecialCharacters(const std::string& Value) {
    Validate(Value, FStatementDelimiters, FStringDelimiters, IllegalSpecialMessage);
    FSpecialCharacters = Value;
    FIsSpecial.fill(false);
    for (char C : Value)
        FIsSpecial[static_cast<unsigned char>(C)] = true;
}

void TReferenceParser::SetTextToParse(const std::string& Value) {
    // An empty value is ignored, so the previous text and the scan position in it stay as they
    // are.
    if (Value.empty()) return;
    FScanText = Value;
    ResetState();
}

void TReferenceParser::ResetState() {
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

void TReferenceParser::NextToken() {
    if (FEndOfText) return;
    if (FScanText.empty()) Fail(NoTextMessage);
    FQuoteChar = ' ';
    // Taken before scanning because it becomes the statement's end if this token is a delimiter,
    // which keeps the delimiter itself out of the statement.
    FTokenStart = FScanPos;
    ScanAnyToken();

    if (CheckStatementDelimiter()) FTokenKind = tkStatementDelimiter;

    if (FEndOfText) {
        FCurrentDelimiter = NoChar;
        FStringClosed = false;
        FInString = false;
        if (FIsEOFStmtDelimiter) {
            // The last statement has no delimiter token to end it, so it runs to the end of the
            // text. If a delimiter was the last token, this reports one more, empty statement.
            FStatementEnd = FScanText.size();
            DoStatementDelimiter();
        }
    }
}

// One token of any kind by the character rules, with the word count and the quote character
// it brings.
void TReferenceParser::ScanAnyToken() {
    ClearToken();

    // Reached when the previous token used up the text without raising the end flag, as after a
    // closing "--" or the second of two trailing spaces. The call then yields an empty token.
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
    // A separator is taken without touching the end flag, so the pending mark raises it here. For
    // "a " the first call returns "a" and holds the end off; the second returns the space and ends
    // the scan.
    if (FLastCharPending && FScanPos >= FScanText.size()) {
        FLastCharPending = false;
        FEndOfText = true;
    }

    if (FTokenKind == tkString) {
        // The quote is read before stripping, which would remove it. It is simply the token's
        // first character, so N'x' gives N.
        if (!FToken.empty()) FQuoteChar = FToken.front();
        if (FRemoveStrDelimiter) StripStringDelimiters();
    } else if (FTokenKind == tkWord) {
        ++FWordCount;
    }
}

std::string TReferenceParser::NextWord() {
    while (!FEndOfText) {
        NextToken();
        // The kind is tested before the end flag, so a word that ends the text is still returned.
        // A delimiter such as GO is passed over, as NextToken has already changed its kind.
        if (FTokenKind == tkWord) return std::string(TokenText());
    }
    return std::string();
}

void TReferenceParser::ScanToken() {
    bool Complete = false;
    while (!Complete && !FEndOfText) {
        // Raised before the character is taken, so that the look-ahead tests in ProcessChar know
        // nothing follows it.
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
            // The line break ends a line comment but stays in the text as the next separator. A
            // block comment has only ckBlock set, so its line breaks are appended instead.
            GiveBack();
            FInComment = false;
            FCommentKinds = 0;
            Complete = true;
        } else {
            AppendChar(C);
        }
    }
}

// Returns true when the token is complete. A character that opens another kind of token while this
// one has text is given back: "a--" first returns the word "a", then "--" on the next call.
bool TReferenceParser::ProcessChar(int C) {
    switch (ClassifyChar(C)) {
    case ccPlain:
        AppendChar(C);
        if (FInComment) {
            FTokenKind = tkComment;
            return false;
        }
        // ClassifyChar set this flag for the very character just appended, so the closing quote is
        // part of the token and ends it.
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
        // Cleared only once the closer itself is taken. While the body is being returned, the
        // comment must stay open so that the next call recognises the same "*" again.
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
TReferenceParser::TCharClass TReferenceParser::ClassifyChar(int C) {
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
    // Special characters win over comment openers: with "-" listed as special, "--" comes out as
    // two special tokens.
    if (!FInString && !FInComment && IsSpecialChar(C)) Class = ccSpecial;
    if (!FInComment && IsStringDelimiter(C)) {
        Class = ccPlain;
        if (FInString) {
            // Freed on closing so that any listed quote may open the next string. While a string
            // is open the field holds its opener, and other quotes inside are plain text.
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

bool TReferenceParser::IsCommentStart() {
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

bool TReferenceParser::IsCommentEnd() {
    if (!FInComment || FInString || FEndOfText) return false;
    if ((FCommentKinds & ckBlock) == 0) return false;
    const bool Closes = TakeChar() == '/';
    GiveBack();
    return Closes;
}

// Each listing of C in StringDelimiters is one match. Once a match has seen a look-ahead
// that is not C (or none), every further match would see the same and decide the same, so
// the loop stops there; only doubled delimiters keep it going, and they are consumed.
bool TReferenceParser::IsStringDelimiter(int C) {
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
        // With one listing, the second quote in 'a''b' is appended here and the loop runs out, so
        // the pair is text and the string stays open.
        AppendChar(LookAhead);
    }
    return false;
}

void TReferenceParser::TakeSeparator(int C) {
    AppendChar(C);
    FTokenKind = tkSeparator;
}

// Every listed delimiter leaves the token in one pass. FCurrentDelimiter ends where deleting
// them one at a time, in list order, would leave it: at the last listed character that still
// had occurrences when its turn came (a character listed twice has none the second time).
void TReferenceParser::StripStringDelimiters() {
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
    // Delimiters inside the string go too, not just the outer pair: 'it''s' becomes its.
    std::erase_if(FToken,
                  [this](char C) { return FDelimiterCount[static_cast<unsigned char>(C)] > 0; });
}

bool TReferenceParser::CheckStatementDelimiter() {
    // A string still open here was cut off by the end of the text and cannot be a delimiter.
    if (FInString) return false;
    const std::string_view Candidate = TokenText();
    const std::size_t Length = Candidate.size();
    for (const std::string& Entry : FStatementDelimiters) {
        if (Entry.size() == Length && SameIgnoringAZCase(Candidate, Entry)) {
            // Needed here as well as in DoStatementDelimiter, which returns before its own reset
            // when no handler is set.
            if (FCountFromStatement) FWordCount = 0;
            FStatementEnd = FTokenStart;
            DoStatementDelimiter();
            return true;
        }
    }
    return false;
}

void TReferenceParser::DoStatementDelimiter() {
    if (!FOnStatementDelimiter) return;
    const std::size_t P = FScanPos;
    // The smaller value keeps First from passing Last, so the unsigned length given to substr
    // cannot wrap around.
    std::size_t First = std::min(FStatementStart, FStatementEnd);
    std::size_t Last = FStatementEnd;
    while (First < Last && IsBlank(FScanText[First]))
        ++First;
    while (Last > First && IsBlank(FScanText[Last - 1]))
        --Last;
    const std::string Statement = FScanText.substr(First, Last - First);
    if (P >= FScanText.size()) FEndOfText = true;
    FStatementStart = P;
    if (FCountFromStatement) FWordCount = 0;
    // Called last, so the handler sees the start and word count already set for the next
    // statement. For a delimiter token, NextToken changes the kind only after this returns.
    FOnStatementDelimiter(this, Statement);
}
