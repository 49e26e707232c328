"""The Python package as its users call it, against exact statements, positions and errors."""

from __future__ import annotations

import array
import json
import os
import subprocess
import sys
import threading
import time
import warnings
from pathlib import Path

import pytest

import sqlscriptsplit
from sqlscriptsplit import Command, Parser, ParserError, Statement, TokenKind, split, tokens

# The table every front end is held to (the JavaScript package's tests read it too): each
# statement's text, offset and line, and in some rows its code's offset and line and whether
# it is complete. The non-ASCII rows use characters of one UTF-16 unit, which count alike as
# code points.
SPLIT_ROWS = {
    name: (row["script"], row["options"], [tuple(s) for s in row["statements"]])
    for name, row in json.loads(
        (Path(__file__).parents[2] / "tests" / "data" / "split_cases.json").read_text("utf-8")
    ).items()
}

FIELDS = ("text", "offset", "line", "code_offset", "code_line", "complete")


@pytest.mark.parametrize("script,options,expected", SPLIT_ROWS.values(), ids=SPLIT_ROWS.keys())
def test_split(script, options, expected):
    got = split(script, **options)
    assert [tuple(getattr(s, f) for f in FIELDS[: len(e)]) for s, e in zip(got, expected)] == expected
    assert len(got) == len(expected)
    if not script.isascii():
        return
    # bytes give the same statements as bytes; in ASCII scripts, offsets agree
    got_bytes = split(script.encode(), **options)
    assert [(s.text, s.offset, s.line) for s in got_bytes] == [
        (e[0].encode(), e[1], e[2]) for e in expected
    ]


def test_str_offsets_count_characters_and_bytes_offsets_count_bytes():
    script = "select 'żółć';\nselect '日本';\nselect 3;"
    for s in split(script):
        assert script[s.offset:].startswith(s.text)
    raw = script.encode("utf-8")
    offsets = [s.offset for s in split(raw)]
    assert offsets == [0, raw.index(b"select '\xe6"), raw.index(b"select 3")]
    assert [s.offset for s in split(script)] == [0, 15, 28]


def test_bytes_that_are_no_utf8_stay_bytes():
    script = b"select '\xe9t\xe9';\nselect 2;"
    assert [s.text for s in split(script)] == [b"select '\xe9t\xe9'", b"select 2"]


def test_copy_data_comes_with_its_statement():
    script = "COPY t (a, b) FROM STDIN;\n1\tx;y\n\\.\nSELECT 1;"
    assert split(script, "postgresql") == [
        Statement("COPY t (a, b) FROM STDIN", 0, 1, "1\tx;y\n", 0, 1, True),
        Statement("SELECT 1", 35, 4, None, 35, 4, True),
    ]


def test_a_dialect_answers_to_the_names_people_give_it():
    script = "SELECT $$a;b$$; SELECT 2;"
    for name in ("postgres", "PG", "psql", "PostgreSQL"):
        assert [s.text for s in split(script, name)] == ["SELECT $$a;b$$", "SELECT 2"], name
    assert Parser("x", dialect="MSSQL").dialect == "tsql"


def test_client_commands_come_in_order_with_the_statements():
    script = "\\set a 1\nSELECT 1 \\set b 2\n;\n\\if false\n\\echo no\n\\endif\n"
    assert split(script, "pg", commands=True) == [
        Command("\\set a 1", 0, 1),
        Command("\\set b 2", 18, 2),
        Statement("SELECT 1", 9, 2, None, 9, 2, True),
        Command("\\if false", 29, 4),
        Command("\\endif", 48, 6),
    ]
    assert split(script.encode(), "pg", commands=True)[0] == Command(b"\\set a 1", 0, 1)


def test_psql_options_in_another_dialect_warn():
    with pytest.warns(UserWarning, match="postgresql dialect only"):
        assert [s.text for s in split("SELECT 1;", "mysql", variables={"a": "1"})] == ["SELECT 1"]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        split("SELECT :a;", "pg", variables={"a": "1"}, sent=True)


