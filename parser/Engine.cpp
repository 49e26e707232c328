#include "Engine.h"

#include "DelimiterMatcher.h"
#include "Dialect.h"
#include "ParserText.h"
#include "ScanRules.h"
#include "StageOne.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

using TEngine = sqlscriptsplit::detail::TEngine;
using sqlscriptsplit::detail::TTokenCursor;

namespace {

const TEndOfStatement NoHandler;

// The client of a dialect that keeps nothing while it runs a script, and of the generic rules.
std::unique_ptr<TClient> PlainClient() {
    return std::make_unique<TClient>();
}

} // namespace

// SentStatement's re-reader of a reported statement: an engine with a cursor of its own.
struct sqlscriptsplit::detail::TSentReader {
    TEngine Engine{nullptr};
};

TEngine::TEngine(TQueryParserComp* Owner)
    : FStatementDelimiters(*this, {"GO", ";"}), FOwner(Owner), FRules(&DialectRules(sdGeneric)),
      FClient(PlainClient()), FStageOne(std::make_unique<TStageOne>(BlockClassifier::Best())) {
    FCursor.Next = FAheadKinds.data(); // the mark: nothing found ahead yet
    FDelimiters.Build(FStatementDelimiters);
    RebuildClasses();
}

TEngine::~TEngine() = default;

void TEngine::StartStatementAt(std::size_t Pos) noexcept {
    FStatementStart = Pos;
    FCuts.clear();
    // Rare, and out of the way: clearing them in line costs every statement's report.
    if (!FVariableSteps.empty()) [[unlikely]]
        ForgetVariableSteps();
}

SQLSCRIPTSPLIT_NOINLINE void TEngine::ForgetVariableSteps() noexcept {
    FVariableSteps.clear();
}

// NextToken's way when the cursor's token is no common one to take (the common path is in the
// component's header): a candidate found ahead, or a look for more. (A look is compiled for
// the generic rules and for a client's: the one test here keeps the client's tests out of the
// other.)
SQLSCRIPTSPLIT_NOINLINE void TEngine::TakeNextToken() {
    if (FScanPos == 0 && InDialect() && !FResumed && TakeByteOrderMark()) [[unlikely]]
        return;
    if (FCursor.Next != FAheadEnd) return TakeNextCandidate();
    if (InDialect()) return LookAhead<true>();
    LookAhead<false>();
}

// sqlite3, psql and the MariaDB client skip a UTF-8 byte order mark at the start of a script:
// a token of its own here, taken as a separator, and in no statement (offsets still count
// it). The component's own rules keep it as text.
bool TEngine::TakeByteOrderMark() {
    constexpr std::string_view Mark = "\xEF\xBB\xBF";
    if (std::string_view(FScanText).substr(0, Mark.size()) != Mark) return false;
    ForgetAhead();
    EndWith(0, false, FScanText.size() == Mark.size(), [&] {
        FScanPos = Mark.size();
        SetCurrent(tkSeparator, 0, Mark.size(), 0);
        StartStatementAt(Mark.size());
    });
    return true;
}

void TEngine::SetRemoveStrDelimiter(bool Value) {
    FRemoveStrDelimiter = Value;
    ForgetAhead();
}

TTokenKind TEngine::TokenKind() const {
    Settle();
    return FTokenKind;
}

int32_t TEngine::WordCount() const {
    Settle();
    return FWordCount;
}

char TEngine::QuoteChar() const {
    Settle();
    return FQuoteChar;
}

void TEngine::Reset() {
    ResetState();
}

void TEngine::RebuildDelimiters() noexcept {
    FDelimiters.Build(FStatementDelimiters);
    if (InDialect()) return ClassesChanged(); // its masks follow the delimiters too
    RebuildTokenStarts();
}

void TEngine::SetStringDelimiters(const std::string& Value) {
    Validate(Value, FStatementDelimiters, FSpecialCharacters, IllegalDelimiterMessage);
    FStringDelimiters = Value;
    RebuildClasses();
}

void TEngine::SetSpecialCharacters(const std::string& Value) {
    Validate(Value, FStatementDelimiters, FStringDelimiters, IllegalSpecialMessage);
    FSpecialCharacters = Value;
    RebuildClasses();
}

void TEngine::SetStatementDelimiters(const TStringList& Value) {
    TStringList Copy = Value; // whole or not at all
    FStatementDelimiters.swap(Copy);
}

const TEndOfStatement& TEngine::OnStatementDelimiter() const {
    return FOnStatementDelimiter ? *FOnStatementDelimiter : NoHandler;
}

void TEngine::SetOnStatementDelimiter(TEndOfStatement Value) {
    auto New = Value ? std::make_unique<const TEndOfStatement>(std::move(Value)) : nullptr;
    // A handler replacing itself is still running: it is kept until the report ends.
    if (FReport != nullptr && FOnStatementDelimiter)
        FRetired.push_back(std::move(FOnStatementDelimiter));
    FOnStatementDelimiter = std::move(New);
}

// Each dialect's table, in its own file.
#define SQLSCRIPTSPLIT_DIALECT(Name) extern const TDialect Name##Dialect;
#include "dialects/List.h"
#undef SQLSCRIPTSPLIT_DIALECT

namespace {

// Every dialect's table, in the order of TSQLDialect, as the build lists them.
struct TDialectEntry {
    TSQLDialect Value;
    const TDialect* Rules;
};
constexpr TDialectEntry Dialects[] = {
#define SQLSCRIPTSPLIT_DIALECT(Name) {sd##Name, &Name##Dialect},
#include "dialects/List.h"
#undef SQLSCRIPTSPLIT_DIALECT
};
constexpr bool InEnumOrder() {
    for (std::size_t I = 0; I < std::size(Dialects); ++I)
        if (Dialects[I].Value != static_cast<TSQLDialect>(I)) return false;
    return true;
}
static_assert(InEnumOrder(), "the build's list of dialects must follow TSQLDialect");

} // namespace

