// Split SQL scripts into statements as each database's own client does: the engine of the C++
// library, compiled to WebAssembly and embedded here, so that it is ready as soon as this
// module is (no file to fetch, nothing to await where the runtime has WebAssembly's SIMD).
//
// A script crosses into the engine's memory once, as UTF-8; what comes back is numbers, and a
// statement's text is sliced from the script only when it is read.
//
// This file is written as ECMAScript modules; the package's CommonJS files are made from it
// by tools/package.mjs, which knows only these forms: `import { a, b as c } from "./x.mjs";`,
// `export function`, `export class`, `export const` and `import("./x.mjs")`.
import { wasm as simdEngine } from "./engine-simd.mjs";

// --- The engine ------------------------------------------------------------------------------

// A statement's record, as binding.cpp writes it: the two must stay in step. Six numbers
// each; a statement with EXTRAS has ten more, in order, in the second array.
const F = { flags: 0, offset: 1, end: 2, line: 3, codeOffset: 4, codeLine: 5, count: 6 };
const X = { dataOffset: 0, dataEnd: 1, openOffset: 2, openLine: 3, textAt: 4, textSize: 5,
  sentAt: 6, sentSize: 7, dataAt: 8, dataSize: 9, count: 10 };
const COMPLETE = 1, COMMAND = 2, TEXT_IN_SIDE = 4, HAS_DATA = 8, DATA_IN_SIDE = 16,
  HAS_SENT = 32, EXTRAS = 64;
const SENT = 1, COMMANDS = 2, UTF16 = 4, SIDE_UNITS = 8;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

let exports_ = null; // the instance's exports, once loaded
let engineName = null;

function decodeBase64(text) {
  if (typeof globalThis.Buffer === "function") return globalThis.Buffer.from(text, "base64");
  const chars = atob(text);
  const bytes = new Uint8Array(chars.length);
  for (let i = 0; i < chars.length; ++i) bytes[i] = chars.charCodeAt(i);
  return bytes;
}

// The smallest module with a SIMD instruction (v128.const, dropped): whether the runtime
// has SIMD, told without decoding the engine twice.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0, 3, 2, 1, 0,
  10, 23, 1, 21, 0, 253, 12, ...new Array(16).fill(0), 26, 11]);

/**
 * A new instance of an engine (its module in base64): its raw calls, and `bytes()`, a view of
 * its memory. What the package runs on; exported for measuring the engine alone (see
 * bench/js), not part of the API.
 */
export function instantiateEngine(base64) {
  let memory = null;
  const imports = {
    env: { emscripten_notify_memory_growth() {} },
    // The engine reads no environment and never exits; these answer the C library's start.
    wasi_snapshot_preview1: {
      proc_exit(code) { throw new Error(`sqlscriptsplit: the engine stopped (${code})`); },
      environ_sizes_get(count, size) {
        const view = new DataView(memory.buffer);
        view.setUint32(count, 0, true);
        view.setUint32(size, 0, true);
        return 0;
      },
      environ_get() { return 0; },
    },
  };
  const instance = new WebAssembly.Instance(new WebAssembly.Module(decodeBase64(base64)), imports);
  memory = instance.exports.memory;
  instance.exports._initialize();
  return { ...instance.exports, bytes: () => new Uint8Array(memory.buffer) };
}

function use(base64, name) {
  exports_ = instantiateEngine(base64);
  engineName = name;
  return name;
}

// Which engine: SIMD where the runtime validates it, or as SQLSCRIPTSPLIT_ENGINE says in Node
// ("simd" or "portable", for the tests of both).
function wantedEngine() {
  const asked = globalThis.process?.env?.SQLSCRIPTSPLIT_ENGINE;
  if (asked === "simd" || asked === "portable") return asked;
  return WebAssembly.validate(SIMD_PROBE) ? "simd" : "portable";
}

/**
 * Settles once the engine is loaded, with its name ("simd" or "portable"). Where the runtime
 * has WebAssembly's SIMD (Node 18 on, every current browser) it is settled already and every
 * function works at once; elsewhere, await it first.
 */
export const ready = wantedEngine() === "simd"
  ? Promise.resolve(use(simdEngine, "simd"))
  : import("./engine-portable.mjs").then((m) => use(m.wasm, "portable"));

