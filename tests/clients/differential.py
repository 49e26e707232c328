#!/usr/bin/env python3
"""The dialects against the real clients: generated scripts run through sqlite3, psql with a
private PostgreSQL server and the MariaDB client with a private MariaDB server, and split by
sqlsplit; what each client ran must be what sqlsplit split.

Every statement the generator writes leaves its mark in a table `log` (an id, in the order
run); a statement of sqlsplit's must be one of the generated statements, and the ids of the
statements it split, in order, must be the ids the client logged. So a statement cut in two,
two run as one, or one lost shows, whatever the client printed. Each script also goes through
sqlsplit's standard input in small writes of random sizes, so that it reads the script in
pieces: what it writes must be what it wrote for the whole file.

Servers live in a temporary folder, listen on a Unix socket only, and are stopped at the end,
also on failure. Usage: differential.py SQLSPLIT [--scripts N] [--seed S] [--clients ...]
"""

from __future__ import annotations

import argparse
import collections
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from typing import Callable

TIMEOUT = 120


@dataclass
class Script:
    text: str = ""
    # statement text (blanks collapsed) -> the ids each statement of that text logs, in the
    # order they come (a text may come more than once)
    statements: dict[str, list[list[int]]] = field(default_factory=dict)

    def add(self, text: str, statement: str | None, ids: list[int]) -> None:
        self.text += text
        if statement is not None:
            self.expect(statement, ids)

    def expect(self, statement: str, ids: list[int]) -> None:
        self.statements.setdefault(normal(statement), []).append(ids)

    def expected(self) -> collections.Counter:
        """The statements its client runs, as normal() writes them, each with its count."""
        return collections.Counter({text: len(each) for text, each in self.statements.items()})


def found(texts: list[str]) -> collections.Counter:
    """A splitter's statements as Script.expected() counts them (empty ones aside)."""
    return collections.Counter(t for t in map(normal, texts) if t)


def normal(text: str) -> str:
    """A statement's code: blanks collapsed, the comments before it gone (the clients send
    them, or not, each its own way; they run nothing)."""
    text = text.strip()
    while True:
        if text.startswith("--") or text.startswith("#"):
            end = text.find("\n")
            text = "" if end < 0 else text[end + 1:].lstrip()
        elif text.startswith("/*") and not text.startswith("/*!"):
            depth, i = 0, 0
            while i < len(text):
                if text.startswith("/*", i):
                    depth, i = depth + 1, i + 2
                elif text.startswith("*/", i):
                    depth, i = depth - 1, i + 2
                    if depth == 0:
                        break
                else:
                    i += 1
            text = text[i:].lstrip()
        else:
            return " ".join(text.split())


# ---------------------------------------------------------------------------------------
# Fragments: each writes some text and says which statements it holds and what they log.

def literal_common(r: random.Random) -> str:
    return r.choice(["'a;b'", "'it''s; here'", "'two\nlines;'", "'--;'", "'/* ; */'", "''"])


def noise(r: random.Random, dialect: str) -> str:
    choices = ["\n", " ", "-- a comment; with ;\n", "/* block ; comment */ ", "\n\n"]
    if dialect == "mysql":
        choices += ["# hash; comment\n", "-- \n"]
    if dialect == "postgresql":
        choices += ["/* outer /* nested ; */ still ; */ "]
    return "".join(r.choice(choices) for _ in range(r.randint(0, 2)))


def plain_insert(r: random.Random, s: Script, n: int, dialect: str) -> None:
    lit = literal_common(r)
    if dialect == "postgresql":
        lit = r.choice([lit, "$$x;y$$", "$tag$a $$ ; b$tag$", "E'it\\'s;'"])
    if dialect == "mysql":
        lit = r.choice([lit, "'it\\'s; x'", "\"dq; \\\" x\"", "'back\\\\'"])
    if dialect == "sqlite":
        lit = r.choice([lit, "(SELECT 'x;' AS [a;b])", "(SELECT 'y' AS `c;d`)"])
    spread = r.choice([" ", "\n  "])
    stmt = f"INSERT INTO log (id, v){spread}VALUES ({n}, {lit})"
    s.add(stmt + ";", stmt, [n])


