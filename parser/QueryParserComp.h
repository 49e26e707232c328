// TQueryParserComp: a character-level scanner that splits the text of an SQL script into
// tokens and reports each statement it finds through OnStatementDelimiter.
//
// Text is 8-bit and compared byte by byte; the only case folding maps a-z onto A-Z, never
// the locale's. Every failure raises Exception with one of three fixed messages, and the
// call that raises changes nothing.
#pragma once

#include "Component.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum TTokenKind {
    tkString,
    tkWord,
    tkCommentDelimiter,
    tkSeparator,
    tkSpecialChar,
    tkStatementDelimiter,
    tkComment
};

using TEndOfStatement = std::function<void(TComponent* Sender, const std::string& SQLStatement)>;

class TQueryParserComp : public TComponent {
public:
    explicit TQueryParserComp(TComponent* AOwner);
    ~TQueryParserComp() override;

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
    // The text is kept once: FScanText is both the scan buffer and the property's value.
    const std::string& TextToParse() const { return FScanText; }
    void SetTextToParse(const std::string& Value);
    // Takes the caller's text without copying it; otherwise the same as the copying setter.
    void SetTextToParse(std::string&& Value);
    TStringList& StatementDelimiters() { return FStatementDelimiters; }
    const TStringList& StatementDelimiters() const { return FStatementDelimiters; }
    void SetStatementDelimiters(const TStringList& Value) { FStatementDelimiters = Value; }
    const TEndOfStatement& OnStatementDelimiter() const { return FOnStatementDelimiter; }
    void SetOnStatementDelimiter(TEndOfStatement Value) {
        FOnStatementDelimiter = std::move(Value);
    }

    const std::string& Token() const {
        if (FTokenInText) {
            FToken.assign(FScanText, FTokenStart, FTokenInTextLength);
            FTokenInText = false;
        }
        return FToken;
    }
    TTokenKind TokenKind() const { return FTokenKind; }
    int32_t WordCount() const { return FWordCount; }
    char QuoteChar() const { return FQuoteChar; }
    // The end flag: once raised, NextToken does nothing until Reset or a new text.
    bool EndOfText() const { return FEndOfText; }

    void Reset() { ResetState(); }
    void NextToken();
    std::string NextWord();

protected:
    virtual void DoStatementDelimiter();

private:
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
    std::string_view TokenText() const {
        // In bounds: a new text or a rewind clears FTokenInText.
        return FTokenInText ? std::string_view(FScanText.data() + FTokenStart, FTokenInTextLength)
                            : std::string_view(FToken);
    }
    void ClearToken() {
        FToken.clear();
        FTokenInText = false;
    }
    bool TakeRun();
    bool TakeCommonToken();
    void UpdateRunTables();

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
    mutable std::string FToken;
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
    // A common token (see TakeCommonToken) is left where it stands in the text, from
    // FTokenStart, until Token() is read: most tokens are never read, only tested.
    mutable bool FTokenInText = false;
    std::size_t FTokenInTextLength = 0;
    // The scanner gave back the text's last character after raising the end flag; the flag
    // is held down so that the next call delivers that character and then ends the text.
    bool FLastCharPending = false;

    // The reported statement's text, and whether a report is under way (see
    // DoStatementDelimiter).
    std::string FStatement;
    bool FReporting = false;

    // Lookup tables kept in step with the two character properties; a delimiter listed
    // twice counts twice, as the string rules depend on it.
    std::array<bool, 256> FIsSpecial{};
    std::array<std::size_t, 256> FDelimiterCount{};
    // Characters that a word or an open string takes without any rule firing, so that
    // ScanToken can take a run of them at once (see TakeRun).
    std::array<bool, 256> FWordRun{};
    std::array<bool, 256> FStringRun{};
    std::array<bool, 256> FPlainQuote{};
    // Off only in tests, which compare the runs against the one-character-at-a-time rules.
    bool FTakeRuns = true;
    friend struct TQueryParserCompTestAccess;
};
