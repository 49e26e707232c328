// The component: its properties and calls, each the engine's.
#include "sqlscriptsplit/QueryParserComp.h"

#include "Engine.h"

using sqlscriptsplit::detail::TEngine;

// The layout that programs built against an earlier 1.x rely on: the component's base, the
// engine's pointer and the cursor's.
static_assert(sizeof(TQueryParserComp) == sizeof(TComponent) + 2 * sizeof(void*));

// FEngine must be declared before FCursor, because members are initialized in declaration order
// and the second initializer reads through the first. FCursor points inside the engine and owns
// nothing, so it holds only while this same engine object lives; replacing FEngine would leave it
// dangling.
TQueryParserComp::TQueryParserComp(TComponent* AOwner)
    : TComponent(AOwner), FEngine(std::make_unique<TEngine>(this)), FCursor(&FEngine->FCursor) {}

// Defaulted here, where Engine.h makes TEngine complete: destroying the unique_ptr needs the full
// type.
TQueryParserComp::~TQueryParserComp() = default;

bool TQueryParserComp::IsEOFStmtDelimiter() const {
    return FEngine->IsEOFStmtDelimiter();
}
void TQueryParserComp::SetIsEOFStmtDelimiter(bool Value) {
    FEngine->SetIsEOFStmtDelimiter(Value);
}
const std::string& TQueryParserComp::StringDelimiters() const {
    return FEngine->StringDelimiters();
}
// Repeats in Value count under the component's own rules: each listing is one doubling test in
// MatchStringDelimiter. With ' listed once, ''a opens no string; listed twice, the first test
// takes the second quote, the next one sees a, and a string opens.
void TQueryParserComp::SetStringDelimiters(const std::string& Value) {
    FEngine->SetStringDelimiters(Value);
}
const std::string& TQueryParserComp::SpecialCharacters() const {
    return FEngine->SpecialCharacters();
}
void TQueryParserComp::SetSpecialCharacters(const std::string& Value) {
    FEngine->SetSpecialCharacters(Value);
}
bool TQueryParserComp::RemoveStrDelimiter() const {
    return FEngine->RemoveStrDelimiter();
}
// When set, PlainStringEnd and ClientStringEnd return 0, so strings go through the state machine
// instead of being found ahead.
void TQueryParserComp::SetRemoveStrDelimiter(bool Value) {
    FEngine->SetRemoveStrDelimiter(Value);
}
bool TQueryParserComp::CountFromStatement() const {
    return FEngine->CountFromStatement();
}
void TQueryParserComp::SetCountFromStatement(bool Value) {
    FEngine->SetCountFromStatement(Value);
}
const std::string& TQueryParserComp::TextToParse() const {
    return FEngine->TextToParse();
}
void TQueryParserComp::SetTextToParse(std::string Value) {
    FEngine->SetTextToParse(std::move(Value));
}
// A mutable reference: callers can edit entries in place without passing through
// SetStatementDelimiters.
TStringList& TQueryParserComp::StatementDelimiters() {
    return FEngine->StatementDelimiters();
}
const TStringList& TQueryParserComp::StatementDelimiters() const {
    return FEngine->StatementDelimiters();
}
void TQueryParserComp::SetStatementDelimiters(const TStringList& Value) {
    FEngine->SetStatementDelimiters(Value);
}
const TEndOfStatement& TQueryParserComp::OnClientCommand() const {
    return FEngine->OnClientCommand();
}

void TQueryParserComp::SetOnClientCommand(TEndOfStatement Value) {
    FEngine->SetOnClientCommand(std::move(Value));
}

const TEndOfStatement& TQueryParserComp::OnStatementDelimiter() const {
    return FEngine->OnStatementDelimiter();
}
void TQueryParserComp::SetOnStatementDelimiter(TEndOfStatement Value) {
    FEngine->SetOnStatementDelimiter(std::move(Value));
}
TSQLDialect TQueryParserComp::Dialect() const {
    return FEngine->Dialect();
}
void TQueryParserComp::SetDialect(TSQLDialect Value) {
    FEngine->SetDialect(Value);
}
// Static in the engine, like the two lookups below, so the answer does not depend on the dialect
// selected here.
int TQueryParserComp::DialectCount() {
    return TEngine::DialectCount();
}
const char* TQueryParserComp::DialectName(TSQLDialect Dialect) {
    return TEngine::DialectName(Dialect);
}
bool TQueryParserComp::DialectNamed(std::string_view Name, TSQLDialect& Dialect) {
    return TEngine::DialectNamed(Name, Dialect);
}

std::size_t TQueryParserComp::StatementOffset() const {
    return FEngine->StatementOffset();
}
int32_t TQueryParserComp::StatementLine() const {
    return FEngine->StatementLine();
}
// The view owns no characters; copy them to keep them beyond the storage they stand in.
std::string_view TQueryParserComp::CopyData() const {
    return FEngine->CopyData();
}

const TClientVariables& TQueryParserComp::StartingVariables() const {
    return FEngine->StartingVariables();
}
void TQueryParserComp::SetStartingVariables(TClientVariables Value) {
    FEngine->SetStartingVariables(std::move(Value));
}
const TClientVariables& TQueryParserComp::Variables() const {
    return FEngine->Variables();
}
bool TQueryParserComp::ReadsEnvironment() const {
    return FEngine->ReadsEnvironment();
}
void TQueryParserComp::SetReadsEnvironment(bool Value) {
    FEngine->SetReadsEnvironment(Value);
}
std::string TQueryParserComp::SentStatement() const {
    return FEngine->SentStatement();
}

// A reference, not a copy: take a copy to keep this token's text once scanning moves on.
const std::string& TQueryParserComp::Token() const {
    return FEngine->Token();
}
TTokenKind TQueryParserComp::TokenKind() const {
    return FEngine->TokenKind();
}
// Saturates instead of wrapping: at 2147483646, three more words give 2147483647.
int32_t TQueryParserComp::WordCount() const {
    return FEngine->WordCount();
}
// For a non-empty tkString token, the character it starts with in the text, even if its quotes
// were stripped; SetCurrent stores a blank for other tokens.
char TQueryParserComp::QuoteChar() const {
    return FEngine->QuoteChar();
}
void TQueryParserComp::Reset() {
    FEngine->Reset();
}
void TQueryParserComp::TakeNextToken() {
    FEngine->TakeNextToken();
}
std::string TQueryParserComp::NextWord() {
    return FEngine->NextWord();
}

// Virtual, so an override that does not call this version bypasses ReportToHandler.
void TQueryParserComp::DoStatementDelimiter() {
    FEngine->ReportToHandler();
}
