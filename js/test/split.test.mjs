// The package as its users get it (installed from its tarball), against the table every front
// end is held to, the streaming guarantee and its errors. scripts/test-js.sh runs this file
// once for each engine (SQLSCRIPTSPLIT_ENGINE=simd, then portable).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { Readable, pipeline, Writable } from "node:stream";
import { test } from "node:test";
import { inspect } from "node:util";

import {
  Command, ParserError, Statement, StatementSplitter, dialects, engineKind, guessDialect,
  iterSplit, ready, split, splitStream, tokens,
} from "sqlscriptsplit";

await ready;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

test("the engine asked for is the one loaded", () => {
  assert.equal(engineKind(), process.env.SQLSCRIPTSPLIT_ENGINE ?? "simd");
});

// --- The shared table ----------------------------------------------------------------------

const CASES = JSON.parse(readFileSync(process.env.SQLSCRIPTSPLIT_CASES, "utf8"));
const FIELDS = ["text", "offset", "line", "codeOffset", "codeLine", "complete"];
const isAscii = (s) => /^[\x00-\x7f]*$/.test(s);

for (const [name, row] of Object.entries(CASES)) {
  test(`table: ${name}`, () => {
    const got = split(row.script, row.options);
    assert.deepEqual(got.map((s, i) => FIELDS.slice(0, row.statements[i]?.length ?? 3)
      .map((f) => s[f])), row.statements);
    if (!row.options.sent) {
      for (const s of got) assert.equal(row.script.slice(s.offset, s.offset + s.text.length), s.text);
    }
    if (!isAscii(row.script)) return;
    // Bytes give the same statements, in bytes.
    const bytes = split(encoder.encode(row.script), row.options);
    assert.deepEqual(bytes.map((s) => [decoder.decode(s.text), s.offset, s.line]),
      row.statements.map((s) => s.slice(0, 3)));
    assert.ok(bytes.every((s) => s.text instanceof Uint8Array));
  });
}

// --- Positions --------------------------------------------------------------------------------

test("positions count UTF-16 units in a string and bytes in a Uint8Array", () => {
  const script = "-- 𝄞 clef\nselect '𝄞é';\n/* 日本 */ select 'x\u{1F600}y'; select \"ü\";";
  const got = split(script);
  assert.deepEqual(got.map((s) => s.text),
    ["-- 𝄞 clef\nselect '𝄞é'", "/* 日本 */ select 'x\u{1F600}y'", 'select "ü"']);
  for (const s of got) {
    assert.equal(script.slice(s.offset, s.offset + s.text.length), s.text);
    assert.ok(script.slice(s.codeOffset).startsWith("select"), s.text);
  }
  const bytes = encoder.encode(script);
  const inBytes = split(bytes);
  for (const [i, s] of inBytes.entries()) {
    assert.equal(decoder.decode(bytes.subarray(s.offset, s.offset + s.text.length)), got[i].text);
    assert.equal(decoder.decode(bytes.subarray(s.codeOffset, s.codeOffset + 6)), "select");
    assert.equal(s.line, got[i].line);
  }
});

test("a lone surrogate keeps its place and its text", () => {
  const script = "select '\ud800'; select 2;";
  assert.deepEqual(split(script).map((s) => [s.text, s.offset]),
    [["select '\ud800'", 0], ["select 2", 12]]);
});