def sqlite_trigger(r: random.Random, s: Script, n: int) -> None:
    temp = r.choice(["", "TEMP ", "TEMPORARY "])
    explain = r.choice(["", "", "EXPLAIN ", "EXPLAIN QUERY PLAN "])
    create = (f"{explain}CREATE {temp}TRIGGER trg_{n} AFTER INSERT ON log WHEN new.id = -{n}\n"
              f"BEGIN\n  INSERT INTO log (id, v) VALUES ({n}, 'in; trigger');\n"
              f"  SELECT CASE WHEN 1 THEN 'END;' ELSE 2 END;\nEND")
    s.add(create + ";\n", create, [])
    fire = f"INSERT INTO log (id, v) VALUES (-{n}, 'fire')"
    # an explained trigger is never made, so nothing fires it
    s.add(fire + ";", fire, [-n] if explain else [-n, n])


def sqlite_dot(r: random.Random, s: Script, n: int) -> None:
    # The shell's commands start a line (SQL there would only make an error).
    start = "" if s.text.endswith("\n") or not s.text else "\n"
    s.add(start + r.choice([".print a; b\n", "# shell comment; x\n", ".timeout 100\n"]), None, [])


def pg_copy(r: random.Random, s: Script, n: int) -> None:
    stmt = "COPY log (id, v) FROM STDIN"
    # The rest of the COPY's line runs after it: a whole statement, or one that goes on after
    # the data.
    after = f"INSERT INTO log (id, v) VALUES ({n + 1}, 'after')"
    rest, tail = r.choice([("", ""), (f" {after};", ""),
                           (" INSERT INTO log (id, v)", f"VALUES ({n + 1}, 'after');\n")])
    head, sent = r.choice([
        (stmt, stmt),
        # combined with another query by "\;", or STDIN a variable's value
        (f"SELECT 1 \\; {stmt}", f"SELECT 1 ; {stmt}"),
        (f"\\set src_{n} STDIN\nCOPY log (id, v) FROM :src_{n}", stmt),
    ])
    s.add(head + ";" + rest + f"\n{n}\tdata; with ;\n\\.\n" + tail, sent, [n])
    if rest:
        s.expect(after, [n + 1])


def pg_commands(r: random.Random, s: Script, n: int) -> None:
    kind = r.randint(0, 4)
    # psql joins what follows "\\" to a comment left in its buffer with a blank, not a line
    # break, so a "--" comment there swallows the statement (the README lists it).
    lines = s.text.rstrip("\n").split("\n")
    if kind == 0 and "--" in lines[-1]:
        kind = 2
    if kind == 0:
        stmt = f"INSERT INTO log (id, v) VALUES ({n}, 'x')"
        s.add(f"\\echo hello \\\\ {stmt};", stmt, [n])
    elif kind == 1:
        s.add(f"INSERT INTO log (id, v) \\echo in the middle\nVALUES ({n}, 'y');",
              f"INSERT INTO log (id, v) VALUES ({n}, 'y')", [n])
    elif kind == 2:
        stmt = f"INSERT INTO log (id, v) VALUES ({n}, 'z')"
        s.add(f"{stmt} \\g\n", stmt, [n])
    elif kind == 3:
        s.add(f"INSERT INTO log (id, v) VALUES ({n}, 'never') \\r\n", None, [])
    else:
        stmt = f"INSERT INTO log (id, v) VALUES ({n}, 'w') \\; INSERT INTO log (id, v) VALUES ({n + 1}, 'v')"
        # sqlsplit writes the statement as psql sends it: "\;" as ";"
        s.add(stmt + ";", stmt.replace("\\;", ";"), [n, n + 1])


