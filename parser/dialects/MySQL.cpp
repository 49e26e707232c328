// mysql: strings ' " with backslash escapes, `name` without. Comments "#", and "--" only
// before a blank or a control character; "/*!" opens no comment, as the client sends what
// follows as code (a ";" inside ends the statement). Its command DELIMITER x, from a line's
// start, makes x (matched anywhere in code) end statements instead of the
// StatementDelimiters, until DELIMITER ; gives them back. As the client takes it, x is the
// word after DELIMITER or what one of ' " ` quotes, a backslash taking the character after
// it, cut to its first 15 bytes; one still holding a backslash, or none at all, is refused and
// the delimiter stays; a quote left open, or two quotes with nothing between, make the line
// SQL. A statement the delimiter ends that begins with DELIMITER (SELECT 1; DELIMITER //;) is
// the command as well, and is not sent, even when refused.
//
// In code, the client's line reader takes a backslash and the character after it as one of
// its own commands, known or not: "\;" ends nothing. The known ones that change how a script
// splits are in ShortCommands: \g and \G send the statement, \c throws it away, \q sends it and
// stops the client; the others are cut out of the statement under way. One that reads an
// argument makes the reader skip the line up to and through the delimiter in force after it,
// or to the line's end: the skipped text belongs to the command, what follows is the
// statement's again. \d, DELIMITER's short form, reads its argument as DELIMITER does (two
// quotes with nothing between are refused).
#include "../Client.h"
#include "../Dialect.h"
#include "../ParserText.h"

namespace {

using namespace ParserText;

// What a client's DELIMITER-like command does: nothing, for text the client sends as SQL
// (None); nothing, for a command the client refuses (Refused); a new delimiter of at most 15
// bytes (Set); the client's own again (Default).
struct TDelimiterChange {
    enum { None, Refused, Set, Default } What = None;
    std::array<char, 16> Text{};
    std::size_t Length = 0;

