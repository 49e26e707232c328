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

from typing import Callable, Iterator, Mapping, NamedTuple, Optional, Union

from . import _core
from ._core import Command, ParserError, Statement, TokenKind

__all__ = [
    "Command",
    "DIALECTS",
    "Parser",
    "ParserError",
    "Statement",
    "Token",
    "TokenKind",
    "__version__",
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
    """The statements of a script, in order, each a ``Statement(text, offset, line, data)``.

    Statements that hold nothing but blanks and comments are left out (except with the
    ``"generic"`` rules, which report comments as statements). The scan runs without the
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
