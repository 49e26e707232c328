// The engine behind TQueryParserComp: the scanner's state, its tables and every rule's code,
// which the component's public header does not show. Internal to the parser.
#pragma once

#include "BlockClassifier.h"
#include "Client.h"
#include "DelimiterMatcher.h"
#include "Dialect.h"
#include "StatementShape.h"
#include "sqlscriptsplit/QueryParserComp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TStageOne;

namespace sqlscriptsplit::detail {

struct TSentReader;

class TEngine {
public:
    static constexpr int NoChar = -1;
    // Where the component's NextToken and EndOfText read, in line.
    TTokenCursor FCursor;

    // Owner: the component whose reports this engine makes (none: a re-reader that reports
    // nothing).
    explicit TEngine(TQueryParserComp* Owner);
    ~TEngine();
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    // The component's properties and calls, as its header describes them.
    bool IsEOFStmtDelimiter() const { return FIsEOFStmtDelimiter; }
    void SetIsEOFStmtDelimiter(bool Value) { FIsEOFStmtDelimiter = Value; }
    const std::string& StringDelimiters() const { return FStringDelimiters; }
    void SetStringDelimiters(const std::string& Value);
    const std::string& SpecialCharacters() const { return FSpecialCharacters; }
    void SetSpecialCharacters(const std::string& Value);
    bool RemoveStrDelimiter() const { return FRemoveStrDelimiter; }
    void SetRemoveStrDelimiter(bool Value);
    bool CountFromStatement() const { return FCountFromStatement; }
    void SetCountFromStatement(bool Value) { FCountFromStatement = Value; }
    // The property's value, which the scan reads unless a script was lent (SetScript).
    const std::string& TextToParse() const { return FOwnedText; }
    void SetTextToParse(std::string Value);
    // Scans Script, which the caller keeps unchanged and alive while this engine reads it.
    void SetScript(std::string_view Script);
    TStringList& StatementDelimiters() { return FStatementDelimiters; }
    const TStringList& StatementDelimiters() const { return FStatementDelimiters; }
    void SetStatementDelimiters(const TStringList& Value);
    const TEndOfStatement& OnStatementDelimiter() const;
    void SetOnStatementDelimiter(TEndOfStatement Value);
    const TEndOfStatement& OnClientCommand() const { return FOnClientCommand; }
    void SetOnClientCommand(TEndOfStatement Value) { FOnClientCommand = std::move(Value); }
    TSQLDialect Dialect() const { return FDialect; }
    void SetDialect(TSQLDialect Value);
    static int DialectCount();
    static const char* DialectName(TSQLDialect Dialect);
    static bool DialectNamed(std::string_view Name, TSQLDialect& Dialect);

    std::size_t StatementOffset() const { return FReport != nullptr ? FReport->View.First : 0; }
    int32_t StatementLine() const;
    std::string_view CopyData() const;

    const TClientVariables& StartingVariables() const { return FStartingVariables; }
    void SetStartingVariables(TClientVariables Value);
    const TClientVariables& Variables() const { return FClient->Variables(); }
    bool ReadsEnvironment() const { return FReadsEnvironment; }
    void SetReadsEnvironment(bool Value) { FReadsEnvironment = Value; }
    std::string SentStatement() const;

    const std::string& Token() const;
    TTokenKind TokenKind() const;
    int32_t WordCount() const;
    char QuoteChar() const;
    bool EndOfText() const { return FCursor.Flags.EndOfText; }

    void Reset();
    // The component's NextToken, for the engine's own readers.
    void NextToken() {
        if ((*FCursor.Next & StartsCandidate) != 0) return TakeNextToken();
        ++FCursor.Next;
    }
    // NextToken's way when the next token found ahead is a candidate or the mark.
    void TakeNextToken();
    std::string NextWord();
    // The statement's report to the handler: what the component's DoStatementDelimiter does.
    void ReportToHandler();
    template <bool Plain> void ReportTo();