function engine() {
  if (exports_ === null) {
    throw new Error("sqlscriptsplit: the engine is still loading: await ready first");
  }
  return exports_;
}

/** The engine in use: "simd", "portable", or null while it loads. */
export function engineKind() {
  return engineName;
}

// A failure of the engine (a refused setting): its message, as the C++ library gives it.
export class ParserError extends Error {
  constructor(message) {
    super(message);
    this.name = "ParserError";
  }
}

function failed(e) {
  return new ParserError(cString(e, e.sss_error()));
}

// --- Options ---------------------------------------------------------------------------------

let dialectNames = null;

// The dialect of a number, by the engine's names (read once).
function dialectName(number) {
  if (dialectNames === null) {
    const e = engine();
    dialectNames = [];
    for (let d = 0; d < e.sss_dialect_count(); ++d) {
      dialectNames.push(cString(e, e.sss_dialect_name(d)));
    }
  }
  return dialectNames[number];
}

/** The dialects' names, as sqlsplit and the Python package spell them. */
export function dialects() {
  dialectName(0);
  return dialectNames.slice();
}

function cString(e, at) {
  const bytes = e.bytes();
  let end = at;
  while (bytes[end] !== 0) ++end;
  return decoder.decode(bytes.subarray(at, end));
}

const dialectByName = new Map();

function dialectNumber(name) {
  if (name === undefined) name = "standard";
  if (typeof name !== "string") throw new TypeError("dialect: expected a string");
  let number = dialectByName.get(name);
  if (number === undefined) {
    const e = engine();
    const bytes = encoder.encode(name);
    put(e, bytes);
    number = e.sss_dialect_named(bytes.length);
    if (number < 0) {
      throw new RangeError(`unknown dialect: '${name}' (${dialects().join(", ")})`);
    }
    dialectByName.set(name, number);
  }
  return number;
}

const POSTGRESQL = "postgresql";

// psql's variables as names and values, each ended by a NUL.
function variableBytes(variables) {
  if (variables === undefined || variables === null) return new Uint8Array(0);
  const entries = variables instanceof Map ? [...variables] : Object.entries(variables);
  const text = entries.map(([k, v]) => {
    // (psql's variables are C strings: a NUL would end one early.)
    if (`${k}${v}`.includes("\0")) throw new TypeError(`psql's variable ${k}: a NUL character`);
    return `${k}\0${v}\0`;
  }).join("");
  return encoder.encode(text);
}

function warn(message) {
  if (typeof globalThis.process?.emitWarning === "function") {
    globalThis.process.emitWarning(message);
  } else {
    console.warn(`sqlscriptsplit: ${message}`);
  }
}

function callOptions(options = {}) {
  const dialect = dialectNumber(options.dialect);
  const variables = variableBytes(options.variables);
  const pg = dialectName(dialect) === POSTGRESQL;
  if (!pg && (variables.length > 0 || options.sent)) {
    warn("variables and sent apply to the postgresql dialect only; ignored");
  }
  const flags = (options.sent ? SENT : 0) | (options.commands ? COMMANDS : 0);
  return { dialect, variables, flags };
}

// Room for the next call's input, in the engine's memory.
function input(e, size) {
  const at = e.sss_input(size);
  if (at === 0) throw new RangeError("sqlscriptsplit: out of memory");
  return at;
}

// Bytes as the next call's input. (The room first: making it may grow the memory, which
// leaves views made before without a buffer.)
function put(e, bytes) {
  const at = input(e, bytes.length);
  e.bytes().set(bytes, at);
}

// The script into the engine's input, then `after` (psql's variables): the size of the
// script's bytes, and whether it came from a string that is not all ASCII.
function putScript(e, script, after) {
  if (typeof script === "string") {
    // ASCII fills exactly as many bytes as the string has units; more room only if not.
    let room = script.length;
    let at = input(e, room + after.length);
    let { read, written } = encoder.encodeInto(script, e.bytes().subarray(at, at + room));
    if (read < script.length) {
      const rest = script.substring(read);
      room = written + rest.length * 3;
      at = input(e, room + after.length);
      written += encoder.encodeInto(rest, e.bytes().subarray(at + written, at + room)).written;
    }
    e.bytes().set(after, at + written);
    // (Equal counts: every unit became one byte, so all were ASCII.)
    return { size: written, units: written !== script.length };
  }
  if (script instanceof Uint8Array) {
    const at = input(e, script.length + after.length);
    const bytes = e.bytes();
    bytes.set(script, at);
    bytes.set(after, at + script.length);
    return { size: script.length, units: false };
  }
  throw new TypeError(`expected a string or bytes, not ${describe(script)}`);
}

