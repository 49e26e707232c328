// Splits a script file the way a program holding it in memory would: read it whole, move it
// into the parser (no second copy), report statements. For measuring peak memory with
// /usr/bin/time -v, or instructions with callgrind.
//
//   split_file [--dialect DIALECT] [--words] SCRIPT   split (or read its words with NextWord)
//   split_file --api [--dialect DIALECT] SCRIPT       split with Split, the statement API (its
//                                                     rules: standard unless DIALECT says)
//   split_file --make SHAPE SIZE_MB FILE              write one of the benchmarks' inputs
//                                                     (SIZE_MB ending in K: kilobytes)
//   split_file --make-realistic SIZE_MB FILE          the same as --make A
#include "ScriptShapes.h"
#include "sqlscriptsplit/QueryParserComp.h"
#include "sqlscriptsplit/Split.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The benchmarks' input of that shape (A, B, B2, C, a dialect's name, or a psql shape's);
// empty for none.
std::string Make(const std::string& Shape, std::size_t Size) {
    for (const Shapes::NamedShape& S : Shapes::PsqlShapes)
        if (Shape == S.Name) return S.Make(Size);
    if (Shape == "A") return Shapes::Realistic(Size);
    if (Shape == "B") return Shapes::LongLiteral(Size);
    if (Shape == "B2") return Shapes::LongLiteralLines(Size);
    if (Shape == "C") return Shapes::SelectLines(Size);
    TSQLDialect D = sdGeneric;
    return TQueryParserComp::DialectNamed(Shape, D) && D != sdGeneric
               ? Shapes::DialectScript(D, Size)
               : std::string();
}

int Usage() {
    std::fprintf(stderr, "usage: split_file [--dialect DIALECT] [--words] SCRIPT\n"
                         "       split_file --api [--dialect DIALECT] SCRIPT\n"
                         "       split_file --make SHAPE SIZE_MB FILE\n"
                         "       split_file --make-realistic SIZE_MB FILE\n"
                         "DIALECT: generic sqlite postgresql mysql tsql oracle\n"
                         "SHAPE: A B B2 C sqlite postgresql mysql tsql oracle, or a psql\n"
                         "shape: commands-in-statement skipped-in-statement backslash-line\n"
                         "escaped-semicolons sets-in-statement large-variable many-variables\n"
                         "SIZE_MB may end in K for kilobytes\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string First = argc > 1 ? argv[1] : "";
    if ((argc == 4 && First == "--make-realistic") || (argc == 5 && First == "--make")) {
        const std::string Shape = argc == 4 ? "A" : argv[2];
        const std::string SizeText = argv[argc - 2];
        const bool Kilobytes = !SizeText.empty() && SizeText.back() == 'K';
        const std::string Text =
            Make(Shape, std::stoul(SizeText) * (Kilobytes ? 1024 : 1024 * 1024));
        if (Text.empty()) return Usage();
        std::ofstream(argv[argc - 1], std::ios::binary) << Text;
        return 0;
    }
    TSQLDialect Dialect = sdGeneric;
    bool DialectGiven = false;
    bool Words = false;
    bool Api = false;
    int Arg = 1;
    for (; Arg < argc - 1; ++Arg) {
        const std::string Option = argv[Arg];
        if (Option == "--words") {
            Words = true;
        } else if (Option == "--api") {
            Api = true;
        } else if (Option == "--dialect" && Arg + 2 < argc) {
            if (!TQueryParserComp::DialectNamed(argv[++Arg], Dialect)) return Usage();
            DialectGiven = true;
        } else {
            return Usage();
        }
    }
    if (Arg != argc - 1 || (Api && Words)) return Usage();
    std::ifstream In(argv[Arg], std::ios::binary | std::ios::ate);
    if (!In) {
        std::fprintf(stderr, "cannot read %s\n", argv[Arg]);
        return 1;
    }
    std::string Text(static_cast<std::size_t>(In.tellg()), '\0');
    In.seekg(0);
    In.read(Text.data(), static_cast<std::streamsize>(Text.size()));

    if (Api) {
        sqlscriptsplit::Options Options;
        Options.Dialect = DialectGiven ? Dialect : sdStandard;
        Options.Generic.StringDelimiters = "'"; // as the component's generic rules below
        std::size_t Bytes = 0;
        const std::vector<sqlscriptsplit::Statement> Statements =
            sqlscriptsplit::Split(Text, Options);
        for (const sqlscriptsplit::Statement& S : Statements)
            Bytes += S.Text.size();
        std::printf("%zu statements, %zu bytes of statement text\n", Statements.size(), Bytes);
        return 0;
    }
    TQueryParserComp Parser(nullptr);
    if (Dialect == sdGeneric)
        Parser.SetStringDelimiters("'");
    else
        Parser.SetDialect(static_cast<TSQLDialect>(Dialect));
    if (Words) {
        std::size_t Count = 0;
        Parser.SetTextToParse(std::move(Text));
        while (!Parser.EndOfText())
            Count += !Parser.NextWord().empty();
        std::printf("%zu words\n", Count);
        return 0;
    }
    Parser.SetIsEOFStmtDelimiter(true);
    std::size_t Statements = 0;
    std::size_t Bytes = 0;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& Statement) {
        ++Statements;
        Bytes += Statement.size();
    });
    Parser.SetTextToParse(std::move(Text));
    while (!Parser.EndOfText())
        Parser.NextToken();
    std::printf("%zu statements, %zu bytes of statement text\n", Statements, Bytes);
    return 0;
}