    // The statement API's way in, in place of the component's handlers: a sink hears each
    // statement the script reports (blank ones too, in the generic rules) and each client's
    // command that runs, as places in the script.
    struct TReported {
        std::size_t First; // its text, blanks trimmed, and the pieces cut out of it
        std::size_t Last;
        std::span<const std::pair<std::size_t, std::size_t>> Cuts;
        // Its first token that is no blank or comment; npos: none, or (the generic rules, which
        // do not follow it) not known.
        std::size_t Code;
        std::string_view Data; // the data lines a COPY ... FROM STDIN reads
        std::size_t DataEnd;   // where they end, their end line taken (npos: none follow)
        // Where the string, comment, quoted body or unit that the text's end left open began;
        // npos: none.
        std::size_t OpenAt;
    };
    class TSink {
    public:
        virtual void StatementEnded(const TReported& Statement) = 0;
        virtual void CommandRan(std::size_t From, std::size_t To) = 0;

    protected:
        ~TSink() = default;
    };
    void SetSink(TSink* Sink) { FSink = Sink; }
    // The reported statement's text: without the pieces cut out of it.
    void StatementText(const TReported& Statement, std::string& Out) const;

    // The state between two statements (after a report, its COPY data taken), from which a
    // later text of the same script is scanned on.
    struct TBoundary {
        std::unique_ptr<TClient> Client; // null: the script's start
        std::uint64_t ClientCalls = ~std::uint64_t{0};
        std::size_t Pos = 0;
        int CurrentDelimiter = NoChar;
        TTokenKind Kind = tkString;
        std::size_t TokenStart = 0;
        std::size_t TokenLength = 0;
        char QuoteChar = '\0';
        int32_t WordCount = 0;
        // (The generic rules may stand inside a string after a delimiter: a character can be
        // a string delimiter and part of a statement delimiter at once.)
        unsigned char State = 0;
        bool LastCharPending = false;
        std::size_t CommentDepth = 0;
        std::size_t CommentOpenedAt = 0;
        // COPY data that the statement before sends, taken once the scan reaches it.
        TCopyData Copy;
        std::size_t CopyStatementEnd = 0;
    };
    void SaveBoundary(TBoundary& Boundary) const;
    // Scans Script (lent, as SetScript) on from Boundary, saved in a text that began Shift
    // bytes before Script; the boundary stands in Script, before its end, and so does the
    // start of its line, which the rules look back to.
    void ResumeAt(std::string_view Script, const TBoundary& Boundary, std::size_t Shift);
    // Where the scan stands: the next token's start.
    std::size_t ScanPos() const;

    // Tests only: a word count near its limit, the scanner held to one character at a time,
    // the block classifier.
    void SetWordCount(int32_t Count);
    void SetStepByStep(bool On);
    void SetClassifier(TClassifyBlocks Classify);

private:
    // Where the scanner stands; see the transition table in ScanRules.h. ssQuoted
    // and ssCopyData occur in a dialect only.
    enum TScanState : unsigned char {
        ssCode,
        ssString,
        ssLineComment,
        ssBlockComment,
        ssQuoted,
        ssCopyData
    };
    // What a character can be, as bits: a character may be a separator and a line break, or a
    // string delimiter and a comment opener, at once. Plain word characters have none.
    enum TCharClass : unsigned char {
        ccSeparator = 1,
        ccLineBreak = 2,
        ccSpecial = 4,
        ccQuote = 8,
        ccDash = 16,
        ccSlash = 32,
        ccStar = 64,
        ccDialect = 128, // a dialect looks at it where a token starts: "$", "[", "#", "\"
    };
    // How a dialect's string ends: at its quote (doubled: one quote of text), at the first
    // closing character (SQLite's [name]), at the opening "$tag$" again, or at the closing
    // bracket of an Oracle q'[...]' followed by a quote.
    enum TQuoteForm : unsigned char { qfQuote, qfFirstClose, qfDollar, qfBracketQuote };