const TDialect& DialectRules(TSQLDialect Dialect) {
    const auto I = static_cast<std::size_t>(Dialect);
    if (I >= std::size(Dialects)) throw std::out_of_range("no such dialect");
    return *Dialects[I].Rules;
}

int TEngine::DialectCount() {
    return static_cast<int>(std::size(Dialects));
}

const char* TEngine::DialectName(TSQLDialect Dialect) {
    return DialectRules(Dialect).Name;
}

bool TEngine::DialectNamed(std::string_view Name, TSQLDialect& Dialect) {
    for (std::size_t I = 0; I < std::size(Dialects); ++I) {
        const TDialect& Rules = *Dialects[I].Rules;
        bool Named = IsKeyword(Name, Rules.Name);
        for (const char* Alias : Rules.Aliases)
            Named = Named || (Alias != nullptr && IsKeyword(Name, Alias));
        if (Named) {
            Dialect = static_cast<TSQLDialect>(I);
            return true;
        }
    }
    return false;
}

void TEngine::SetDialect(TSQLDialect Value) {
    const TDialect& R = DialectRules(Value);
    std::string Quotes = R.Quotes;
    std::string Specials = R.Specials;
    TStringList Delimiters;
    for (const char* D : R.Delimiters)
        if (D != nullptr) Delimiters.push_back(D);
    std::unique_ptr<TClient> Client = R.NewClient != nullptr ? R.NewClient() : PlainClient();
    Client->SetVariables(FStartingVariables);
    // Nothing below can fail. (The tokens found ahead settle first, by the rules they were
    // found by: the statement's shape is cleared below, and they would bring back its
    // parentheses.)
    ForgetAhead();
    FDialect = Value;
    FRules = &R;
    FClientRules = R.ClientRules;
    FStringDelimiters.swap(Quotes);
    FSpecialCharacters.swap(Specials);
    FStatementDelimiters.swap(Delimiters);
    FShape = TStatementShape(R);
    FCommentDepth = 0;
    FClient.swap(Client);
    if (FCursor.Flags.State == ssQuoted || FCursor.Flags.State == ssCopyData)
        FCursor.Flags.State = ssCode;
    RebuildClasses();
}

void TEngine::SetStartingVariables(TClientVariables Value) {
    for (const auto& Variable : Value)
        if (!IsVariableName(Variable.first)) Fail(InvalidVariableMessage);
    TClientVariables InForce = Value;
    FStartingVariables.swap(Value);
    FClient->SetVariables(std::move(InForce));
    ++FClientCalls;
}

std::string_view TEngine::CopyData() const {
    if (FReport == nullptr || FCursor.Flags.State != ssCopyData ||
        FStatementEnd != FCopyStatementEnd)
        return {};
    return std::string_view(FScanText).substr(FCopy.From, FCopy.To - FCopy.From);
}

void TEngine::SetTextToParse(std::string Value) {
    if (Value.empty()) return;
    ForgetAhead(); // before the text goes: the fields it settles are read from it
    FOwnedText = std::move(Value);
    FScanText = FOwnedText;
    FStageOne->Forget(); // the masks of the old text
    FAheadBlock = {};
    ResetState();
}

void TEngine::SetScript(std::string_view Script) {
    if (Script.empty()) Fail(NoTextMessage);
    ForgetAhead();
    FOwnedText.clear();
    FScanText = Script;
    FStageOne->Forget();
    FAheadBlock = {};
    ResetState();
}

const std::string& TEngine::Token() const {
    Settle();
    if (!FTokenStripped && !FTokenCached) {
        FToken.assign(FScanText, FTokenStart, FTokenLength);
        FTokenCached = true;
    }
    return FToken;
}

void TEngine::RebuildClasses() {
    FDelimiterCount.fill(0);
    for (char C : FStringDelimiters)
        ++FDelimiterCount[static_cast<unsigned char>(C)];
    for (std::size_t C = 0; C < 256; ++C) {
        unsigned char Class = 0;
        if (SeparatorTable[C]) Class |= ccSeparator;
        if (C == '\r' || C == '\n') Class |= ccLineBreak;
        if (Contains(FSpecialCharacters, static_cast<char>(C))) Class |= ccSpecial;
        if (FDelimiterCount[C] > 0) Class |= ccQuote;
        if (C == '-') Class |= ccDash;
        if (C == '/') Class |= ccSlash;
        if (C == '*') Class |= ccStar;
        if (FRules->Opens(static_cast<unsigned char>(C))) Class |= ccDialect;
        FClass[C] = Class;
    }
    if (ClientDelimiterByte() != NoChar)
        MarkClientDelimiter(static_cast<char>(ClientDelimiterByte()), true);
    ClassesChanged();
}

// What a token's first byte makes of it follows the classes and the delimiters; tokens found
// ahead no longer hold.
void TEngine::RebuildTokenStarts() {
    for (std::size_t B = 0; B < 256; ++B)
        RebuildTokenStart(static_cast<unsigned char>(B));
    FPlainQuote = NoChar;
    if (!InDialect() && FStringDelimiters.size() == 1 &&
        FClass[static_cast<unsigned char>(FStringDelimiters[0])] == ccQuote) {
        FPlainQuote = static_cast<unsigned char>(FStringDelimiters[0]);
        FPlainStringStart = tkString;
        FQuotedWordStart = tkWord | StartsWord;
        if (FDelimiters.MayStartWith(static_cast<unsigned char>(FPlainQuote))) {
            FPlainStringStart |= StartsCandidate;
            FQuotedWordStart |= StartsCandidate;
        }
    }
    FAheadBlock = {};
    ForgetAhead();
}

