// mysql: strings ' " with backslash escapes, `name` without. Comments "#", and "--" only
// before a blank or a control character; "/*!" opens no comment, as the client sends what
// follows as code (a ";" inside ends the statement). Its command DELIMITER x, from a line's
// start, makes x (matched anywhere in code) end statements instead of the
// StatementDelimiters, until DELIMITER ; gives them back. As the client takes it, x is the
// word after DELIMITER or what one of ' " ` quotes, a backslash taking the character after
// it, cut to its first 15 bytes; one still holding a backslash is refused and the delimiter
// stays; a quote left open makes the line SQL. A statement the delimiter ends that begins with
// DELIMITER (SELECT 1; DELIMITER //;) is the command as well, and is not sent.
#include "../Client.h"
#include "../Dialect.h"
#include "../ParserText.h"

namespace {

using namespace ParserText;

// What a client's DELIMITER-like command did: the new delimiter, at most 15 bytes (Set).
struct TDelimiterChange {
    enum { None, Set, Default } What = None;
    std::array<char, 16> Text{};
    std::size_t Length = 0;
};

constexpr std::string_view Delimiter = "DELIMITER";
// A statement that begins with it is the command, when the delimiter ends it.
constexpr TDialectWord Words[] = {{Delimiter, wcCommand}};
// The client keeps this many bytes of a longer delimiter.
constexpr std::size_t MaxDelimiter = 15;

// A quote that opens DELIMITER's argument, if the character is one.
bool IsQuote(char C) {
    return C == '\'' || C == '"' || C == '`';
}

std::size_t CommandLength(std::string_view Text, std::size_t Pos) {
    const std::size_t After = Pos + LettersAt(Text, Pos).size();
    // (Alone on its line it is the command still, which the client refuses and drops.)
    const bool Command =
        IsKeyword(LettersAt(Text, Pos), Delimiter) &&
        (After == Text.size() || IsBlankOrTab(Text[After]) || IsLineBreak(Text[After])) &&
        AtLineStart(Text, Pos);
    if (!Command) return 0;
    const std::size_t End = LineEnd(Text, Pos);
    std::size_t From = After;
    while (From < End && IsBlankOrTab(Text[From]))
        ++From;
    // A quote left open makes the line SQL to the client, the quote open.
    if (From < End && IsQuote(Text[From]) &&
        Text.substr(From + 1, End - From - 1).find(Text[From]) == std::string_view::npos)
        return 0;
    return End - Pos;
}

// DELIMITER's argument as the client reads it: the word after it, or what a quote holds (to
// the end when it is not closed), a backslash taking the character after it. Its first 15
// bytes are kept; an empty one, or one still holding a backslash, is refused. The client adds
// no line break after a line that begins with "delimiter", so a command that a statement's
// delimiter ends (SELECT 1; DELIMITER //<line break>;) reads the next line as part of it.
// Code: a command's token, or a statement's text from its first token that is no blank or
// comment.
TDelimiterChange DelimiterCommand(std::string_view Code) {
    if (Code.size() <= Delimiter.size() || (Code[0] != 'D' && Code[0] != 'd') ||
        !IsKeyword(Code.substr(0, Delimiter.size()), Delimiter))
        return {};
    std::size_t Break = Code.find('\n');
    const std::size_t Joined = Break == std::string_view::npos ? Break : Break + 1;
    if (Break != std::string_view::npos && Break > 0 && Code[Break - 1] == '\r') --Break;
    std::size_t P = Delimiter.size();
    auto Next = [&] { // the next character as the client has it
        if (P == Break) P = Joined;
        return P < Code.size() ? Code[P++] : '\0';
    };
    auto AtEnd = [&] { return (P == Break ? Joined : P) >= Code.size(); };
    // The name ends at a blank ("DELIMITER" alone on its line runs into the next one).
    if (AtEnd()) return {};
    char C = Next();
    if (!IsBlankOrTab(C)) return {};
    do {
        if (AtEnd()) return {};
        C = Next();
    } while (IsBlankOrTab(C));
    const char Quote = IsQuote(C) ? C : '\0';
    if (Quote != '\0') {
        if (AtEnd()) return {};
        C = Next();
    }
    TDelimiterChange Change;
    bool Backslash = false; // one left in the argument, which the client refuses
    while (Quote == '\0' ? !IsBlank(C) : C != Quote) {
        if (C == '\\' && !AtEnd()) C = Next(); // an escape: the character after it
        if (C == '\\') Backslash = true;
        if (Change.Length < MaxDelimiter) Change.Text[Change.Length++] = C;
        if (AtEnd()) break;
        C = Next();
    }
    if (Change.Length == 0 || Backslash) return {};
    Change.What = Change.Length == 1 && Change.Text[0] == ';' ? TDelimiterChange::Default
                                                              : TDelimiterChange::Set;
    return Change;
}

// The client's DELIMITER: the delimiter in force, which a command or a statement that begins
// with the command's name sets.
class TMySql final : public TClient {
public:
    void Restart() noexcept override { FDelimiterLength = 0; }
    TCommandEffect Read(std::string_view Command, bool) override {
        FChange = DelimiterCommand(Command);
        return ceSends;
    }
    TCommandRan Run() noexcept override {
        Take(FChange);
        return {};
    }
    bool StatementRan(std::string_view Statement, bool MayBeCommand) override {
        return !(MayBeCommand && Take(DelimiterCommand(Statement)));
    }

private:
    // Default: the client's own again, and the statement delimiters hold once more.
    bool Take(const TDelimiterChange& Change) {
        if (Change.What == TDelimiterChange::None) return false;
        FDelimiter = Change.Text;
        FDelimiterLength = Change.What == TDelimiterChange::Set ? Change.Length : 0;
        return true;
    }

    TDelimiterChange FChange; // the command read last's
};

std::unique_ptr<TClient> NewClient() {
    return std::make_unique<TMySql>();
}

} // namespace

extern const TDialect MySQLDialect = {
    .Name = "mysql",
    .Aliases = {"mariadb"},
    .Quotes = "'\"`",
    .HashComments = true,
    .CommandStarts = CharacterSet("Dd"),
    .DashDashNeedsBlank = true,
    .Backslash = bsButInBackticks,
    .BangCommentIsCode = true,
    .Words = Words,
    .CommandLength = CommandLength,
    .NewClient = NewClient,
};