    // The scanner's state during a call: a copy, stored back once nothing can fail.
    struct TScan {
        const char* Text;
        std::size_t Size;
        std::size_t Pos;
        std::size_t Length; // of the token, which starts where the call started
        int CurrentDelimiter;
        TTokenKind Kind;
        TScanState State;
        bool EndOfText;
        bool LastCharPending;
        std::size_t CommentDepth;
        // A dialect's string, which always ends within the call that opened it.
        TQuoteForm Form = qfQuote;
        bool Escapes = false; // a backslash takes the character after it
        int Close = NoChar;
        std::size_t TagStart = 0;
        std::size_t TagLength = 0;
        bool CopyDue = false; // COPY data waits for the rest of its statement's line
    };

    // The delimiter list, which has the parser rebuild its matcher (which cannot fail) on each
    // change, whenever the caller makes it through the reference the getter gives: no call
    // need look whether it changed.
    class TDelimiterList : public TStringList {
    public:
        TDelimiterList(TEngine& Owner, std::initializer_list<std::string> Items)
            : TStringList(Items), FOwner(Owner) {
            SetChangeHook(&Changed);
        }
        TDelimiterList(const TDelimiterList&) = delete;
        TDelimiterList& operator=(const TDelimiterList& Other) {
            TStringList::operator=(Other); // the entries; the owner stays
            return *this;
        }

