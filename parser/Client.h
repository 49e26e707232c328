// What a database's own command-line client keeps while it runs a script, beside the scanner:
// psql's variables, its conditional blocks and what the server's session says of strings;
// MySQL's delimiter. A dialect's table makes one (NewClient); the engine tells it of each
// command and each statement that runs, and reads its answers, which the calls below keep
// current. This base is the client with none of these: the one a table without NewClient
// gets. Internal to the parser.
#pragma once

#include "Dialect.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// What a command that ran changed of a variable, for the statement under way. (A change of
// the client's delimiter the engine sees in Delimiter().)
struct TCommandRan {
    // A variable: its name, and the value it had before (empty: unset), which the statement's
    // text before the command keeps.
    bool Variable = false;
    std::string Name;
    TClientVariables::node_type Before;
};

// Where the data lines after a statement that reads them from the client are (psql's COPY ...
// FROM STDIN): the data token from At to End (its end line included), the data from From to
// To.
struct TCopyData {
    std::size_t At = 0;
    std::size_t From = 0;
    std::size_t To = 0;
    std::size_t End = 0;
};

// A client's command where the engine scanned it: the script from At to End (the client may
// read the rest of its line), the statement under way's code from Statement (npos: none yet).
struct TCommandAt {
    std::string_view Script;
    std::size_t Statement;
    std::size_t At;
    std::size_t End;

    std::string_view Text() const { return Script.substr(At, End - At); }
};

class TClient {
public:
    virtual ~TClient() = default;

    // A copy, to go on from later (a stream's text read again from a statement's end).
    virtual std::unique_ptr<TClient> Clone() const { return std::make_unique<TClient>(*this); }
    // The script's text now starts By bytes further on: the places kept follow it. (A place
    // before the new start has passed: it becomes the start.)
    void Shift(std::size_t By) noexcept {
        const auto Moved = [By](std::size_t At) {
            return At == std::string_view::npos ? At : At > By ? At - By : 0;
        };
        FEscapesChangeAt = Moved(FEscapesChangeAt);
        FLastReading.ChangeAt = Moved(FLastReading.ChangeAt);
    }

    // The script starts again: no block open, the session as it begins, the client's own
    // delimiter. (Nothing here fails.)
    virtual void Restart() noexcept {}
    // The variables in force, now Values.
    virtual void SetVariables(TClientVariables Values) noexcept { (void)Values; }
    virtual const TClientVariables& Variables() const {
        static const TClientVariables None;
        return None;
    }
    // The variables it has whose values cannot be known (null: none).
    virtual const TUnknownVariables* UnknownVariables() const { return nullptr; }

    // A client's command, just scanned: read once, made ready to run without changing anything
    // yet (it may fail: an allocation). Environment: whether it may read the process
    // environment. Returns what it does when statement text comes before it.
    virtual TCommandEffect Read(const TCommandAt& Command, bool Environment) {
        (void)Command;
        (void)Environment;
        return ceSends;
    }
    // The command read last runs. Nothing here fails.
    virtual TCommandRan Run() noexcept { return {}; }
    // A statement ends and runs (its text, Script from From to End, from its first token that
    // is no blank or comment to where its delimiter starts): false when the client takes it as
    // its own command and sends nothing. MayBeCommand: its delimiter ended it, and it began
    // with a word the client's commands begin with.
    virtual bool StatementRan(std::string_view Script, std::size_t From, std::size_t End,
                              bool MayBeCommand) {
        (void)Script;
        (void)From;
        (void)End;
        (void)MayBeCommand;
        return true;
    }

    // The statement told last (StatementRan) ran, its delimiter ending at After in Text: where
    // the data lines that follow are, when it reads them from the client (false: none follow).
    virtual bool CopyData(std::string_view Text, std::size_t After, TCopyData& Data) const {
        (void)Text;
        (void)After;
        (void)Data;
        return false;
    }

    // What the rules read per token.
    // Whether the lines under way run (false inside a conditional block's branch not taken).
    bool LinesRun() const { return FLinesRun; }
    // Whether a backslash escapes in '...' without a prefix, for a quote at At: as the session
    // says when At's line began (psql reads a line as the session was then).
    bool StringEscapes(std::size_t At) const {
        return At >= FEscapesChangeAt ? FEscapesAfter : FStringEscapes;
    }
    // Where a change of the session's strings that is due takes effect (npos: none is due).
    std::size_t EscapesChangeAt() const { return FEscapesChangeAt; }
    // The delimiter a client's command set; empty: the statement delimiters hold.
    std::string_view Delimiter() const { return {FDelimiter.data(), FDelimiterLength}; }
    // Whether that delimiter ends statements where it stands (false: one the client never
    // finds, and the statement delimiters do not hold either).
    bool DelimiterMatches() const { return FDelimiterMatches; }
    // Whether a line break ends a statement, where a delimiter of the list could (psql's
    // SINGLELINE).
    bool LineEndsStatement() const { return FLineEndsStatement; }

    // Whether every statement that runs is to be told (StatementRan); else only those that
    // may be the client's command.
    bool HearsStatements() const { return FHearsStatements; }

    // How the statement that ran last had its strings read: as Before, and as After from
    // ChangeAt of the script on (npos: nowhere).
    struct TStringReading {
        bool Before = false;
        bool After = false;
        std::size_t ChangeAt = std::string_view::npos;
    };
    const TStringReading& LastReading() const { return FLastReading; }
    // Reads strings so (a statement read again: ChangeAt in its text).
    void ReadStrings(const TStringReading& Reading) {
        FStringEscapes = Reading.Before;
        FEscapesAfter = Reading.After;
        FEscapesChangeAt = Reading.ChangeAt;
    }

protected:
    bool FHearsStatements = false;
    bool FLinesRun = true;
    bool FStringEscapes = false;
    // A change of the session's strings, due from FEscapesChangeAt on.
    bool FEscapesAfter = false;
    std::size_t FEscapesChangeAt = std::string_view::npos;
    TStringReading FLastReading;
    std::array<char, 16> FDelimiter{};
    std::size_t FDelimiterLength = 0;
    bool FDelimiterMatches = true;
    bool FLineEndsStatement = false;
};
