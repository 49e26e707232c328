// What one database's command-line client does with a script, as data the scanner reads: a
// table of named behaviours and two hooks. Each client's table is in its own file under
// dialects/; nothing else names a client. Internal to the parser.
#pragma once

#include "sqlscriptsplit/QueryParserComp.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TClient;

// Which strings take a backslash as an escape of the character after it.
enum TBackslash : unsigned char {
    bsNever,
    bsButInBackticks, // every quote but "`" (and never a backslash that is itself the quote)
    bsAfterE,         // '...' with the prefix E, and without one while a statement said so
};

// When a statement delimiter of the list ends the statement under way.
enum TEndRule : unsigned char {
    erAlways,
    erAfterTriggerEnd, // in a trigger, only the one after "; END"
    erOutsideBlocks,   // not inside parentheses, nor inside a routine's BEGIN ... END
    erAloneOnLine,     // only on a line of its own (blanks, a repeat count, "--" allowed)
    erOutsideUnit,     // not inside a PL/SQL unit, which only a "/" line ends
};

// What a word means to the statement-head machine (StatementShape.cpp).
enum TWordClass : unsigned char {
    wcOther,
    wcCreate,     // CREATE
    wcOr,         // OR, after CREATE
    wcReplace,    // REPLACE, after CREATE OR
    wcTemp,       // TEMP, TEMPORARY, after CREATE
    wcUnitOption, // words between CREATE [OR REPLACE] and a unit (EDITIONABLE, AND, ...)
    wcUnit,       // a unit whose ";" do not end it (TRIGGER, FUNCTION, PACKAGE, ...)
    wcBlockStart, // a statement's first word that opens such a unit (DECLARE, BEGIN)
    wcPrefix,     // a word before a statement's head that leaves it at its start (EXPLAIN)
    wcBegin,      // BEGIN, CASE and END inside a routine whose blocks are counted
    wcCase,
    wcEnd,
    wcCommand,  // a client's command that a statement may begin with (MySQL's DELIMITER)
    wcCompound, // IF, LOOP, WHILE, REPEAT, FOR: after END, the end of that statement (SQL/PSM)
    wcCount
};

struct TDialectWord {
    std::string_view Word; // upper case; matched a-z and A-Z alike
    TWordClass Class;
};

// A client's word list, and the first letters and lengths its words have: most words of a
// script (a statement's first, SELECT, INSERT) have neither, and are told from the whole list
// by two bit tests.
class TDialectWords {
public:
    constexpr TDialectWords() = default;
    template <std::size_t N>
    constexpr TDialectWords(const TDialectWord (&Words)[N]) : FList(Words) { // NOLINT: a list
        for (const TDialectWord& W : FList) {
            const unsigned First = W.Word.empty() ? 0 : static_cast<unsigned char>(W.Word[0]);
            // (A word that the bits cannot stand for turns the test off.)
            if (First < 'A' || First > 'Z' || W.Word.size() >= 64) FAll = true;
            FFirsts |= std::uint32_t{1} << ((First - 'A') & 31);
            FLengths |= std::uint64_t{1} << (W.Word.size() & 63);
        }
    }
    // The class of Word (wcOther: none of the list's).
    TWordClass ClassOf(std::string_view Word) const;

private:
    std::span<const TDialectWord> FList{};
    bool FAll = false; // every word is looked up in the list
    std::uint32_t FFirsts = 0;
    std::uint64_t FLengths = 0;
};

// What a client's command does to the statement under way, when it comes after statement text.
enum TCommandEffect : unsigned char {
    ceSends,  // sends the statement: the command is its delimiter
    ceRuns,   // runs; the statement goes on without the command's text
    ceResets, // throws the statement away
};

// A variable as a command in the statement's middle found it: the command's place among
// those commands, and the value (null: unset).
struct TVariableBefore {
    std::size_t Step;
    const std::string* Value;
};

// Variables a client has whose values cannot be known here (psql: what \prompt reads, a shell
// command's output, the columns \gset sets): their names, and prefixes that make every name
// they begin unknown (\gset's, empty when it has none). A name the client also has a value
// for is known.
struct TUnknownVariables {
    std::set<std::string, std::less<>> Names;
    std::vector<std::string> Prefixes;

    bool Has(std::string_view Name) const {
        if (Names.find(Name) != Names.end()) return true;
        return std::any_of(Prefixes.begin(), Prefixes.end(),
                           [Name](const std::string& Prefix) { return Name.starts_with(Prefix); });
    }
};

// The client's variables in force where a token of a statement stands: those at the
// statement's end (End), unless a command after the token changed the variable: then as it
// was before the first such command. ByName lists, per name, the commands that changed it.
struct TVariableHistory {
    const TClientVariables* End;
    const TUnknownVariables* Unknown; // null: none
    std::map<std::string_view, std::vector<TVariableBefore>, std::less<>> ByName;
};
class TVariablesAt {
public:
    TVariablesAt(const TVariableHistory& History, std::size_t FirstAfter)
        : FHistory(&History), FFirstAfter(FirstAfter) {}
    // The value, or null when the variable is unset there.
    const std::string* Find(std::string_view Name) const {
        const auto Changes = FHistory->ByName.find(Name);
        if (Changes != FHistory->ByName.end()) {
            const auto First = std::lower_bound(
                Changes->second.begin(), Changes->second.end(), FFirstAfter,
                [](const TVariableBefore& B, std::size_t Step) { return B.Step < Step; });
            if (First != Changes->second.end()) return First->Value;
        }
        const auto Value = FHistory->End->find(Name);
        return Value == FHistory->End->end() ? nullptr : &Value->second;
    }
    // Whether the client has the variable there with a value that cannot be known.
    bool Unknown(std::string_view Name) const {
        return FHistory->Unknown != nullptr && Find(Name) == nullptr &&
               FHistory->Unknown->Has(Name);
    }

private:
    const TVariableHistory* FHistory;
    std::size_t FFirstAfter; // the first command after the token
};

