#include "StatementShape.h"

#include "ParserText.h"

#include <iterator>
#include <utility>

using namespace ParserText;

// The statement-head machine: the statement's first words tell whether its ";" may end it.
// What a word is (TWordClass) comes from the client's word list; the machine is the same
// for every client. Any other word leads to Other; hCommand, hBlock and hOther stay. The
// grid's columns are the word classes, its rows the states (O hOther, C hCreate, R
// hCreateOrReplace, B hBlock).
//
// (BEGIN, CASE, END and the compound words are "other" here; a prefix is EXPLAIN, QUERY or
// PLAN in a client that lists them.) In hBlock a client that holds ";" in a routine's BEGIN
// ... END (erOutsideBlocks) counts those words: END closes a BEGIN or a CASE, but END IF, END
// LOOP, ... close a compound statement, which opened nothing counted (so they give back what
// END took), and END CASE closes the CASE that END already closed. A ";" between END and the
// next word makes that word a statement's first.
void TStatementShape::LearnWord(std::string_view Word) {
    constexpr THead O = hOther, C = hCreate, R = hCreateOrReplace, B = hBlock;
    static constexpr THead Grid[][wcCount] = {
        // other CREATE OR REPLACE TEMP option unit block prefix BEGIN CASE END cmd compound
        {O, C, O, O, O, O, O, B, hStart, O, O, O, hCommand, O},       // hStart
        {O, O, hCreateOr, O, hCreateTemp, R, B, O, O, O, O, O, O, O}, // hCreate
        {O, O, O, R, O, O, O, O, O, O, O, O, O, O},                   // hCreateOr
        {O, O, O, O, O, R, B, O, O, O, O, O, O, O},                   // hCreateOrReplace
        {O, O, O, O, O, O, B, O, O, O, O, O, O, O},                   // hCreateTemp
    };
    static_assert(std::size(Grid) == hCommand);
    if (FHead == hBlock) {
        if (FRules->EndRule != erOutsideBlocks || FParens > 0) return;
        const TWordClass Class = ClassOf(Word);
        const bool AfterEnd = std::exchange(FAfterEnd, false);
        if (AfterEnd && Class == wcCompound)
            ++FBlocks;
        else if (AfterEnd && Class == wcCase)
            return;
        else if (Class == wcBegin || (FBlocks > 0 && Class == wcCase))
            ++FBlocks;
        else if (FBlocks > 0 && Class == wcEnd) {
            --FBlocks;
            FAfterEnd = FRules->CompoundStatements;
        }
        return;
    }
    if (FHead >= hCommand) return;
    FHead = Grid[FHead][ClassOf(Word)];
}

TWordClass TStatementShape::ClassOf(std::string_view Word) const {
    return FRules->Words.ClassOf(Word);
}

TWordClass TDialectWords::ClassOf(std::string_view Word) const {
    if (!FAll) {
        // (A first character outside a-z and A-Z folds to a bit that no word of the list sets,
        // or to one that the list's words' own lookup below then rejects.)
        const unsigned First = Word.empty() ? 0 : UpperAZ[static_cast<unsigned char>(Word[0])];
        if (Word.size() >= 64 || (FLengths >> Word.size() & 1) == 0 ||
            (FFirsts >> ((First - 'A') & 31) & 1) == 0)
            return wcOther;
    }
    for (const TDialectWord& W : FList)
        if (IsKeyword(Word, W.Word)) return W.Class;
    return wcOther;
}

bool AloneOnLine(std::string_view Text, std::size_t Start, std::size_t& End, bool GoTakesCount) {
    const char* T = Text.data();
    const std::size_t Size = Text.size();
    while (Start > 0 && IsBlankOrTab(T[Start - 1]))
        --Start;
    if (Start > 0 && !IsLineBreak(T[Start - 1])) return false;
    std::size_t After = End;
    while (After < Size && IsBlankOrTab(T[After]))
        ++After;
    if (GoTakesCount) {
        std::size_t Digits = After;
        while (Digits < Size && T[Digits] >= '0' && T[Digits] <= '9')
            ++Digits;
        if (Digits > After && After > End) {
            std::size_t Rest = Digits;
            while (Rest < Size && IsBlankOrTab(T[Rest]))
                ++Rest;
            if (Rest == Size || IsLineBreak(T[Rest]) || Text.compare(Rest, 2, "--") == 0) {
                End = Digits;
                return true;
            }
            return false;
        }
        if (Text.compare(After, 2, "--") == 0) return true;
    }
    return After == Size || IsLineBreak(T[After]);
}
