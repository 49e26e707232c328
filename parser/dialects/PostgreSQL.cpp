// psql: strings ' ", E'...' with backslash escapes, $$...$$ and $tag$...$tag$. Comments nest.
// No ";" inside parentheses ends a statement, nor one inside BEGIN ... END of CREATE [OR
// REPLACE] FUNCTION/PROCEDURE (CASE ... END counted), as psql's own scanner counts them.
// COPY ... FROM STDIN is followed by data lines up to "\.".
//
// Its commands are a backslash and a name, anywhere, with arguments up to the line's end or
// an unquoted backslash: "\\" ends the arguments and the line goes on as SQL; another "\"
// starts the next command. Quotes ' " ` hold backslashes. A few commands take the whole
// line. "\;" and "\:" are no commands: they put ";" or ":" into the statement. psql keeps
// the statement under way in a buffer: "\g" and its kin send it, "\r" throws it away, any
// other command runs and the statement goes on without it. \if, \elif, \else and \endif
// choose which lines run; a condition is a boolean as psql spells it (a prefix of true,
// false, yes or no; on, off; 1, 0), anything else is false, as psql's error makes it, but a
// variable (":name"), whose value a caller may have given, is taken as true.
//
// psql reads '...' as the server says: after SET standard_conforming_strings = off (or TO
// false, no, 0; set_config) a backslash escapes in it until the setting is on again (RESET,
// DEFAULT, DISCARD ALL); SET LOCAL lasts to the end of its transaction, and ROLLBACK undoes a
// transaction's SET. psql reads a line as the session was when the line began. Whether data
// lines follow a statement is read from what psql sent (COPY ... FROM STDIN in any query of
// it), as are the variables \gset sets, which become unknown.
#include "../Client.h"
#include "../Dialect.h"
#include "../ParserText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace {

using namespace ParserText;

// What a client knows of the server's session from the statements that ran (psql: whether a
// backslash escapes in '...').
struct TClientSession {
    bool Escapes = false;      // the session's value
    bool LocalEscapes = false; // SET LOCAL's, in force to the end of the transaction
    bool Local = false;        // whether a SET LOCAL's is in force
    bool InTransaction = false;
    bool EscapesAtBegin = false; // the session's value when the transaction began
    bool StringEscapes() const { return Local ? LocalEscapes : Escapes; }
};

// A client's conditional command (\if, \elif, \else, \endif) and its condition's value.
struct TCondition {
    enum { None, If, Elif, Else, Endif } What = None;
    bool Value = false;
};

// What a client's command does to one of its variables: sets it to Value, or unsets it.
struct TVariableChange {
    std::string Name;
    std::string Value;
    bool Unset = false;
    bool Unknown = false; // set to what cannot be known here
};

constexpr TDialectWord Words[] = {
    {"CREATE", wcCreate},  {"OR", wcOr},       {"REPLACE", wcReplace}, {"FUNCTION", wcUnit},
    {"PROCEDURE", wcUnit}, {"BEGIN", wcBegin}, {"CASE", wcCase},       {"END", wcEnd},
};

// A command's name: letters, digits and "_" after the backslash, or one other character.
std::string_view NameOf(std::string_view Command) {
    std::size_t End = 1;
    while (End < Command.size() && (IsAsciiLetter(Command[End]) || Command[End] == '_' ||
                                    (Command[End] >= '0' && Command[End] <= '9')))
        ++End;
    if (End == 1 && Command.size() > 1) End = 2;
    return Command.substr(1, End - 1);
}

bool IsOneOf(std::string_view Name, std::initializer_list<std::string_view> Names) {
    for (std::string_view N : Names)
        if (Name == N) return true;
    return false;
}

// Scans forward only as far as the command reaches: a line of many commands costs its length
// once, not once per backslash.
std::size_t CommandLength(std::string_view Text, std::size_t Pos, std::string_view) {
    const auto LineEnds = [Text](std::size_t P) {
        return P >= Text.size() || IsLineBreak(Text[P]);
    };
    if (!LineEnds(Pos + 1) && (Text[Pos + 1] == ';' || Text[Pos + 1] == ':')) return 0;
    const std::string_view Name = LineEnds(Pos + 1) ? std::string_view() : NameOf(Text.substr(Pos));
    if (IsOneOf(Name, {"!", "copy", "h", "help", "sf", "sv", "ef", "ev"}))
        return LineEnd(Text, Pos) - Pos;
    std::size_t P = Pos + 1 + Name.size();
    while (!LineEnds(P)) {
        const char C = Text[P];
        if (C == '\\') return (!LineEnds(P + 1) && Text[P + 1] == '\\' ? P + 2 : P) - Pos;
        ++P;
        if (C != '\'' && C != '"' && C != '`') continue;
        // A quoted argument: to its closing quote on the line; in '...' a backslash takes
        // the character after it.
        while (!LineEnds(P) && Text[P] != C)
            P += C == '\'' && Text[P] == '\\' && !LineEnds(P + 1) ? std::size_t{2} : std::size_t{1};
        if (!LineEnds(P)) ++P;
    }
    return P - Pos;
}

// (\q sends what the buffer holds, as the end of the script does.)
TCommandEffect EffectOf(std::string_view Name) {
    if (IsOneOf(Name, {"g", "gx", "gset", "gexec", "gdesc", "crosstabview", "watch", "q", "quit"}))
        return ceSends;
    if (IsOneOf(Name, {"r", "reset"})) return ceResets;
    return ceRuns;
}

// psql's boolean spellings, a-z and A-Z alike: 1 true, 0 false, -1 neither.
int BooleanOf(std::string_view Word) {
    auto PrefixOf = [Word](std::string_view Full) {
        return !Word.empty() && Word.size() <= Full.size() &&
               IsKeyword(Word, Full.substr(0, Word.size()));
    };
    // ("o" is either.)
    const bool Two = Word.size() >= 2;
    if (PrefixOf("TRUE") || PrefixOf("YES") || (Two && PrefixOf("ON")) || Word == "1") return 1;
    if (PrefixOf("FALSE") || PrefixOf("NO") || (Two && PrefixOf("OFF")) || Word == "0") return 0;
    return -1;
}

std::size_t NameEnd(std::string_view Text, std::size_t From) {
    while (From < Text.size() && IsNameChar(Text[From]))
        ++From;
    return From;
}

