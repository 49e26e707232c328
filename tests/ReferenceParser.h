// The parser's rules taken one character at a time, as the component first followed them:
// the reference the component's scanner is compared with (differential test, fuzz target).
// It keeps every behaviour of those rules, and none of the component's speed.
#pragma once

#include "sqlscriptsplit/QueryParserComp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TReferenceParser : public TComponent {
public:
    explicit TReferenceParser(TComponent* AOwner);

    bool IsEOFStmtDelimiter() const { return FIsEOFStmtDelimiter; }
    void SetIsEOFStmtDelimiter(bool Value) { FIsEOFStmtDelimiter = Value; }
    const std::string& StringDelimiters() const { return FStringDelimiters; }
    void SetStringDelimiters(const std::string& Value);
    const std::string& SpecialCharacters() const { return FSpecialCharacters; }
    void SetSpecialCharacters(const std::string& Value);
    bool RemoveStrDelimiter() const { return FRemoveStrDelimiter; }
    void SetRemoveStrDelimiter(bool Value) { FRemoveStrDelimiter = Value; }
    bool CountFromStatement() const { return FCountFromStatement; }
    void SetCountFromStatement(bool Value) { FCountFromStatement = Value; }
    const std::string& TextToParse() const { return FScanText; }
    void SetTextToParse(const std::string& Value);
    TStringList& StatementDelimiters() { return FStatementDelimiters; }
    const TStringList& StatementDelimiters() const { return FStatementDelimiters; }
    void SetStatementDelimiters(const TStringList& Value) { FStatementDelimiters = Value; }
    const TEndOfStatement& OnStatementDelimiter() const { return FOnStatementDelimiter; }
    void SetOnStatementDelimiter(TEndOfStatement Value) {
        FOnStatementDelimiter = std::move(Value);
    }

    const std::string& Token() const { return FToken; }
    TTokenKind TokenKind() const { return FTokenKind; }
    int32_t WordCount() const { return FWordCount; }
    char QuoteChar() const { return FQuoteChar; }
    // The end flag: once raised, NextToken does nothing until Reset or a new text.
    bool EndOfText() const { return FEndOfText; }

    void Reset() { ResetState(); }
    void NextToken();
    std::string NextWord();

private:
    void DoStatementDelimiter();

    enum TCommentKind : unsigned { ckBlock = 1, ckDoubleSlash = 2, ckDoubleDash = 4 };
    using TCommentKinds = unsigned;
    enum TCharClass { ccPlain, ccCommentStart, ccCommentEnd, ccSpecial };

    static constexpr int NoChar = -1;

    // Position verbs on the scan buffer; characters travel as 0..255, NoChar for none.
    int TakeChar() {
        return FScanPos < FScanText.size() ? static_cast<unsigned char>(FScanText[FScanPos++])
                                           : NoChar;
    }
    void GiveBack() {
        if (FScanPos > 0) --FScanPos;
    }
    bool AtLastChar() const { return FScanPos + 1 >= FScanText.size(); }

    void ResetState();
    void ScanAnyToken();
    void ScanToken();
    bool ProcessChar(int C);
    TCharClass ClassifyChar(int C);
    bool IsCommentStart();
    bool IsCommentEnd();
    bool IsStringDelimiter(int C);
    bool IsSpecialChar(int C) const { return FIsSpecial[static_cast<unsigned char>(C)]; }
    void TakeSeparator(int C);
    void StripStringDelimiters();
    bool CheckStatementDelimiter();
    void AppendChar(int C) { FToken.push_back(static_cast<char>(C)); }
    std::string_view TokenText() const { return FToken; }
    void ClearToken() { FToken.clear(); }

    bool FIsEOFStmtDelimiter = false;
    std::string FStringDelimiters;
    std::string FSpecialCharacters;
    bool FRemoveStrDelimiter = false;
    bool FCountFromStatement = true;
    TStringList FStatementDelimiters;
    TEndOfStatement FOnStatementDelimiter;

    std::string FScanText;
    std::size_t FScanPos = 0;
    bool FEndOfText = false;
    std::string FToken;
    TTokenKind FTokenKind = tkString;
    bool FInComment = false;
    bool FInString = false;
    bool FStringClosed = false;
    TCommentKinds FCommentKinds = 0;
    int FCurrentDelimiter = NoChar;
    int32_t FWordCount = 0;
    std::size_t FStatementStart = 0;
    char FQuoteChar = '\0';

    // Where the current token's first character was scanned from, and where the statement
    // being reported ends: the delimiter token's start, or the end of the text.
    std::size_t FTokenStart = 0;
    std::size_t FStatementEnd = 0;
    // The scanner gave back the text's last character after raising the end flag; the flag
    // is held down so that the next call delivers that character and then ends the text.
    bool FLastCharPending = false;

    // Lookup tables kept in step with the two character properties; a delimiter listed
    // twice counts twice, as the string rules depend on it.
    std::array<bool, 256> FIsSpecial{};
    std::array<std::size_t, 256> FDelimiterCount{};
};