void TEngine::RebuildTokenStart(unsigned char B) {
    FTokenStarts[B] = CommonKinds[FClass[B]];
    if (FTokenStarts[B] == tkWord) FTokenStarts[B] |= StartsWord;
    if (FTokenStarts[B] != NotCommon && FDelimiters.MayStartWith(B))
        FTokenStarts[B] |= StartsCandidate;
    FParenSteps[B] = static_cast<signed char>(
        CommonKinds[FClass[B]] == tkSpecialChar ? ParenStep(static_cast<char>(B)) : 0);
}

// The masks stage one makes follow the classes. In a dialect, a one-byte token that may
// begin a delimiter of the list ends the tokens found ahead, as it may end the statement: the
// next one's first tokens are each looked at by the rules, and those found after the
// delimiter would be thrown away.
void TEngine::ClassesChanged() {
    RebuildTokenStarts();
    FStageOne->SetClasses([this](std::size_t B) { return FClass[B]; },
                          [this](std::size_t B) {
                              return IsOneByteToken(CommonKinds[FClass[B]]) &&
                                     !(InDialect() &&
                                       FDelimiters.MayStartWith(static_cast<unsigned char>(B)));
                          },
                          ccSeparator, ccLineBreak, ccQuote, ccStar, ccSlash);
}

// The first byte of the client's delimiter, which the scanner looks at; NoChar when none is
// set or the one set never matches.
int TEngine::ClientDelimiterByte() const {
    const std::string_view Delimiter = FClient->Delimiter();
    if (Delimiter.empty() || !FClient->DelimiterMatches()) return NoChar;
    return static_cast<unsigned char>(Delimiter[0]);
}

// The client's delimiter's first character (C) stops words and separators for a look at it;
// off again, it keeps only what the dialect gives it.
void TEngine::MarkClientDelimiter(char C, bool On) {
    unsigned char& Class = FClass[static_cast<unsigned char>(C)];
    const unsigned char Before = Class;
    if (On || FRules->Opens(static_cast<unsigned char>(C)))
        Class |= ccDialect;
    else
        Class &= static_cast<unsigned char>(~ccDialect);
    if (Class == Before) return;
    // Only a byte that gains its first class or loses its last one changes the masks that a
    // dialect reads while its delimiter is set; a client's DELIMITER commands come often
    // enough that classifying the text again for each costs a fifth of a MySQL script's split.
    // (The Common mask may then count this byte in common tokens: a look's block takes it out
    // while it is marked, AheadBlock, and a block kept from before is made again.)
    if (Before == 0 || Class == 0 || !InDialect()) return ClassesChanged();
    RebuildTokenStart(static_cast<unsigned char>(C));
    FAheadBlock = {};
    ForgetAhead();
}

void TEngine::ResetState() {
    if (FScanText.empty()) Fail(NoTextMessage);
    TClientVariables Variables = FStartingVariables;
    FClient->SetVariables(std::move(Variables)); // nothing below can fail
    ForgetAhead();                               // (before the scan moves: it settles the position)
    FScanPos = 0;
    FCursor.Flags.EndOfText = false;
    FCursor.Flags.State = ssCode;
    FCurrentDelimiter = NoChar;
    FTokenKind = tkString;
    FTokenStart = 0;
    FTokenLength = 0;
    FTokenStripped = false;
    FTokenCached = false;
    FToken.clear();
    FWordCount = 0;
    StartStatementAt(0);
    FStatementEnd = 0;
    FCursor.Flags.LastCharPending = false;
    FEndReportDue = false;
    FLinesCountedTo = 0;
    FLineEndsBefore = 0;
    FShape.Clear();
    FCommentDepth = 0;
    FCopy = {};
    FCopyStatementEnd = 0;
    FCommandFrom = FCommandTo = 0;
    FCommandEnds = false;
    FOpenAt = std::string_view::npos;
    if (ClientDelimiterByte() != NoChar)
        MarkClientDelimiter(static_cast<char>(ClientDelimiterByte()), false);
    FClient->Restart();
    ++FClientCalls;
    FResumed = false;
}

int32_t TEngine::StatementLine() const {
    const std::size_t To = std::min(StatementOffset(), FScanText.size());
    const auto EndsLine = [this](std::size_t I) { return ParserText::EndsLine(FScanText, I); };
    // An earlier place (a statement that began before a command reported in its middle, or a
    // handler that scanned on): counted back.
    for (; FLinesCountedTo > To; --FLinesCountedTo)
        if (EndsLine(FLinesCountedTo - 1)) --FLineEndsBefore;
    for (std::size_t I = FLinesCountedTo; I < To; ++I)
        if (EndsLine(I)) ++FLineEndsBefore;
    FLinesCountedTo = To;
    return static_cast<int32_t>(
        std::min<std::size_t>(FLineEndsBefore, std::numeric_limits<int32_t>::max() - 1) + 1);
}

