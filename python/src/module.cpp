// The parser for Python: split() and the Parser class over TQueryParserComp. The Pythonic
// surface (names, defaults, documentation) is in sqlscriptsplit/__init__.py; this module
// converts text, positions and errors between the two sides.
//
// str is encoded as UTF-8 (strictly: a lone surrogate is refused) and positions given back
// are then code points; bytes are taken as they are and positions are bytes.
#include "sqlscriptsplit/QueryParserComp.h"
#include "sqlscriptsplit/Split.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <string>
#include <string_view>
#include <vector>

namespace py = pybind11;

namespace {

TSQLDialect DialectNamed(const std::string& Name) {
    TSQLDialect Dialect = sdStandard;
    if (!TQueryParserComp::DialectNamed(Name, Dialect))
        throw py::value_error("unknown dialect: '" + Name +
                              "' (standard, sqlite, postgresql, mysql, tsql, oracle or generic)");
    return Dialect;
}

// The bytes of a str (UTF-8) or of a bytes-like object; IsText tells which it was.
std::string BytesOf(py::handle Value, bool& IsText) {
    IsText = py::isinstance<py::str>(Value);
    if (IsText) {
        Py_ssize_t Size = 0;
        const char* Data = PyUnicode_AsUTF8AndSize(Value.ptr(), &Size);
        if (Data == nullptr) throw py::error_already_set();
        return std::string(Data, static_cast<std::size_t>(Size));
    }
    if (py::isinstance<py::bytes>(Value)) return std::string(py::bytes(Value.cast<py::bytes>()));
    if (PyObject_CheckBuffer(Value.ptr())) {
        // The bytes as bytes(Value) has them: a view's own, in order, whatever its strides
        // (a reversed or strided memoryview), item size or writability.
        Py_buffer View;
        if (PyObject_GetBuffer(Value.ptr(), &View, PyBUF_FULL_RO) != 0)
            throw py::error_already_set();
        std::string Bytes(static_cast<std::size_t>(View.len), '\0');
        const int Copied = PyBuffer_ToContiguous(Bytes.data(), &View, View.len, 'C');
        PyBuffer_Release(&View);
        if (Copied != 0) throw py::error_already_set();
        return Bytes;
    }
    throw py::type_error("expected str or bytes, not " +
                         std::string(py::str(Value.get_type().attr("__name__"))));
}

// A piece of the text as the caller gave it: str (a piece cut inside a character, which only
// a setting can cause, keeps its bytes as surrogate escapes) or bytes.
py::object PieceOf(std::string_view Bytes, bool AsText) {
    if (!AsText) return py::bytes(Bytes.data(), Bytes.size());
    PyObject* Text = PyUnicode_DecodeUTF8(Bytes.data(), static_cast<Py_ssize_t>(Bytes.size()),
                                          "surrogateescape");
    if (Text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(Text);
}

bool StartsCodePoint(char Byte) {
    return (static_cast<unsigned char>(Byte) & 0xc0) != 0x80;
}

// Byte offsets into code points, for offsets that mostly grow: counts on from the last one
// (or back: a command cut out of a statement is told before the statement).
class TCodePoints {
public:
    std::size_t At(std::string_view Text, std::size_t Byte) {
        for (; FByte > Byte; --FByte)
            FPoints -= StartsCodePoint(Text[FByte - 1]);
        for (; FByte < Byte && FByte < Text.size(); ++FByte)
            FPoints += StartsCodePoint(Text[FByte]);
        return FPoints;
    }

private:
    std::size_t FByte = 0;
    std::size_t FPoints = 0;
};

// The Statement and Command named tuples, made when the module loads; held for the process's
// life (a static py::object would be released after the interpreter has gone).
PyTypeObject* StatementType = nullptr;
PyTypeObject* CommandType = nullptr;

// A named tuple of Type built as tuple.__new__ builds one, without the class's Python-level
// __new__: a script of short statements makes hundreds of thousands. Its items are strings,
// numbers, booleans and None, which hold nothing, so it can be in no cycle: the collector is
// told to leave it alone (it would walk every one of them, a sixth of a split's time).
template <typename... TItems> py::object MakeTuple(PyTypeObject* Type, TItems... Items) {
    PyObject* Made = Type->tp_alloc(Type, sizeof...(Items));
    if (Made == nullptr) throw py::error_already_set();
    py::object Tuple = py::reinterpret_steal<py::object>(Made);
    Py_ssize_t I = 0;
    (PyTuple_SET_ITEM(Made, I++, Items.release().ptr()), ...);
    PyObject_GC_UnTrack(Made);
    return Tuple;
}

py::object MakeStatement(py::object Text, py::object Offset, py::object Line, py::object Data,
                         py::object CodeOffset, py::object CodeLine, py::object Complete,
                         py::object OpenOffset, py::object OpenLine) {
    return MakeTuple(StatementType, std::move(Text), std::move(Offset), std::move(Line),
                     std::move(Data), std::move(CodeOffset), std::move(CodeLine),
                     std::move(Complete), std::move(OpenOffset), std::move(OpenLine));
}

// A statement of the statement API as Python's Statement or Command; Point gives a byte
// offset in the caller's units. (The code's place is most often the text's: one object.)
// (Record: a Statement, or split()'s record of its fields.)
template <typename Record, typename Points>
py::object ItemOf(const Record& S, std::string_view Text, bool AsText, Points Point) {
    py::int_ Offset(Point(S.Offset));
    py::int_ Line(S.Line);
    if (S.IsCommand)
        return MakeTuple(CommandType, PieceOf(Text, AsText), std::move(Offset), std::move(Line));
    py::object CodeOffset =
        S.CodeOffset == S.Offset ? py::object(Offset) : py::int_(Point(S.CodeOffset));
    py::object CodeLine = S.CodeLine == S.Line ? py::object(Line) : py::int_(S.CodeLine);
    return MakeStatement(PieceOf(Text, AsText), std::move(Offset), std::move(Line),
                         S.Data.empty() ? py::none() : PieceOf(S.Data, AsText),
                         std::move(CodeOffset), std::move(CodeLine), py::bool_(S.Complete),
                         S.Complete ? py::object(py::none()) : py::int_(Point(S.OpenOffset)),
                         S.Complete ? py::object(py::none()) : py::int_(S.OpenLine));
}

// Python's collector paused while a split's results are made: they are many small tuples of
// plain values, and a collection every few hundred of them finds nothing to collect.
class TCollectorPaused {
public:
#if PY_VERSION_HEX >= 0x030A0000
    TCollectorPaused() : FWasOn(PyGC_Disable() != 0) {}
    ~TCollectorPaused() {
        if (FWasOn) PyGC_Enable();
    }
#else // no switch before 3.10: the collector runs
    TCollectorPaused() : FWasOn(false) {}
    ~TCollectorPaused() = default;
#endif
    TCollectorPaused(const TCollectorPaused&) = delete;
    TCollectorPaused& operator=(const TCollectorPaused&) = delete;

private:
    bool FWasOn;
};

// psql's variables from a mapping of str or bytes to str or bytes.
TClientVariables VariablesOf(py::handle Mapping) {
    TClientVariables Variables;
    if (Mapping.is_none()) return Variables;
    for (const auto& [Name, Value] : py::cast<py::dict>(Mapping)) {
        bool Ignored = false;
        Variables.insert_or_assign(BytesOf(Name, Ignored), BytesOf(Value, Ignored));
    }
    return Variables;
}

// What split() and iter_split() take: the dialect, psql's options (a warning where they do
// not apply), commands.
sqlscriptsplit::Options OptionsOf(const std::string& DialectName, py::handle Variables, bool Sent,
                                  bool Environment, bool Commands) {
    sqlscriptsplit::Options Options;
    Options.Dialect = DialectNamed(DialectName);
    Options.Variables = VariablesOf(Variables);
    // psql's options in another dialect change nothing: a warning, not a refusal.
    if (Options.Dialect != sdPostgreSQL && (!Options.Variables.empty() || Sent || Environment) &&
        PyErr_WarnEx(PyExc_UserWarning,
                     "variables, sent and getenv apply to the postgresql dialect only; ignored",
                     1) != 0)
        throw py::error_already_set();
    Options.SentText = Sent;
    Options.Environment = Environment;
    Options.Commands = Commands;
    return Options;
}

// split(): the whole script at once, without the GIL while it runs. A statement is kept as
// its place and fields, its text a piece of the script unless it has its own (commands cut
// out of it, or as sent), until the Python objects are made.
py::list Split(py::handle Script, const std::string& DialectName, py::handle Variables, bool Sent,
               bool Environment, bool Commands) {
    const sqlscriptsplit::Options Options =
        OptionsOf(DialectName, Variables, Sent, Environment, Commands);
    bool AsText = false;
    const std::string Bytes = BytesOf(Script, AsText);
    struct TFound {
        std::uint64_t Offset, Line, CodeOffset, CodeLine, OpenOffset, OpenLine;
        std::string_view Data;
        std::size_t From;
        std::size_t Length;
        std::int64_t Own; // index into Owned, or -1: a piece of the script
        bool Complete, IsCommand;
    };
    std::vector<TFound> Found;
    std::vector<std::string> Owned;
    {
        // \getenv reads the process environment, which another thread may change through
        // os.environ while holding the GIL: a split that may read it keeps the GIL.
        std::optional<py::gil_scoped_release> Unlocked;
        if (!Environment) Unlocked.emplace();
        sqlscriptsplit::StatementReader Reader =
            sqlscriptsplit::StatementReader::InMemory(Bytes, Options);
        sqlscriptsplit::Statement S;
        while (Reader.Next(S)) {
            const std::string_view Text = Sent && !S.IsCommand ? std::string_view(S.Sent) : S.Text;
            const bool Piece = Text.data() >= Bytes.data() &&
                               Text.data() + Text.size() <= Bytes.data() + Bytes.size();
            TFound& F = Found.emplace_back();
            F.From = Piece ? static_cast<std::size_t>(Text.data() - Bytes.data()) : 0;
            F.Length = Text.size();
            F.Own = Piece ? -1 : static_cast<std::int64_t>(Owned.size());
            if (!Piece) Owned.emplace_back(Text);
            F.Offset = S.Offset;
            F.Line = S.Line;
            F.CodeOffset = S.CodeOffset;
            F.CodeLine = S.CodeLine;
            F.Data = S.Data;
            F.Complete = S.Complete;
            F.OpenOffset = S.OpenOffset;
            F.OpenLine = S.OpenLine;
            F.IsCommand = S.IsCommand;
        }
    }
    const TCollectorPaused Paused;
    // (In a str of ASCII alone, which most scripts are, a byte is a code point.)
    const bool Counted = AsText && !PyUnicode_IS_ASCII(Script.ptr());
    TCodePoints Points;
    const auto Point = [&](std::uint64_t Byte) {
        return Counted ? Points.At(Bytes, static_cast<std::size_t>(Byte))
                       : static_cast<std::size_t>(Byte);
    };
    py::list Result(Found.size());
    for (std::size_t I = 0; I < Found.size(); ++I) {
        const TFound& F = Found[I];
        const std::string_view Text =
            F.Own < 0 ? std::string_view(Bytes).substr(F.From, F.Length)
                      : std::string_view(Owned[static_cast<std::size_t>(F.Own)]);
        PyList_SET_ITEM(Result.ptr(), static_cast<Py_ssize_t>(I),
                        ItemOf(F, Text, AsText, Point).release().ptr());
    }
    return Result;
}

// iter_split(): a StatementReader over the pieces a Python callable gives (bytes, or str
// encoded as UTF-8; an empty one at the end). For str, code points are counted over the bytes
// from the last statement given on, which are kept until the next one.
class TPyReader {
public:
    TPyReader(py::object NextPiece, bool AsText, const sqlscriptsplit::Options& Options)
        : FNextPiece(std::move(NextPiece)), FAsText(AsText),
          FReader([this](char* Buffer, std::size_t Size) { return Read(Buffer, Size); }, Options,
                  "source"),
          FSent(Options.SentText) {}

    py::object Next() {
        sqlscriptsplit::Statement S;
        bool Got = false;
        try {
            Got = FReader.Next(S);
        } catch (const TRaised&) {
            FRaised->restore();
            FRaised.reset();
            throw py::error_already_set();
        }
        if (!Got) throw py::stop_iteration();
        const std::string_view Text = FSent && !S.IsCommand ? std::string_view(S.Sent) : S.Text;
        py::object Item =
            ItemOf(S, Text, FAsText, [this](std::uint64_t Byte) { return Point(Byte); });
        // Nothing that follows a statement comes before its places.
        if (!S.IsCommand) Forget(std::max(S.CodeOffset, S.Offset));
        return Item;
    }

private:
    struct TRaised {}; // a Python exception, kept in FRaised, passes through the reader

    std::size_t Read(char* Buffer, std::size_t Size) {
        while (FPieceAt == FPiece.size()) {
            py::object Piece;
            try {
                Piece = FNextPiece();
            } catch (py::error_already_set& Raised) {
                FRaised.emplace(std::move(Raised));
                throw TRaised{};
            }
            bool IsText = false;
            try {
                FPiece = BytesOf(Piece, IsText);
            } catch (py::error_already_set& Raised) {
                FRaised.emplace(std::move(Raised));
                throw TRaised{};
            }
            FPieceAt = 0;
            if (FPiece.empty()) return 0;
            if (FAsText) FKept += FPiece;
        }
        const std::size_t N = std::min(Size, FPiece.size() - FPieceAt);
        std::memcpy(Buffer, FPiece.data() + FPieceAt, N);
        FPieceAt += N;
        return N;
    }
    std::size_t Point(std::uint64_t Byte) {
        if (!FAsText) return static_cast<std::size_t>(Byte);
        std::size_t Points = FKeptPoints;
        for (std::size_t I = 0; I < Byte - FKeptFrom && I < FKept.size(); ++I)
            Points += StartsCodePoint(FKept[I]);
        return Points;
    }
    void Forget(std::uint64_t Byte) {
        if (!FAsText || Byte <= FKeptFrom) return;
        const std::size_t N =
            std::min<std::size_t>(static_cast<std::size_t>(Byte - FKeptFrom), FKept.size());
        FKeptPoints = Point(FKeptFrom + N);
        FKept.erase(0, N);
        FKeptFrom += N;
    }

    py::object FNextPiece;
    bool FAsText;
    std::string FPiece;
    std::size_t FPieceAt = 0;
    std::string FKept; // (str) the bytes from FKeptFrom on
    std::uint64_t FKeptFrom = 0;
    std::size_t FKeptPoints = 0; // code points before FKeptFrom
    std::optional<py::error_already_set> FRaised;
    sqlscriptsplit::StatementReader FReader;
    bool FSent;
};

// The component with Python's types. The statement callback lives in the instance's
// __dict__, so that the cycle a callback referring to its parser makes is one Python's
// collector sees.
class TPyParser {
public:
    TPyParser() : FParser(nullptr) {}

    void SetText(py::handle Value) {
        bool AsText = false;
        std::string Bytes = BytesOf(Value, AsText);
        Component().SetTextToParse(std::move(Bytes));
        FAsText = AsText;
        FPoints = {};
    }
    py::object Text() const { return Piece(Component().TextToParse()); }
    std::string Dialect() const { return TQueryParserComp::DialectName(Component().Dialect()); }
    void SetDialect(const std::string& Name) { Component().SetDialect(DialectNamed(Name)); }
    py::object StringDelimiters() const { return Piece(Component().StringDelimiters()); }
    void SetStringDelimiters(py::handle Value) {
        bool Ignored = false;
        Component().SetStringDelimiters(BytesOf(Value, Ignored));
    }
    py::object SpecialCharacters() const { return Piece(Component().SpecialCharacters()); }
    void SetSpecialCharacters(py::handle Value) {
        bool Ignored = false;
        Component().SetSpecialCharacters(BytesOf(Value, Ignored));
    }
    py::list StatementDelimiters() const {
        py::list List;
        for (const std::string& D : Component().StatementDelimiters())
            List.append(Piece(D));
        return List;
    }
    void SetStatementDelimiters(py::iterable Values) {
        TStringList List;
        for (py::handle Value : Values) {
            bool Ignored = false;
            List.push_back(BytesOf(Value, Ignored));
        }
        Component().SetStatementDelimiters(List);
    }
    TQueryParserComp& Component() {
        CheckThread();
        return FParser;
    }
    const TQueryParserComp& Component() const {
        CheckThread();
        return FParser;
    }

    // Scans; the callback may run meanwhile, and in it another thread may take the GIL.
    template <typename Scan> auto Scanning(Scan&& Step) {
        CheckThread();
        const unsigned long Me = PyThread_get_thread_ident();
        struct Inside {
            TPyParser& Self;
            ~Inside() { --Self.FDepth; }
        } Guard{*this};
        if (FDepth++ == 0) FOwner = Me;
        return Step(FParser);
    }

    // The handler calls the callback stored in Self's __dict__ (borrowed: Self owns us).
    void Listen(PyObject* Self, bool On) {
        if (!On) {
            Component().SetOnStatementDelimiter(nullptr);
            return;
        }
        Component().SetOnStatementDelimiter([this, Self](TComponent*, const std::string& Text) {
            const py::object Callback = py::handle(Self).attr("__dict__")["_on_statement"];
            // (The component does not follow where the code starts, nor what is left open.)
            Callback(MakeStatement(
                Piece(Text), py::int_(StatementOffset()), py::int_(FParser.StatementLine()),
                FParser.CopyData().empty() ? py::none() : Piece(FParser.CopyData()), py::none(),
                py::none(), py::none(), py::none(), py::none()));
        });
    }

    py::object Token() const { return Piece(Component().Token()); }
    py::object NextWord() {
        return Scanning([this](TQueryParserComp& P) { return Piece(P.NextWord()); });
    }
    void NextToken() {
        Scanning([](TQueryParserComp& P) { P.NextToken(); });
    }
    std::size_t StatementOffset() {
        const std::size_t Byte = Component().StatementOffset();
        return FAsText ? FPoints.At(Component().TextToParse(), Byte) : Byte;
    }
    py::object CopyData() const { return Piece(Component().CopyData()); }
    py::object SentStatement() const { return Piece(Component().SentStatement()); }
    py::dict Variables() const {
        py::dict Values;
        for (const auto& [Name, Value] : Component().StartingVariables())
            Values[Piece(Name)] = Piece(Value);
        return Values;
    }
    void SetVariables(py::handle Mapping) {
        Component().SetStartingVariables(VariablesOf(Mapping));
    }
    py::object QuoteChar() const {
        const char C = Component().QuoteChar();
        return C == '\0' ? Piece("") : Piece(std::string_view(&C, 1));
    }

private:
    py::object Piece(std::string_view Bytes) const { return PieceOf(Bytes, FAsText); }

    // The component is used from one thread at a time. Python code run by the callback lets
    // other threads take the GIL; one that used this parser then would change it under the
    // report under way (and its pointers into it), so it is refused. The thread inside may
    // use it again from its callback.
    void CheckThread() const {
        if (FDepth > 0 && FOwner != PyThread_get_thread_ident())
            throw std::runtime_error(
                "this Parser is in use by another thread (a Parser is used from one thread at "
                "a time)");
    }

    TQueryParserComp FParser;
    std::size_t FDepth = 0;   // scans under way in the owner's thread
    unsigned long FOwner = 0; // the thread they run in
    bool FAsText = true;
    TCodePoints FPoints;
};

} // namespace

PYBIND11_MODULE(_core, Module) {
    Module.doc() = "The C++ parser under sqlscriptsplit; use the sqlscriptsplit package.";
    Module.attr("__version__") = SQLSCRIPTSPLIT_VERSION;
    py::list Names;
    for (int D = 0; D < TQueryParserComp::DialectCount(); ++D)
        Names.append(TQueryParserComp::DialectName(static_cast<TSQLDialect>(D)));
    Module.attr("DIALECTS") = py::tuple(Names);
    py::register_exception<Exception>(Module, "ParserError", PyExc_ValueError);

    const py::object NamedTuple = py::module_::import("collections").attr("namedtuple");
    py::object Statement =
        NamedTuple("Statement",
                   py::make_tuple("text", "offset", "line", "data", "code_offset", "code_line",
                                  "complete", "open_offset", "open_line"),
                   // (Code that made one of the first four goes on working.)
                   py::arg("defaults") =
                       py::make_tuple(py::none(), py::none(), py::none(), py::none(), py::none()),
                   py::arg("module") = "sqlscriptsplit");
    Statement.attr("__doc__") =
        "A statement of a script: its text, where it starts (offset in characters of a str, "
        "bytes of bytes; line from 1), for a PostgreSQL COPY ... FROM STDIN its data lines "
        "(else None), where its code starts after the comments before it (code_offset, "
        "code_line), whether it is complete (False when the script ended inside a string, "
        "comment, quoted body or unit) and then where that began (open_offset, open_line; "
        "else None). A Parser's callback gets None for the last five.";
    Module.attr("Statement") = Statement;
    StatementType = reinterpret_cast<PyTypeObject*>(Statement.release().ptr());
    py::object Command = NamedTuple("Command", py::make_tuple("text", "offset", "line"),
                                    py::arg("module") = "sqlscriptsplit");
    Command.attr("__doc__") =
        "A command of the database's client (psql's \\set, MySQL's DELIMITER, ...) that runs: "
        "its text and where it starts, as a Statement's.";
    Module.attr("Command") = Command;
    CommandType = reinterpret_cast<PyTypeObject*>(Command.release().ptr());

    py::enum_<TTokenKind>(Module, "TokenKind", py::arithmetic(), "What a token is.")
        .value("STRING", tkString)
        .value("WORD", tkWord)
        .value("COMMENT_DELIMITER", tkCommentDelimiter)
        .value("SEPARATOR", tkSeparator)
        .value("SPECIAL_CHAR", tkSpecialChar)
        .value("STATEMENT_DELIMITER", tkStatementDelimiter)
        .value("COMMENT", tkComment)
        .value("CLIENT_COMMAND", tkClientCommand)
        .value("COPY_DATA", tkCopyData);

    py::object Guess = NamedTuple("DialectGuess", py::make_tuple("dialect", "line", "marker"),
                                  py::arg("module") = "sqlscriptsplit");
    Guess.attr("__doc__") = "What a script's first part tells of its dialect: the dialect's name, "
                            "and the line and text of the mark that tells (0 and '' for none).";
    Module.attr("DialectGuess") = Guess;
    Module.def(
        "guess_dialect",
        [Guess](py::handle Script) {
            bool AsText = false;
            const std::string Bytes = BytesOf(Script, AsText);
            const sqlscriptsplit::DialectGuess G = sqlscriptsplit::GuessDialect(Bytes);
            return Guess(TQueryParserComp::DialectName(G.Dialect), G.Line,
                         PieceOf(G.Marker, AsText));
        },
        py::arg("script"), "The dialect a script's first part shows; see sqlscriptsplit.");
    Module.def("split", &Split, py::arg("script"), py::arg("dialect"), py::arg("variables"),
               py::arg("sent"), py::arg("getenv"), py::arg("commands"),
               "The statements of a script; see sqlscriptsplit.split.");

    py::class_<TPyReader>(Module, "Reader")
        .def(py::init([](py::object NextPiece, bool AsText, const std::string& Dialect,
                         py::handle Variables, bool Sent, bool Environment, bool Commands) {
            return std::make_unique<TPyReader>(
                std::move(NextPiece), AsText,
                OptionsOf(Dialect, Variables, Sent, Environment, Commands));
        }))
        .def("__iter__", [](py::object Self) { return Self; })
        .def("__next__", &TPyReader::Next);

    using P = TPyParser;
    py::class_<P>(Module, "Parser", py::dynamic_attr())
        .def(py::init<>())
        .def_property("text", &P::Text, &P::SetText,
                      "The script (str or bytes); setting it starts the scan again.")
        .def_property("dialect", &P::Dialect, &P::SetDialect,
                      "Whose rules apply; setting it sets the three character settings too.")
        .def_property("string_delimiters", &P::StringDelimiters, &P::SetStringDelimiters,
                      "The characters that open and close a string.")
        .def_property("special_characters", &P::SpecialCharacters, &P::SetSpecialCharacters,
                      "The characters that are a token of their own.")
        .def_property("statement_delimiters", &P::StatementDelimiters, &P::SetStatementDelimiters,
                      "The tokens that end a statement (a list; a-z and A-Z alike).")
        .def_property(
            "strip_quotes", [](const P& Self) { return Self.Component().RemoveStrDelimiter(); },
            [](P& Self, bool Value) { Self.Component().SetRemoveStrDelimiter(Value); },
            "A string token without its quotes (a doubled quote made one).")
        .def_property(
            "count_from_statement",
            [](const P& Self) { return Self.Component().CountFromStatement(); },
            [](P& Self, bool Value) { Self.Component().SetCountFromStatement(Value); },
            "word_count starts again with each statement.")
        .def_property(
            "eof_ends_statement",
            [](const P& Self) { return Self.Component().IsEOFStmtDelimiter(); },
            [](P& Self, bool Value) { Self.Component().SetIsEOFStmtDelimiter(Value); },
            "The text after the last delimiter is a statement too.")
        .def("_listen", [](py::object Self, bool On) { Self.cast<P&>().Listen(Self.ptr(), On); })
        .def_property_readonly("token", &P::Token, "The last token's text.")
        .def_property_readonly(
            "token_kind", [](const P& Self) { return Self.Component().TokenKind(); },
            "What the last token is.")
        .def_property_readonly(
            "word_count", [](const P& Self) { return Self.Component().WordCount(); },
            "Words so far (of the statement, with count_from_statement).")
        .def_property_readonly("quote_char", &P::QuoteChar, "The quote of the last string.")
        .def_property_readonly(
            "at_end", [](const P& Self) { return Self.Component().EndOfText(); },
            "Whether the scan is over.")
        .def_property_readonly("statement_offset", &P::StatementOffset,
                               "During on_statement: where the statement starts.")
        .def_property_readonly(
            "statement_line", [](const P& Self) { return Self.Component().StatementLine(); },
            "During on_statement: its first line, from 1.")
        .def_property_readonly("copy_data", &P::CopyData,
                               "During on_statement: the data of a COPY ... FROM STDIN.")
        .def("sent_statement", &P::SentStatement,
             "During on_statement: the statement as psql sends it (variables put in).")
        .def_property("variables", &P::Variables, &P::SetVariables,
                      "psql's variables at the start (a dict); \\set in the script changes "
                      "them from there.")
        .def_property(
            "reads_environment", [](const P& Self) { return Self.Component().ReadsEnvironment(); },
            [](P& Self, bool Value) { Self.Component().SetReadsEnvironment(Value); },
            "Whether \\getenv may read the process environment.")
        .def("next_token", &P::NextToken, "Scans one token.")
        .def("next_word", &P::NextWord,
             "Scans up to the next word and gives it (empty at the end).")
        .def(
            "reset", [](P& Self) { Self.Component().Reset(); }, "Starts the scan again.");
}
