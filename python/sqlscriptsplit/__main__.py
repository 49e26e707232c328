"""python3 -m sqlscriptsplit: what the sqlsplit command does, with the same options and output.

Each file is read as a stream, each statement written once it is certain.

Exit status: 0 all split, 1 a file could not be read (the others are still split) or the
output not written, 2 a wrong command line, 3 with --strict a script ended inside something
left open.
"""

from __future__ import annotations

import argparse
import base64
import json
import os
import sys
from typing import BinaryIO, Optional, Sequence

from . import DIALECTS, Command, Parser, ParserError, __version__, guess_dialect, iter_split

_PROG = "python3 -m sqlscriptsplit"


class _Open(Exception):
    """--strict: the script ended inside something left open."""


_HEAD = 1 << 16


def _read(source: BinaryIO, size: int) -> bytes:
    try:
        return source.read(size)
    except OSError as error:
        raise _ReadFailed(error) from error


class _ReadFailed(Exception):
    """A file could not be read (not the output written)."""

    def __init__(self, error: OSError) -> None:
        super().__init__(error.strerror)
        self.strerror = error.strerror

# JSON as sqlsplit writes it: a control character as \\u00XX except \\n, \\r and \\t; a byte
# that is no part of valid UTF-8 as the character of the same value.
_JSON_ESCAPES = {i: f"\\u{i:04x}" for i in list(range(0x20)) + [0x7F]}
_JSON_ESCAPES.update({ord("\n"): "\\n", ord("\r"): "\\r", ord("\t"): "\\t"})
_JSON_ESCAPES.update({ord('"'): '\\"', ord("\\"): "\\\\"})


def _json_string(data: bytes) -> str:
    text = data.decode("utf-8", "surrogateescape")
    # Surrogate escapes stand for the bytes that were no UTF-8: each becomes U+0080..U+00FF.
    text = "".join(chr(ord(c) - 0xDC00) if 0xDC80 <= ord(c) <= 0xDCFF else c for c in text)
    return '"' + text.translate(_JSON_ESCAPES) + '"'


def _json_member(name: str, data: bytes) -> str:
    ""","name":"..." and, where the bytes are no UTF-8, ,"name_base64":"..." with them."""
    member = f',"{name}":{_json_string(data)}'
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        member += f',"{name}_base64":"{base64.b64encode(data).decode("ascii")}"'
    return member


def _write_statements(out: BinaryIO, shown: str, source: BinaryIO, args: argparse.Namespace) -> bool:
    """Writes the statements as they are read; False when one could not be written in the
    format. Raises _Open with --strict for a script left open."""
    all_written = True
    fmt = args.format
    variables = dict(v.split(b"=", 1) for v in args.set)
    # The script's first part, from which its dialect is guessed, or told where the default
    # plainly does not fit it (auto waits for the whole of it; the default's warning takes
    # what the first read gives, so that a statement is written as soon as it came).
    head = b""
    while len(head) < _HEAD:
        piece = _read(source, _HEAD - len(head))
        head += piece
        if not piece or args.dialect != "auto":
            break
    guess = guess_dialect(head)
    dialect = guess.dialect if args.dialect == "auto" else args.dialect
    if args.dialect_given is False and guess.dialect != "standard":
        print(f"{_PROG}: {shown}:{guess.line}: warning: {os.fsdecode(guess.marker)} is the "
              f"{guess.dialect} dialect's; plain SQL splits it otherwise (--dialect "
              f"{guess.dialect}, or auto)", file=sys.stderr)

    class Flushing:
        # What was written goes out before each read, which may wait. (The head first.)
        def __init__(self) -> None:
            self.head = head

        def read(self, size: int) -> bytes:
            if self.head:
                piece, self.head = self.head[:size], self.head[size:]
                return piece
            out.flush()
            return _read(source, size)

    for s in iter_split(Flushing(), dialect, variables=variables, sent=args.sent,
                        getenv=args.getenv, commands=args.commands):
        if isinstance(s, Command):
            if fmt == "text":
                out.write(f"-- {shown}:{s.line} command\n".encode("utf-8", "surrogateescape"))
                out.write(s.text + b"\n")
            else:
                line = ('{"kind":"command"' + _json_member("file", os.fsencode(shown))
                        + f',"line":{s.line},"offset":{s.offset}' + _json_member("text", s.text))
                out.write((line + "}\n").encode("utf-8"))
            continue
        if not s.complete:
            print(f"{_PROG}: {shown}:{s.open_line}: {'' if args.strict else 'warning: '}the "
                  "script ends inside what begins here (a string, comment, quoted body or unit "
                  "left open)", file=sys.stderr)
            if args.strict:
                raise _Open()
        if fmt == "text":
            code = f" (code at line {s.code_line})" if s.code_line != s.line else ""
            out.write(f"-- {shown}:{s.line}{code}\n".encode("utf-8", "surrogateescape"))
            out.write(s.text + b"\n")
        elif fmt == "nul":
            if b"\0" in s.text:  # it would be two statements to the reader
                print(f"python3 -m sqlscriptsplit: {shown}:{s.line}: the statement holds a NUL "
                      "byte, which --format nul cannot write", file=sys.stderr)
                all_written = False
                continue
            out.write(s.text + b"\0")
        else:
            head = '{"kind":"statement"' if args.commands else "{"
            member = _json_member("file", os.fsencode(shown))
            line = (
                head + (member if args.commands else member[1:])
                + f',"line":{s.line},"offset":{s.offset}'
                + f',"code_line":{s.code_line},"code_offset":{s.code_offset}'
                + (',"complete":true' if s.complete else
                   f',"complete":false,"open_line":{s.open_line},"open_offset":{s.open_offset}')
                + _json_member("text", s.text)
            )
            if s.data:
                line += _json_member("data", s.data)
            out.write((line + "}\n").encode("utf-8"))
    return all_written


