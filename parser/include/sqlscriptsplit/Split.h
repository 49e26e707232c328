// The statements of a script, as values: Split for a text in memory, StatementReader for one
// read piece by piece (a file, a pipe, a socket), in memory bounded by its largest statement.
// Both give the same statements for the same bytes, however the reads cut them.
//
//     for (const sqlscriptsplit::Statement& S : sqlscriptsplit::Split(Script, {.Dialect =
//     sdPostgreSQL}))
//         run(S.Text);
#pragma once

#include "sqlscriptsplit/Export.h"
#include "sqlscriptsplit/QueryParserComp.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sqlscriptsplit {

struct Statement {
    // Its text, blanks around it trimmed, without the client's commands that ran inside it.
    std::string_view Text{};
    // Where its text starts in the script: bytes from the start, and the line (from 1).
    std::uint64_t Offset = 0;
    std::uint64_t Line = 1;
    // Where its first token that is no blank or comment starts: where a server's error about
    // it points. (At the end of Text for the one statement that holds no code: a comment the
    // script ended inside, with nothing before it.)
    std::uint64_t CodeOffset = 0;
    std::uint64_t CodeLine = 1;
    // The data lines a PostgreSQL COPY ... FROM STDIN reads after it; empty otherwise.
    std::string_view Data{};
    // False when the script ended inside a string, a comment, a quoted body or a unit (a
    // routine's block, a trigger); then OpenOffset and OpenLine tell where that began.
    bool Complete = true;
    std::uint64_t OpenOffset = 0;
    std::uint64_t OpenLine = 0;
    // As the client sends it (psql puts its variables in), where Options::SentText asks.
    std::string Sent{};
    // A client's own command that ran (\set, DELIMITER, .mode, ...), where Options::Commands
    // asks; Text is the command.
    bool IsCommand = false;
    // Holds Text where it is not a piece of the script (commands were cut out of it).
    std::shared_ptr<const std::string> Storage{};
};

// The generic rules' settings, as the component's properties of the same names.
struct GenericRules {
    std::string StringDelimiters{};
    std::string SpecialCharacters{};
    std::vector<std::string> StatementDelimiters{"GO", ";"};
};

struct Options {
    TSQLDialect Dialect = sdStandard;
    // psql's variables as the script starts (its -v).
    TClientVariables Variables{};
    // Fill Statement::Sent.
    bool SentText = false;
    // Let psql's \getenv read this process's environment.
    bool Environment = false;
    // Give the client's commands that run, in order with the statements.
    bool Commands = false;
    GenericRules Generic{};
};

// A source could not be read: the message names it and the cause.
class SQLSCRIPTSPLIT_API ReadError : public Exception {
public:
    using Exception::Exception;
};

// What the first part of a script tells of its dialect.
struct DialectGuess {
    TSQLDialect Dialect = sdStandard; // standard: nothing of a client's is there
    std::uint64_t Line = 0;           // where the mark that tells stands (0: none)
    std::string Marker{};             // that mark, such as $$, DELIMITER, GO, / or \set
};

// The dialect whose client's mark comes first in Head, a script's first part (64 KiB tell
// what most scripts can): a dollar quote or a COPY ... FROM STDIN (postgresql), a backslash
// command of two letters or more at a line's start (postgresql), a dot command at a line's
// start (sqlite), a DELIMITER line, a /*! comment or \d before a delimiter that can be no
// name, such as \d $$ (mysql), a GO line (tsql), a line holding "/" (oracle); other strings
// and comments aside. A script with none of them is taken for plain SQL: sdStandard.
// (Backticks and [names] tell nothing: sqlite3 takes both.)
SQLSCRIPTSPLIT_API DialectGuess GuessDialect(std::string_view Head);

// A read function over a file descriptor, which stays open: EINTR is read again, an error
// throws ReadError naming the source as Name.
SQLSCRIPTSPLIT_API std::function<std::size_t(char*, std::size_t)> ReadFrom(int FileDescriptor,
                                                                           std::string Name);

// The statements of Script, as views into it (Statement::Storage aside): the end of the text
// ends the last one; blank and comment-only ones are left out; none for an empty script.
SQLSCRIPTSPLIT_API std::vector<Statement> Split(std::string_view Script,
                                                const Options& Options = {});

// Pulls the statements of a script from a source read piece by piece. A statement's views
// stay valid until the next call to Next (or the next step of a range-for).
class SQLSCRIPTSPLIT_API StatementReader {
public:
    // Reads at most Size bytes into Buffer; returns how many, 0 at the end, or NotYet. May
    // throw.
    using ReadFunction = std::function<std::size_t(char* Buffer, std::size_t Size)>;
    // Returned by a source that has nothing now but more to come, one fed by events (a
    // socket polled, a JavaScript stream): Next then returns false with Waiting() true, and
    // a later Next goes on from where it stood.
    static constexpr std::size_t NotYet = static_cast<std::size_t>(-1);

    // Name: the source as errors name it.
    explicit StatementReader(std::istream& In, const Options& Options = {},
                             std::string Name = "input stream");
    // A file descriptor, which stays open (EINTR and short reads are handled).
    explicit StatementReader(int FileDescriptor, const Options& Options = {},
                             std::string Name = "file descriptor");
    explicit StatementReader(ReadFunction Read, const Options& Options = {},
                             std::string Name = "read function");
    // A script in memory, which must outlive the reader: Split's statements one at a time,
    // as views into it.
    static StatementReader InMemory(std::string_view Script, const Options& Options = {});
    ~StatementReader();
    StatementReader(StatementReader&&) noexcept;
    StatementReader& operator=(StatementReader&&) noexcept;

    // The next statement into Out; false at the script's end. A read error throws ReadError
    // once every statement before it that the bytes read made certain was given; after a
    // throw, Next gives nothing more.
    bool Next(Statement& Out);
    // Whether the last Next returned false because the source said NotYet. (A range-for ends
    // there too: such a source is read with Next.)
    bool Waiting() const;

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Statement;
        using difference_type = std::ptrdiff_t;
        using pointer = const Statement*;
        using reference = const Statement&;
        iterator() = default;
        explicit iterator(StatementReader* Reader) : FReader(Reader) { ++*this; }
        reference operator*() const { return FStatement; }
        pointer operator->() const { return &FStatement; }
        iterator& operator++() {
            if (FReader != nullptr && !FReader->Next(FStatement)) FReader = nullptr;
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& A, const iterator& B) {
            return A.FReader == B.FReader;
        }

    private:
        StatementReader* FReader = nullptr;
        Statement FStatement;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(); }

private:
    struct TState;
    std::unique_ptr<TState> FState;
    friend struct StatementReaderTestAccess;
};

} // namespace sqlscriptsplit
