"""Split SQL scripts into statements as each database's own client does.

>>> import sqlscriptsplit
>>> [s.text for s in sqlscriptsplit.split("select 1;\\nselect 'a;b';\\n-- c\\n")]
['select 1', "select 'a;b'"]

A script is a ``str`` or ``bytes``. A ``str`` is encoded as UTF-8 for the scanner, which works
on bytes, and every position given back counts characters (code points); with ``bytes`` they
count bytes, and the texts given back are ``bytes`` too.

Dialects: ``"standard"`` (the default: plain SQL, '...' strings, "..." names, -- and /* */
comments, ";" ends a statement), ``"sqlite"``, ``"postgresql"``, ``"mysql"``, ``"tsql"``,
``"oracle"`` (split as sqlite3, psql, mysql, sqlcmd and SQL*Plus run a script) and
``"generic"`` (the parser component's own rules).
"""

from __future__ import annotations

import itertools
import os
from typing import Callable, Iterable, Iterator, Mapping, NamedTuple, Optional, Union

from . import _core
from ._core import Command, DialectGuess, ParserError, Statement, TokenKind

__all__ = [
    "Command",
    "DIALECTS",
    "DialectGuess",
    "Parser",
    "ParserError",
    "Statement",
    "Token",
    "TokenKind",
    "__version__",
    "guess_dialect",
    "iter_split",
    "split",
    "tokens",
]

__version__: str = _core.__version__

DIALECTS: tuple[str, ...] = _core.DIALECTS

Script = Union[str, bytes]


def split(
    script: Script,
    dialect: str = "standard",
    *,
    variables: Optional[Mapping[Script, Script]] = None,
    sent: bool = False,
    getenv: bool = False,
    commands: bool = False,
) -> list[Union[Statement, Command]]:
    """The statements of a script, in order, each a ``Statement(text, offset, line, data,
    code_offset, code_line, complete, open_offset, open_line)``.

    ``offset`` and ``line`` tell where the statement's text starts, comments before its code
    included; ``code_offset`` and ``code_line`` where its code starts (where a server's error
    points). ``complete`` is False for a last statement that the script ended inside a
    string, comment, quoted body or unit (a routine's block, a trigger); ``open_offset`` and
    ``open_line`` then tell where that began (else they are None).

    Statements that hold nothing but blanks and comments are left out. The scan runs without the
    GIL, so other threads go on meanwhile; with ``getenv=True`` it keeps the GIL, since
    another thread may change the environment through ``os.environ``. A script is a ``str``,
    ``bytes`` or any buffer, taken as ``bytes(script)`` takes it.

    In ``"postgresql"``: ``variables`` are psql's variables at the start (psql's ``-v``);
    ``sent=True`` gives each statement's text as psql sends it (variables put in, ``\\;`` as
    ``;``) instead of the script's; ``getenv=True`` lets ``\\getenv`` read the environment.
    In another dialect they change nothing, and a ``UserWarning`` says so; a variable's name
    psql refuses raises ``ParserError``.

    ``commands=True`` gives the client's own commands that run as well (psql's ``\\set``,
    MySQL's ``DELIMITER``, sqlite3's ``.mode``, ...), each a ``Command(text, offset, line)``,
    in order with the statements.
    """
    return _core.split(script, dialect, variables, sent, getenv, commands)


def guess_dialect(script: Script) -> DialectGuess:
    """The dialect whose client's mark comes first in a script's first part (64 KiB tell
    what most scripts can), as ``DialectGuess(dialect, line, marker)``: a dollar quote or a
    ``COPY ... FROM STDIN`` (``"postgresql"``), a backslash command at a line's start
    (``"postgresql"``), a dot command at a line's start (``"sqlite"``), a ``DELIMITER`` line,
    a ``/*!`` comment or ``\\d $$`` (``"mysql"``), a ``GO`` line (``"tsql"``), a line holding
    ``/`` (``"oracle"``); strings and comments aside. With none of them the script is plain
    SQL to every client here: ``"standard"``, line 0.
    """
    return _core.guess_dialect(script)


_PIECE = 1 << 16

Source = Union[str, "os.PathLike[str]", Iterable[Script]]