// The longest value a variable may take, and a sent statement grow to with variables put in:
// past it psql itself runs out of memory (the server takes no statement over 1 GiB). Reached,
// it is an allocation failure, before the value is made.
constexpr std::size_t MaxValueSize = std::size_t{1} << 30;

void MakeRoomForValue(const std::string& Out, std::size_t Size) {
    if (Size > MaxValueSize - std::min(Out.size(), MaxValueSize)) throw std::bad_alloc();
}

void AppendValue(std::string& Out, std::string_view Value) {
    MakeRoomForValue(Out, Value.size());
    Out += Value;
}

// A value as :'NAME' and :"NAME" put it in: a literal (" E'...'" when it holds a backslash,
// which is then doubled, as psql's escaping writes it) or a quoted name.
void AppendQuoted(std::string& Out, std::string_view Value, char Quote) {
    const bool Backslashes = Quote == '\'' && Value.find('\\') != std::string_view::npos;
    MakeRoomForValue(Out, 2 * Value.size() + 4); // at most: every character doubled
    if (Backslashes) Out += " E";
    Out += Quote;
    for (char C : Value) {
        if (C == Quote || (Backslashes && C == '\\')) Out += C;
        Out += C;
    }
    Out += Quote;
}

// The variables psql 15 sets itself before it reads a script (as "\\set" lists them then).
constexpr std::string_view PsqlsOwn[] = {
    "AUTOCOMMIT",
    "COMP_KEYWORD_CASE",
    "DBNAME",
    "ECHO",
    "ECHO_HIDDEN",
    "ENCODING",
    "FETCH_COUNT",
    "HIDE_TABLEAM",
    "HIDE_TOAST_COMPRESSION",
    "HISTCONTROL",
    "HISTSIZE",
    "HOST",
    "IGNOREEOF",
    "LAST_ERROR_MESSAGE",
    "LAST_ERROR_SQLSTATE",
    "ON_ERROR_ROLLBACK",
    "ON_ERROR_STOP",
    "PORT",
    "PROMPT1",
    "PROMPT2",
    "PROMPT3",
    "QUIET",
    "SERVER_VERSION_NAME",
    "SERVER_VERSION_NUM",
    "SHOW_ALL_RESULTS",
    "SHOW_CONTEXT",
    "SINGLELINE",
    "SINGLESTEP",
    "USER",
    "VERBOSITY",
    "VERSION",
    "VERSION_NAME",
    "VERSION_NUM",
};

bool IsPsqlsOwn(std::string_view Name) {
    return std::find(std::begin(PsqlsOwn), std::end(PsqlsOwn), Name) != std::end(PsqlsOwn);
}

TCondition ConditionOf(std::string_view Name, std::string_view Command,
                       const TClientVariables& Variables, const TUnknownVariables& Unknown) {
    TCondition Condition;
    if (Name == "if")
        Condition.What = TCondition::If;
    else if (Name == "elif")
        Condition.What = TCondition::Elif;
    else if (Name == "else")
        Condition.What = TCondition::Else;
    else if (Name == "endif")
        Condition.What = TCondition::Endif;
    else
        return Condition;
    std::size_t From = 1 + Name.size();
    while (From < Command.size() && IsBlank(Command[From]))
        ++From;
    std::size_t To = From;
    while (To < Command.size() && !IsBlank(Command[To]) && Command[To] != '\\')
        ++To;
    std::string_view Word = Command.substr(From, To - From);
    if (Word.size() >= 4 && Word.substr(0, 3) == ":{?" && Word.back() == '}') {
        // Whether the variable is set: psql puts in TRUE or FALSE (one it may have set, as
        // \gset does, is taken as set).
        const std::string_view Variable = Word.substr(3, Word.size() - 4);
        Condition.Value = Variables.find(Variable) != Variables.end() || IsPsqlsOwn(Variable) ||
                          Unknown.Has(Variable);
        return Condition;
    }
    if (Word.size() >= 2 && Word.front() == ':') {
        // A variable psql knows gives its value (quoted, :'NAME' or :"NAME", no boolean); one
        // it does not know is taken as true.
        std::string_view Variable = Word.substr(1);
        const bool Quoted = Variable.size() >= 2 && Variable.front() == Variable.back() &&
                            (Variable.front() == '\'' || Variable.front() == '"');
        if (Quoted) Variable = Variable.substr(1, Variable.size() - 2);
        const auto Known =
            NameEnd(Variable, 0) == Variable.size() ? Variables.find(Variable) : Variables.end();
        Condition.Value = Known == Variables.end() || (!Quoted && BooleanOf(Known->second) == 1);
        return Condition;
    }
    if (Word.size() >= 2 && Word.front() == '\'' && Word.back() == '\'')
        Word = Word.substr(1, Word.size() - 2);
    Condition.Value = BooleanOf(Word) == 1;
    return Condition;
}

// One argument of a command as psql reads it; Known is false where it would have run a
// shell command (`...`), whose output cannot be known here.
struct TArgument {
    std::string Text;
    bool Known = true;
};

// A '...' argument's backslash escape at Text[P] (the backslash), appended; returns where
// the escape ends.
std::size_t AppendEscape(std::string& Out, std::string_view Text, std::size_t P) {
    if (P + 1 >= Text.size()) return P + 1;
    const char C = Text[P + 1];
    auto Digits = [&](std::size_t From, std::size_t Most, int Base) {
        std::size_t End = From;
        int Value = 0;
        while (End < Text.size() && End - From < Most) {
            const char D = Text[End];
            const int Digit = D >= '0' && D <= '9'                 ? D - '0'
                              : Base == 16 && D >= 'a' && D <= 'f' ? D - 'a' + 10
                              : Base == 16 && D >= 'A' && D <= 'F' ? D - 'A' + 10
                                                                   : Base;
            if (Digit >= Base) break;
            Value = Value * Base + Digit;
            ++End;
        }
        if (End > From) Out += static_cast<char>(Value);
        return End;
    };
    switch (C) {
    case 'n': Out += '\n'; break;
    case 't': Out += '\t'; break;
    case 'b': Out += '\b'; break;
    case 'r': Out += '\r'; break;
    case 'f': Out += '\f'; break;
    case 'x': {
        const std::size_t End = Digits(P + 2, 2, 16);
        if (End > P + 2) return End;
        Out += C;
        break;
    }
    default:
        if (C >= '0' && C <= '7') return Digits(P + 1, 3, 8);
        Out += C;
    }
    return P + 2;
}