    private:
        static void Changed(TStringList& List) noexcept {
            static_cast<TDelimiterList&>(List).FOwner.RebuildDelimiters();
        }
        TEngine& FOwner;
    };
    void RebuildDelimiters() noexcept;
    void ResetState();
    void RebuildClasses();
    static constexpr TTokenKind KindOf(unsigned char TokenStart) {
        return static_cast<TTokenKind>(TokenStart & ~(StartsCandidate | StartsWord));
    }
    void TakeNextCandidate();
    bool TakeByteOrderMark();
    template <bool Client> void LookAhead();
    bool NeedsStateMachine(std::size_t Start) const;
    void TakeClientToken(std::size_t Start);
    void TakeClientCandidate();
    bool QuietStatement() const;
    bool LinesRun() const;
    bool ListEndsStatements() const;
    template <bool Client> void FindAndTakeCommonTokens(std::size_t Start);
    void TakeOneToken(std::size_t Start);
    bool StartsClientCommand(std::size_t Start) const;
    bool EndsCommonWord(std::size_t End) const;
    template <bool Client, bool CountParens> void FindCommonTokens(std::size_t Start);
    // Count tokens found from Start are to be taken; the entry after them is the mark.
    void KeepAhead(std::size_t Start, std::size_t Count) {
        FCursor.Next = FAheadKinds.data();
        FSettled = FAheadKinds.data();
        FAheadEnd = FAheadKinds.data() + Count;
        FAheadKinds[Count] = StartsCandidate;
        FAheadFrom = Start;
    }
    // The next one to take, the cursor's.
    std::size_t AheadNext() const {
        return static_cast<std::size_t>(FCursor.Next - FAheadKinds.data());
    }
    struct TAheadBlock;
    const TAheadBlock& AheadBlock(std::size_t Base);
    bool PlainQuoteMatches(std::size_t At, int& Current, std::size_t& Next) const;
    std::size_t PlainStringEnd(std::size_t At);
    std::size_t QuotedWordEnd(std::size_t At) const;
    std::size_t StringTextEnd(std::size_t Pos, std::size_t Last, int Own) const;
    std::size_t ClientStringEnd(std::size_t At) const;
    std::size_t QuotedTextEnd(std::size_t Pos, std::size_t Last, char Close, bool Escapes) const;
    void ForgetAhead() {
        Settle();
        KeepAhead(FScanPos, 0);
    }
    // The current token's fields, brought up to the last token taken from those found ahead.
    void Settle() const {
        if (FCursor.Next != FSettled) SettleAhead();
    }
    void SettleAhead() const;
    void SettleFoundAhead() const;
    int WordsTaken() const;
    void SetCurrent(TTokenKind Kind, std::size_t Start, std::size_t Length, int Words) const;
    void AddWords(int Words) const;
    std::size_t AheadStart(std::size_t Token) const;
    TTokenKind CurrentKind() const;
    std::string_view CurrentText() const;
    void RebuildTokenStarts();
    void RebuildTokenStart(unsigned char B);
    void StoreCommonToken(TTokenKind Kind, std::size_t Start, std::size_t End);
    void TakeDialectToken(TTokenKind Kind, std::size_t Start, std::size_t End, bool MayEnd);
    void TakeCommonDelimiter(TTokenKind Kind, std::size_t Start, std::size_t End);
    void ClassesChanged();
    void ScanAnyToken();
    void ScanToken(TScan& S) const;
    void Store(const TScan& S, std::size_t Start, bool Delimiter);
    void FinishToken(TScan& S, std::size_t Start, bool Strip, bool Delimiter);
    void MakeRoomForStatement(std::size_t Start, bool EndOfText);
    template <typename StoreToken>
    void EndWith(std::size_t Start, bool Delimiter, bool EndsText, StoreToken Store);
    void ReportDelimiter(std::size_t Start);
    struct TStatementView;
    TStatementView StatementView() const;
    TStatementView ViewWithCuts(TStatementView View) const;
    struct TVariableStep;
    // Steps: null for none.
    void StatementText(const TStatementView& View, std::string& Out,
                       std::vector<TVariableStep>* Steps) const;
    void EndText();
    bool CodeChar(TScan& S, int C) const;
    bool TakeWord(TScan& S) const;
    template <typename Stops> bool TakeRun(TScan& S, Stops Stop) const;
    bool DialectCodeChar(TScan& S, int C) const;
    // What a dialect's reader made of a character: not its own (read it as any other), taken
    // into a token that goes on, or taken and the token done.
    enum TOpened : unsigned char { opNone, opTaken, opDone };
    TOpened TakeOpener(TScan& S, int C) const;
    bool ReadDollarQuote(TScan& S, std::size_t At) const;
    void ReadBracketName(TScan& S) const;
    void ReadBackslashCommand(TScan& S, std::size_t At) const;
    bool OpenQuote(TScan& S, int C) const;
    bool EscapesWithBackslash(char Quote, std::string_view Prefix, std::size_t QuoteAt) const;
    bool IsQQuotePrefix(std::string_view Prefix) const;
    bool QuotedChar(TScan& S, int C) const;
    bool OpensDialectComment(const TScan& S, int C) const;
    std::size_t ClientCommandLength(std::size_t Pos) const;
    bool EndsStatement(TTokenKind Kind, std::size_t Start, std::size_t& End) const;
    bool MayEndStatement(TTokenKind Kind, std::size_t Start, std::size_t End) const;
    bool DialectDelimiter(TTokenKind Kind, std::size_t Start, std::size_t& End) const;
    void MarkClientDelimiter(char C, bool On);
    int ClientDelimiterByte() const;
    template <typename Change> auto ChangingDelimiter(Change Call);
    void Track(TTokenKind Kind, std::size_t Start, std::size_t End, bool Delimiter);
    void CommandRan(std::size_t Start, std::size_t End);
    void StartStatementAt(std::size_t Pos) noexcept;
    void ForgetVariableSteps() noexcept;
    bool EndDialectStatement(bool ByDelimiter);
    bool StatementRan(std::size_t From, std::size_t End, bool MayBeCommand);
    std::string DialectStrippedToken(std::string_view Text) const;
    bool StringChar(TScan& S, int C) const;
    bool CommentChar(TScan& S, int C) const;
    std::string StrippedToken(std::string_view Text, int& Current) const;
    bool IsStatementDelimiter(std::string_view Candidate) const;
    void ReportEndOfText();
    std::size_t OpenAtEnd() const;
    void Report();