ERROR_ROWS = {
    "unknown_dialect": (lambda: split("x", dialect="db2"), ValueError, "unknown dialect: 'db2'"),
    "not_text": (lambda: split(42), TypeError, "expected str or bytes, not int"),
    "lone_surrogate": (lambda: split("select '\ud800'"), UnicodeEncodeError, "surrogate"),
    "no_text": (lambda: Parser().next_token(), ParserError,
                "You must set the TextToParse property first."),
    "blank_as_quote": (lambda: setattr(Parser("x"), "string_delimiters", " "), ParserError,
                       "Illegal string delimiter."),
    "quote_as_special": (lambda: setattr(Parser("x"), "special_characters", "'"), ParserError,
                         "Illegal special character."),
    "variable_name_psql_refuses": (lambda: split("x", "pg", variables={"a b": "1"}), ParserError,
                                   "Invalid variable name."),
}


@pytest.mark.parametrize("call,error,message", ERROR_ROWS.values(), ids=ERROR_ROWS.keys())
def test_errors(call, error, message):
    with pytest.raises(error, match=message.replace(".", r"\.").replace("(", r"\(")):
        call()


def test_parser_error_is_one_class_and_a_value_error():
    assert issubclass(ParserError, ValueError)
    parser = Parser("x")
    with pytest.raises(ParserError):
        parser.string_delimiters = " "
    assert parser.string_delimiters == "'\""  # refused: nothing changed


def test_tokens_cover_the_script_with_their_kinds():
    script = "select 'a;b' -- c\n;\n/* d */ x"
    got = list(tokens(script))
    assert "".join(t.text for t in got) == script
    assert [t.kind for t in got if t.kind != TokenKind.SEPARATOR] == [
        TokenKind.WORD, TokenKind.STRING, TokenKind.COMMENT_DELIMITER, TokenKind.COMMENT,
        TokenKind.STATEMENT_DELIMITER, TokenKind.COMMENT_DELIMITER, TokenKind.COMMENT,
        TokenKind.COMMENT_DELIMITER, TokenKind.WORD,
    ]
    assert list(tokens(b"a b"))[0] == (TokenKind.WORD, b"a")
    assert list(tokens("")) == []


def test_parser_settings_words_and_callback():
    found = []
    parser = Parser("Select 'it''s' FROM t GO update x", dialect="generic")
    parser.string_delimiters = "'"
    parser.strip_quotes = True
    parser.statement_delimiters = ["go"]
    parser.on_statement = lambda s: found.append((s, parser.statement_line, parser.word_count))
    words = []
    while not parser.at_end:
        word = parser.next_word()
        if word:
            words.append(word)
    assert words == ["Select", "FROM", "t", "update", "x"]
    assert [s.text for s, _, _ in found] == ["Select 'it''s' FROM t", "update x"]
    assert parser.statement_delimiters == ["go"]
    assert parser.dialect == "generic"


def test_parser_iterates_its_remaining_tokens():
    parser = Parser("a; b")
    assert [t.text for t in parser] == ["a", ";", " ", "b"]
    assert parser.at_end
    parser.reset()
    assert not parser.at_end and next(iter(parser)).text == "a"


def test_callback_exception_passes_out_and_nothing_is_lost():
    seen = []

    def callback(statement):
        seen.append(statement.text)
        if statement.text == "b":
            raise KeyError("from the callback")

    parser = Parser("a; b; c", on_statement=callback)
    with pytest.raises(KeyError, match="from the callback"):
        while not parser.at_end:
            parser.next_token()
    assert parser.token == ";"
    while not parser.at_end:
        parser.next_token()
    assert seen == ["a", "b", "c"]


def test_callback_may_replace_itself():
    first, second = [], []
    parser = Parser("a; b; c")

    def once(statement):
        first.append(statement.text)
        parser.on_statement = second.append

    parser.on_statement = once
    list(parser)
    assert first == ["a"]
    assert [s.text for s in second] == ["b", "c"]


def test_a_parser_its_callback_refers_to_is_collected():
    import gc
    import weakref

    parser = Parser("a;")
    parser.on_statement = lambda s: parser.token
    ref = weakref.ref(parser)
    del parser
    gc.collect()
    assert ref() is None