// A script's bytes given as any view of memory (a Uint8Array, Node's Buffer, another typed
// array, a DataView) or an ArrayBuffer: a Uint8Array over the same memory, not a copy.
function bytesOf(value) {
  if (typeof value === "string" || value instanceof Uint8Array) return value;
  if (ArrayBuffer.isView(value)) {
    return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  }
  if (value instanceof ArrayBuffer ||
      (typeof SharedArrayBuffer === "function" && value instanceof SharedArrayBuffer)) {
    return new Uint8Array(value);
  }
  throw new TypeError(`expected a string or bytes, not ${describe(value)}`);
}

function describe(value) {
  return value === null ? "null" : typeof value === "object" ? value.constructor?.name ?? "an object" : typeof value;
}

// --- Statements ------------------------------------------------------------------------------

/**
 * A statement: `text`, where it starts (`offset`, `line`), where its code starts
 * (`codeOffset`, `codeLine`: past the comments before it), COPY's `data` (or null),
 * and `complete` (false when the script ended inside a string, comment, quoted body or unit;
 * `openOffset` and `openLine` then tell where that began, else they are null).
 */
export class Statement {
  // As a script may have millions of statements, a statement is two fields: its call's
  // batch and its place in it; every field is read from the batch when asked for.
  #b;
  #i;
  constructor(batch, index) {
    this.#b = batch;
    this.#i = index;
  }
  get offset() { return this.#b.number(this.#i, F.offset); }
  get line() { return this.#b.number(this.#i, F.line); }
  get codeOffset() { return this.#b.number(this.#i, F.codeOffset); }
  get codeLine() { return this.#b.number(this.#i, F.codeLine); }
  get text() { return this.#b.text(this.#i); }
  get data() {
    const d = this.#b.more?.[this.#i]?.[0] ?? null;
    return d === null ? null : slice(d[0], d[1], d[2]);
  }
  get complete() { return (this.#b.number(this.#i, F.flags) & COMPLETE) !== 0; }
  get openOffset() { return this.#b.more?.[this.#i]?.[1] ?? null; }
  get openLine() { return this.#b.more?.[this.#i]?.[2] ?? null; }
  toJSON() {
    const { offset, line, codeOffset, codeLine, complete, openOffset, openLine } = this;
    return { text: this.text, offset, line, codeOffset, codeLine, data: this.data, complete,
      openOffset, openLine };
  }
}

/** A client's own command that ran (psql's \set, MySQL's DELIMITER, ...), where asked. */
// (Its fields as a Statement's, not from a shared base class: in Node 20 an object of a
// derived class took 8 ns more to make, 4.0 against 1.5 ms for 314,572, where JavaScript
// spends some 22 ns on a `select 1;` statement in all.)
export class Command {
  #b;
  #i;
  constructor(batch, index) {
    this.#b = batch;
    this.#i = index;
  }
  get offset() { return this.#b.number(this.#i, F.offset); }
  get line() { return this.#b.number(this.#i, F.line); }
  get text() { return this.#b.text(this.#i); }
  toJSON() {
    return { text: this.text, offset: this.offset, line: this.line };
  }
}

// Node's console and util.inspect show a statement or a command as its toJSON() does: its
// text is a getter, which they would leave out. (Elsewhere the symbol is never looked up.)
const INSPECT = Symbol.for("nodejs.util.inspect.custom");
for (const type of [Statement, Command]) {
  Object.defineProperty(type.prototype, INSPECT, {
    value(depth, options, inspect) {
      if (depth < 0) return `[${type.name}]`;
      const deeper = { ...options, depth: options.depth === null ? null : options.depth - 1 };
      return `${type.name} ${inspect(this.toJSON(), deeper)}`;
    },
  });
}

function slice(from, start, end) {
  return typeof from === "string" ? from.slice(start, end) : from.subarray(start, end);
}

// The texts of a call's side buffer: the buffer made one string (its places counted in its
// UTF-16 units: SIDE_UNITS), or one copy of its bytes, when the first is asked for; each
// text a slice of it.
function sideTexts(e, asString) {
  let all = null;
  return (at, size) => {
    if (all === null) {
      const side = e.bytes().subarray(e.sss_side(), e.sss_side() + e.sss_side_size());
      all = asString ? decoder.decode(side) : side.slice();
    }
    return slice(all, at, at + size);
  };
}

// One call's statements: the engine's records, copied out of its memory (positions in the
// caller's units), the script they are pieces of (null for a stream), and what few of them
// have besides, by their index: their own texts (made already: a text that is no piece of
// the script, and every text of a stream) and more ([data or null, openOffset, openLine]).
class Batch {
  constructor(numbers, script) {
    this.numbers = numbers;
    this.script = script;
    this.texts = null;
    this.more = null;
  }
  number(index, field) {
    return this.numbers[index * F.count + field];
  }
  text(index) {
    const own = this.texts?.[index];
    if (own !== undefined) return own;
    const r = index * F.count;
    return slice(this.script, this.numbers[r + F.offset], this.numbers[r + F.end]);
  }
}

// The statements the engine's records tell, pieces of `script` where it is given; `place`
// turns a position into the caller's units, `sideText(at, size)` makes a text of the side
// buffer.
function fromRecords(e, count, script, place, sideText) {
  const numbers = new Float64Array(e.memory.buffer, e.sss_records(), count * F.count).slice();
  const extras = new Float64Array(e.memory.buffer);
  const batch = new Batch(numbers, script);
  const out = new Array(count);
  for (let i = 0, r = 0, x = e.sss_extras() / 8; i < count; ++i, r += F.count) {
    const flags = numbers[r];
    if (flags & EXTRAS) {
      if (flags & (HAS_SENT | TEXT_IN_SIDE)) {
        batch.texts ??= [];
        batch.texts[i] = flags & HAS_SENT
          ? sideText(extras[x + X.sentAt], extras[x + X.sentSize])
          : sideText(extras[x + X.textAt], extras[x + X.textSize]);
      }
      let data = null;
      if (flags & DATA_IN_SIDE) {
        const d = sideText(extras[x + X.dataAt], extras[x + X.dataSize]);
        data = [d, 0, d.length];
      } else if (flags & HAS_DATA) {
        data = [script, extras[x + X.dataOffset], extras[x + X.dataEnd]];
      }
      const open = !(flags & COMPLETE);
      if (data !== null || open) {
        batch.more ??= [];
        batch.more[i] = [data, open ? place(extras[x + X.openOffset]) : null,
          open ? extras[x + X.openLine] : null];
      }
      x += X.count;
    }
    // (The end is read only to slice the script, whose positions need no turning.)
    if (place !== same) {
      numbers[r + F.offset] = place(numbers[r + F.offset]);
      numbers[r + F.codeOffset] = place(numbers[r + F.codeOffset]);
    }
    out[i] = flags & COMMAND ? new Command(batch, i) : new Statement(batch, i);
  }
  return out;
}

const same = (x) => x;

/**
 * The statements of a script (a string, or its bytes: a Uint8Array, another view of memory
 * or an ArrayBuffer, read in place), in order. Positions count the units of what is given:
 * UTF-16 code units for a string, so that `script.slice(s.offset, s.offset + s.text.length)`
 * is the statement's text; bytes otherwise, the statements' texts Uint8Array views of them. Statements of nothing but blanks
 * and comments are left out; the end of the script ends the last one.
 *
 * Options: `dialect` ("standard" by default; "sqlite", "postgresql", "mysql", "tsql",
 * "oracle", "generic", or another name a dialect answers to), psql's `variables` at the start
 * (an object or a Map), `sent` (each statement's text as psql sends it, its variables put
 * in, instead of the script's), and `commands` (the client's own commands that run, as
 * Command objects, in order with the statements).
 */
export function split(script, options = {}) {
  script = bytesOf(script);
  const e = engine();
  const { dialect, variables, flags } = callOptions(options);
  const { size, units } = putScript(e, script, variables);
  const asString = typeof script === "string";
  const count = e.sss_split(size, variables.length, dialect,
    flags | (units ? UTF16 : 0) | (asString ? SIDE_UNITS : 0));
  if (count < 0) throw failed(e);
  return fromRecords(e, count, script, same, sideTexts(e, asString));
}

const KINDS = ["string", "word", "commentDelimiter", "separator", "specialChar",
  "statementDelimiter", "comment", "clientCommand", "copyData"];

/**
 * Every token of a script, in order, each `{kind, text}`: kind "word", "string", "comment",
 * "commentDelimiter", "separator", "specialChar", "statementDelimiter", and in a client's
 * dialect "clientCommand" and "copyData". Their texts, joined, are the script.
 */
export function tokens(script, options = {}) {
  script = bytesOf(script);
  const e = engine();
  const dialect = dialectNumber(options.dialect);
  const { size, units } = putScript(e, script, new Uint8Array(0));
  const count = e.sss_tokens(size, dialect, units ? UTF16 : 0);
  if (count < 0) throw failed(e);
  const records = new Float64Array(e.memory.buffer, e.sss_records(), count * 3);
  const out = new Array(count);
  for (let i = 0; i < count; ++i) {
    out[i] = { kind: KINDS[records[3 * i]], text: slice(script, records[3 * i + 1], records[3 * i + 2]) };
  }
  return out;
}

/**
 * The dialect whose client's mark comes first in the script's first part, as `{dialect,
 * line, marker}`: a dollar quote or a COPY ... FROM STDIN (postgresql), a backslash command
 * at a line's start (postgresql), a dot command at a line's start (sqlite), a DELIMITER
 * line, a /*! comment or \d $$ (mysql), a GO line (tsql), a line holding / (oracle); strings
 * and comments aside. With none of them: "standard", line 0, marker "".
 */
export function guessDialect(script) {
  script = bytesOf(script);
  const e = engine();
  const { size } = putScript(e, script, new Uint8Array(0));
  const dialect = e.sss_guess(size);
  if (dialect < 0) throw failed(e);
  const records = new Float64Array(e.memory.buffer, e.sss_records(), 2);
  const marker = e.bytes().subarray(e.sss_side(), e.sss_side() + records[1]);
  return {
    dialect: dialectName(dialect),
    line: records[0],
    marker: typeof script === "string" ? decoder.decode(marker) : marker.slice(),
  };
}

// --- Streams ---------------------------------------------------------------------------------

const isLowSurrogate = (c) => c >= 0xdc00 && c < 0xe000;

// Where a string stream's byte positions fall in its UTF-16 code units: the pieces given,
// from the earliest that a statement still to come may start in.
class UnitPlaces {
  constructor() {
    this.pieces = []; // {bytes, units, text, ascii, size}
    this.bytes = 0;
    this.units = 0;
  }
  add(text, size) {
    this.pieces.push({ bytes: this.bytes, units: this.units, text, ascii: size === text.length,
      size, seenByte: 0, seenUnit: 0 });
    this.bytes += size;
    this.units += text.length;
  }
  unitsAt(byte) {
    const pieces = this.pieces;
    let i = pieces.length - 1;
    while (i > 0 && pieces[i].bytes > byte) --i;
    const p = pieces[i];
    if (p === undefined) return this.units;
    const into = byte - p.bytes;
    if (p.ascii || into >= p.size) return p.units + Math.min(into, p.text.length);
    // Count forward from the last place asked in this piece (or its start).
    let b = 0, u = 0;
    if (p.seenByte <= into) {
      b = p.seenByte;
      u = p.seenUnit;
    }
    while (b < into) {
      const c = p.text.charCodeAt(u);
      if (c < 0x80) b += 1, u += 1;
      else if (c < 0x800) b += 2, u += 1;
      else if (c >= 0xd800 && c < 0xdc00 && isLowSurrogate(p.text.charCodeAt(u + 1))) b += 4, u += 2;
      else b += 3, u += 1;
    }
    p.seenByte = b;
    p.seenUnit = u;
    return p.units + u;
  }
  // Nothing to come starts before this byte.
  forgetBefore(byte) {
    let drop = 0;
    while (drop + 1 < this.pieces.length && this.pieces[drop + 1].bytes <= byte) ++drop;
    if (drop > 0) this.pieces.splice(0, drop);
  }
}

/**
 * A script read piece by piece: `push(piece)` (a string or a Uint8Array; all of one kind)
 * and `end()` each return the statements that became certain, the same `split` gives for the
 * whole script however the pieces cut it; what is held meanwhile is the statement under way
 * and a piece. Options as `split`'s. `close()` frees it early (after `end()` it is freed).
 */
export class StatementSplitter {
  constructor(options = {}) {
    const e = engine();
    const { dialect, variables, flags } = callOptions(options);
    put(e, variables);
    this.handle = e.sss_stream_open(variables.length, dialect, flags);
    if (this.handle < 0) throw failed(e);
    this.asString = null;
    this.places = null;
    this.heldSurrogate = "";
    closer?.register(this, this.handle, this);
  }

  push(piece) {
    if (this.handle < 0) throw new Error("sqlscriptsplit: the splitter is closed");
    piece = bytesOf(piece);
    const isString = typeof piece === "string";
    if (this.asString === null) {
      this.asString = isString;
      if (isString) this.places = new UnitPlaces();
    } else if (this.asString !== isString) {
      throw new TypeError("a stream's pieces are all strings or all bytes");
    }
    if (isString) {
      // A surrogate pair cut between two pieces stays one character.
      piece = this.heldSurrogate + piece;
      this.heldSurrogate = "";
      const last = piece.charCodeAt(piece.length - 1);
      if (last >= 0xd800 && last < 0xdc00) {
        this.heldSurrogate = piece[piece.length - 1];
        piece = piece.slice(0, -1);
      }
      return this.feed(encoder.encode(piece), piece);
    }
    return this.feed(piece, null);
  }

  end() {
    if (this.handle < 0) return [];
    let out = [];
    if (this.heldSurrogate !== "") {
      out = this.feed(encoder.encode(this.heldSurrogate), this.heldSurrogate);
      this.heldSurrogate = "";
    }
    const e = engine();
    e.sss_stream_feed(this.handle, 0); // (an end needs no room)
    this.drain(e, out);
    this.close();
    return out;
  }

  close() {
    if (this.handle >= 0) {
      engine().sss_stream_close(this.handle);
      closer?.unregister(this);
      this.handle = -1;
    }
  }

  feed(bytes, given) {
    const e = engine();
    if (this.places !== null) this.places.add(given, bytes.length);
    const out = [];
    if (bytes.length === 0) return out;
    put(e, bytes);
    if (e.sss_stream_feed(this.handle, bytes.length) < 0) this.fail(e);
    this.drain(e, out);
    return out;
  }

  // What the pieces fed make certain, into out.
  drain(e, out) {
    const count = e.sss_stream_take(this.handle, this.places === null ? 0 : SIDE_UNITS);
    if (count > 0) {
      const places = this.places;
      const place = places === null ? same : (byte) => places.unitsAt(byte);
      const records = new Float64Array(e.memory.buffer, e.sss_records(), count * F.count);
      let last = -1;
      for (let r = 0; r < count * F.count; r += F.count) {
        if (!(records[r] & COMMAND)) last = records[r + F.offset];
      }
      const made = fromRecords(e, count, null, place, sideTexts(e, this.places !== null));
      for (const s of made) out.push(s);
      if (places !== null && last >= 0) places.forgetBefore(last);
    }
    if (e.sss_stream_failed(this.handle)) this.fail(e);
  }

  // The engine failed: the splitter closes, and the engine's message is thrown.
  fail(e) {
    const error = failed(e);
    this.close();
    throw error;
  }
}

// A splitter dropped unclosed still frees its engine's reader.
const closer = typeof FinalizationRegistry === "function"
  ? new FinalizationRegistry((handle) => exports_?.sss_stream_close(handle))
  : null;

/**
 * The statements of a script that arrives in pieces: a Web ReadableStream, or any iterable
 * or async iterable of strings or Uint8Arrays (a Node stream, a generator). An async
 * iterator of what `split` gives for the whole script.
 */
export async function* iterSplit(source, options = {}) {
  const splitter = new StatementSplitter(options);
  try {
    const pieces = typeof source?.getReader === "function" && !(Symbol.asyncIterator in source)
      ? readAll(source)
      : source;
    for await (const piece of pieces) yield* splitter.push(piece);
    yield* splitter.end();
  } finally {
    splitter.close();
  }
}

async function* readAll(stream) {
  const reader = stream.getReader();
  let done = false;
  try {
    for (;;) {
      const next = await reader.read();
      done = next.done;
      if (done) return;
      yield next.value;
    }
  } finally {
    // A reader who stops early, or an error, cancels the stream: its source stops too.
    if (!done) await reader.cancel().catch(() => {});
    reader.releaseLock();
  }
}