// A command's arguments after its name: blanks part them; '...' (with '' and backslash
// escapes) and "..." (kept with its quotes) hold blanks; :NAME, :'NAME' and :"NAME" put a
// variable in, an unknown one staying as written.
std::vector<TArgument> ArgumentsOf(std::string_view Name, std::string_view Command,
                                   const TClientVariables& Variables) {
    std::vector<TArgument> Arguments;
    std::size_t P = 1 + Name.size();
    const std::size_t End = Command.size();
    for (;;) {
        while (P < End && IsBlank(Command[P]))
            ++P;
        if (P >= End || Command[P] == '\\') return Arguments;
        TArgument& A = Arguments.emplace_back();
        while (P < End && !IsBlank(Command[P]) && Command[P] != '\\') {
            const char C = Command[P];
            if (C == '\'') {
                ++P;
                while (P < End && !(Command[P] == '\'' && Command.compare(P, 2, "''") != 0)) {
                    if (Command[P] == '\\') {
                        P = AppendEscape(A.Text, Command, P);
                    } else {
                        A.Text += Command[P];
                        P += Command.compare(P, 2, "''") == 0 ? std::size_t{2} : std::size_t{1};
                    }
                }
                ++P;
            } else if (C == '"' || C == '`') {
                const std::size_t Close = Command.find(C, P + 1);
                const std::size_t To = Close == std::string_view::npos ? End : Close + 1;
                if (C == '`') A.Known = false;
                A.Text.append(Command.substr(P, To - P));
                P = To;
            } else if (C == ':' && P + 1 < End) {
                const char Q = Command[P + 1];
                const bool Quoted = Q == '\'' || Q == '"';
                const std::size_t From = P + (Quoted ? 2 : 1);
                const std::size_t To = NameEnd(Command, From);
                const auto Known = To > From && (!Quoted || (To < End && Command[To] == Q))
                                       ? Variables.find(Command.substr(From, To - From))
                                       : Variables.end();
                if (Known == Variables.end() && Quoted && To > From && To < End &&
                    Command[To] == Q) {
                    A.Text.append(Command.substr(P, To + 1 - P)); // as written, quotes too
                    P = To + 1;
                } else if (Known == Variables.end()) {
                    A.Text += C;
                    ++P;
                } else if (Quoted) {
                    AppendQuoted(A.Text, Known->second, Q);
                    P = To + 1;
                } else {
                    AppendValue(A.Text, Known->second);
                    P = To;
                }
            } else {
                A.Text += C;
                ++P;
            }
        }
    }
}

// \set NAME [VALUE...] (the values joined, up to a NUL, where psql's value ends), \unset NAME,
// \getenv NAME VARIABLE, \prompt [TEXT] NAME (what a user types is unknown, so is a value from
// the shell or, unless the caller allows it, from the environment: such a variable is unknown,
// and its uses stay as written).
bool ChangeVariables(std::string_view Name, std::string_view Command,
                     const TClientVariables& Variables, bool Environment, TVariableChange& Change) {
    if (!IsOneOf(Name, {"set", "unset", "getenv", "prompt"})) return false;
    const std::vector<TArgument> A = ArgumentsOf(Name, Command, Variables);
    if (A.empty()) return false;
    const std::string& Variable = Name == "prompt" ? A.back().Text : A[0].Text;
    if (Variable.empty() || NameEnd(Variable, 0) != Variable.size()) return false;
    Change.Name = Variable;
    if (Name == "unset") {
        Change.Unset = true;
        return true;
    }
    if (Name == "set") {
        bool Known = A[0].Known;
        for (std::size_t I = 1; I < A.size(); ++I) {
            AppendValue(Change.Value, A[I].Text);
            Known = Known && A[I].Known;
        }
        Change.Value.resize(std::min(Change.Value.size(), Change.Value.find('\0')));
        if (Known) return true;
    } else if (Name == "getenv") {
        if (A.size() < 2) return false;
        if (Environment) {
            const char* Value = A[1].Known ? std::getenv(A[1].Text.c_str()) : nullptr;
            if (Value == nullptr) return false; // psql leaves the variable as it was
            Change.Value = Value;
            return true;
        }
    }
    Change.Value.clear();
    Change.Unknown = true;
    return true;
}

// What putting variables in needs besides the tokens: a reader of a value as statement text
// (psql reads a value so, putting in the variables it names), and the names whose values are
// being read (psql does not put one in again inside its own value, and leaves it as written).
struct TSentContext {
    const TSentTokenizer& Tokenizer;
    std::vector<std::string_view> Reading;
};

void AppendTokens(std::string& Sent, std::span<const TSentToken> Tokens, TSentContext& Context);

// :NAME of a known variable: its value, read as statement text.
void AppendValueRead(std::string& Sent, std::string_view Name, const std::string& Value,
                     const TVariablesAt& Variables, TSentContext& Context) {
    if (std::find(Context.Reading.begin(), Context.Reading.end(), Name) != Context.Reading.end()) {
        Sent += ':';
        Sent += Name;
        return;
    }
    MakeRoomForValue(Sent, Value.size()); // values that name each other double at each step
    std::vector<TSentToken> Tokens;
    Context.Tokenizer.Tokens(Value, Variables, Tokens);
    Context.Reading.push_back(Name);
    AppendTokens(Sent, Tokens, Context);
    Context.Reading.pop_back();
}