# Whether another Python thread runs while split() does: split gives the GIL up, except when
# \getenv may read the environment, which another thread may change through os.environ
# (regression: read without the GIL, a racing os.environ could crash the interpreter).
GIL_ROWS = {
    "split_lets_other_threads_run": ({}, True),
    "getenv_keeps_the_gil": ({"dialect": "postgresql", "getenv": True}, False),
}


@pytest.mark.parametrize("options,others_run", GIL_ROWS.values(), ids=GIL_ROWS.keys())
def test_other_threads_during_split(options, others_run):
    # With the switch interval long, another Python thread runs during split only if split
    # gives the GIL up.
    script = "\\getenv v HOME\ninsert into t values (1, 'x;y');\n" * 150_000
    ticks = [0]
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks[0] += 1
            time.sleep(0.0002)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(30)
    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        time.sleep(0.05)  # the ticker is running
        before = ticks[0]
        statements = split(script, **options)
        during = ticks[0] - before
    finally:
        stop.set()
        ticker.join()
        sys.setswitchinterval(interval)
    assert len(statements) == 150_000
    assert (during > 0) == others_run


CLI_SCRIPT = (
    b"\\set ON_ERROR_STOP on\nCOPY t FROM stdin;\n1\tA \"q\"\n\\.\n"
    b"SELECT '\x01\x7f', 'za\xc5\xbc\xc3\xb3\xc5\x82', '\xe9t\xe9';\n-- end\n"
    b"SELECT 'a\0b'; SELECT \"\\\"\t\xff\";\n"
    b"SELECT :a, :'ON_ERROR_STOP', :\"b\";\n"
)


@pytest.mark.skipif("SQLSPLIT" not in os.environ, reason="the sqlsplit program is not given")
@pytest.mark.parametrize("options", [[], ["--format", "nul"], ["--format", "json"],
                                     ["--dialect", "postgresql", "--format", "json"],
                                     ["--dialect", "postgresql", "--sent", "-v", "a=1",
                                      "--set=b=x y", "--getenv"],
                                     ["--dialect", "generic"],
                                     ["--dialect", "pg", "--commands"],
                                     ["--dialect", "postgresql", "--commands", "--format", "json"],
                                     ["--commands"], ["--strict"], ["--strict", "--format", "json"],
                                     ["--dialect", "auto", "--format", "json"]],
                         ids=["text", "nul", "json", "json_postgresql", "postgresql_sent",
                              "generic", "commands", "commands_json", "commands_standard",
                              "strict", "strict_json", "auto"])
def test_module_writes_what_sqlsplit_writes(tmp_path, options):
    (tmp_path / "a.sql").write_bytes(CLI_SCRIPT)
    (tmp_path / "b.sql").write_bytes(b"select 1; select 2")
    # Code after comments, and a string left open at the end.
    (tmp_path / "c.sql").write_bytes(b"-- c\nselect 1;\n/* d */\nselect 'x\n")
    # A mark of MySQL's client: warned of by default, its dialect taken by auto.
    (tmp_path / "d.sql").write_bytes(b"select 1;\nDELIMITER //\nselect 2; select 3//\n")
    files = ["a.sql", "-", "c.sql", "d.sql", "b.sql"]
    ours = subprocess.run([sys.executable, "-m", "sqlscriptsplit", *options, *files],
                          cwd=tmp_path, input=b"x; y", capture_output=True)
    theirs = subprocess.run([os.environ["SQLSPLIT"], *options, *files], cwd=tmp_path,
                            input=b"x; y", capture_output=True)
    assert (ours.returncode, ours.stdout) == (theirs.returncode, theirs.stdout)
    assert ours.stdout
    assert ours.stderr.replace(b"python3 -m sqlscriptsplit", b"sqlsplit") == theirs.stderr