def iter_split(
    source: Source,
    dialect: str = "standard",
    *,
    variables: Optional[Mapping[Script, Script]] = None,
    sent: bool = False,
    getenv: bool = False,
    commands: bool = False,
) -> Iterator[Union[Statement, Command]]:
    """The statements of a script read piece by piece, as ``split`` gives them for the whole.

    ``source`` is a path (``str`` or path-like: the file is read as bytes, and what is given
    back is ``bytes``), a file object open in binary or text mode (anything with ``read``),
    or an iterable of ``str`` or ``bytes`` pieces (a generator, the lines of a file, the
    chunks of a response). Pieces of ``str`` give ``str`` statements and positions in
    characters; ``bytes`` give ``bytes`` and positions in bytes. However the pieces cut the
    script, the statements are the ones ``split`` gives for the whole of it; what is held is
    the statement under way and the lines after it, so a dump of any size goes through in
    little memory. An error of the source (``OSError`` from ``read``, say) passes out once
    the statements before it that were certain were given. The options are ``split``'s; an
    unknown dialect or a refused variable name raises at once.
    """
    if isinstance(source, (str, os.PathLike)):
        file = open(source, "rb")
        try:
            statements = _reader(file, dialect, variables, sent, getenv, commands)
        except BaseException:
            file.close()
            raise

        def from_file() -> Iterator[Union[Statement, Command]]:
            with file:
                yield from statements

        return from_file()
    return _reader(source, dialect, variables, sent, getenv, commands)


def _reader(source, dialect, variables, sent, getenv, commands) -> Iterator[Union[Statement, Command]]:
    read = getattr(source, "read", None)
    if read is not None:
        pieces = iter(lambda: read(_PIECE), None)
        pieces = itertools.takewhile(bool, pieces)
    else:
        pieces = (piece for piece in source if piece)
    first = next(pieces, None)
    as_text = isinstance(first, str)
    pieces = itertools.chain([first] if first is not None else [], pieces)
    end = "" if as_text else b""

    def next_piece() -> Script:
        piece = next(pieces, end)
        if isinstance(piece, str) != as_text:
            raise TypeError("the pieces of a script are all str or all bytes")
        return piece

    return _core.Reader(next_piece, as_text, dialect, variables, sent, getenv, commands)


class Token(NamedTuple):
    """One token of a script: what it is, and its text."""

    kind: TokenKind
    text: Script


def tokens(script: Script, dialect: str = "standard") -> Iterator[Token]:
    """Every token of a script, in order: words, strings, comments, separators and so on."""
    parser = Parser(script, dialect=dialect)
    if not parser.text:
        return
    while not parser.at_end:
        parser.next_token()
        yield Token(parser.token_kind, parser.token)


class Parser(_core.Parser):
    """The full component: its settings, the statement callback, one token at a time.

    ``Parser(text, dialect=..., on_statement=...)``; every setting may also be changed
    between two calls. ``next_token()`` scans one token (``token``, ``token_kind``,
    ``quote_char`` and ``word_count`` tell about it); when it ends a statement, the
    ``on_statement`` callback is called with a ``Statement``. ``next_word()`` scans up to the
    next word and returns it. ``at_end`` turns true after the last token.

    An exception raised by the callback passes out of ``next_token()`` once the token and
    the parser's state are complete: the next call goes on after the token, and nothing is
    lost. A setting refused by the component raises ``ParserError`` and changes nothing.

    A parser is used from one thread at a time. While one thread is inside ``next_token()``
    or ``next_word()`` (its callback running), any use from another thread raises
    ``RuntimeError``; the callback itself may use the parser, and scan on.

    Settings: ``dialect`` (setting it also sets the three below to the dialect's own),
    ``string_delimiters``, ``special_characters`` (each a string of single-byte
    characters), ``statement_delimiters`` (a list), ``strip_quotes`` (a string token without
    its quotes), ``count_from_statement`` (``word_count`` restarts with each statement) and
    ``eof_ends_statement`` (the text after the last delimiter is a statement too);
    in ``"postgresql"``, ``variables`` (psql's at the start, a dict) and
    ``reads_environment`` (``\\getenv`` may read the environment), and during the callback
    ``sent_statement()`` gives the statement as psql sends it.
    """

    def __init__(
        self,
        text: Script = "",
        *,
        dialect: str = "standard",
        on_statement: Optional[Callable[[Statement], object]] = None,
        eof_ends_statement: bool = True,
    ) -> None:
        super().__init__()
        self.dialect = dialect
        self.text = text
        self.eof_ends_statement = eof_ends_statement
        self.on_statement = on_statement

    @property
    def on_statement(self) -> Optional[Callable[[Statement], object]]:
        """Called with each ``Statement`` found (during ``next_token``), or None."""
        return self.__dict__.get("_on_statement")

    @on_statement.setter
    def on_statement(self, callback: Optional[Callable[[Statement], object]]) -> None:
        self.__dict__["_on_statement"] = callback
        self._listen(callback is not None)

    def __iter__(self) -> Iterator[Token]:
        """The remaining tokens."""
        while not self.at_end:
            self.next_token()
            yield Token(self.token_kind, self.token)

    def __repr__(self) -> str:
        return f"<sqlscriptsplit.Parser dialect={self.dialect!r} at_end={self.at_end}>"