// Any token, by the state machine.
void TEngine::ScanAnyToken() {
    if (FCursor.Flags.EndOfText || FEndReportDue) {
        if (FEndReportDue) {
            // A handler threw in the call that reached the end; its report comes now.
            FCursor.Flags.EndOfText = true;
            ReportEndOfText();
        }
        return;
    }
    if (FScanText.empty()) Fail(NoTextMessage);
    ForgetAhead(); // the tokens found ahead follow a common token only

    // The token is scanned on a copy of the state, which is stored back only after all
    // that can fail (stripping, room for the statement): a failure changes nothing.
    TScan S{FScanText.data(),
            FScanText.size(),
            FScanPos,
            0,
            FCurrentDelimiter,
            FTokenKind,
            static_cast<TScanState>(FCursor.Flags.State),
            false,
            FCursor.Flags.LastCharPending,
            FCommentDepth};
    ScanToken(S);
    if (S.CopyDue && S.State == ssCode) S.State = ssCopyData;
    const std::size_t Start = FScanPos;
    const bool Strip = S.Kind == tkString && FRemoveStrDelimiter;
    // Most tokens are none of these: they are stored and done.
    bool Delimiter = false;
    if (!InDialect()) {
        Delimiter = !Strip && S.State != ssString &&
                    IsStatementDelimiter(std::string_view(S.Text + Start, S.Length));
    } else {
        // A client's command is read once, before it is known to end the statement; in the
        // statement's middle it may be cut out of it, and change a variable its text keeps.
        if (S.Kind == tkClientCommand) {
            const std::size_t Statement =
                FShape.HasCode() ? FShape.CodeStart() : std::string_view::npos;
            FCommandEffect = FClient->Read({FScanText, Statement, Start, S.Pos}, FReadsEnvironment);
            ++FClientCalls;
            if (FShape.HasCode()) {
                MakeRoomForOne(FCuts);
                MakeRoomForOne(FVariableSteps);
            }
        }
        if (S.Kind == tkCopyData && FShape.HasCode()) MakeRoomForOne(FCuts);
        std::size_t End = S.Pos; // a delimiter may take the rest of its line
        Delimiter = EndsStatement(S.Kind, Start, End);
        TakeMore(S, End - S.Pos);
        FCommandEnds = S.Kind == tkClientCommand && Delimiter;
        if (FCommandEnds) CommandDue(Start, End); // it runs
    }
    if (S.EndOfText || S.LastCharPending || Strip || Delimiter)
        FinishToken(S, Start, Strip, Delimiter);
    else
        Store(S, Start, false);
    if (FCommandTo != 0) ReportCommand();
}

// A client's command ran in the call under way (Script from From to To): it is reported once
// the call's token is done.
void TEngine::CommandDue(std::size_t From, std::size_t To) {
    if (!FOnClientCommand && FSink == nullptr) return;
    FCommandFrom = From;
    FCommandTo = To;
}

void TEngine::ReportCommand() {
    const std::size_t From = FCommandFrom;
    std::size_t To = std::min(FCommandTo, FScanText.size());
    FCommandFrom = FCommandTo = 0;
    while (To > From && IsBlank(FScanText[To - 1]))
        --To;
    if (FSink != nullptr) return FSink->CommandRan(From, To);
    if (!FOnClientCommand) return;
    const std::string Text(FScanText.substr(From, To - From));
    // (No text: it is no statement, which SentStatement would read.)
    TReport Report{{From, To, {}}, FReport, nullptr, nullptr};
    const TReporting Reporting(*this, Report);
    const TEndOfStatement Handler = FOnClientCommand; // it may replace itself
    Handler(FOwner, Text);
}

// Stores the scanned state back: the token becomes the current one.
SQLSCRIPTSPLIT_INLINE void TEngine::Store(const TScan& S, std::size_t Start, bool Delimiter) {
    FScanPos = S.Pos;
    FCursor.Flags.State = S.State;
    FCommentDepth = S.CommentDepth;
    FCurrentDelimiter = S.CurrentDelimiter;
    FCursor.Flags.EndOfText = S.EndOfText;
    FCursor.Flags.LastCharPending = S.LastCharPending;
    SetCurrent(S.Kind, Start, S.Length, S.Kind == tkWord);
    // (The text's end may leave it open: where it began is then told.)
    if (S.State == ssBlockComment && S.Kind == tkCommentDelimiter) FCommentOpenedAt = Start;
    if (InDialect()) Track(S.Kind, Start, S.Pos, Delimiter);
}

// The rest of a call for a token that is stripped, is a statement delimiter, or ends the
// text. Whether a stripped token is a delimiter is known only here.
void TEngine::FinishToken(TScan& S, std::size_t Start, bool Strip, bool Delimiter) {
    if (S.LastCharPending && S.Pos >= S.Size) {
        S.LastCharPending = false;
        S.EndOfText = true;
    }
    std::string Stripped;
    if (Strip && InDialect()) {
        Stripped = DialectStrippedToken(std::string_view(S.Text + Start, S.Length));
    } else if (Strip) {
        int Current = S.CurrentDelimiter;
        Stripped = StrippedToken(std::string_view(S.Text + Start, S.Length), Current);
        S.CurrentDelimiter = Current;
        Delimiter = S.State != ssString && IsStatementDelimiter(Stripped);
    }
    EndWith(Start, Delimiter, S.EndOfText, [&] {
        Store(S, Start, Delimiter);
        if (Strip) {
            FToken.swap(Stripped);
            FTokenStripped = true;
        }
    });
}

// The statement reports must not fail for want of room once the state has moved. (In line:
// a script of short statements makes it on every other token.)
SQLSCRIPTSPLIT_INLINE void TEngine::MakeRoomForStatement(std::size_t Start, bool EndOfText) {
    if (!FOnStatementDelimiter || FReport != nullptr) return;
    const std::size_t From = std::min(FStatementStart, Start);
    const std::size_t Room =
        EndOfText && FIsEOFStmtDelimiter ? FScanText.size() - From : Start - From;
    if (FStatement.capacity() < Room) FStatement.reserve(Room);
}

void TEngine::ReportDelimiter(std::size_t Start) {
    FTokenKind = tkStatementDelimiter;
    if (FCountFromStatement) FWordCount = 0;
    FStatementEnd = Start;
    if (InDialect() && !EndDialectStatement(true)) {
        StartStatementAt(FScanPos); // nothing but blanks and comments, or the client's command
        if (FCommandTo != 0) ReportCommand();
        return;
    }
    try {
        Report();
    } catch (...) {
        // The handler's exception: the token and the state are complete. If the text ended
        // here, the end-of-text report is still due, and the end flag waits for it.
        if (FCursor.Flags.EndOfText) {
            FCurrentDelimiter = NoChar;
            if (FCursor.Flags.State == ssString || FCursor.Flags.State == ssQuoted)
                FCursor.Flags.State = ssCode;
            FCursor.Flags.EndOfText = !FIsEOFStmtDelimiter;
            FEndReportDue = FIsEOFStmtDelimiter;
        }
        throw;
    }
}