def test_module_names_a_missing_file_and_goes_on(tmp_path):
    (tmp_path / "b.sql").write_bytes(b"select 1;")
    run = subprocess.run([sys.executable, "-m", "sqlscriptsplit", "missing.sql", "b.sql"],
                         cwd=tmp_path, capture_output=True, text=True)
    assert run.returncode == 1
    assert run.stderr == "python3 -m sqlscriptsplit: missing.sql: No such file or directory\n"
    assert run.stdout == "-- b.sql:1\nselect 1\n"


def test_module_ends_quietly_when_the_reader_goes_away(tmp_path):
    (tmp_path / "big.sql").write_text("select 1;\n" * 100_000)
    run = subprocess.run(
        f"{sys.executable} -m sqlscriptsplit big.sql | head -1", shell=True, cwd=tmp_path,
        capture_output=True, text=True)
    assert run.stdout == "-- big.sql:1\n"
    assert run.stderr == ""


def test_module_version():
    run = subprocess.run([sys.executable, "-m", "sqlscriptsplit", "--version"],
                         capture_output=True, text=True)
    assert run.stdout == f"sqlscriptsplit {sqlscriptsplit.__version__}\n"


# A buffer is split as bytes(buffer) has it: in its own order, whatever its strides, item
# size or writability (regression: a strided or reversed view was read as the memory under it).
BUFFER_SCRIPT = b"select 1;select 'a;b';"
BUFFER_ROWS = {
    "reversed_view": lambda s: memoryview(s[::-1])[::-1],
    "strided_view": lambda s: memoryview(bytes(c for b in s for c in (b, ord(";"))))[::2],
    "multi_byte_items": lambda s: array.array("H", s),
    "read_only": lambda s: memoryview(s),
    "writable": bytearray,
}


@pytest.mark.parametrize("make", BUFFER_ROWS.values(), ids=BUFFER_ROWS.keys())
def test_buffers_are_split_as_their_bytes(make):
    view = make(BUFFER_SCRIPT)
    assert bytes(view) == BUFFER_SCRIPT
    assert split(view) == split(BUFFER_SCRIPT)


def test_a_parser_is_refused_to_a_second_thread_during_a_callback():
    # Regression: another thread's next_token() inside the first one's report crashed
    # sent_statement().
    parser = Parser("\\set a 1\nSELECT :a;\n" * 50, dialect="postgresql")
    seen, refused = [], []
    other_done = threading.Event()

    def other():
        try:
            parser.next_token()
        except RuntimeError as error:
            refused.append(str(error))
        other_done.set()

    def on_statement(statement):
        if not refused:
            threading.Thread(target=other).start()
            other_done.wait(5)
        seen.append(parser.sent_statement())

    parser.on_statement = on_statement
    for _ in parser:
        pass
    assert refused and "one thread at a time" in refused[0]
    assert seen == ["SELECT 1"] * 50


def test_a_callback_may_scan_its_own_parser_on():
    parser = Parser("select 1; select 2; select 3;")
    texts = []

    def on_statement(statement):
        texts.append(statement.text)
        if statement.text == "select 1":
            parser.next_token()

    parser.on_statement = on_statement
    for _ in parser:
        pass
    assert texts == ["select 1", "select 2", "select 3"]