    std::string_view Delimiter() const { return {Text.data(), Length}; }
};

constexpr std::string_view Delimiter = "DELIMITER";
// The client's own delimiter.
constexpr std::string_view OwnDelimiter = ";";
// A statement that begins with it is the command, when the delimiter ends it.
constexpr TDialectWord Words[] = {{Delimiter, wcCommand}};
// The client keeps this many bytes of a longer delimiter.
constexpr std::size_t MaxDelimiter = 15;

// A quote that opens DELIMITER's argument, if the character is one.
bool IsQuote(char C) {
    return C == '\'' || C == '"' || C == '`';
}

// A command's characters as the client has them, from From to the end of Text: the client
// adds no line break after a line that begins with "delimiter", so one at Break (npos: none)
// is not there.
class TCommandChars {
public:
    TCommandChars(std::string_view Text, std::size_t From, std::size_t Break)
        : FText(Text), FPos(From), FBreak(Break) {
        if (FBreak != std::string_view::npos) {
            FJoined = FBreak + 1;
            if (FBreak > 0 && Text[FBreak - 1] == '\r') --FBreak;
        }
    }
    bool AtEnd() const { return (FPos == FBreak ? FJoined : FPos) >= FText.size(); }
    char Next() {
        if (FPos == FBreak) FPos = FJoined;
        return FPos < FText.size() ? FText[FPos++] : '\0';
    }

private:
    std::string_view FText;
    std::size_t FPos;
    std::size_t FBreak;
    std::size_t FJoined = std::string_view::npos;
};

// A command's argument as the client reads it, after the blanks that Chars begin with: the
// word there, or what a quote holds (to the end when it is not closed), a backslash taking the
// character after it. Its first 15 bytes are kept; none at all, or one still holding a
// backslash, is refused. EmptyQuotes: what two quotes with nothing between make.
TDelimiterChange ReadArgument(TCommandChars Chars, decltype(TDelimiterChange::What) EmptyQuotes) {
    TDelimiterChange Change;
    Change.What = TDelimiterChange::Refused;
    char C = '\0';
    do {
        if (Chars.AtEnd()) return Change;
        C = Chars.Next();
    } while (IsBlankOrTab(C));
    const char Quote = IsQuote(C) ? C : '\0';
    if (Quote != '\0') {
        if (Chars.AtEnd()) return Change;
        C = Chars.Next();
        if (C == Quote) {
            Change.What = EmptyQuotes;
            return Change;
        }
    }
    bool Backslash = false; // one left in the argument, which the client refuses
    while (Quote == '\0' ? !IsBlank(C) : C != Quote) {
        if (C == '\\' && !Chars.AtEnd()) C = Chars.Next(); // an escape: the character after it
        if (C == '\\') Backslash = true;
        if (Change.Length < MaxDelimiter) Change.Text[Change.Length++] = C;
        if (Chars.AtEnd()) break;
        C = Chars.Next();
    }
    if (Change.Length == 0 || Backslash) return Change;
    Change.What =
        Change.Delimiter() == OwnDelimiter ? TDelimiterChange::Default : TDelimiterChange::Set;
    return Change;
}

// DELIMITER as the client reads it from Code: a command's token, or a statement's text from
// its first token that is no blank or comment. A command that a statement's delimiter ends
// (SELECT 1; DELIMITER //<line break>;) reads the next line as part of it.
TDelimiterChange DelimiterCommand(std::string_view Code) {
    if (Code.size() < Delimiter.size() || (Code[0] != 'D' && Code[0] != 'd') ||
        !IsKeyword(Code.substr(0, Delimiter.size()), Delimiter))
        return {};
    TCommandChars Chars(Code, Delimiter.size(), Code.find('\n'));
    // The name ends at a blank, or at the end.
    if (!Chars.AtEnd() && !IsBlankOrTab(Chars.Next())) return {};
    return ReadArgument(Chars, TDelimiterChange::None);
}

// What one of the client's one-letter commands does (the letter after the backslash).
struct TShortCommand {
    bool Known = false;
    TCommandEffect Effect = ceRuns;
    bool ReadsArgument = false;
    bool Quits = false;
};

constexpr std::array<TShortCommand, 128> ShortCommands = [] {
    std::array<TShortCommand, 128> Table{};
    for (char Letter : std::string_view("?hTu.CPd!rtWwn#spegGcq"))
        Table[static_cast<unsigned char>(Letter)].Known = true;
    for (char Letter : std::string_view("?hTu.CPd!r"))
        Table[static_cast<unsigned char>(Letter)].ReadsArgument = true;
    Table['g'].Effect = Table['G'].Effect = Table['q'].Effect = ceSends;
    Table['q'].Quits = true;
    Table['c'].Effect = ceResets;
    return Table;
}();

// Whether a backslash and Letter are one of the client's known commands.
bool IsShortCommand(char Letter) {
    const auto C = static_cast<unsigned char>(Letter);
    return C < ShortCommands.size() && ShortCommands[C].Known;
}

// \d as the client reads it from Line, from the command to its line's end.
TDelimiterChange ShortCommand(std::string_view Line) {
    return ReadArgument(TCommandChars(Line, 2, std::string_view::npos), TDelimiterChange::Refused);
}

// How far the line reader takes a one-letter command at Pos: the backslash and the letter,
// or, for one that reads an argument, through the delimiter in force after it (InForce before
// it, empty for the client's own), or to the line's end.
std::size_t ShortCommandLength(std::string_view Text, std::size_t Pos, std::string_view InForce) {
    if (Pos + 1 >= Text.size() || !IsShortCommand(Text[Pos + 1])) return 0;
    if (!ShortCommands[static_cast<unsigned char>(Text[Pos + 1])].ReadsArgument) return 2;
    const std::string_view Line = Text.substr(Pos, LineEnd(Text, Pos) - Pos);
    const TDelimiterChange Change = Text[Pos + 1] == 'd' ? ShortCommand(Line) : TDelimiterChange{};
    std::string_view After = InForce.empty() ? OwnDelimiter : InForce;
    if (Change.What == TDelimiterChange::Set) After = Change.Delimiter();
    if (Change.What == TDelimiterChange::Default) After = OwnDelimiter;
    const std::size_t Found = Line.find(After, 2);
    return Found == std::string_view::npos ? Line.size() : Found + After.size();
}

std::size_t CommandLength(std::string_view Text, std::size_t Pos, std::string_view InForce) {
    if (Text[Pos] == '\\') return ShortCommandLength(Text, Pos, InForce);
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
    if (DelimiterCommand(Text.substr(Pos, End - Pos)).What == TDelimiterChange::None) return 0;
    return End - Pos;
}

// The client's DELIMITER: the delimiter in force, which a command or a statement that begins
// with the command's name sets.
class TMySql final : public TClient {
public:
    std::unique_ptr<TClient> Clone() const override { return std::make_unique<TMySql>(*this); }
    void Restart() noexcept override {
        FDelimiterLength = 0;
        FDelimiterMatches = true;
        FLinesRun = true;
        FHearsStatements = FQuitting = false;
    }
    TCommandEffect Read(const TCommandAt& Command, bool) override {
        FChange = {};
        const std::string_view Script = Command.Script;
        const std::size_t At = Command.At;
        if (Script[At] != '\\') {
            FChange = DelimiterCommand(Command.Text());
            return ceSends;
        }
        const TShortCommand& Short = ShortCommands[static_cast<unsigned char>(Script[At + 1])];
        if (Script[At + 1] == 'd')
            FChange = ShortCommand(Script.substr(At, LineEnd(Script, At) - At));
        // (Lines after \q do not run: it is heard with the statement it sends.)
        if (Short.Quits && FLinesRun) FHearsStatements = FQuitting = true;
        return Short.Effect;
    }
    TCommandRan Run() noexcept override {
        Take(FChange);
        if (FQuitting) Quit(); // with nothing to send
        return {};
    }
    bool StatementRan(std::string_view Script, std::size_t From, std::size_t End,
                      bool MayBeCommand) override {
        if (FQuitting) Quit(); // after sending what it held
        return !(MayBeCommand && Take(DelimiterCommand(Script.substr(From, End - From))));
    }

private:
    // Whether the client took it as its command. Default: the client's own again, and the
    // statement delimiters hold once more.
    bool Take(const TDelimiterChange& Change) {
        if (Change.What == TDelimiterChange::None) return false;
        if (Change.What == TDelimiterChange::Refused) return true;
        FDelimiter = Change.Text;
        FDelimiterLength = Change.What == TDelimiterChange::Set ? Change.Length : 0;
        // The client, reading a multibyte character set, takes a character of more than a byte
        // whole and looks for its delimiter only where none starts: one that begins with such
        // a character is never found.
        FDelimiterMatches = Utf8SequenceLength(Change.Delimiter()) <= 1;
        return true;
    }

    TDelimiterChange FChange; // the command read last's
    // \q read, and the client gone: no line after it runs.
    bool FQuitting = false;
    void Quit() noexcept {
        FHearsStatements = FQuitting = false;
        FLinesRun = false;
    }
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
    .BackslashCommands = true,
    .CommandStarts = CharacterSet("Dd"),
    .DashDashNeedsBlank = true,
    .Backslash = bsButInBackticks,
    .BangCommentIsCode = true,
    .Words = Words,
    .CommandLength = CommandLength,
    .NewClient = NewClient,
};