void TEngine::EndText() {
    FOpenAt = OpenAtEnd();
    FCurrentDelimiter = NoChar;
    if (FCursor.Flags.State == ssString || FCursor.Flags.State == ssQuoted ||
        FCursor.Flags.State == ssCopyData)
        FCursor.Flags.State = ssCode;
    FEndReportDue = FIsEOFStmtDelimiter;
    ReportEndOfText();
}

std::string TEngine::NextWord() {
    while (!FCursor.Flags.EndOfText) {
        const bool OnlyReport = FEndReportDue; // a call that takes no token
        NextToken();
        if (!OnlyReport && CurrentKind() == tkWord) return std::string(CurrentText());
    }
    return std::string();
}

void TEngine::ReportEndOfText() {
    if (!FEndReportDue) return;
    FEndReportDue = false;
    FStatementEnd = FScanText.size();
    // What EndText found left open is this report's alone.
    struct Clearing {
        std::size_t& OpenAt;
        ~Clearing() { OpenAt = std::string_view::npos; }
    } Clear{FOpenAt};
    if (InDialect()) {
        const bool Code = FShape.HasCode();
        const bool Runs = FClient->LinesRun();
        // A sink hears of a comment left open with nothing before it too: what the script
        // left open is never dropped unsaid.
        if (!EndDialectStatement(false) &&
            !(FSink != nullptr && !Code && Runs && FOpenAt != std::string_view::npos))
            return;
    }
    Report();
}

// Where the string, comment, quoted body or unit that the text's end leaves open began.
std::size_t TEngine::OpenAtEnd() const {
    Settle();
    switch (FCursor.Flags.State) {
    case ssString:
    case ssQuoted: return FTokenStart;
    case ssBlockComment: return FCommentOpenedAt;
    default: break;
    }
    if (InDialect() && FShape.HasCode() && FShape.OpenUnit()) return FShape.CodeStart();
    return std::string_view::npos;
}

// The statement under way as a view of the script: its text's bounds with the blanks around
// it trimmed, and the pieces cut out of it. With cuts, the blanks are trimmed from what is
// left, never across a cut (a cut may follow characters that only look blank, such as
// control characters, which the scanner took as code; COPY data may begin with them).
TEngine::TStatementView TEngine::StatementView() const {
    const char* const Text = FScanText.data();
    // A handler may have set a shorter text; never outside it.
    const std::size_t End = std::min(FStatementEnd, FScanText.size());
    TStatementView View{std::min(FStatementStart, End), End, {}};
    if (FCuts.empty()) [[likely]] {
        const auto [First, Last] = Trimmed(Text, View.First, View.Last);
        View.First = First;
        View.Last = Last;
    } else {
        View = ViewWithCuts(View);
    }
    return View;
}

SQLSCRIPTSPLIT_NOINLINE TEngine::TStatementView TEngine::ViewWithCuts(TStatementView View) const {
    const char* const Text = FScanText.data();
    // The first and the last character that is not blank in a piece that is not cut out.
    std::size_t First = View.Last;
    std::size_t Last = View.First;
    std::size_t From = View.First;
    std::size_t Within = 0; // cuts that begin inside the bounds
    auto Piece = [&](std::size_t PieceFrom, std::size_t PieceTo) {
        const auto [A, B] = Trimmed(Text, PieceFrom, PieceTo);
        if (A == B) return;
        First = std::min(First, A);
        Last = B;
    };
    for (const auto& [CutFrom, CutTo] : FCuts) {
        if (CutFrom >= View.Last) break;
        Piece(From, CutFrom);
        From = CutTo;
        ++Within;
    }
    if (From < View.Last) Piece(From, View.Last);
    if (First >= Last) { // nothing but blanks outside the cuts: empty, where its blanks end
        const std::size_t At = Trimmed(Text, View.First, View.Last).First;
        return {At, At, {}};
    }
    View.First = First;
    View.Last = Last;
    View.Cuts = std::span(FCuts).first(Within);
    return View;
}

// The view's text, and where in it each variable step of the statement stands.
void TEngine::StatementText(const TStatementView& View, std::string& Out,
                            std::vector<TVariableStep>* Steps) const {
    // (Each step stands where the text of its command's cut would have been.)
    auto Step = Steps != nullptr ? Steps->begin() : std::vector<TVariableStep>::iterator{};
    const auto StepsEnd = Steps != nullptr ? Steps->end() : Step;
    if (View.Cuts.empty()) {
        Out.assign(FScanText.data() + View.First, View.Last - View.First);
    } else {
        Out.clear();
        std::size_t From = View.First;
        for (const auto& [CutFrom, CutTo] : View.Cuts) {
            const std::size_t To = std::min(CutFrom, View.Last);
            if (To > From) Out.append(FScanText, From, To - From);
            if (Step != StepsEnd && Step->Cut == CutFrom) (Step++)->At = Out.size();
            From = std::max(From, CutTo);
        }
        if (From < View.Last) Out.append(FScanText, From, View.Last - From);
    }
    for (; Step != StepsEnd; ++Step)
        Step->At = Out.size();
}

// Through the component's DoStatementDelimiter, which a class derived from it may override.
void TEngine::Report() {
    if (FSink != nullptr) return ReportToSink();
    if (FOwner != nullptr) return FOwner->DoStatementDelimiter();
    ReportToHandler();
}

// Only a report to a handler starts the next statement: without one, the statement under way
// goes on to the next delimiter. Most reports are plain: no cuts, no variable steps, not
// inside another report; they are compiled apart, in line (the copy is the statement's cost,
// and a call for each step costs as much again).
[[gnu::flatten]] void TEngine::ReportToHandler() {
    if (!FOnStatementDelimiter) return;
    if (FCuts.empty() && FVariableSteps.empty() && FReport == nullptr) [[likely]]
        return ReportTo<true>();
    ReportTo<false>();
}