// A word's text with its variables put in: ":NAME" (and ":{?NAME}", TRUE or FALSE, as written
// when the splitter cannot know); "::" is a cast. A lone ":" at the word's end is left for a
// quoted name after it. Returns whether it ends so.
bool AppendWord(std::string& Sent, std::string_view Word, const TVariablesAt& Variables,
                TSentContext& Context) {
    std::size_t P = 0;
    while (P < Word.size()) {
        if (Word[P] != ':') {
            Sent += Word[P++];
            continue;
        }
        if (Word.compare(P, 2, "::") == 0) {
            Sent += "::";
            P += 2;
            continue;
        }
        if (P + 1 == Word.size()) return true;
        std::size_t To = NameEnd(Word, P + 1);
        if (To > P + 1) {
            const std::string_view Name = Word.substr(P + 1, To - P - 1);
            const std::string* Known = Variables.Find(Name);
            if (Known != nullptr)
                AppendValueRead(Sent, Name, *Known, Variables, Context);
            else
                Sent += Word.substr(P, To - P);
            P = To;
            continue;
        }
        if (Word.compare(P + 1, 2, "{?") == 0) {
            To = NameEnd(Word, P + 3);
            if (To > P + 3 && To < Word.size() && Word[To] == '}') {
                const std::string_view Name = Word.substr(P + 3, To - P - 3);
                if (Variables.Find(Name) != nullptr || IsPsqlsOwn(Name))
                    Sent += "TRUE";
                else if (Variables.Unknown(Name))
                    Sent += Word.substr(P, To + 1 - P);
                else
                    Sent += "FALSE";
                P = To + 1;
                continue;
            }
        }
        Sent += Word[P++];
    }
    return false;
}

// A string's text, its variables put in: a word before its quote (E'...', or ":" in :'NAME',
// which the scanner takes as a prefix) is read as a word, and a lone ":" before it makes
// :'NAME' or :"NAME" of a known name its quoted value (one that is not UTF-8 psql refuses to
// quote, and leaves as written).
void AppendString(std::string& Sent, std::string_view String, bool Colon,
                  const TVariablesAt& Variables, TSentContext& Context) {
    const std::size_t Quote = String.find_first_of("'\"");
    if (Quote != std::string_view::npos && Quote > 0) {
        if (Colon) Sent += ':';
        Colon = AppendWord(Sent, String.substr(0, Quote), Variables, Context);
        String = String.substr(Quote);
    }
    if (Colon && String.size() >= 3 && (String.front() == '\'' || String.front() == '"') &&
        String.back() == String.front()) {
        const std::string_view Variable = String.substr(1, String.size() - 2);
        const std::string* Known =
            NameEnd(Variable, 0) == Variable.size() ? Variables.Find(Variable) : nullptr;
        if (Known != nullptr && IsUtf8(*Known)) {
            AppendQuoted(Sent, *Known, String.front());
            return;
        }
    }
    if (Colon) Sent += ':';
    Sent += String;
}

void AppendTokens(std::string& Sent, std::span<const TSentToken> Tokens, TSentContext& Context) {
    bool Colon = false; // the token before ended in a lone ":"
    for (const TSentToken& T : Tokens) {
        bool After = std::exchange(Colon, false);
        if (After && T.AfterCut) { // read apart from what follows
            Sent += ':';
            After = false;
        }
        const TVariablesAt& Variables = T.Variables;
        if (T.Kind == tkString) {
            AppendString(Sent, T.Text, After, Variables, Context);
            continue;
        }
        if (After) Sent += ':';
        if (T.Kind == tkWord) {
            Colon = AppendWord(Sent, T.Text, Variables, Context);
        } else if (T.Kind == tkSpecialChar && (T.Text == "\\;" || T.Text == "\\:")) {
            Sent += T.Text[1];
        } else {
            Sent += T.Text;
        }
    }
    if (Colon) Sent += ':';
}

void SentText(std::span<const TSentToken> Tokens, const TSentTokenizer& Tokenizer,
              std::string& Sent) {
    TSentContext Context{Tokenizer, {}};
    AppendTokens(Sent, Tokens, Context);
}

// What tells at once whether a statement psql sent may say something of the session or read
// data: its first word, and whether "\;" combines queries in it.
struct TFirstLook {
    std::string_view First;
    bool Combined;
};

// A statement's words as the server reads them, for the few statements that change how psql
// reads strings: a name, a quoted name's or a string's content (quotes doubled inside it left
// as they are), one character of punctuation, or the end of a query (at the text's end, or at
// "\;", which combines it with the next one in what psql sends). Comments are skipped. Held in
// place: this runs once the parser's state has moved, where nothing may fail.
struct TSqlWord {
    enum TKind : unsigned char { Name, QuotedName, String, Punctuation, QueryEnd } Kind = QueryEnd;
    std::string_view Text;

    bool Is(std::string_view Keyword) const { return Kind == Name && IsKeyword(Text, Keyword); }
    bool IsPunctuation(char C) const {
        return Kind == Punctuation && Text.size() == 1 && Text[0] == C;
    }
    // A value as SET takes it: a name, a quoted name or a string.
    bool IsValue() const { return Kind == Name || Kind == QuotedName || Kind == String; }
};

class TSqlWords {
public:
    // Escapes: whether a backslash escapes in '...' without a prefix.
    TSqlWords(std::string_view Text, bool Escapes) : FText(Text), FEscapes(Escapes) {}

    bool AtEnd() const { return FPos >= FText.size(); }
    TSqlWord Next() {
        SkipBlanksAndComments();
        if (AtEnd()) return {};
        const std::size_t From = FPos;
        const char C = FText[FPos];
        if (C == '\\' && At(FPos + 1) == ';') {
            FPos += 2;
            return {};
        }
        if (C == '\'') return Quoted(From, TSqlWord::String, FEscapes);
        if ((C == 'E' || C == 'e') && At(FPos + 1) == '\'') {
            ++FPos;
            return Quoted(From + 1, TSqlWord::String, true);
        }
        if (C == '"') return Quoted(From, TSqlWord::QuotedName, false);
        if (IsNameChar(C) && C != '$') {
            while (!AtEnd() && (IsNameChar(FText[FPos]) || FText[FPos] == '$'))
                ++FPos;
            return {TSqlWord::Name, FText.substr(From, FPos - From)};
        }
        ++FPos;
        return {TSqlWord::Punctuation, FText.substr(From, 1)};
    }

private:
    char At(std::size_t P) const { return P < FText.size() ? FText[P] : '\0'; }
    void SkipBlanksAndComments() {
        while (!AtEnd()) {
            if (IsBlank(FText[FPos])) {
                ++FPos;
            } else if (FText[FPos] == '-' && At(FPos + 1) == '-') {
                while (!AtEnd() && FText[FPos] != '\n')
                    ++FPos;
            } else if (FText[FPos] == '/' && At(FPos + 1) == '*') {
                int Depth = 0; // comments nest
                do {
                    if (FText[FPos] == '/' && At(FPos + 1) == '*') {
                        ++Depth;
                        ++FPos;
                    } else if (FText[FPos] == '*' && At(FPos + 1) == '/') {
                        --Depth;
                        ++FPos;
                    }
                    ++FPos;
                } while (Depth > 0 && !AtEnd());
            } else {
                return;
            }
        }
    }
    // From the quote at Quote to the one that closes it (doubled, it is text).
    TSqlWord Quoted(std::size_t Quote, TSqlWord::TKind Kind, bool Escapes) {
        const char Q = FText[Quote];
        FPos = Quote + 1;
        while (!AtEnd()) {
            const char C = FText[FPos++];
            if (C == '\\' && Escapes) {
                ++FPos;
            } else if (C == Q) {
                if (At(FPos) != Q) break;
                ++FPos;
            }
        }
        const std::size_t End = std::min(FPos, FText.size());
        const std::size_t Close = End > Quote + 1 && FText[End - 1] == Q ? End - 1 : End;
        return {Kind, FText.substr(Quote + 1, Close - Quote - 1)};
    }