def test_module_names_a_file_that_runs_out_of_memory_and_goes_on(tmp_path):
    # A psql variable doubled forty times; the address space is limited so that it runs out.
    resource = pytest.importorskip("resource")
    (tmp_path / "oom.sql").write_text("\\set a x\n" + "\\set a :a:a\n" * 40 + "SELECT :a;\n")
    (tmp_path / "next.sql").write_text("SELECT 2;\n")
    limit = 600 * 1024 * 1024
    run = subprocess.run(
        [sys.executable, "-m", "sqlscriptsplit", "--dialect", "postgresql", "oom.sql", "next.sql"],
        cwd=tmp_path, capture_output=True,
        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
    assert run.returncode == 1
    assert run.stderr == b"python3 -m sqlscriptsplit: oom.sql: out of memory\n"
    assert run.stdout.endswith(b"SELECT 2\n")


# --- iter_split: the same statements from a script read piece by piece -----------------------

STREAM_SCRIPT = (
    "-- head\nselect 'żółć;';\n\\set a 1\nCOPY t FROM stdin;\n1\t2\n\\.\n"
    "DELIMITER //\nselect 1//\nDELIMITER ;\nselect $$ x; $$;\nGO\nselect 2\n"
)


def _random_pieces(text, seed):
    import random
    rng = random.Random(seed)
    at = 0
    while at < len(text):
        n = rng.randint(1, 7)
        yield text[at:at + n]
        at += n


SOURCES = {
    "path": lambda folder, text: _written(folder, text),
    "binary_file": lambda folder, text: open(_written(folder, text), "rb"),
    "text_file": lambda folder, text: open(_written(folder, text), encoding="utf-8"),
    "str_pieces": lambda folder, text: _random_pieces(text, 1),
    "bytes_pieces": lambda folder, text: _random_pieces(text.encode(), 2),
    "lines": lambda folder, text: iter(text.splitlines(keepends=True)),
}


def _written(folder, text):
    path = folder / "script.sql"
    path.write_bytes(text.encode())
    return path


@pytest.mark.parametrize("dialect", sqlscriptsplit.DIALECTS)
@pytest.mark.parametrize("source", SOURCES.keys())
def test_iter_split_gives_what_split_gives(tmp_path, source, dialect):
    made = SOURCES[source](tmp_path, STREAM_SCRIPT)
    as_bytes = source in ("path", "binary_file", "bytes_pieces")
    whole = STREAM_SCRIPT.encode() if as_bytes else STREAM_SCRIPT
    expected = split(whole, dialect, commands=True)
    assert list(sqlscriptsplit.iter_split(made, dialect, commands=True)) == expected
    if hasattr(made, "close"):
        made.close()


@pytest.mark.parametrize("source", SOURCES.keys())
def test_iter_split_of_an_empty_or_blank_script_gives_nothing(tmp_path, source):
    for text in ("", " \n\t", "-- c\n"):
        made = SOURCES[source](tmp_path, text)
        assert list(sqlscriptsplit.iter_split(made)) == []
        if hasattr(made, "close"):
            made.close()


def test_code_place_and_what_is_left_open():
    got = split("select 1; -- one\nselect 'abc;\n", "standard")
    assert got == [
        Statement("select 1", 0, 1, None, 0, 1, True, None, None),
        Statement("-- one\nselect 'abc;", 10, 1, None, 17, 2, False, 24, 2),
    ]


def test_a_source_that_fails_passes_its_error_after_the_statements_before_it():
    def failing():
        yield "select 1;\n" * 3000
        raise OSError("connection reset")

    given = []
    with pytest.raises(OSError, match="connection reset"):
        for s in sqlscriptsplit.iter_split(failing()):
            given.append(s.text)
    assert len(given) > 2990 and given == ["select 1"] * len(given)


@pytest.mark.parametrize(
    "call,error",
    [
        (lambda: sqlscriptsplit.iter_split(["select 1;\n", b"select 2;"]).__next__(), TypeError),
        (lambda: sqlscriptsplit.iter_split(["x"], "klingon"), ValueError),
        (lambda: sqlscriptsplit.iter_split(["x"], "pg", variables={"a b": "1"}), ParserError),
        (lambda: sqlscriptsplit.iter_split("/no/such/file.sql"), FileNotFoundError),
    ],
    ids=["str_and_bytes_mixed", "unknown_dialect", "refused_variable", "missing_file"],
)
def test_iter_split_refuses_at_once(call, error):
    with pytest.raises(error):
        call()


@pytest.mark.parametrize(
    "script,expected",
    [
        ("select 1;\n", ("standard", 0, "")),
        ("select 1;\nselect $$a;b$$;\n", ("postgresql", 2, "$$")),
        (b"select 1\nGO\n", ("tsql", 2, b"GO")),
        ("select '$$';\n-- GO\n", ("standard", 0, "")),
    ],
    ids=["plain", "dollar_quote", "go_line_in_bytes", "marks_in_strings_and_comments"],
)
def test_guess_dialect(script, expected):
    assert tuple(sqlscriptsplit.guess_dialect(script)) == expected