// The text goes into a buffer kept between reports, so a script's statements cost no
// allocation each; a handler that scans from inside gets a buffer of its own, so the text it
// was handed never changes under it.
template <bool Plain> void TEngine::ReportTo() {
    const std::size_t P = FScanPos;
    TReport Report{StatementView(), FReport, nullptr, nullptr};
    std::string* Statement = &FStatement;
    std::optional<TReport::TKept> Kept;
    std::optional<std::string> Nested;
    if constexpr (!Plain) {
        KeepAside(Report, Kept);
        if (Report.Outer != nullptr) Statement = &Nested.emplace();
    }
    StatementText(Report.View, *Statement, Report.Kept ? &Report.Kept->Steps : nullptr);
    Report.Text = Statement;

    if (P >= FScanText.size()) FCursor.Flags.EndOfText = true;
    StartStatementAt(P);
    if (FCountFromStatement) FWordCount = 0;
    // The handler may replace or clear itself: SetOnStatementDelimiter then keeps it in
    // FRetired until the outermost report ends. A handler that scans from inside sees its
    // own statement's place again afterwards.
    const TEndOfStatement& Handler = *FOnStatementDelimiter;
    struct Reporting {
        TEngine& Parser;
        TReport& Report;
        ~Reporting() {
            Parser.FReport = Report.Outer;
            if (Report.Outer == nullptr) Parser.FRetired.clear();
        }
    } Guard{*this, Report};
    FReport = &Report;
    Handler(FOwner, *Statement);
}

// The statement's cuts and variable steps are kept aside for its report (moved: no
// allocation), and its view reads its cuts there.
void TEngine::KeepAside(TReport& Report, std::optional<TReport::TKept>& Kept) {
    if (FCuts.empty() && FVariableSteps.empty()) [[likely]]
        return;
    Report.Kept = &Kept.emplace(TReport::TKept{std::move(FCuts), std::move(FVariableSteps)});
    Report.View.Cuts = std::span(Kept->Cuts).first(Report.View.Cuts.size());
}

// A report to the sink: as a handler's, but the text stays a place in the script.
void TEngine::ReportToSink() {
    const std::size_t P = FScanPos;
    TReport Report{StatementView(), FReport, nullptr, nullptr};
    std::optional<TReport::TKept> Kept;
    KeepAside(Report, Kept);
    const bool Data = FCursor.Flags.State == ssCopyData && FStatementEnd == FCopyStatementEnd;
    const TReported Reported{
        Report.View.First,
        Report.View.Last,
        Report.View.Cuts,
        InDialect() ? FReportCode : std::string_view::npos,
        Data ? FScanText.substr(FCopy.From, FCopy.To - FCopy.From) : std::string_view(),
        Data ? FCopy.End : std::string_view::npos,
        FOpenAt, // (npos but in the end's report)
    };
    StartStatementAt(P);
    if (FCountFromStatement) FWordCount = 0;
    const TReporting Reporting(*this, Report);
    FSink->StatementEnded(Reported);
}

void TEngine::StatementText(const TReported& Statement, std::string& Out) const {
    StatementText({Statement.First, Statement.Last, Statement.Cuts}, Out, nullptr);
}