    std::string_view FText;
    std::size_t FPos = 0;
    bool FEscapes;
};

// The server's booleans, a-z and A-Z alike, as psql's.
int ServerBooleanOf(const TSqlWord& Value) {
    return Value.IsValue() ? BooleanOf(Value.Text) : -1;
}

bool IsSetting(const TSqlWord& Word, bool Quoted) {
    constexpr std::string_view Setting = "standard_conforming_strings";
    if (Word.Kind == TSqlWord::QuotedName) return Word.Text == Setting;
    return (Word.Kind == TSqlWord::Name || (Quoted && Word.Kind == TSqlWord::String)) &&
           IsKeyword(Word.Text, Setting);
}

// One query of a statement, as far as it may change how strings are read: its first words
// ("=" left out), and a call set_config('standard_conforming_strings', value, local) in it.
struct TQueryWords {
    std::array<TSqlWord, 6> Head;
    std::size_t Count = 0;
    int SetConfig = -1; // the value set_config sets: 1 escapes (off), 0 not, -1 no call
    bool SetConfigLocal = false;
};

TQueryWords QueryWordsOf(TSqlWords& Query) {
    TQueryWords Q;
    for (TSqlWord W = Query.Next(); W.Kind != TSqlWord::QueryEnd; W = Query.Next()) {
        if (Q.Count < Q.Head.size() && !W.IsPunctuation('=')) Q.Head[Q.Count++] = W;
        if (!W.Is("set_config")) continue;
        std::array<TSqlWord, 7> Call; // ( name , value , local )
        for (TSqlWord& Part : Call)
            Part = Query.Next();
        if (Call[0].IsPunctuation('(') && IsSetting(Call[1], true) && Call[2].IsPunctuation(',') &&
            Call[4].IsPunctuation(',') && Call[6].IsPunctuation(')') &&
            ServerBooleanOf(Call[3]) >= 0 && ServerBooleanOf(Call[5]) >= 0) {
            Q.SetConfig = 1 - ServerBooleanOf(Call[3]);
            Q.SetConfigLocal = ServerBooleanOf(Call[5]) == 1;
        }
        if (Call[6].Kind == TSqlWord::QueryEnd) break;
    }
    return Q;
}

// What a SET of standard_conforming_strings says: 1 a backslash escapes in '...' (off), 0 it
// does not (on, DEFAULT), -1 no such SET. Words from I on: [TO] value, nothing after it.
int EscapesSetBy(const TQueryWords& Q, std::size_t I) {
    const auto& W = Q.Head;
    if (I < Q.Count && W[I].Is("TO")) ++I;
    if (I + 1 != Q.Count) return -1;
    if (W[I].Is("DEFAULT")) return 0;
    const int On = ServerBooleanOf(W[I]);
    return On < 0 ? -1 : 1 - On;
}

// Sets the session's value (Local: to the end of the transaction, refused outside one).
void Set(TClientSession& Session, bool Escapes, bool Local) {
    if (!Local) {
        Session.Escapes = Escapes;
        Session.Local = false;
    } else if (Session.InTransaction) {
        Session.LocalEscapes = Escapes;
        Session.Local = true;
    }
}

// One query that ran. ImplicitBegin: psql, its AUTOCOMMIT off, begins a transaction before a
// query that may run in one, when none is open.
void QueryAfter(const TQueryWords& Q, TClientSession& Session, bool ImplicitBegin) {
    const auto& W = Q.Head;
    if (Q.Count == 0) return;
    const bool Begin =
        W[0].Is("BEGIN") || (Q.Count >= 2 && W[0].Is("START") && W[1].Is("TRANSACTION"));
    const bool Commit = W[0].Is("COMMIT") || W[0].Is("END");
    const bool Rollback = W[0].Is("ROLLBACK") || W[0].Is("ABORT");
    const bool DiscardAll = Q.Count == 2 && W[0].Is("DISCARD") && W[1].Is("ALL");
    if (ImplicitBegin && !Session.InTransaction && !Begin && !Commit && !Rollback && !DiscardAll &&
        !W[0].Is("SAVEPOINT") && !W[0].Is("RELEASE") && !W[0].Is("PREPARE") && !W[0].Is("VACUUM")) {
        Session.InTransaction = true;
        Session.EscapesAtBegin = Session.Escapes;
    }
    const bool Chain = Q.Count >= 3 && W[Q.Count - 2].Is("AND") && W[Q.Count - 1].Is("CHAIN") &&
                       !W[Q.Count - 3].Is("NO");
    if (Begin) {
        if (!Session.InTransaction) Session.EscapesAtBegin = Session.Escapes;
        Session.InTransaction = true;
        return;
    }
    if ((Commit || Rollback) && !(Q.Count >= 2 && (W[1].Is("PREPARED") || W[1].Is("TO")))) {
        if (Rollback && Session.InTransaction) Session.Escapes = Session.EscapesAtBegin;
        Session.Local = false;
        Session.InTransaction = Chain;
        Session.EscapesAtBegin = Session.Escapes;
        return;
    }
    if (DiscardAll ||
        (W[0].Is("RESET") && Q.Count == 2 && (IsSetting(W[1], false) || W[1].Is("ALL")))) {
        Session.Escapes = Session.Local = false;
        return;
    }
    if (Q.SetConfig >= 0) Set(Session, Q.SetConfig == 1, Q.SetConfigLocal);
    if (!W[0].Is("SET")) return;
    const bool Local = Q.Count > 1 && W[1].Is("LOCAL");
    const std::size_t I = Q.Count > 1 && (Local || W[1].Is("SESSION")) ? 2 : 1;
    if (I >= Q.Count || !IsSetting(W[I], false)) return;
    const int Escapes = EscapesSetBy(Q, I + 1);
    if (Escapes >= 0) Set(Session, Escapes == 1, Local);
}

