// Splits a script file the way a program holding it in memory would: read it whole, move it
// into the parser (no second copy), report statements. For measuring peak memory with
// /usr/bin/time -v. With --make-realistic SIZE_MB FILE it writes a realistic script first.
#include "QueryParserComp.h"
#include "ScriptShapes.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--make-realistic") {
        const std::string Text = Shapes::Realistic(std::stoul(argv[2]) * 1024 * 1024);
        std::ofstream(argv[3], std::ios::binary) << Text;
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: split_file SCRIPT | split_file --make-realistic SIZE_MB FILE\n");
        return 2;
    }
    std::ifstream In(argv[1], std::ios::binary | std::ios::ate);
    if (!In) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::string Text(static_cast<std::size_t>(In.tellg()), '\0');
    In.seekg(0);
    In.read(Text.data(), static_cast<std::streamsize>(Text.size()));

    TQueryParserComp Parser(nullptr);
    Parser.SetStringDelimiters("'");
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
