#!/usr/bin/env python3
"""One-field mutants of the dialect tables: each field of each table flipped (or each other
value of an enum tried, each word of a word list left out, a quote or GO added or taken
away), built and run against parser_tests in a checkout made for it (its release preset
configured), which it puts back after each. Prints "caught" or "MISSED" per mutant; a mutant
that does not build (a hook left out leaves its function unused) says so.

Usage: scripts/table-mutants.py CHECKOUT [LABEL...]   (LABELs: run only mutants naming one)
Example: git worktree add /tmp/mutants HEAD && cmake --preset release -S /tmp/mutants &&
         scripts/table-mutants.py /tmp/mutants"""
import os, re, subprocess, sys

ORDER = ["Name", "Aliases", "ClientRules", "Quotes", "Specials", "Delimiters", "DollarQuotes",
         "BracketNames", "HashComments", "BackslashCommands", "CommandStarts", "NestedComments",
         "BracketsDouble", "DashDashNeedsBlank", "Backslash", "QQuotes", "BangCommentIsCode",
         "SlashLineEnds", "GoTakesCount", "CountsParens", "EndRule", "CompoundStatements",
         "Words", "CommandLength", "NewClient", "SentText"]
BOOLS = ["ClientRules", "DollarQuotes", "BracketNames", "HashComments", "BackslashCommands",
         "NestedComments", "BracketsDouble", "DashDashNeedsBlank", "QQuotes", "BangCommentIsCode",
         "SlashLineEnds", "GoTakesCount", "CountsParens", "CompoundStatements"]
DEFAULT_TRUE = {"ClientRules"}
BACKSLASH = ["bsNever", "bsButInBackticks", "bsAfterE"]
ENDRULE = ["erAlways", "erAfterTriggerEnd", "erOutsideBlocks", "erAloneOnLine", "erOutsideUnit"]
FILES = ["MySQL", "Oracle", "PostgreSQL", "SQLite", "Standard", "TransactSQL", "Generic"]

tree = sys.argv[1]
only = sys.argv[2:]


def table(text):
    m = re.search(r"extern const TDialect \w+ = \{\n(.*?)\n\};", text, re.S)
    fields = {}
    for line in m.group(1).splitlines():
        f = re.match(r"\s+\.(\w+) = (.*),$", line)
        fields[f.group(1)] = f.group(2)
    return m, fields


def emit(text, m, fields):
    body = "\n".join(f"    .{k} = {fields[k]}," for k in ORDER if k in fields)
    return text[:m.start(1)] + body + text[m.end(1):]


def mutants(name, text):
    m, fields = table(text)
    out = []
    def put(label, f):
        out.append((f"{name}:{label}", emit(text, m, f)))
    for b in BOOLS:
        f = dict(fields)
        on = f.get(b, "true" if b in DEFAULT_TRUE else "false") == "true"
        f[b] = "false" if on else "true"
        put(f"{b}={'false' if on else 'true'}", f)
    now = fields.get("Backslash", "bsNever")
    for v in BACKSLASH:
        if v != now:
            put(f"Backslash={v}", {**fields, "Backslash": v})
    now = fields.get("EndRule", "erAlways")
    for v in ENDRULE:
        if v != now:
            put(f"EndRule={v}", {**fields, "EndRule": v})
    q = fields.get("Quotes", '"\'\\""')
    if "`" in q:
        put("Quotes-backtick", {**fields, "Quotes": q.replace("`", "")})
    else:
        put("Quotes+backtick", {**fields, "Quotes": q[:-1] + '`"'})
    if '\\"' in q:
        put("Quotes-doublequote", {**fields, "Quotes": q.replace('\\"', "")})
    d = fields.get("Delimiters", '{";", nullptr}')
    put("Delimiters+GO", {**fields, "Delimiters": '{";", "GO"}'} if '"GO"' not in d
        else {**fields, "Delimiters": '{";", nullptr}'})
    if "CommandStarts" in fields:
        put("CommandStarts=none", {**fields, "CommandStarts": 'CharacterSet("")'})
    for h in ["Aliases", "CommandLength", "NewClient", "SentText", "Specials"]:
        if h in fields:
            f = dict(fields)
            del f[h]
            put(f"{h}=default", f)
    # each word of the statement-head list left out
    w = re.search(r"constexpr TDialectWord Words\[\] = \{(.*?)\};", text, re.S)
    if w:
        entries = list(re.finditer(r"\{[^{}]*?, wc\w+\}", w.group(1)))
        for e in entries:
            body = w.group(1)[:e.start()] + w.group(1)[e.end():].lstrip(",", )
            body = w.group(1)[:e.start()] + re.sub(r"^,\s*", "", w.group(1)[e.end():])
            word = re.search(r"\{\"?(\w+)", e.group(0)).group(1)
            out.append((f"{name}:Words-{word}", text[:w.start(1)] + body + text[w.end(1):]))
    return out


def run(label, path, original, mutated):
    open(path, "w").write(mutated)
    try:
        b = subprocess.run(["cmake", "--build", "build/release", "--target", "parser_tests", "-j1"],
                           cwd=tree, capture_output=True, text=True)
        if b.returncode != 0:
            print(label, "BUILD FAILED", b.stdout[-300:].replace("\n", " "), flush=True)
            return
        # (The long random texts compare the runs with one character at a time: a table's
        # field changes both alike.)
        r = subprocess.run(["timeout", "900", "build/release/tests/parser_tests", "--gtest_brief=1",
                            "--gtest_filter=-Classifiers/LongTexts.*"], cwd=tree,
                           capture_output=True, text=True)
        failed = [l.split()[3] for l in r.stdout.splitlines()
                  if l.startswith("[  FAILED  ]") and "." in l and "listed" not in l]
        print(label, "caught" if r.returncode != 0 else "MISSED", len(failed),
              " ".join(failed[:3]), flush=True)
    finally:
        open(path, "w").write(original)


for name in FILES:
    path = os.path.join(tree, "parser/dialects", name + ".cpp")
    original = open(path).read()
    for label, mutated in mutants(name, original):
        if only and not any(o in label for o in only):
            continue
        # The component's own rules read none of the client's fields.
        if name == "Generic" and not any(k in label for k in
                                         ("ClientRules", "Quotes", "Specials", "Delimiters")):
            continue
        run(label, path, original, mutated)
subprocess.run(["cmake", "--build", "build/release", "--target", "parser_tests", "-j1"], cwd=tree,
               capture_output=True)