def pg_conditional(r: random.Random, s: Script, n: int) -> None:
    first = r.choice(["true", "t", "on", "1", "YES", "false", "of", "0", "no", "2"])
    runs_first = first.lower() in ("true", "t", "on", "1", "yes")
    second = r.choice(["true", "off"])
    # Sometimes inside blocks deeper than 64 levels, which psql follows at any depth.
    depth = r.choice([0, 0, 0, 65])
    s.add("\\if true\n" * depth, None, [])
    s.add(f"\\if {first}\n", None, [])
    stmt = f"INSERT INTO log (id, v) VALUES ({n}, 'if')"
    s.add(stmt + ";\n", stmt if runs_first else None, [n])
    s.add(f"\\elif {second}\n", None, [])
    stmt = f"INSERT INTO log (id, v) VALUES ({n + 1}, 'elif')"
    s.add(stmt + ";\n", stmt if not runs_first and second == "true" else None, [n + 1])
    s.add("\\else\n", None, [])
    else_runs = not runs_first and second != "true"
    stmt = f"INSERT INTO log (id, v) VALUES ({n + 2}, 'else')"
    s.add(stmt + ";\n", stmt if else_runs else None, [n + 2])
    if r.random() < 0.3:
        # After \else, psql reports \else and \elif as errors and ignores them.
        s.add(r.choice(["\\else\n", "\\elif true\n", "\\elif false\n"]), None, [])
        stmt = f"INSERT INTO log (id, v) VALUES ({n + 3}, 'after else')"
        s.add(stmt + ";\n", stmt if else_runs else None, [n + 3])
    s.add("\\endif\n" + "\\endif\n" * depth, None, [])


def pg_spanning_branch(r: random.Random, s: Script, n: int) -> None:
    # A statement goes on after lines that do not run; their ";" and "\\g" end nothing.
    start = "" if s.text.endswith("\n") or not s.text else "\n"
    skipped = r.choice(["; SELECT 1/0;", "\\g", "'a;'; \\r"])
    s.add(f"{start}INSERT INTO log (id, v) VALUES ({n}, 'span'\n\\if false\n{skipped}\n"
          f"\\endif\n);\n", f"INSERT INTO log (id, v) VALUES ({n}, 'span' )", [n])


def pg_string_escapes(r: random.Random, s: Script, n: int) -> None:
    off = r.choice(["SET standard_conforming_strings = off", "SET standard_conforming_strings TO 0",
                    "set session standard_conforming_strings to 'false'",
                    "SET /* c */ standard_conforming_strings -- x\n = of",
                    "SET \"standard_conforming_strings\" TO \"off\""])
    on = r.choice(["SET standard_conforming_strings = on", "RESET standard_conforming_strings",
                   "SET standard_conforming_strings TO DEFAULT", "DISCARD ALL",
                   "SELECT pg_catalog.set_config('standard_conforming_strings', 'on', false)"])
    stmt = f"INSERT INTO log (id, v) VALUES ({n}, 'it\\'s; \\\\ x')"
    plain = f"INSERT INTO log (id, v) VALUES ({n + 1}, 'y\\')"  # a backslash that escapes nothing
    kind = r.randint(0, 4)
    if kind == 3:  # N'...' is a name and a string to psql: it follows the session too
        stmt = stmt.replace("'it", "N'it")
    if kind in (0, 3):
        s.add(f"{off};\n", off, [])
        s.add(stmt + ";\n", stmt, [n])
        s.add(f"{on};\n", on, [])
    elif kind == 1:  # SET LOCAL: to the end of the transaction
        local = off.replace("SET ", "SET LOCAL ").replace("set session", "set local")
        end = r.choice(["COMMIT", "END", "ROLLBACK"])
        s.add(f"BEGIN;\n{local};\n", "BEGIN", [])
        s.expect(local, [])
        s.add(stmt + ";\n", stmt, [] if end == "ROLLBACK" else [n])  # its id rolled back too
        s.add(f"{end};\n", end, [])
    elif kind == 2:  # a transaction's SET undone by ROLLBACK
        s.add(f"BEGIN;\n{off};\nROLLBACK;\n", "BEGIN", [])
        s.expect(off, [])
        s.expect("ROLLBACK", [])
    else:  # psql begins the transaction itself with AUTOCOMMIT off: SET LOCAL lasts to COMMIT
        local = off.replace("SET ", "SET LOCAL ").replace("set session", "set local")
        s.add(f"\\set AUTOCOMMIT off\n{local};\n", local, [])
        s.add(stmt + ";\n", stmt, [n])
        s.add("COMMIT;\n\\set AUTOCOMMIT on\n", "COMMIT", [])
    s.add(plain + ";\n", plain, [n + 1])