std::string TEngine::SentStatement() const {
    // (No text: a class derived from the component reports without the handler; a sink's
    // report makes it here.)
    if (FReport == nullptr || (FReport->Text == nullptr && FSink == nullptr)) return {};
    std::string Made;
    if (FReport->Text == nullptr)
        StatementText(FReport->View, Made, FReport->Kept ? &FReport->Kept->Steps : nullptr);
    const std::string& Reported = FReport->Text != nullptr ? *FReport->Text : Made;
    if (FRules->SentText == nullptr) return Reported;
    std::string Sent;
    if (Reported.empty()) return Sent;
    if (Reported.find_first_of(FRules->SentMarks) == std::string::npos) return Reported;
    // The statement's tokens by the same rules, strings read as they were when it was scanned,
    // by one re-reader kept from statement to statement.
    if (!FSentReader) FSentReader = std::make_unique<TSentReader>();
    TEngine& Tokens = FSentReader->Engine;
    if (Tokens.FDialect != FDialect) Tokens.SetDialect(FDialect);
    if (Tokens.FStringDelimiters != FStringDelimiters ||
        Tokens.FSpecialCharacters != FSpecialCharacters ||
        !(Tokens.FStatementDelimiters == FStatementDelimiters)) {
        Tokens.FStringDelimiters = FStringDelimiters;
        Tokens.FSpecialCharacters = FSpecialCharacters;
        Tokens.FStatementDelimiters = FStatementDelimiters;
        Tokens.RebuildClasses();
    }
    Tokens.SetTextToParse(Reported);
    // Where the client's commands were cut out, and where a change of the session due inside
    // the statement stands, in the statement's text, from one walk over the cuts (in order,
    // none over another). The client read the text on either side of a cut apart, so a word
    // the cut joined is read as its pieces.
    const TStatementView& View = FReport->View;
    TClient::TStringReading Reading = FClient->LastReading();
    const std::size_t ChangeAt = Reading.ChangeAt;
    if (View.First >= ChangeAt) Reading.Before = Reading.After;
    std::vector<std::size_t> CutsAt;
    std::size_t CutAway = 0;         // of the text before the cut under way
    std::size_t CutBeforeChange = 0; // of the text before ChangeAt
    for (const auto& [CutFrom, CutTo] : View.Cuts) {
        if (CutFrom > View.First && CutFrom < View.Last)
            CutsAt.push_back(CutFrom - View.First - CutAway);
        const std::size_t From = std::max(CutFrom, View.First);
        if (std::min(CutTo, View.Last) > From) CutAway += std::min(CutTo, View.Last) - From;
        if (std::min(CutTo, ChangeAt) > From) CutBeforeChange += std::min(CutTo, ChangeAt) - From;
    }
    Reading.ChangeAt = ChangeAt > View.First && ChangeAt < View.Last
                           ? ChangeAt - View.First - CutBeforeChange
                           : std::string_view::npos;
    Tokens.FClient->ReadStrings(Reading);
    // Each token with the variables in force where it stood: as the first command after it
    // that changed one found it, else as at the statement's end.
    static const std::vector<TVariableStep> None;
    const std::vector<TVariableStep>& Steps = FReport->Kept ? FReport->Kept->Steps : None;
    TVariableHistory History{&FClient->Variables(), FClient->UnknownVariables(), {}};
    for (std::size_t I = 0; I < Steps.size(); ++I) {
        const TVariableStep& Step = Steps[I];
        History.ByName[Step.Name].push_back(
            {I, Step.Before.empty() ? nullptr : &Step.Before.mapped()});
    }
    FSentTokens.clear();
    std::size_t Step = 0;
    std::size_t NextCut = 0;
    while (!Tokens.EndOfText()) {
        Tokens.NextToken();
        Tokens.Settle();
        std::size_t From = Tokens.FTokenStart;
        const std::size_t To = From + Tokens.FTokenLength;
        bool AfterCut = false;
        while (NextCut < CutsAt.size() && CutsAt[NextCut] <= From)
            AfterCut = CutsAt[NextCut++] == From || AfterCut;
        // (A string's cut can only be in the word before its quote, its prefix.)
        const bool Splits = Tokens.FTokenKind == tkWord || Tokens.FTokenKind == tkString;
        for (;;) {
            std::size_t PieceTo = To;
            if (Splits && NextCut < CutsAt.size() && CutsAt[NextCut] < To)
                PieceTo = CutsAt[NextCut++];
            while (Step < Steps.size() && Steps[Step].At <= From)
                ++Step;
            FSentTokens.push_back({PieceTo == To ? Tokens.FTokenKind : tkWord,
                                   std::string_view(Reported).substr(From, PieceTo - From),
                                   TVariablesAt(History, Step), AfterCut});
            if (PieceTo == To) break;
            From = PieceTo;
            AfterCut = true;
        }
    }
    // A variable's value, read as statement text by the same re-reader, strings as at the
    // statement's start.
    struct TValues final : TSentTokenizer {
        TValues(TEngine& R, bool E) : Reader(R), Escapes(E) {}
        TEngine& Reader;
        bool Escapes;
        void Tokens(std::string_view Text, const TVariablesAt& Variables,
                    std::vector<TSentToken>& Out) const override {
            if (Text.empty()) return;
            Reader.SetTextToParse(std::string(Text));
            Reader.FClient->ReadStrings({Escapes, Escapes, std::string_view::npos});
            while (!Reader.EndOfText()) {
                Reader.NextToken();
                Reader.Settle();
                Out.push_back({Reader.FTokenKind,
                               Text.substr(Reader.FTokenStart, Reader.FTokenLength), Variables});
            }
        }
    };
    const TValues Values(Tokens, Reading.Before);
    FRules->SentText(FSentTokens, Values, Sent);
    return Sent;
}

void TEngine::SetWordCount(int32_t Count) {
    Settle();
    FWordCount = Count;
}

void TEngine::SetStepByStep(bool On) {
    ForgetAhead();
    FCursor.Flags.StepByStep = On;
}

void TEngine::SetClassifier(TClassifyBlocks Classify) {
    FStageOne->SetClassifier(Classify);
}

// The statement under way
// ----------------------
// What a client's rules decide of the statement under way: which delimiter ends it, what a
// client's command does to it, whether it is reported, COPY data. Runs once per statement or
// per command, never per character.

bool TEngine::DialectDelimiter(TTokenKind Kind, std::size_t Start, std::size_t& End) const {
    const std::string_view Token(FScanText.data() + Start, End - Start);
    switch (Kind) {
    case tkString:
    case tkComment:
    case tkCommentDelimiter:
    case tkCopyData: return false;
    case tkClientCommand:
        return FClient->LinesRun() && FShape.HasCode() && FCommandEffect == ceSends;
    default: break;
    }
    if (!FClient->LinesRun()) return false; // lines that do not run end nothing
    // psql's SINGLELINE: a line break ends the statement where a ";" would.
    if (Kind == tkSeparator && FClient->LineEndsStatement() &&
        Token.find_first_of("\r\n") != std::string_view::npos)
        return FShape.HasCode() && FShape.EndsAtDelimiter();
    if (!FClient->Delimiter().empty())
        return FClient->DelimiterMatches() && Token == FClient->Delimiter();
    if (FRules->SlashLineEnds && Kind == tkSpecialChar && Token == "/")
        return AloneOnLine(FScanText, Start, End, FRules->GoTakesCount);
    if (!IsStatementDelimiter(Token)) return false;
    if (FRules->EndRule == erAloneOnLine)
        return AloneOnLine(FScanText, Start, End, FRules->GoTakesCount);
    return FShape.EndsAtDelimiter();
}

// A call to the client that may change its delimiter, whose first byte's classes follow.
template <typename Change> auto TEngine::ChangingDelimiter(Change Call) {
    const int First = ClientDelimiterByte();
    auto Result = Call();
    const int Now = ClientDelimiterByte();
    if (Now != First) {
        if (First != NoChar) MarkClientDelimiter(static_cast<char>(First), false);
        if (Now != NoChar) MarkClientDelimiter(static_cast<char>(Now), true);
    }
    return Result;
}