// Whether Text holds set_config, in any case.
bool MayCallSetConfig(std::string_view Text) {
    constexpr std::string_view Call = "set_config";
    for (std::size_t P = Text.find('_', 3); P != std::string_view::npos; P = Text.find('_', P + 1))
        if (P + 7 <= Text.size() && IsKeyword(Text.substr(P - 3, Call.size()), Call)) return true;
    return false;
}

// psql reads '...' as the server reports standard_conforming_strings: a SET (or set_config)
// lasts; SET LOCAL lasts to the end of the transaction, and is refused outside one; ROLLBACK
// undoes what the transaction set; RESET and DISCARD ALL give the default. A statement may be
// several queries combined by "\;", each of which counts. (Savepoints and failed transactions
// are not followed.) (Statement: from its first token that is no blank or comment.)
// AutocommitOff: psql's AUTOCOMMIT is off.
void SessionAfter(std::string_view Statement, const TFirstLook& Look, TClientSession& Session,
                  bool AutocommitOff) {
    if (Statement.size() < 3) return;
    // Most statements are none of these: told by their first letter at once.
    static constexpr std::string_view Heads[] = {"BEGIN", "START", "COMMIT", "END",    "ROLLBACK",
                                                 "ABORT", "RESET", "SET",    "DISCARD"};
    static constexpr std::array<bool, 256> HeadLetters = [] {
        std::array<bool, 256> Letters{};
        for (std::string_view Head : Heads) {
            Letters[static_cast<unsigned char>(Head[0])] = true;
            Letters[static_cast<unsigned char>(Head[0] - 'A' + 'a')] = true;
        }
        return Letters;
    }();
    // (A query combined by "\;" may be any of them, and with AUTOCOMMIT off any statement
    // may begin a transaction. set_config is called by a SELECT.)
    if (!AutocommitOff && !Look.Combined) {
        if (!HeadLetters[static_cast<unsigned char>(Statement[0])]) return;
        const std::string_view First = Look.First;
        const bool Known = std::any_of(std::begin(Heads), std::end(Heads),
                                       [First](std::string_view H) { return IsKeyword(First, H); });
        if (!Known && !(IsKeyword(First, "SELECT") && MayCallSetConfig(Statement))) return;
    }
    TSqlWords Text(Statement, Session.StringEscapes());
    bool First = true;
    while (!Text.AtEnd()) {
        const TQueryWords Q = QueryWordsOf(Text);
        QueryAfter(Q, Session, AutocommitOff && First);
        First = false;
    }
}

// A select list item's column name, as the server names it: an alias (AS name, or a name
// after a name), a column (its last name), a function call (its name); empty where the item
// says none of these. Item: its top-level words, a call's arguments left out.
std::string ColumnNameOf(std::span<const TSqlWord> Item) {
    const std::size_t N = Item.size();
    const auto IsName = [](const TSqlWord& W) {
        return W.Kind == TSqlWord::QuotedName ||
               (W.Kind == TSqlWord::Name && !(W.Text[0] >= '0' && W.Text[0] <= '9') &&
                !W.Is("TRUE") && !W.Is("FALSE") && !W.Is("NULL"));
    };
    const auto Folded = [](const TSqlWord& W) {
        std::string Name(W.Text);
        if (W.Kind == TSqlWord::Name)
            for (char& C : Name)
                if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
        return Name;
    };
    if (N == 2 && IsName(Item[0]) && IsName(Item[1])) return Folded(Item[1]);
    if (N >= 2 && Item[N - 2].Is("AS") && IsName(Item[N - 1])) return Folded(Item[N - 1]);
    for (std::size_t I = 0; I < N; ++I) // a name, qualified or not
        if (I % 2 == 0 ? !IsName(Item[I]) : !Item[I].IsPunctuation('.')) return {};
    return N % 2 == 1 ? Folded(Item[N - 1]) : std::string();
}

// The names of the columns a query returns, which \gset makes variables of: where its select
// list tells them all (false: it does not, or it is no SELECT).
bool ColumnNames(std::string_view Query, bool Escapes, std::vector<std::string>& Names) {
    TSqlWords Text(Query, Escapes);
    TSqlWord W = Text.Next();
    if (!W.Is("SELECT")) return false;
    W = Text.Next();
    if (W.Is("ALL")) W = Text.Next();
    if (W.Is("DISTINCT")) return false;
    std::vector<TSqlWord> Item;
    bool Called = false; // the item holds a call's name, its arguments passed
    int Depth = 0;
    for (;; W = Text.Next()) {
        if (Depth > 0) { // a call's arguments
            if (W.Kind == TSqlWord::QueryEnd) return false;
            if (W.IsPunctuation('(')) ++Depth;
            if (W.IsPunctuation(')')) --Depth;
            continue;
        }
        const bool Ends = W.Kind == TSqlWord::QueryEnd || W.Is("FROM") || W.Is("WHERE") ||
                          W.Is("GROUP") || W.Is("HAVING") || W.Is("ORDER") || W.Is("LIMIT") ||
                          W.Is("OFFSET") || W.Is("UNION") || W.Is("INTERSECT") || W.Is("EXCEPT") ||
                          W.Is("INTO") || W.Is("WINDOW") || W.Is("FETCH") || W.Is("FOR");
        if (Ends || W.IsPunctuation(',')) {
            std::string Name = ColumnNameOf(Item);
            if (Name.empty()) return false;
            Names.push_back(std::move(Name));
            if (Ends) return true;
            Item.clear();
            Called = false;
            continue;
        }
        if (W.IsPunctuation('(')) {
            if (Called || Item.empty() || Item.back().Kind != TSqlWord::Name) return false;
            Item.erase(Item.begin(), Item.end() - 1);
            Called = true;
            Depth = 1;
            continue;
        }
        if (W.IsPunctuation(')')) return false;
        Item.push_back(W);
    }
}

