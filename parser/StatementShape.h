// What a dialect's rules learn of the statement under way from its tokens, and what that
// says of a delimiter: the statement-head machine, parentheses, a routine's BEGIN ... END, the
// steps to a trigger's "; END". Runs per token of a statement's head, and per operator where
// parentheses count. Internal to the parser.
#pragma once

#include "Dialect.h"

#include <cstddef>
#include <string_view>

class TStatementShape {
public:
    // What the statement's first words made of it.
    enum THead : unsigned char {
        hStart,
        hCreate,
        hCreateOr,
        hCreateOrReplace,
        hCreateTemp,
        hCommand, // a client's command, when its delimiter ends it (SELECT 1; DELIMITER //;)
        hBlock,   // a unit whose ";" do not end it: a trigger, a function, a PL/SQL block
        hOther
    };

    explicit TStatementShape(const TDialect& Rules) : FRules(&Rules) {}

    // A new statement: nothing learnt.
    void Clear() { *this = TStatementShape(*FRules); }

    // Whether it has more than blanks and comments.
    bool HasCode() const { return FHasCode; }
    // Where its first token that is no blank or comment starts, once it has one.
    std::size_t CodeStart() const { return FCodeStart; }
    THead Head() const { return FHead; }
    // Whether its head has been read and is none that the client's rules follow on (no
    // trigger, routine or client command).
    bool Plain() const { return FHasCode && FHead == hOther; }

    // What a token that runs teaches it (Kind, its text, where it starts in the script; a
    // client's command and COPY data are the engine's). Most teach nothing: separators outside a
    // trigger, and, once the statement is known to be plain, its words, strings and (but where
    // parentheses count) operators, whose parentheses the engine's looks may count instead
    // (SetParens).
    void Learn(TTokenKind Kind, std::string_view Token, std::size_t At) {
        switch (Kind) {
        case tkSeparator:
            if (FHead == hBlock && Token[0] == ';') {
                FTrigger = tsSemicolon;
                FAfterEnd = false;
            }
            return;
        case tkCommentDelimiter:
        case tkComment:
        case tkStatementDelimiter:
        case tkClientCommand:
        case tkCopyData: return;
        case tkSpecialChar:
            if (Plain() && !FRules->CountsParens) return;
            CountParens(Token[0]);
            if (Plain()) return;
            break;
        case tkWord:
        case tkString:
            if (Plain()) return;
            break;
        }
        if (!FHasCode) {
            FHasCode = true;
            FCodeStart = At;
        }
        if (FHead == hBlock && FRules->EndRule == erAfterTriggerEnd) {
            // A trigger ends at "; END ;" only, so a CASE ... END inside does not.
            FTrigger = FTrigger == tsSemicolon && ClassOf(Token) == wcEnd ? tsEnd : tsBody;
            return;
        }
        if (Kind == tkWord)
            LearnWord(Token);
        else
            FAfterEnd = false;
    }

    // Whether a delimiter of the list ends it here, by the table's end rule (but for a rule
    // of the delimiter's line: AloneOnLine).
    bool EndsAtDelimiter() const {
        return !OpenUnit() && !(FRules->EndRule == erOutsideBlocks && FParens != 0);
    }
    // Whether it is inside a unit whose ";" do not end it (a routine's block, a trigger).
    bool OpenUnit() const {
        switch (FRules->EndRule) {
        case erAfterTriggerEnd: return FHead == hBlock && FTrigger != tsEnd;
        case erOutsideBlocks: return FBlocks != 0;
        case erOutsideUnit: return FHead == hBlock;
        case erAlways:
        case erAloneOnLine: break;
        }
        return false;
    }

    // The depth of parentheses, which a look that counted them sets. (Settled with the
    // current token's fields, which are read through const calls: mutable.)
    std::size_t Parens() const { return FParens; }
    void SetParens(std::size_t Parens) const { FParens = Parens; }

private:
    enum TTriggerStep : unsigned char { tsBody, tsSemicolon, tsEnd };

    void CountParens(char C);
    void LearnWord(std::string_view Word);
    TWordClass ClassOf(std::string_view Word) const;

    const TDialect* FRules;
    bool FHasCode = false;
    std::size_t FCodeStart = 0;
    THead FHead = hStart;
    TTriggerStep FTrigger = tsBody;
    mutable std::size_t FParens = 0;
    std::size_t FBlocks = 0;
    bool FAfterEnd = false; // the last code was an END that closed a block (CompoundStatements)
};

// What an operator does to the depth of parentheses, where a dialect counts them.
constexpr int ParenStep(char C) {
    return C == '(' ? 1 : C == ')' ? -1 : 0;
}

// The depth after steps that add up to Net from Depth, whose running sum is Low (0 at most)
// at its lowest: a ")" at depth 0 closes nothing, so they leave at least what they opened
// after that lowest point.
constexpr std::size_t ParensAfter(std::size_t Depth, int Net, int Low) {
    const std::int64_t Open = static_cast<std::int64_t>(Depth) + Net;
    return static_cast<std::size_t>(Open > Net - Low ? Open : Net - Low);
}

inline void TStatementShape::CountParens(char C) {
    const int Step = ParenStep(C);
    FParens = ParensAfter(FParens, Step, Step < 0 ? Step : 0);
}

// Whether the token from Start to End in Text is alone on its line, blanks aside; GoTakesCount
// also allows a repeat count, which End then takes, and a comment after GO.
bool AloneOnLine(std::string_view Text, std::size_t Start, std::size_t& End, bool GoTakesCount);
