// TQueryParserComp: a character-level scanner that splits the text of an SQL script into
// tokens and reports each statement it finds through OnStatementDelimiter.
//
// Text is 8-bit and compared byte by byte; the only case folding maps a-z onto A-Z, never
// the locale's. Every failure raises Exception with one of three fixed messages, and the
// call that raises changes nothing.
//
// A parser is used from one thread at a time, its const members included (Token() fills a
// cache).
#pragma once

#include "Component.h"
#include "sqlscriptsplit/Export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

enum TTokenKind {
    tkString,
    tkWord,
    tkCommentDelimiter,
    tkSeparator,
    tkSpecialChar,
    tkStatementDelimiter,
    tkComment,
    // Only in a dialect: a line that the database's own client runs itself (a psql backslash
    // command, MySQL's DELIMITER, a SQL*Plus or sqlcmd command), and COPY data.
    tkClientCommand,
    tkCopyData
};

// Whose rules a script follows. sdGeneric is the component's own rules; sdStandard is plain
// SQL as the standard writes it, for a script whose client is not known; the others split a
// script as that database's command-line client does when it runs the script.
enum TSQLDialect {
    sdGeneric,
    sdSQLite,
    sdPostgreSQL,
    sdMySQL,
    sdTransactSQL,
    sdOracle,
    sdStandard
};

using TEndOfStatement = std::function<void(TComponent* Sender, const std::string& SQLStatement)>;
// A client's variables (psql's \set), by name.
using TClientVariables = std::map<std::string, std::string, std::less<>>;

namespace sqlscriptsplit::detail {

class TEngine;

// What the per-token calls read in line, kept by the engine behind the component. Next: the
// kind byte of the next token found ahead, which has the Candidate bit when NextToken must ask
// the engine (a candidate for a statement delimiter, or the mark after the last one found).
// Flags: what sends a call to the state machine, in four bytes that one test reads.
struct TTokenCursor {
    static constexpr unsigned char Candidate = 0x40;
    struct TFlags {
        bool EndOfText = false;
        unsigned char State = 0;      // the scanner's state; 0 outside strings and comments
        bool LastCharPending = false; // the last character, given back, is still to deliver
        bool StepByStep = false;      // tests: one character at a time, no runs
    };
    const unsigned char* Next = nullptr;
    TFlags Flags;
};

} // namespace sqlscriptsplit::detail

class SQLSCRIPTSPLIT_API TQueryParserComp : public TComponent {
public:
    explicit TQueryParserComp(TComponent* AOwner);
    ~TQueryParserComp() override;
    TQueryParserComp(const TQueryParserComp&) = delete;
    TQueryParserComp& operator=(const TQueryParserComp&) = delete;

    bool IsEOFStmtDelimiter() const;
    void SetIsEOFStmtDelimiter(bool Value);
    const std::string& StringDelimiters() const;
    void SetStringDelimiters(const std::string& Value);
    const std::string& SpecialCharacters() const;
    void SetSpecialCharacters(const std::string& Value);
    bool RemoveStrDelimiter() const;
    void SetRemoveStrDelimiter(bool Value);
    bool CountFromStatement() const;
    void SetCountFromStatement(bool Value);
    // The text is kept once: it is both the scan buffer and the property's value. A text
    // passed with std::move is taken without a copy.
    const std::string& TextToParse() const;
    void SetTextToParse(std::string Value);
    // Changes made through the reference take effect at once.
    TStringList& StatementDelimiters();
    const TStringList& StatementDelimiters() const;
    void SetStatementDelimiters(const TStringList& Value);
    // A handler may replace or clear itself while it runs: the running one lives until it
    // returns.
    const TEndOfStatement& OnStatementDelimiter() const;
    void SetOnStatementDelimiter(TEndOfStatement Value);
    // Switches the dialect's rules on and sets StringDelimiters, SpecialCharacters and
    // StatementDelimiters to the dialect's own (sdGeneric: the defaults). Set it before
    // scanning: it forgets what the scan had learnt of the statement under way.
    TSQLDialect Dialect() const;
    void SetDialect(TSQLDialect Value);
    // How many dialects there are: TSQLDialect's values are 0 to DialectCount() - 1.
    static int DialectCount();
    // A dialect's name as sqlsplit and the Python package spell it ("standard", "sqlite",
    // "postgresql", "mysql", "tsql", "oracle", "generic"), and the dialect a name stands for
    // (those, or postgres, pg, psql, mariadb, sqlserver, mssql, sqlite3; in any case).
    static const char* DialectName(TSQLDialect Dialect);
    static bool DialectNamed(std::string_view Name, TSQLDialect& Dialect);