// A client's command that the lines under way give it (its token, from Start to End) runs:
// what it changes of the statement under way.
void TEngine::CommandRan(std::size_t Start, std::size_t End) {
    const bool Ran = FClient->LinesRun();
    ++FClientCalls;
    TCommandRan Change = ChangingDelimiter([this] { return FClient->Run(); });
    const bool Runs = FClient->LinesRun();
    // (One on lines that do not run is ignored; one that ends such lines runs.)
    if (Ran || Runs) CommandDue(Start, End);
    if (FShape.HasCode() && !(Ran && Runs)) {
        // Lines that do not run in a statement's middle: cut out from the command that
        // began them to the one that ended them (room was made as for any command).
        if (Ran) FSkipFrom = Start;
        if (Runs) FCuts.emplace_back(FSkipFrom, End);
        return;
    }
    if (!Ran || !FShape.HasCode()) { // nothing of a statement yet: it starts after the command
        StartStatementAt(End);
        return;
    }
    // In the middle of a statement (one that sent it ended it).
    if (FCommandEffect == ceResets) {
        FShape.Clear();
        StartStatementAt(End);
        return;
    }
    // Room for both was made before the state moved.
    FCuts.emplace_back(Start, End);
    if (Change.Variable)
        FVariableSteps.push_back({Start, 0, std::move(Change.Name), std::move(Change.Before)});
}

// The statement under way ends (by a delimiter, or at the text's end); whether it is to be
// reported: it had more than blanks and comments, the lines it ends on run (a COPY that does
// not run has no data either), and the client does not take it as its own command.
bool TEngine::EndDialectStatement(bool ByDelimiter) {
    const bool Runs = FShape.HasCode() && FClient->LinesRun();
    // A client takes a statement that begins with its command's name as the command, when
    // its delimiter ends it (one that a command of its own sends goes to the server).
    const bool Command = ByDelimiter && !std::exchange(FCommandEnds, false) &&
                         FShape.Head() == TStatementShape::hCommand;
    const std::size_t CodeStart = FShape.CodeStart();
    FReportCode = FShape.HasCode() ? CodeStart : std::string_view::npos;
    FShape.Clear();
    if (!Runs) return false;
    if (Command || FClient->HearsStatements()) {
        // (A handler may have set a shorter text: never outside it.)
        const std::size_t End = std::min(FStatementEnd, FScanText.size());
        const std::size_t From = std::min(CodeStart, End);
        if (!StatementRan(From, End, Command)) {
            if (Command) CommandDue(From, End);
            return false;
        }
    }
    // The client sends the data lines after it to the server.
    if (FClient->CopyData(FScanText, FScanPos, FCopy)) {
        FCopyStatementEnd = FStatementEnd;
        FCursor.Flags.State = ssCopyData;
    }
    return true;
}

// What the client makes of a statement that ends and runs: its own command (false: the
// statement is not sent), or a statement that tells it of the session.
SQLSCRIPTSPLIT_NOINLINE bool TEngine::StatementRan(std::size_t From, std::size_t End,
                                                   bool MayBeCommand) {
    ++FClientCalls;
    return ChangingDelimiter(
        [&] { return FClient->StatementRan(FScanText, From, End, MayBeCommand); });
}

// Streams
// -------
// The state between two statements, kept to scan a later text of the same script from.

std::size_t TEngine::ScanPos() const {
    Settle();
    return FScanPos;
}

void TEngine::SaveBoundary(TBoundary& Boundary) const {
    Settle();
    if (Boundary.ClientCalls != FClientCalls || !Boundary.Client) {
        Boundary.Client = FClient->Clone();
        Boundary.ClientCalls = FClientCalls;
    }
    Boundary.Pos = FScanPos;
    Boundary.CurrentDelimiter = FCurrentDelimiter;
    Boundary.Kind = FTokenKind;
    Boundary.TokenStart = FTokenStart;
    Boundary.TokenLength = FTokenLength;
    Boundary.QuoteChar = FQuoteChar;
    Boundary.WordCount = FWordCount;
    Boundary.State = FCursor.Flags.State;
    Boundary.LastCharPending = FCursor.Flags.LastCharPending;
    Boundary.CommentDepth = FCommentDepth;
    Boundary.CommentOpenedAt = FCommentOpenedAt;
    Boundary.Copy = FCopy;
    Boundary.CopyStatementEnd = FCopyStatementEnd;
}

void TEngine::ResumeAt(std::string_view Script, const TBoundary& Boundary, std::size_t Shift) {
    SetScript(Script);
    if (!Boundary.Client) return;           // the script's start
    auto Client = Boundary.Client->Clone(); // (before anything moves: it may fail)
    Client->Shift(Shift);
    ChangingDelimiter([&] {
        FClient.swap(Client);
        return 0;
    });
    ++FClientCalls;
    FResumed = true;
    FScanPos = Boundary.Pos - Shift;
    StartStatementAt(FScanPos);
    FCurrentDelimiter = Boundary.CurrentDelimiter;
    FTokenKind = Boundary.Kind;
    const auto Moved = [Shift](std::size_t At) { return At >= Shift ? At - Shift : 0; };
    FTokenStart = Moved(Boundary.TokenStart);
    FTokenLength = Boundary.TokenStart >= Shift ? Boundary.TokenLength : 0;
    FQuoteChar = Boundary.QuoteChar;
    FWordCount = Boundary.WordCount;
    FCursor.Flags.State = Boundary.State;
    FCursor.Flags.LastCharPending = Boundary.LastCharPending;
    FCommentDepth = Boundary.CommentDepth;
    FCommentOpenedAt = Moved(Boundary.CommentOpenedAt);
    FCopy.At = Moved(Boundary.Copy.At);
    FCopy.From = Moved(Boundary.Copy.From);
    FCopy.To = Moved(Boundary.Copy.To);
    FCopy.End = Moved(Boundary.Copy.End);
    FCopyStatementEnd = Moved(Boundary.CopyStatementEnd);
}