def _dialect(name: str) -> str:
    """The dialect's own name, from it or another name people give it (as split() takes)."""
    if name == "auto":
        return name
    parser = Parser()
    try:
        parser.dialect = name
    except ValueError:
        raise argparse.ArgumentTypeError(f"unknown dialect: {name}") from None
    return parser.dialect


def _variable(text: str) -> bytes:
    name, equals, _ = text.partition("=")
    if not name or not equals:
        raise argparse.ArgumentTypeError(f"--set needs NAME=VALUE: {text}")
    try:  # (psql refuses the name too)
        Parser().variables = {os.fsencode(name): b""}
    except ParserError:
        raise argparse.ArgumentTypeError(f"invalid variable name: {text}") from None
    return os.fsencode(text)


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m sqlscriptsplit",
        description="Splits SQL scripts into statements as the database's own client does.",
    )
    parser.add_argument("--dialect", type=_dialect, default=None,
                        help=f"{', '.join(DIALECTS)} (default standard), another name for one, "
                        "or auto (each file's, from the first mark of a client)")
    parser.add_argument("--format", choices=("text", "nul", "json"), default="text")
    parser.add_argument("--set", "-v", action="append", default=[], type=_variable,
                        metavar="NAME=VALUE", help="a psql variable's starting value")
    parser.add_argument("--sent", action="store_true",
                        help="each statement as psql sends it (variables put in)")
    parser.add_argument("--getenv", action="store_true",
                        help="let \\getenv read the environment")
    parser.add_argument("--commands", action="store_true",
                        help="write the client's own commands that run as well")
    parser.add_argument("--strict", action="store_true",
                        help="a script that ends inside something left open is an error "
                        "(exit status 3)")
    parser.add_argument("--version", action="version", version=f"sqlscriptsplit {__version__}")
    parser.add_argument("files", nargs="*", metavar="FILE", help='standard input when none, or "-"')
    args = parser.parse_args(argv)
    args.dialect_given = args.dialect is not None
    if args.dialect is None:
        args.dialect = "standard"
    if args.commands and args.format == "nul":
        parser.error("--commands cannot be told apart from statements in --format nul")
    if args.commands and args.dialect in ("standard", "generic"):
        print(f"{parser.prog}: warning: --commands: the {args.dialect} dialect has no client "
              "commands", file=sys.stderr)

    out = sys.stdout.buffer
    failed = left_open = False
    try:
        for name in args.files or ["-"]:
            shown = "(standard input)" if name == "-" else name
            try:
                file = open(name, "rb") if name != "-" else _unclosed(sys.stdin.buffer)
            except OSError as error:
                print(f"{parser.prog}: {shown}: {error.strerror}", file=sys.stderr)
                failed = True
                continue
            try:
                with file:
                    if not _write_statements(out, shown, file, args):
                        failed = True
            except _Open:
                left_open = True
            except _ReadFailed as error:
                print(f"{parser.prog}: {shown}: {error.strerror}", file=sys.stderr)
                failed = True
            except MemoryError:
                print(f"{parser.prog}: {shown}: out of memory", file=sys.stderr)
                failed = True
        out.flush()
    except BrokenPipeError:
        # The reader went away (| head -1): quietly, and without a second error at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    except OSError as error:
        print(f"{parser.prog}: standard output: {error.strerror}", file=sys.stderr)
        return 1
    return 1 if failed else 3 if left_open else 0


class _unclosed:
    """Standard input for a with statement, which must not close it."""

    def __init__(self, file: BinaryIO) -> None:
        self.file = file

    def read(self, size: int) -> bytes:
        return self.file.read(size)

    def __enter__(self) -> "_unclosed":
        return self

    def __exit__(self, *exc: object) -> None:
        return None


if __name__ == "__main__":
    sys.exit(main())