// One token of a statement, for a client's rewriting of it into what it sends, with the
// client's variables in force where it stands.
struct TSentToken {
    TTokenKind Kind;
    std::string_view Text;
    TVariablesAt Variables;
    // Whether a client's command was cut out right before it: the client read the text on
    // either side apart.
    bool AfterCut = false;
};

// Tokens of a text by the dialect's rules, for a client that reads a variable's value as
// statement text (psql): each with Variables.
class TSentTokenizer {
public:
    virtual void Tokens(std::string_view Text, const TVariablesAt& Variables,
                        std::vector<TSentToken>& Out) const = 0;

protected:
    ~TSentTokenizer() = default;
};

// Operators and parentheses are tokens of their own in every client; "." and ":" stay inside
// words, so that "schema.table", "1.5" and "a::int" are one token each.
inline constexpr const char* ClientOperators = "()+-*/%=<>|&^~!";

// A client's table lists only what differs from these defaults: plain SQL's strings and
// operators, ";" ends a statement, nothing of a client's own.
struct TDialect {
    // How sqlsplit, the Python package and their users call it.
    const char* Name = "";
    // Other names people give it, which DialectNamed takes too (as Name, in any case).
    std::array<const char*, 3> Aliases{};
    // Whether the client's rules apply at all (false: the component's own rules).
    bool ClientRules = true;
    // What SetDialect sets StringDelimiters, SpecialCharacters and StatementDelimiters to.
    const char* Quotes = "'\"";
    const char* Specials = ClientOperators;
    std::array<const char*, 2> Delimiters{";", nullptr};

    // Characters with a meaning of their own where a token starts (Opens).
    bool DollarQuotes = false;      // "$tag$" opens a string that the same tag closes
    bool BracketNames = false;      // "[" opens a name that "]" closes
    bool HashComments = false;      // "#" opens a line comment
    bool BackslashCommands = false; // "\" opens a client's command anywhere (CommandLength)
    // First characters at which a statement may start with a client's command (a backslash
    // needs none here where BackslashCommands holds).
    std::array<bool, 256> CommandStarts{};
    bool NestedComments = false;
    bool BracketsDouble = false; // "]]" in a [name] is one "]"; else the first "]" ends it
    // "--" opens a comment only before a blank, a control character or the end.
    bool DashDashNeedsBlank = false;
    TBackslash Backslash = bsNever;
    bool QQuotes = false;           // q'[...]' and nq'[...]' with any bracket or character
    bool BangCommentIsCode = false; // "/*!" opens no comment: the client runs what follows
    bool SlashLineEnds = false;     // a line holding "/" ends the statement (a unit too)
    bool GoTakesCount = false;      // a delimiter alone on its line may take a repeat count
    bool CountsParens = false; // parentheses hold ";" (its specials teach the statement's shape)
    TEndRule EndRule = erAlways;
    // In a counted BEGIN ... END, END IF, END LOOP, END WHILE, END REPEAT, END FOR and END CASE
    // close the compound statement they name (SQL/PSM), not a block (the words are wcCompound).
    bool CompoundStatements = false;
    TDialectWords Words{}; // for the statement-head machine

    // Hooks, each null where the client has no such thing. The length of the client's command
    // at Pos, where a statement's first token starts and CommandStarts admits its character,
    // or at a backslash in code (BackslashCommands); 0 for none. InForce: the delimiter a
    // client's command set (empty: the statement delimiters hold).
    std::size_t (*CommandLength)(std::string_view Text, std::size_t Pos,
                                 std::string_view InForce) = nullptr;
    // The client's state while it runs a script; null: a client that keeps none (TClient).
    std::unique_ptr<TClient> (*NewClient)() = nullptr;
    // The statement as the client sends it, from its tokens; null: as the script has it.
    void (*SentText)(std::span<const TSentToken> Tokens, const TSentTokenizer& Tokenizer,
                     std::string& Sent) = nullptr;
    // The bytes SentText looks for: a statement holding none of them is sent as it is, and is
    // not read again.
    std::string_view SentMarks{};

    // Whether C has a meaning of its own where a token starts.
    constexpr bool Opens(unsigned char C) const {
        switch (C) {
        case '$': return DollarQuotes;
        case '[': return BracketNames;
        case '#': return HashComments;
        case '\\': return BackslashCommands;
        default: return false;
        }
    }
};

// A CommandStarts table from the characters given.
constexpr std::array<bool, 256> CharacterSet(std::string_view Characters) {
    std::array<bool, 256> Set{};
    for (char C : Characters)
        Set[static_cast<unsigned char>(C)] = true;
    return Set;
}

// The table of a dialect (of TSQLDialect's values, 0 to the component's DialectCount() - 1).
const TDialect& DialectRules(TSQLDialect Dialect);