def pg_variables(r: random.Random, s: Script, n: int) -> None:
    # Values with what would end or open something in SQL: a variable's value is sent as it is.
    word = r.choice(["plain", "it''s; x", "back\\\\slash", "two words"])
    sent_word = word.replace("''", "'").replace("\\\\", "\\")
    if "\\" in sent_word:
        literal = " E'" + sent_word.replace("\\", "\\\\").replace("'", "''") + "'"
    else:
        literal = "'" + sent_word.replace("'", "''") + "'"
    s.add(f"\\set id_{n} {n}\n\\set word_{n} '{word}'\n\\set tbl log\n", None, [])
    form = r.randint(0, 5)
    if form == 0:
        stmt = f"INSERT INTO :tbl (id, v) VALUES (:id_{n}, :'word_{n}')"
        sent = f"INSERT INTO log (id, v) VALUES ({n}, {literal})"
    elif form == 1:
        stmt = f"INSERT INTO :\"tbl\" (id, v) VALUES (:id_{n}::int, ':id_{n}' || :{{?id_{n}}})"
        sent = f"INSERT INTO \"log\" (id, v) VALUES ({n}::int, ':id_{n}' || TRUE)"
    elif form == 2:  # a \set in the middle changes only what follows it
        stmt = f"INSERT INTO log (id, v) VALUES (:id_{n} \\set id_{n} 0\n, :'word_{n}')"
        sent = f"INSERT INTO log (id, v) VALUES ({n} \n, {literal})"
    elif form == 3:  # no variable inside a string
        stmt = f"INSERT INTO log (id, v) VALUES (:id_{n} + 0, ':word_{n}' || :{{?nope_{n}}})"
        sent = f"INSERT INTO log (id, v) VALUES ({n} + 0, ':word_{n}' || FALSE)"
    elif form == 4:  # a value that names a variable: psql puts that one in as well
        s.add(f"\\set outer_{n} ':id_{n}'\n", None, [])
        stmt = f"INSERT INTO log (id, v) VALUES (:outer_{n}, 'nested')"
        sent = f"INSERT INTO log (id, v) VALUES ({n}, 'nested')"
    else:  # what \gset sets cannot be known here: it stays as written, psql puts it in
        s.add(f"SELECT {n} AS got_{n} \\gset\n", f"SELECT {n} AS got_{n}", [])
        stmt = f"INSERT INTO log (id, v) VALUES (:got_{n}, 'gset')"
        sent = stmt
    s.add(stmt + ";\n", sent, [n])
    flag = r.choice(["on", "off", "0", "yes"])
    s.add(f"\\set flag_{n} {flag}\n\\if :flag_{n}\n", None, [])
    stmt = f"INSERT INTO log (id, v) VALUES ({n + 1}, 'flag')"
    runs = flag in ("on", "yes")
    s.add(stmt + ";\n\\endif\n\\unset tbl\n", stmt if runs else None, [n + 1])


def pg_function(r: random.Random, s: Script, n: int) -> None:
    create = (f"CREATE FUNCTION f_{n}() RETURNS int LANGUAGE sql\nBEGIN ATOMIC\n"
              f"  SELECT 1;\n  SELECT CASE WHEN true THEN {n} END;\nEND")
    s.add(create + ";\n", create, [])
    call = f"INSERT INTO log (id, v) VALUES (f_{n}(), 'fn')"
    s.add(call + ";", call, [n])


