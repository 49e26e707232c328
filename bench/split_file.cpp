// Splits a script file the way a program holding it in memory would: read it whole, move it
// into the parser (no second copy), report statements. For measuring peak memory with
// /usr/bin/time -v, or instructions with callgrind. With --make-realistic SIZE_MB FILE it
// writes a realistic script first, with --make DIALECT SIZE_MB FILE a script of that
// dialect's shape; --dialect DIALECT splits by that dialect's rules.
#include "QueryParserComp.h"
#include "ScriptShapes.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const DialectNames[] = {"generic", "sqlite", "postgresql", "mysql", "tsql", "oracle"};

// The dialect of that name; -1 for none.
int DialectOf(const std::string& Name) {
    for (int D = 0; D < 6; ++D)
        if (Name == DialectNames[D]) return D;
    return -1;
}

int Usage() {
    std::fprintf(stderr, "usage: split_file [--dialect DIALECT] SCRIPT\n"
                         "       split_file --make-realistic SIZE_MB FILE\n"
                         "       split_file --make DIALECT SIZE_MB FILE\n"
                         "DIALECT: generic sqlite postgresql mysql tsql oracle\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--make-realistic") {
        const std::string Text = Shapes::Realistic(std::stoul(argv[2]) * 1024 * 1024);
        std::ofstream(argv[3], std::ios::binary) << Text;
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--make") {
        const int D = DialectOf(argv[2]);
        if (D < 0) return Usage();
        const std::string Text =
            Shapes::DialectScript(static_cast<TSQLDialect>(D), std::stoul(argv[3]) * 1024 * 1024);
        std::ofstream(argv[4], std::ios::binary) << Text;
        return 0;
    }
    int Dialect = sdGeneric;
    if (argc == 4 && std::string(argv[1]) == "--dialect") {
        Dialect = DialectOf(argv[2]);
        if (Dialect < 0) return Usage();
        argv += 2;
        argc -= 2;
    }
    if (argc != 2) return Usage();
    std::ifstream In(argv[1], std::ios::binary | std::ios::ate);
    if (!In) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::string Text(static_cast<std::size_t>(In.tellg()), '\0');
    In.seekg(0);
    In.read(Text.data(), static_cast<std::streamsize>(Text.size()));

    TQueryParserComp Parser(nullptr);
    if (Dialect == sdGeneric)
        Parser.SetStringDelimiters("'");
    else
        Parser.SetDialect(static_cast<TSQLDialect>(Dialect));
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