// Whether a statement psql sent reads data lines from it: a query of it (they may be
// combined by "\;") is COPY ... FROM STDIN, FROM outside parentheses, STDIN perhaps a
// variable's value (:name) as psql puts it in. (Statement: from its first token that is no
// blank or comment.)
bool ReadsCopyData(std::string_view Statement, const TFirstLook& Look, bool Escapes,
                   const TClientVariables& Variables) {
    if (!Look.Combined && !IsKeyword(Look.First, "COPY")) return false;
    TSqlWords Text(Statement, Escapes);
    while (!Text.AtEnd()) {
        TSqlWord W = Text.Next();
        const bool Copy = W.Is("COPY");
        int Depth = 0;
        bool AfterFrom = false;
        for (; W.Kind != TSqlWord::QueryEnd; W = Text.Next()) {
            if (!Copy) continue;
            if (std::exchange(AfterFrom, false)) {
                if (W.Is("STDIN")) return true;
                if (W.IsPunctuation(':')) {
                    const TSqlWord Name = Text.Next();
                    const auto Value =
                        Name.Kind == TSqlWord::Name ? Variables.find(Name.Text) : Variables.end();
                    if (Value != Variables.end() && IsKeyword(Value->second, "STDIN")) return true;
                    if (Name.Kind == TSqlWord::QueryEnd) break;
                }
            }
            if (W.IsPunctuation('(')) ++Depth;
            if (W.IsPunctuation(')')) --Depth;
            AfterFrom = Depth == 0 && W.Is("FROM");
        }
    }
    return false;
}

// psql's conditional blocks (\if ... \endif), one state per open block, at any depth. Under a
// branch that does not run, a block's branches are all ignored; so the innermost state says
// whether the lines run. A command that cannot occur where it stands (\elif or \else after
// \else, any of them outside a block) is an error to psql, which ignores it and goes on.
class TBranches {
public:
    // Before Turn, which must not fail: room for one more level.
    void MakeRoom(const TCondition& Condition) {
        if (Condition.What == TCondition::If) MakeRoomForOne(FStates);
    }
    void Turn(const TCondition& Condition) noexcept {
        if (Condition.What == TCondition::If) {
            FStates.push_back(!Run() ? Ignored : Condition.Value ? True : False);
            return;
        }
        if (FStates.empty()) return;
        TState& State = FStates.back();
        switch (Condition.What) {
        case TCondition::Elif:
            if (State == True)
                State = Ignored; // a branch was taken: the rest is skipped
            else if (State == False && Condition.Value)
                State = True;
            break;
        case TCondition::Else:
            if (State == False)
                State = ElseTrue;
            else if (State == True || State == Ignored)
                State = ElseFalse;
            break;
        case TCondition::Endif: FStates.pop_back(); break;
        default: break;
        }
    }
    // Whether the lines under way run.
    bool Run() const noexcept {
        return FStates.empty() || FStates.back() == True || FStates.back() == ElseTrue;
    }

private:
    // psql's own: a branch that runs, one that waits for its turn, a block under a branch that
    // does not run or whose branch was taken, and the else branch that runs or does not.
    enum TState : unsigned char { True, False, Ignored, ElseTrue, ElseFalse };
    std::vector<TState> FStates;
};

// psql as it runs a script: its variables, its conditional blocks, and what the statements
// that ran said of the session. A command's name is read once (Read), and what it does follows
// from it.
class TPsql final : public TClient {
public:
    TPsql() { FHearsStatements = true; }
    std::unique_ptr<TClient> Clone() const override { return std::make_unique<TPsql>(*this); }

    void Restart() noexcept override {
        FBranches = {};
        FSession = {};
        FLinesRun = true;
        FQuitting = false;
        FQuit = false;
        FGset = false;
        FStringEscapes = FEscapesAfter = false;
        FEscapesChangeAt = std::string_view::npos;
        FLastReading = {};
    }
    void SetVariables(TClientVariables Values) noexcept override {
        FVariables.swap(Values);
        FUnknown.Names.clear();
        FUnknown.Prefixes.clear();
        ReadSwitches();
    }
    const TClientVariables& Variables() const override { return FVariables; }
    const TUnknownVariables* UnknownVariables() const override { return &FUnknown; }

    // (A command on lines that do not run changes no variable.)
    TCommandEffect Read(const TCommandAt& At, bool Environment) override {
        const std::string_view Command = At.Text();
        const std::string_view Name = NameOf(Command);
        FCondition = ConditionOf(Name, Command, FVariables, FUnknown);
        FBranches.MakeRoom(FCondition);
        FQuitting = FLinesRun && IsOneOf(Name, {"q", "quit"});
        FChanges = false;
        TVariableChange Change;
        if (FLinesRun && ChangeVariables(Name, Command, FVariables, Environment, Change)) {
            FPendingValue.clear();
            FPendingUnknown.clear();
            if (Change.Unknown)
                FPendingUnknown.insert(Change.Name);
            else if (!Change.Unset)
                FPendingValue.emplace(Change.Name, std::move(Change.Value));
            FPendingName = std::move(Change.Name);
            FChanges = true;
        }
        // \gset's prefix (its first argument): the columns of the query may set any variable
        // whose name it begins.
        FGset = FLinesRun && Name == "gset";
        if (FGset) {
            const std::vector<TArgument> A = ArgumentsOf(Name, Command, FVariables);
            FPendingPrefix = A.empty() ? std::string() : A[0].Text;
            // Where the query's select list tells its columns, those variables; else every one
            // the prefix begins.
            FGsetColumns.clear();
            std::vector<std::string> Columns;
            if (At.Statement < At.At &&
                ColumnNames(At.Script.substr(At.Statement, At.At - At.Statement), FStringEscapes,
                            Columns)) {
                for (const std::string& Column : Columns)
                    FGsetColumns.insert(FPendingPrefix + Column);
            } else {
                MakeRoomForOne(FUnknown.Prefixes);
            }
        }
        return EffectOf(Name);
    }