def mysql_procedure(r: random.Random, s: Script, n: int) -> None:
    delim = r.choice(["//", "$$", "'//'", "\"@@\"", "/\\/", "'$\\$'"])
    bare = delim.strip("'\"").replace("\\", "")  # a backslash takes the character after it
    body = (f"CREATE PROCEDURE p_{n}()\nBEGIN\n  INSERT INTO log (id, v) VALUES ({n}, 'in;proc');\n"
            f"  SELECT 'x;y';\nEND")
    if s.text.endswith(";") and r.random() < 0.5:
        # After a statement on its line the client takes DELIMITER once ";" ends it.
        s.add(f" DELIMITER {delim};\n{body} {bare}\nDELIMITER ;\n", body, [])
    else:
        start = "" if s.text.endswith("\n") or not s.text else "\n"  # DELIMITER starts a line
        s.add(f"{start}DELIMITER {delim}\n{body} {bare}\nDELIMITER ;\n", body, [])
    call = f"CALL p_{n}()"
    s.add(call + ";", call, [n])


def mysql_client_commands(r: random.Random, s: Script, n: int) -> None:
    """The client's one-letter commands in and between statements, and \\d, DELIMITER's short
    form, anywhere in code. (A refused DELIMITER is an error, which stops the client here.)"""
    head, values = "INSERT INTO log (id, v)", f"VALUES ({n}, 'cmd;')"
    stmt = f"{head} {values}"
    kind = r.choice(["send", "cut", "argument", "clear", "short", "short-inside"])
    if kind == "send":
        s.add(f"{stmt} \\{r.choice('gG')}", stmt, [n])
    elif kind == "cut":  # the statement goes on after the command
        s.add(f"{head} \\{r.choice('ptWwn#')} {values};", stmt, [n])
    elif kind == "argument":  # the line is skipped through the delimiter
        s.add(f"{head} \\u d ; {values};", stmt, [n])
    elif kind == "clear":  # the statement is thrown away
        s.add(f"{head} VALUES ({n}, 'cleared') \\c", None, [])
    elif kind == "short":
        # (Quoted, \\d's delimiter is found inside its quotes: the closing one opens a string.)
        delim = r.choice(["//", "$$", "@@"])
        if r.random() < 0.5:
            s.add("SELECT 0; ", "SELECT 0", [])
        body = (f"CREATE PROCEDURE p_{n}()\nBEGIN\n  {stmt};\nEND")
        s.add(f"\\d {delim}\n{body} {delim}\n\\d ;\n", body, [])
        s.add(f"CALL p_{n}();", f"CALL p_{n}()", [n])
    else:  # in a statement's middle, which goes on
        s.add(f"{head} \\d //\n{values}//\n\\d ;", stmt, [n])


def mysql_bang(r: random.Random, s: Script, n: int) -> None:
    stmt = f"/*! INSERT INTO log (id, v) VALUES ({n}, 'bang') */"
    s.add(stmt + ";", stmt, [n])


FRAGMENTS: dict[str, list[Callable[[random.Random, Script, int], None]]] = {
    "sqlite": [sqlite_trigger, sqlite_dot],
    "postgresql": [pg_copy, pg_commands, pg_function, pg_conditional, pg_string_escapes,
                   pg_variables, pg_spanning_branch],
    "mysql": [mysql_procedure, mysql_bang, mysql_client_commands],
}


# The seed make test holds the clients to (tests/CMakeLists.txt passes it: keep them in step),
# whose scripts the npm package's tests and make bench-js split too.
TEST_SEED = 51218


def scripts_of(dialect: str, count: int, seed: int) -> list[Script]:
    """The scripts main() holds a client to, in its order."""
    r = random.Random(seed)
    return [generate(r, dialect) for _ in range(count)]


def generate(r: random.Random, dialect: str) -> Script:
    s = Script()
    n = 1
    for _ in range(r.randint(3, 14)):
        s.add(noise(r, dialect), None, [])
        if r.random() < 0.4:
            plain_insert(r, s, n, dialect)
        else:
            r.choice(FRAGMENTS[dialect])(r, s, n)
        n += 10
        s.add(r.choice(["\n", " ", "\n\n"]), None, [])
    return s


# ---------------------------------------------------------------------------------------
# The clients, each with its private server.

def run(cmd: list[str], **kw) -> subprocess.CompletedProcess:
    return subprocess.run(cmd, capture_output=True, text=True, timeout=TIMEOUT, **kw)


