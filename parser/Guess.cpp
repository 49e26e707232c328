// GuessDialect: the first mark of a client in a script, found among the tokens of plain SQL's
// rules, so that nothing inside a string or a comment counts.
#include "Engine.h"
#include "ParserText.h"
#include "sqlscriptsplit/Split.h"

#include <cctype>
#include <cstring>

namespace sqlscriptsplit {
namespace {

using detail::TEngine;
using ParserText::IsKeyword;

bool IsLetter(char C) {
    return std::isalpha(static_cast<unsigned char>(C)) != 0;
}

// What is left of the line from At holds nothing but blanks (and, OrCount, a repeat count).
bool RestOfLineBlank(std::string_view Text, std::size_t At, bool OrCount) {
    for (; At < Text.size() && Text[At] != '\n' && Text[At] != '\r'; ++At) {
        const char C = Text[At];
        if (C == ' ' || C == '\t' || (OrCount && C >= '0' && C <= '9')) continue;
        return false;
    }
    return true;
}

// $$ or $tag$: a dollar quote's opener, which only psql's rules have.
bool IsDollarQuote(std::string_view Word) {
    if (Word.size() < 2 || Word.front() != '$') return false;
    const std::size_t Close = Word.find('$', 1);
    if (Close == std::string_view::npos) return false;
    for (std::size_t I = 1; I < Close; ++I)
        if (!(IsLetter(Word[I]) || Word[I] == '_' || (I > 1 && Word[I] >= '0' && Word[I] <= '9')))
            return false;
    return true;
}

// The argument after At, on its line, is a delimiter that can be no name pattern, such as
// $$, // or ;; (psql's \d takes a pattern: letters, digits, _, quotes, * ? .).
bool DelimiterArgument(std::string_view Text, std::size_t At) {
    while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\t'))
        ++At;
    const std::size_t From = At;
    for (; At < Text.size(); ++At) {
        const auto C = static_cast<unsigned char>(Text[At]);
        if (C == ' ' || C == '\t' || C == '\n' || C == '\r') break;
        if (std::isalnum(C) != 0 || C >= 0x80 || std::strchr("_\"*?.", C) != nullptr)
            return false;
    }
    return At > From;
}

} // namespace

DialectGuess GuessDialect(std::string_view Head) {
    DialectGuess Guess;
    if (Head.empty()) return Guess;
    TEngine Scanner(nullptr);
    Scanner.SetDialect(sdStandard);
    Scanner.SetScript(Head);
    std::uint64_t Line = 1;
    bool LineStart = true;
    bool StatementStart = true;
    std::uint64_t CopyLine = 0; // a COPY statement's, until its end
    bool AfterFrom = false;
    const auto Found = [&](TSQLDialect Dialect, std::uint64_t At, std::string_view Marker) {
        Guess = {Dialect, At, std::string(Marker)};
        return Guess;
    };
    while (!Scanner.EndOfText()) {
        const std::size_t Start = Scanner.ScanPos();
        Scanner.NextToken();
        const std::size_t End = Scanner.ScanPos();
        const std::string_view Token = Head.substr(Start, End - Start);
        const TTokenKind Kind = Scanner.TokenKind();
        // MySQL's dumps wrap what only MySQL runs in /*!...*/.
        if (Kind == tkCommentDelimiter && Head.substr(Start, 3) == "/*!")
            return Found(sdMySQL, Line, "/*!");
        if (Kind == tkSeparator || Kind == tkComment || Kind == tkCommentDelimiter) {
            for (std::size_t I = Start; I < End; ++I)
                if (ParserText::EndsLine(Head, I)) {
                    ++Line;
                    LineStart = Kind == tkSeparator || LineStart;
                }
            if (Kind == tkSeparator && Token.find(';') != std::string_view::npos) {
                StatementStart = true;
                CopyLine = 0;
            }
            continue;
        }
        if (Kind == tkStatementDelimiter) {
            StatementStart = true;
            CopyLine = 0;
            LineStart = false;
            continue;
        }
        const bool AtLineStart = LineStart;
        const bool AtStatementStart = StatementStart;
        LineStart = StatementStart = false;
        if (Kind == tkString || Token.empty()) continue;
        if (AtLineStart) {
            // (A command of one letter may be MySQL's client's too: only psql's longer names
            // tell.)
            if (Token.size() > 2 && Token[0] == '\\' && IsLetter(Token[1]) && IsLetter(Token[2]))
                return Found(sdPostgreSQL, Line, Token);
            if (Token.size() > 1 && Token[0] == '.' && IsLetter(Token[1]))
                return Found(sdSQLite, Line, Token);
            if (IsKeyword(Token, "DELIMITER") && !RestOfLineBlank(Head, End, false))
                return Found(sdMySQL, Line, Token);
            if (IsKeyword(Token, "GO") && RestOfLineBlank(Head, End, true))
                return Found(sdTransactSQL, Line, Token);
            if (Token == "/" && RestOfLineBlank(Head, End, false))
                return Found(sdOracle, Line, Token);
        }
        // MySQL's short DELIMITER, anywhere in code, before its argument reads as SQL.
        if (Token == "\\d" && DelimiterArgument(Head, End)) return Found(sdMySQL, Line, Token);
        if (IsDollarQuote(Token))
            return Found(sdPostgreSQL, Line, Token.substr(0, Token.find('$', 1) + 1));
        if (AtStatementStart && IsKeyword(Token, "COPY")) {
            CopyLine = Line;
        } else if (CopyLine != 0 && IsKeyword(Token, "FROM")) {
            AfterFrom = true;
            continue;
        } else if (CopyLine != 0 && AfterFrom && IsKeyword(Token, "STDIN")) {
            return Found(sdPostgreSQL, CopyLine, "COPY ... FROM STDIN");
        }
        AfterFrom = false;
    }
    return Guess;
}

} // namespace sqlscriptsplit