    // Scanning verbs. TakeChar consumes and raises the end flag as it takes the text's last
    // character; Peek looks without consuming; Match... consume only what they match; GiveBack
    // is the table's "give back; done" for the character just taken, when it ends a token
    // already begun (false, and nothing given back, when it begins the token).
    static bool TakeChar(TScan& S, int& C) {
        if (S.Pos + 1 >= S.Size) S.EndOfText = true;
        if (S.Pos >= S.Size) return false;
        C = static_cast<unsigned char>(S.Text[S.Pos++]);
        return true;
    }
    static bool GiveBack(TScan& S) {
        if (S.Length == 0) return false;
        --S.Pos;
        return true;
    }
    static int Peek(const TScan& S) {
        return S.Pos < S.Size ? static_cast<unsigned char>(S.Text[S.Pos]) : NoChar;
    }
    // Takes the characters up to End into the token: a run, short of the text's last character
    // (whose end flag is TakeChar's to raise).
    static void TakeUpTo(TScan& S, std::size_t End) {
        S.Length += End - S.Pos;
        S.Pos = End;
    }
    // Takes N more characters into the token, raising the end flag as TakeChar does.
    static void TakeMore(TScan& S, std::size_t N) {
        S.Pos += N;
        S.Length += N;
        if (S.Pos >= S.Size) S.EndOfText = true;
    }
    // Where a run of characters stops: short of the last character, which TakeChar takes;
    // at once when the tests hold the scanner to one character at a time.
    std::size_t RunEnd(const TScan& S) const {
        return FCursor.Flags.StepByStep ? S.Pos : S.Size - 1;
    }
    bool MatchStringDelimiter(TScan& S, int C) const;
    static bool PeekOpensComment(const TScan& S, int C);
    unsigned char ClassOf(int C) const { return FClass[static_cast<unsigned char>(C)]; }
    unsigned char ClassOf(char C) const { return FClass[static_cast<unsigned char>(C)]; }
    // The token is the text from FTokenStart, FTokenLength characters long, unless it was
    // stripped of its string delimiters (then it is FToken).
    std::string_view TokenText() const {
        Settle();
        return FTokenStripped ? std::string_view(FToken)
                              : std::string_view(FScanText).substr(FTokenStart, FTokenLength);
    }

    bool FIsEOFStmtDelimiter = false;
    std::string FStringDelimiters;
    std::string FSpecialCharacters;
    bool FRemoveStrDelimiter = false;
    bool FCountFromStatement = true;
    TDelimiterList FStatementDelimiters;
    TDelimiterMatcher FDelimiters;
    std::unique_ptr<const TEndOfStatement> FOnStatementDelimiter;
    TEndOfStatement FOnClientCommand;
    // A client's command that ran in the call under way, reported when its token is done
    // (FCommandTo 0: none).
    std::size_t FCommandFrom = 0;
    std::size_t FCommandTo = 0;
    void CommandDue(std::size_t From, std::size_t To);
    void ReportCommand();
    // Whether the token that ends the statement under way is a client's command (\g).
    bool FCommandEnds = false;
    // Handlers replaced while they ran, kept alive until the report ends.
    std::vector<std::unique_ptr<const TEndOfStatement>> FRetired;

    // What the scan reads: FOwnedText, or a script the caller lent.
    std::string FOwnedText;
    std::string_view FScanText;
    // Where the next token starts; behind while tokens found ahead are taken (Settle).
    mutable std::size_t FScanPos = 0;
    // What sends a call to the state machine, in four bytes that one test reads (every token
    // of a dialect looks at them): the end flag; the state; the text's last character given
    // back after the end flag rose, which holds the flag down so that the next call delivers
    // that character and then ends the text; and the tests' hold on the scanner to one
    // character at a time (no runs, no common-token path).
    // (They are the cursor's, which the component's EndOfText reads in line.)
    using TScanFlags = TTokenCursor::TFlags;
    TQueryParserComp* FOwner;
    // The current token's fields, and the delimiter that opened the string or the one the
    // rules hold on to after it. A common token taken from those found ahead only moves the
    // scan; these follow when they are read (Settle), hence mutable.
    mutable int FCurrentDelimiter = NoChar;
    mutable TTokenKind FTokenKind = tkString;
    mutable std::size_t FTokenStart = 0;
    mutable std::size_t FTokenLength = 0;
    mutable bool FTokenStripped = false;
    mutable bool FTokenCached = false;
    mutable char FQuoteChar = '\0';
    // Filled from the text when Token() is read: most tokens are only tested, never read.
    mutable std::string FToken;
    mutable int32_t FWordCount = 0;
    std::size_t FStatementStart = 0;
    // Pieces of the statement under way that are not its text: a client's commands that ran
    // in its middle. Rare; room for one more is made before a token is stored.
    using TCut = std::pair<std::size_t, std::size_t>;
    std::vector<TCut> FCuts;
    // Where the statement being reported ends: the delimiter token's start, or the text's end.
    std::size_t FStatementEnd = 0;
    // A handler threw in the call that ended the text; the end-of-text report is still due.
    bool FEndReportDue = false;
    // The handler's text of the outermost report, kept for the next.
    std::string FStatement;
    // Line ends counted before FLinesCountedTo, for StatementLine.
    mutable std::size_t FLinesCountedTo = 0;
    mutable std::size_t FLineEndsBefore = 0;

