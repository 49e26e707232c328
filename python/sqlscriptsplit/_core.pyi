# Types of the C++ extension module; the package's own names are typed in __init__.py.
from typing import Mapping, NamedTuple, Optional, Union

__version__: str
DIALECTS: tuple[str, ...]

class ParserError(ValueError): ...

class Statement(NamedTuple):
    text: Union[str, bytes]
    offset: int
    line: int
    data: Optional[Union[str, bytes]]

class Command(NamedTuple):
    text: Union[str, bytes]
    offset: int
    line: int

class TokenKind(int):
    STRING: TokenKind
    WORD: TokenKind
    COMMENT_DELIMITER: TokenKind
    SEPARATOR: TokenKind
    SPECIAL_CHAR: TokenKind
    STATEMENT_DELIMITER: TokenKind
    COMMENT: TokenKind
    CLIENT_COMMAND: TokenKind
    COPY_DATA: TokenKind
    @property
    def name(self) -> str: ...
    @property
    def value(self) -> int: ...

def split(
    script: Union[str, bytes],
    dialect: str,
    variables: Optional[Mapping[Union[str, bytes], Union[str, bytes]]],
    sent: bool,
    getenv: bool,
    commands: bool,
) -> list[Union[Statement, Command]]: ...

class Parser:
    text: Union[str, bytes]
    dialect: str
    string_delimiters: Union[str, bytes]
    special_characters: Union[str, bytes]
    statement_delimiters: list[Union[str, bytes]]
    strip_quotes: bool
    count_from_statement: bool
    eof_ends_statement: bool
    variables: dict[Union[str, bytes], Union[str, bytes]]
    reads_environment: bool
    @property
    def token(self) -> Union[str, bytes]: ...
    @property
    def token_kind(self) -> TokenKind: ...
    @property
    def word_count(self) -> int: ...
    @property
    def quote_char(self) -> Union[str, bytes]: ...
    @property
    def at_end(self) -> bool: ...
    @property
    def statement_offset(self) -> int: ...
    @property
    def statement_line(self) -> int: ...
    @property
    def copy_data(self) -> Union[str, bytes]: ...
    def __init__(self) -> None: ...
    def _listen(self, on: bool) -> None: ...
    def sent_statement(self) -> Union[str, bytes]: ...
    def next_token(self) -> None: ...
    def next_word(self) -> Union[str, bytes]: ...
    def reset(self) -> None: ...