    // During OnStatementDelimiter: where the reported statement's text begins in
    // TextToParse, as a byte offset and as a 1-based line (CR LF, LF and a lone CR each end a
    // line). Lines are counted when StatementLine is read, from where the last reading
    // stopped, so a handler that does not ask pays nothing.
    std::size_t StatementOffset() const;
    int32_t StatementLine() const;
    // In a dialect, the client's own commands (psql's \set or \i, MySQL's DELIMITER, sqlite3's
    // dot commands, ...): the handler is told of each one the client runs, in order with the
    // statements, with its text as the script has it (trailing blanks left out). One on lines
    // that do not run (a branch of psql's \if not taken) is not told. During it,
    // StatementOffset and StatementLine give where the command begins.
    const TEndOfStatement& OnClientCommand() const;
    void SetOnClientCommand(TEndOfStatement Value);

    // During OnStatementDelimiter for a PostgreSQL COPY ... FROM STDIN: the data lines that
    // follow the statement, up to the line holding only "\." (not included). Empty otherwise.
    std::string_view CopyData() const;

    // psql's variables, in the PostgreSQL dialect: the values a script starts with, as psql's
    // -v NAME=VALUE gives them. Setting them sets the values in force as well; \set, \unset
    // and \getenv in the script change those as it is scanned, and a new text, Reset or
    // SetDialect starts again from these. A name psql refuses (a character other than letters,
    // digits, "_" and bytes past ASCII, or none) raises Exception and changes nothing.
    const TClientVariables& StartingVariables() const;
    void SetStartingVariables(TClientVariables Value);
    // The values in force where the scan stands.
    const TClientVariables& Variables() const;
    // Whether \getenv may read the process environment. Off (the default) it reads nothing
    // and leaves its variable unknown.
    bool ReadsEnvironment() const;
    void SetReadsEnvironment(bool Value);
    // During OnStatementDelimiter: the statement as the client sends it to the server. The
    // handler's own argument is the script's text (in PostgreSQL without the client's
    // commands that ran in its middle); this is that text with psql's variables put in
    // (:NAME, :'NAME', :"NAME", :{?NAME}; an unknown one stays as written) and "\;" and "\:"
    // as ";" and ":", each variable with the value it had where it stands (a \set in the
    // statement's middle changes what follows it only). In the other dialects it is the
    // handler's text. Empty outside a report.
    std::string SentStatement() const;

    const std::string& Token() const;
    TTokenKind TokenKind() const;
    // Stops at the largest int32_t instead of overflowing.
    int32_t WordCount() const;
    char QuoteChar() const;
    // The end flag: once raised, NextToken does nothing until Reset or a new text.
    bool EndOfText() const { return FCursor->Flags.EndOfText; }

    void Reset();
    // One token. A handler's exception passes out of NextToken after the token and the
    // parser's state are complete, as if the handler had returned: the next call goes on
    // with the text after the token. If the text ended in that call, the end-of-text report
    // (IsEOFStmtDelimiter) is made by the next call instead, and only then is the end flag
    // raised. Any other exception (an allocation failure) leaves the parser as it was.
    SQLSCRIPTSPLIT_INLINE void NextToken() {
        // Most calls take a token found ahead: only the cursor moves, and the engine settles
        // the token's fields when they are read.
        if ((*FCursor->Next & FCursor->Candidate) != 0) return TakeNextToken();
        ++FCursor->Next;
    }
    std::string NextWord();

protected:
    // Reports the statement under way to OnStatementDelimiter.
    virtual void DoStatementDelimiter();

private:
    void TakeNextToken();

    // Everything is the engine's, which this header does not show, so that it may change
    // within 1.x; NextToken and EndOfText read its cursor in the caller's code.
    std::unique_ptr<sqlscriptsplit::detail::TEngine> FEngine;
    sqlscriptsplit::detail::TTokenCursor* FCursor;

    friend class sqlscriptsplit::detail::TEngine;
    friend struct TQueryParserCompTestAccess; // tests reach the engine
};