    // Per engine, rebuilt by the setters of the two character properties; a delimiter
    // listed twice counts twice, as the string rules depend on it.
    std::array<unsigned char, 256> FClass{};
    std::array<std::size_t, 256> FDelimiterCount{};
    TSQLDialect FDialect = sdGeneric;
    const TDialect* FRules;    // the dialect's table
    bool FClientRules = false; // FRules->ClientRules, read for every token
    bool InDialect() const;
    TStatementShape FShape{DialectRules(sdGeneric)}; // what the statement under way is
    std::size_t FCommentDepth = 0;    // nested block comments, in a dialect that nests them
    std::size_t FCommentOpenedAt = 0; // the block comment under way's "/*"
    // What the client keeps while it runs the script (the dialect's table makes it), and what
    // the command read last does to statement text before it.
    std::unique_ptr<TClient> FClient;
    TCommandEffect FCommandEffect = ceSends;
    // The data lines that the client sends after the statement that reported last (a COPY
    // ... FROM STDIN), which the scan takes as a token once it reaches them.
    TCopyData FCopy;
    // Where lines that do not run began in the statement's middle (the command that began
    // them): the statement goes on after them without them.
    std::size_t FSkipFrom = 0;
    std::size_t FCopyStatementEnd = 0; // which report CopyData belongs to
    // The client's variables a script starts with (psql's -v).
    TClientVariables FStartingVariables;
    // A variable as it was before a command in the statement's middle changed it (Cut: where
    // the command stood in the script; At: where in the reported text; Before: empty when it
    // was unset): the statement's text before the command is sent with it. Room is made as for
    // FCuts.
    struct TVariableStep {
        std::size_t Cut;
        std::size_t At;
        std::string Name;
        TClientVariables::node_type Before;
    };
    std::vector<TVariableStep> FVariableSteps;
    // A reported statement as the engine holds it: its text's bounds in the script, blanks
    // trimmed, and the pieces cut out between them. Its text is made only for a handler.
    struct TStatementView {
        std::size_t First;
        std::size_t Last;
        std::span<const TCut> Cuts;
    };
    // The report under way: its statement, the report it is made inside (a handler that
    // scanned on), the statement's own cuts and variable steps (rare), and the handler's text
    // once it is made (which SentStatement reads). It lives on the reporting call's stack.
    struct TReport {
        TStatementView View;
        TReport* Outer;
        struct TKept {
            std::vector<TCut> Cuts;
            std::vector<TVariableStep> Steps;
        };
        TKept* Kept;             // null: neither
        const std::string* Text; // null: no handler's text was made
    };
    TReport* FReport = nullptr; // null: no report under way
    // The report under way for a scope; the one it was made inside again after it.
    struct TReporting {
        TReporting(TEngine& Parser, TReport& Report) : FParser(Parser), FOuter(Report.Outer) {
            Parser.FReport = &Report;
        }
        ~TReporting() { FParser.FReport = FOuter; }
        TReporting(const TReporting&) = delete;
        TReporting& operator=(const TReporting&) = delete;