class SQLite:
    name = "sqlite"

    def __init__(self, folder: str) -> None:
        self.folder = folder
        self.version = run(["sqlite3", "--version"]).stdout.split()[0]

    def ids(self, script: str) -> list[int]:
        db = os.path.join(self.folder, "s.db")
        if os.path.exists(db):
            os.remove(db)
        run(["sqlite3", db, "CREATE TABLE log (seq INTEGER PRIMARY KEY, id INTEGER, v TEXT);"])
        run(["sqlite3", db], input=script)
        out = run(["sqlite3", db, "SELECT id FROM log ORDER BY seq;"]).stdout
        return [int(x) for x in out.split()]

    def stop(self) -> None:
        pass


class PostgreSQL:
    name = "postgresql"

    def __init__(self, folder: str) -> None:
        # Debian keeps the server's programs out of PATH, under its major version.
        versions = sorted(os.listdir("/usr/lib/postgresql"), key=int)
        bindir = f"/usr/lib/postgresql/{versions[-1]}/bin"
        self.folder = os.path.join(folder, "pg")
        os.makedirs(self.folder)
        # The server refuses to run as root: then it runs as the postgres account.
        self.as_user: list[str] = []
        if os.geteuid() == 0:
            shutil.chown(self.folder, "postgres")
            os.chmod(folder, 0o755)
            self.as_user = ["runuser", "-u", "postgres", "--"]
        data = os.path.join(self.folder, "data")
        self.pg_ctl = [*self.as_user, os.path.join(bindir, "pg_ctl"), "-D", data]
        init = run([*self.as_user, os.path.join(bindir, "initdb"), "-D", data, "-A", "trust",
                    "-U", "postgres"])
        if init.returncode != 0:
            raise RuntimeError("initdb: " + init.stderr)
        start = run([*self.pg_ctl, "-w", "-l", os.path.join(self.folder, "log"), "-o",
                     f"-k {self.folder} -c listen_addresses=''", "start"])
        if start.returncode != 0:
            raise RuntimeError("pg_ctl start: " + start.stderr)
        self.psql = ["psql", "-X", "-q", "-h", self.folder, "-U", "postgres", "-d", "postgres"]
        self.version = re.findall(r"\d+\.\d+", run(["psql", "--version"]).stdout)[0]

    def ids(self, script: str) -> list[int]:
        setup = ("DROP SCHEMA IF EXISTS s CASCADE; CREATE SCHEMA s; SET search_path = s;"
                 "CREATE TABLE s.log (seq serial, id int, v text);")
        run([*self.psql, "-c", setup])
        path = os.path.join(self.folder, "script.sql")
        with open(path, "w") as f:
            f.write(script)
        os.chmod(path, 0o644)
        done = run([*self.psql, "-o", "/dev/null", "-f", path],
                   env={**os.environ, "PGOPTIONS": "-c search_path=s"})
        if "ERROR" in done.stderr:
            raise RuntimeError("psql: " + done.stderr)
        out = run([*self.psql, "-At", "-c", "SELECT id FROM s.log ORDER BY seq"]).stdout
        return [int(x) for x in out.split()]

    def stop(self) -> None:
        run([*self.pg_ctl, "-m", "immediate", "stop"])