test("Node's inspect shows a statement's text, which is a getter", () => {
  const [command, statement] = split("DELIMITER //\nselect 1//", { dialect: "mysql", commands: true });
  assert.equal(inspect(statement), inspect(statement.toJSON()).replace(/^/, "Statement "));
  assert.match(inspect(statement, { breakLength: Infinity }), /^Statement \{ text: 'select 1', offset: 13,/);
  assert.equal(inspect(command), "Command { text: 'DELIMITER //', offset: 0, line: 1 }");
  assert.equal(inspect([statement], { depth: 0 }), "[ [Statement] ]");
});

test("COPY data, an open statement and psql's sent text", () => {
  const copy = split("COPY t (a, b) FROM STDIN;\n1\tx;y\n\\.\nSELECT 1;", { dialect: "postgresql" });
  assert.deepEqual(copy.map((s) => s.toJSON()), [
    { text: "COPY t (a, b) FROM STDIN", offset: 0, line: 1, codeOffset: 0, codeLine: 1,
      data: "1\tx;y\n", complete: true, openOffset: null, openLine: null },
    { text: "SELECT 1", offset: 35, line: 4, codeOffset: 35, codeLine: 4, data: null,
      complete: true, openOffset: null, openLine: null },
  ]);
  const open = split("select 1; -- one\nselect $$abc;\n", { dialect: "pg" });
  assert.deepEqual([open[1].complete, open[1].openOffset, open[1].openLine], [false, 24, 2]);
  assert.ok(open[1] instanceof Statement);
  const sent = split("\\set t tab\nSELECT :a, :'t' FROM :t \\; SELECT 2;",
    { dialect: "postgresql", variables: new Map([["a", "1"]]), sent: true });
  assert.deepEqual([sent[0].text, sent[0].offset], ["SELECT 1, 'tab' FROM tab ; SELECT 2", 11]);
});

test("client commands come in order with the statements where asked", () => {
  const script = "\\set a 1\nSELECT 1 \\set b 2\n;\n\\if false\n\\echo no\n\\endif\n";
  const got = split(script, { dialect: "pg", commands: true });
  assert.deepEqual(got.map((s) => [s instanceof Command ? "command" : "statement", s.text,
    s.offset, s.line]), [
    ["command", "\\set a 1", 0, 1], ["command", "\\set b 2", 18, 2],
    ["statement", "SELECT 1", 9, 2], ["command", "\\if false", 29, 4],
    ["command", "\\endif", 48, 6],
  ]);
  assert.equal(split(script, { dialect: "pg" }).length, 1);
});

// --- Tokens and the guess ----------------------------------------------------------------------

test("tokens cover the script with their kinds, in every dialect", () => {
  const script = "select 'a;b' -- c\n;\n/* d */ x";
  const got = tokens(script);
  assert.equal(got.map((t) => t.text).join(""), script);
  assert.deepEqual(got.filter((t) => t.kind !== "separator").map((t) => t.kind), [
    "word", "string", "commentDelimiter", "comment", "statementDelimiter", "commentDelimiter",
    "comment", "commentDelimiter", "word",
  ]);
  for (const dialect of dialects()) {
    assert.equal(tokens(STREAM_SCRIPT, { dialect }).map((t) => t.text).join(""), STREAM_SCRIPT,
      dialect);
  }
  assert.deepEqual(tokens(""), []);
  assert.deepEqual(tokens(encoder.encode("a b"))[0].text, encoder.encode("a"));
});

const GUESSES = {
  plain: ["select 1;\n", { dialect: "standard", line: 0, marker: "" }],
  dollar_quote: ["select 1;\nselect $$a;b$$;\n", { dialect: "postgresql", line: 2, marker: "$$" }],
  marks_in_strings_and_comments: ["select '$$';\n-- GO\n", { dialect: "standard", line: 0, marker: "" }],
  go_line: ["select 1\nGO\n", { dialect: "tsql", line: 2, marker: "GO" }],
};
for (const [name, [script, expected]] of Object.entries(GUESSES)) {
  test(`guess: ${name}`, () => assert.deepEqual(guessDialect(script), expected));
}

// --- Errors -------------------------------------------------------------------------------------

const ERRORS = {
  unknown_dialect: [() => split("x", { dialect: "db2" }), RangeError, /^unknown dialect: 'db2'/],
  not_text: [() => split(42), TypeError, /^expected a string or bytes, not number$/],
  not_bytes: [() => split([59]), TypeError, /^expected a string or bytes, not Array$/],
  refused_variable: [() => split("x", { dialect: "pg", variables: { "a b": "1" } }), ParserError,
    /^Invalid variable name\.$/],
  variable_holding_nul: [() => split("x", { dialect: "pg", variables: { a: "1\u0000" } }), TypeError,
    /NUL/],
  stream_unknown_dialect: [() => new StatementSplitter({ dialect: "klingon" }), RangeError,
    /unknown dialect/],
  pieces_of_both_kinds: [() => {
    const s = new StatementSplitter();
    s.push("select 1;");
    s.push(encoder.encode("select 2;"));
  }, TypeError, /all strings or all bytes/],
};
for (const [name, [call, error, message]] of Object.entries(ERRORS)) {
  test(`error: ${name}`, () => assert.throws(call, (e) => e instanceof error && message.test(e.message)));
}

test("psql's options in another dialect warn and change nothing", async () => {
  const warned = new Promise((resolve) => process.once("warning", resolve));
  assert.deepEqual(split("SELECT :a;", { dialect: "mysql", variables: { a: "1" } }).map((s) => s.text),
    ["SELECT :a"]);
  assert.match((await warned).message, /postgresql dialect only/);
});

// --- Streams ------------------------------------------------------------------------------------

const STREAM_SCRIPT =
  "-- head\nselect 'żółć;';\n\\set a 1\nCOPY t FROM stdin;\n1\t2\n\\.\n" +
  "DELIMITER //\nselect 1//\nDELIMITER ;\nselect $$ x; $$;\nGO\nselect 2\r\n/\r\n" +
  "select '𝄞 clef', \"日本\";\n/* open at the end";

// Many kinds of statement, past the reader's 64 KiB read size.
const LONG_SCRIPT = Array.from({ length: 900 }, (_, i) =>
  `-- ${i}\ninsert into t values (${i}, 'it''s ${"é".repeat(i % 7)} 𝄞;', $$b;${i}$$);\n` +
  (i % 50 === 0 ? "\\set x 1\nCOPY t FROM stdin;\nrow;\n\\.\nDELIMITER //\nselect 1//\nDELIMITER ;\n" : "")
).join("") + "select 'end";

function random(seed) {
  return () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
}

function cut(whole, seed, largest) {
  const next = random(seed);
  const pieces = [];
  for (let at = 0; at < whole.length;) {
    const n = 1 + Math.floor(next() * largest);
    pieces.push(whole.slice(at, at + n));
    at += n;
  }
  return pieces;
}

const plain = (statements) => statements.map((s) => s.toJSON());

async function collect(iterable) {
  const out = [];
  for await (const s of iterable) out.push(s);
  return out;
}

for (const dialect of dialects()) {
  test(`streamed equals whole: ${dialect}`, async () => {
    const options = { dialect, commands: true, sent: dialect === "postgresql" };
    for (const [name, script] of [["mixed", STREAM_SCRIPT], ["long", LONG_SCRIPT]]) {
      const whole = plain(split(script, options));
      const bytes = encoder.encode(script);
      const wholeBytes = plain(split(bytes, options));
      for (const [seed, largest] of [[1, 1], [2, 7], [3, 5000]]) {
        const label = `${name}, pieces of 1 to ${largest}`;
        assert.deepEqual(plain(await collect(iterSplit(cut(script, seed, largest), options))), whole, label);
        assert.deepEqual(plain(await collect(iterSplit(cut(bytes, seed, largest), options))), wholeBytes,
          `${label}, bytes`);
      }
    }
  });
}

test("a surrogate pair cut between pieces stays one character", async () => {
  const script = "select '𝄞';\nselect '\u{1F600}x';";
  for (let at = 0; at <= script.length; ++at) {
    const got = await collect(iterSplit([script.slice(0, at), script.slice(at)]));
    assert.deepEqual(plain(got), plain(split(script)), `cut at ${at}`);
  }
});

test("a Web ReadableStream and Node's Transform give what split gives", async () => {
  const whole = plain(split(LONG_SCRIPT, { dialect: "mysql" }));
  const pieces = cut(encoder.encode(LONG_SCRIPT), 9, 3000);
  const web = new ReadableStream({
    start(controller) {
      for (const p of pieces) controller.enqueue(p);
      controller.close();
    },
  });
  const wholeBytes = plain(split(encoder.encode(LONG_SCRIPT), { dialect: "mysql" }));
  assert.deepEqual(plain(await collect(iterSplit(web, { dialect: "mysql" }))), wholeBytes);
  const piped = [];
  await new Promise((resolve, reject) => pipeline(
    Readable.from(pieces.map((p) => Buffer.from(p))),
    splitStream({ dialect: "mysql" }),
    new Writable({ objectMode: true, write(s, _, done) { piped.push(s); done(); } }),
    (error) => (error ? reject(error) : resolve())));
  assert.deepEqual(plain(piped), wholeBytes);
  const text = await collect(Readable.from(cut(LONG_SCRIPT, 4, 100)).pipe(splitStream({ dialect: "mysql" })));
  assert.deepEqual(plain(text), whole);
});

test("empty and blank scripts give nothing in every front end", async () => {
  for (const script of ["", " \n\t", "-- c\n", "/* c */"]) {
    assert.deepEqual(split(script), [], JSON.stringify(script));
    assert.deepEqual(split(encoder.encode(script)), []);
    assert.deepEqual(await collect(iterSplit([script])), []);
    assert.deepEqual(await collect(iterSplit([])), []);
    assert.deepEqual(await collect(Readable.from([script]).pipe(splitStream())), []);
  }
});

test("a source that fails passes its error out after the statements before it", async () => {
  async function* failing() {
    yield "select 1;\n".repeat(3000);
    throw new Error("connection reset");
  }
  const given = [];
  await assert.rejects(async () => {
    for await (const s of iterSplit(failing())) given.push(s.text);
  }, /connection reset/);
  assert.ok(given.length > 2990 && given.every((t) => t === "select 1"), String(given.length));
  const stream = splitStream();
  const failed = new Promise((resolve) => stream.on("error", resolve));
  stream.write(Buffer.from("select 1;"));
  stream.write("select 2;");
  assert.match((await failed).message, /all strings or all bytes/);
});

test("bytes in any view of memory are split as those bytes, and texts are views", () => {
  const bytes = encoder.encode("select 1; select 'é';");
  const expected = split(bytes).map((s) => [decoder.decode(s.text), s.offset]);
  const spaced = new Uint8Array(bytes.length + 8);
  spaced.set(bytes, 4);
  for (const [name, view] of Object.entries({
    buffer: Buffer.from(bytes),
    array_buffer: bytes.slice().buffer,
    data_view: new DataView(spaced.buffer, 4, bytes.length),
    sub_view: spaced.subarray(4, 4 + bytes.length),
  })) {
    const got = split(view);
    assert.deepEqual(got.map((s) => [decoder.decode(s.text), s.offset]), expected, name);
    assert.ok(got.every((s) => s.text instanceof Uint8Array), name);
  }
  // (No copy: a view's statement shows a change made to the memory under it.)
  const sub = spaced.subarray(4, 4 + bytes.length);
  const first = split(sub)[0];
  spaced[4] = "S".charCodeAt(0);
  assert.equal(decoder.decode(first.text), "Select 1");
});

test("a reader who stops early cancels a Web stream", async () => {
  let cancelled = false;
  const web = new ReadableStream({
    pull(controller) { controller.enqueue("select 1;\n".repeat(100)); },
    cancel() { cancelled = true; },
  });
  for await (const s of iterSplit(web)) {
    assert.equal(s.text, "select 1");
    break;
  }
  assert.ok(cancelled);
});

// A statement reads its fields when asked: from a copy of its call's numbers, which later
// calls into the engine's memory must leave alone.
test("statements stay whole after later calls and pieces", () => {
  const script = "select 'a';\nselect 'b';\n" + "select 'c';\n".repeat(20000);
  const first = split(script);
  const expected = first.map((s) => s.toJSON());
  split("-- other\nselect 1; select 2;\n".repeat(5000), { dialect: "postgresql" });
  assert.deepEqual(first.map((s) => s.toJSON()), expected);
  const splitter = new StatementSplitter();
  const got = [];
  for (const piece of cut(script, 5, 40000)) got.push(splitter.push(piece));
  got.push(splitter.end());
  assert.ok(got[0].length > 0);
  assert.deepEqual(got.flat().map((s) => s.toJSON()), expected);
  assert.deepEqual(splitter.end(), []);
  assert.throws(() => splitter.push("x"), /closed/);
});

// --- CommonJS -----------------------------------------------------------------------------------

test("require gives the same package", async () => {
  const cjs = createRequire(import.meta.url)("sqlscriptsplit");
  assert.equal(await cjs.ready, engineKind());
  assert.deepEqual(plain(cjs.split(STREAM_SCRIPT, { dialect: "pg" })),
    plain(split(STREAM_SCRIPT, { dialect: "pg" })));
  assert.equal(typeof cjs.splitStream, "function");
});