    private:
        TEngine& FParser;
        TReport* FOuter;
    };
    TSink* FSink = nullptr;
    void KeepAside(TReport& Report, std::optional<TReport::TKept>& Kept);
    void ReportToSink();
    // Of the statement that ends: its code's start (a dialect's), and where the text's end
    // left something open (npos: nothing).
    std::size_t FReportCode = std::string_view::npos;
    std::size_t FOpenAt = std::string_view::npos;
    // Calls that may have changed the client, which a boundary's copy follows.
    std::uint64_t FClientCalls = 0;
    // The scan goes on from a boundary: the text's start is not the script's.
    bool FResumed = false;
    // SentStatement's re-reader of the reported text and its tokens, kept for the next.
    mutable std::unique_ptr<TSentReader> FSentReader;
    mutable std::vector<TSentToken> FSentTokens;
    bool FReadsEnvironment = false;

    // The classifier's masks of the text, which the runs of the state machine read; follows
    // FClass and the text.
    std::unique_ptr<TStageOne> FStageOne;
    // Per byte, the kind of common token it starts (or NotCommon), StartsWord if that is a word
    // (which a look counts), and StartsCandidate if a statement delimiter starts with it.
    // (The word bit is the top one: a look adds it to its word count with one shift.)
    static constexpr unsigned char StartsCandidate = TTokenCursor::Candidate;
    static constexpr unsigned char StartsWord = 0x80;
    std::array<unsigned char, 256> FTokenStarts{};
    // Common tokens found ahead of the scan (ScanRules.h), taken one per call; forgotten when
    // what makes a token common changes, or the scan moves otherwise. Each one's kind byte
    // (FTokenStarts of its first byte) is in FAheadKinds, where the cursor reads it; the byte
    // after the last one found is marked as a candidate, so that taking one needs one test.
    struct TAheadToken {
        std::size_t End = 0;
        std::uint16_t Words = 0; // of the tokens found in the same look up to this one
        // Where the dialect counts parentheses (CountsParens): their depth after this one,
        // from the look's start, and the lowest it reached (0 at most).
        std::int16_t Depth = 0;
        std::int16_t Low = 0;
    };
    // (A look ends where a block's tokens might not fit: the larger the ring, the fewer
    // looks, each of which settles the last and sets up; 256 halves A's looks of 128. One
    // more for the mark.)
    static constexpr std::size_t AheadSize = 257;
    std::array<unsigned char, AheadSize> FAheadKinds{StartsCandidate};
    std::array<TAheadToken, AheadSize> FAhead{};
    struct TAheadBlock {
        std::size_t Base = ~std::size_t{0}; // its first byte; none yet
        std::uint64_t Ends = 0;             // bits of the bytes after which a token ends
        std::uint64_t Stops = 0;            // bits of the bytes that are in no common token
        std::uint64_t Common = 0;           // bits of separators and operators
        unsigned NextStop = 0;              // 64 if the next block's first byte is a stop, else 65
    };
    TAheadBlock FAheadBlock;
    // Places in FAheadKinds: the mark after the last one found; the first one after those that
    // the current token's fields hold. (The next one to take is the cursor's. Pointers, as the
    // cursor is: the per-token tests compare them without an index computed.)
    const unsigned char* FAheadEnd = FAheadKinds.data();
    mutable const unsigned char* FSettled = FAheadKinds.data();
    std::size_t FAheadFrom = 0; // where the first one starts
    // The first string among them (its close clears the current delimiter); AheadSize if none.
    std::size_t FAheadFirstString = AheadSize;
    // Where the dialect counts parentheses, how deep the statement was where they start.
    // (Whether they carry a depth follows from the rules: SetDialect settles them first.)
    std::size_t FParensAtLook = 0;
    // Per byte, what a common token it starts does to the depth of parentheses.
    std::array<signed char, 256> FParenSteps{};
    // The string delimiter when strings are plain: one character listed once, with no other
    // meaning, in the generic rules. NoChar otherwise.
    int FPlainQuote = NoChar;
    unsigned char FPlainStringStart = 0; // as FTokenStarts, for a plain string
    unsigned char FQuotedWordStart = 0;  // and for a word that a doubled plain quote starts
};

} // namespace sqlscriptsplit::detail

// The engine's use of its matcher, in line wherever a token is scanned.
SQLSCRIPTSPLIT_INLINE bool
sqlscriptsplit::detail::TEngine::IsStatementDelimiter(std::string_view Candidate) const {
    return FDelimiters.Matches(Candidate, FStatementDelimiters);
}