class MariaDB:
    name = "mysql"

    def __init__(self, folder: str) -> None:
        self.folder = os.path.join(folder, "my")
        os.makedirs(self.folder)
        data = os.path.join(self.folder, "data")
        self.socket = os.path.join(self.folder, "sock")
        user = ["--user=root"] if os.geteuid() == 0 else []
        init = run(["mariadb-install-db", "--no-defaults", f"--datadir={data}", *user,
                    "--auth-root-authentication-method=normal", "--skip-test-db"])
        if init.returncode != 0:
            raise RuntimeError("mariadb-install-db: " + init.stderr)
        self.server = subprocess.Popen(
            ["mariadbd", "--no-defaults", f"--datadir={data}", f"--socket={self.socket}",
             "--skip-networking", *user, f"--pid-file={self.folder}/pid",
             f"--log-error={self.folder}/error.log"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.client = ["mariadb", "--no-defaults", "-S", self.socket, "-u", "root"]
        for _ in range(300):
            if run([*self.client, "-e", "SELECT 1"]).returncode == 0:
                break
            time.sleep(0.1)
        else:
            raise RuntimeError("mariadbd did not start")
        self.version = run(["mariadb", "--version"]).stdout.split("Distrib ")[-1].split(",")[0]

    def ids(self, script: str) -> list[int]:
        run([*self.client, "-e", "DROP DATABASE IF EXISTS d; CREATE DATABASE d; USE d;"
             "CREATE TABLE log (seq int AUTO_INCREMENT PRIMARY KEY, id int, v text);"])
        done = run([*self.client, "d"], input=script)
        if done.returncode != 0:
            raise RuntimeError("mariadb: " + done.stderr)
        out = run([*self.client, "-N", "-B", "d", "-e", "SELECT id FROM log ORDER BY seq"])
        return [int(x) for x in out.stdout.split()]

    def stop(self) -> None:
        self.server.terminate()
        try:
            self.server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.server.kill()


CLIENTS = {"sqlite": SQLite, "postgresql": PostgreSQL, "mysql": MariaDB}


def ours(sqlsplit: str, dialect: str, script: Script, folder: str) -> list[int] | str:
    path = os.path.join(folder, "ours.sql")
    with open(path, "w") as f:
        f.write(script.text)
    # psql's statements as it sends them, its variables put in.
    sent = ["--sent"] if dialect == "postgresql" else []
    out = run([sqlsplit, "--dialect", dialect, "--format", "json", *sent, path])
    if out.returncode != 0:
        return "sqlsplit failed: " + out.stderr
    piecewise = streamed([sqlsplit, "--dialect", dialect, "--format", "json", *sent],
                         script.text.encode(), random.Random(len(script.text)))
    whole = [{k: v for k, v in json.loads(line).items() if k != "file"}
             for line in out.stdout.splitlines()]
    if piecewise != whole:
        return f"sqlsplit read in pieces split otherwise: {piecewise} for {whole}"
    ids: list[int] = []
    left = {text: list(each) for text, each in script.statements.items()}
    for line in out.stdout.splitlines():
        text = normal(json.loads(line)["text"])
        if not left.get(text):
            return f"split a statement the script does not hold: {text!r}"
        ids += left[text].pop(0)
    return ids


def streamed(command: list[str], data: bytes, r: random.Random) -> list[dict] | str:
    """What sqlsplit writes (its statements, without the file's name) for data written to
    its standard input a few bytes at a time."""
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)

    def feed() -> None:
        at = 0
        try:
            while at < len(data):
                n = r.randint(1, 64)
                proc.stdin.write(data[at:at + n])
                proc.stdin.flush()
                at += n
        finally:
            proc.stdin.close()

    writer = threading.Thread(target=feed)
    writer.start()
    out = proc.stdout.read()
    err = proc.stderr.read()
    writer.join(timeout=TIMEOUT)
    if proc.wait(timeout=TIMEOUT) != 0:
        return "sqlsplit failed on its standard input: " + err.decode()
    return [{k: v for k, v in json.loads(line).items() if k != "file"}
            for line in out.decode().splitlines()]


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("sqlsplit")
    parser.add_argument("--scripts", type=int, default=30)
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--clients", nargs="*", default=list(CLIENTS))
    args = parser.parse_args()
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name in args.clients:
            client = CLIENTS[name](folder)
            try:
                statements = 0
                for k, script in enumerate(scripts_of(name, args.scripts, args.seed)):
                    theirs = client.ids(script.text)
                    mine = ours(args.sqlsplit, name, script, folder)
                    statements += len(theirs)
                    if mine != theirs:
                        failures += 1
                        print(f"{name} script {k}: client ran {theirs}, sqlsplit gave {mine}\n"
                              f"--- script ---\n{script.text}\n--------------", file=sys.stderr)
                print(f"{name} ({client.version}): {args.scripts} scripts, {statements} logged "
                      f"statements compared")
            finally:
                client.stop()
    print("disagreements:", failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