    // Nothing here allocates: the variable's nodes move between the maps.
    TCommandRan Run() noexcept override {
        TCommandRan Ran;
        if (FCondition.What != TCondition::None) {
            FBranches.Turn(FCondition);
            FLinesRun = !FQuit && FBranches.Run();
        }
        if (FQuitting) Quit(); // with nothing to send
        if (FGset) Gset();     // with nothing to send
        if (std::exchange(FChanges, false)) {
            Ran.Variable = true;
            Ran.Before = FVariables.extract(FPendingName);
            if (!FPendingValue.empty())
                FVariables.insert(FPendingValue.extract(FPendingValue.begin()));
            FUnknown.Names.erase(FPendingName);
            if (!FPendingUnknown.empty())
                FUnknown.Names.insert(FPendingUnknown.extract(FPendingUnknown.begin()));
            Ran.Name = std::move(FPendingName);
            ReadSwitches();
        }
        return Ran;
    }

    // psql reads a line as the session was when the line began: a change holds from the line
    // after the one the statement's delimiter stands on.
    bool StatementRan(std::string_view Script, std::size_t From, std::size_t End, bool) override {
        if (FQuitting) Quit(); // after sending what it held
        if (FGset) Gset();     // after sending what it held
        FLastReading = {FStringEscapes, FEscapesAfter, FEscapesChangeAt};
        if (End >= FEscapesChangeAt) FStringEscapes = FEscapesAfter;
        const std::string_view Statement = Script.substr(From, End - From);
        const TFirstLook Look{LettersAt(Statement, 0),
                              Statement.find("\\;") != std::string_view::npos};
        FCopyFollows = ReadsCopyData(Statement, Look, FStringEscapes, FVariables);
        SessionAfter(Statement, Look, FSession, FAutocommitOff);
        FEscapesAfter = FSession.StringEscapes();
        FEscapesChangeAt = std::string_view::npos;
        if (FEscapesAfter != FStringEscapes) {
            const std::size_t LineBreak = Script.find('\n', End);
            FEscapesChangeAt = LineBreak == std::string_view::npos ? Script.size() : LineBreak + 1;
        }
        return true;
    }

    // The data lines start on the line after the statement's and end before a line "\.". The
    // rest of the statement's line is SQL, which psql runs after the COPY; a rest of blanks
    // goes with the data.
    bool CopyData(std::string_view Text, std::size_t After, TCopyData& Data) const override {
        if (!FCopyFollows) return false;
        const std::size_t Size = Text.size();
        const auto AfterLineBreak = [Text, Size](std::size_t P) {
            if (P < Size && Text[P] == '\r') ++P;
            if (P < Size && Text[P] == '\n') ++P;
            return P;
        };
        const std::size_t LineBreak = LineEnd(Text, After);
        std::size_t Line = AfterLineBreak(LineBreak);
        if (Line >= Size) return false;
        std::size_t Rest = After;
        while (Rest < LineBreak && IsBlankOrTab(Text[Rest]))
            ++Rest;
        Data.At = Rest < LineBreak ? Line : After;
        Data.From = Line;
        Data.To = Data.End = Size;
        while (Line < Size) {
            const std::size_t End = LineEnd(Text, Line);
            if (End - Line == 2 && Text[Line] == '\\' && Text[Line + 1] == '.') {
                Data.To = Line;
                Data.End = AfterLineBreak(End);
                break;
            }
            Line = AfterLineBreak(End);
        }
        return true;
    }

private:
    TClientVariables FVariables;
    TBranches FBranches;
    TClientSession FSession;
    // The command read last: its condition, and its change of a variable (the name, and the
    // new value as a node of a map of one, none when it unsets it).
    TCondition FCondition;
    bool FChanges = false;
    std::string FPendingName;
    TClientVariables FPendingValue;
    std::set<std::string, std::less<>> FPendingUnknown; // the name, when it becomes unknown
    TUnknownVariables FUnknown;
    // \gset read on lines that run: the variables it may set become unknown once the query is
    // sent. (Nothing here allocates: the columns' nodes move, the prefix's room was made.)
    bool FGset = false;
    std::string FPendingPrefix;
    std::set<std::string, std::less<>> FGsetColumns; // the variables it sets, when known
    void Gset() noexcept {
        FGset = false;
        if (!FGsetColumns.empty()) {
            for (const std::string& Column : FGsetColumns)
                FVariables.erase(Column);
            FUnknown.Names.merge(FGsetColumns);
        } else {
            for (auto It = FVariables.lower_bound(FPendingPrefix);
                 It != FVariables.end() && It->first.starts_with(FPendingPrefix);)
                It = FVariables.erase(It);
            FUnknown.Prefixes.push_back(std::move(FPendingPrefix));
        }
        ReadSwitches();
    }
    // SINGLELINE on: a line break ends the statement (a value that is no boolean: off).
    // Whether the statement that ran last reads data lines (COPY ... FROM STDIN).
    bool FCopyFollows = false;
    // AUTOCOMMIT off: psql begins a transaction itself.
    bool FAutocommitOff = false;
    void ReadSwitches() noexcept {
        const auto Value = FVariables.find(std::string_view("SINGLELINE"));
        FLineEndsStatement = Value != FVariables.end() && BooleanOf(Value->second) == 1;
        const auto Autocommit = FVariables.find(std::string_view("AUTOCOMMIT"));
        FAutocommitOff = Autocommit != FVariables.end() && BooleanOf(Autocommit->second) == 0;
    }
    // \q read on lines that run, and psql gone: no line after it runs.
    bool FQuitting = false;
    bool FQuit = false;
    void Quit() noexcept {
        FQuitting = false;
        FQuit = true;
        FLinesRun = false;
    }
};

std::unique_ptr<TClient> NewClient() {
    return std::make_unique<TPsql>();
}

} // namespace

extern const TDialect PostgreSQLDialect = {
    .Name = "postgresql",
    .Aliases = {"postgres", "pg", "psql"},
    .DollarQuotes = true,
    .BackslashCommands = true,
    .NestedComments = true,
    .Backslash = bsAfterE,
    .CountsParens = true,
    .EndRule = erOutsideBlocks,
    .Words = Words,
    .CommandLength = CommandLength,
    .NewClient = NewClient,
    .SentText = SentText,
    // (Variables begin with ":"; "\;" and "\:" are sent as ";" and ":". Must stay in step
    // with AppendTokens.)
    .SentMarks = ":\\",
};
