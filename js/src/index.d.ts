// The package's interface in the browser and in Node; node.d.ts adds Node's splitStream.

/** A script's text as statements give it back: a string, or a view of its bytes. */
export type Script = string | Uint8Array;
/** A script's bytes as they may be given: read in place, given back as Uint8Array views. */
export type Bytes = Uint8Array | ArrayBufferView | ArrayBuffer;
/** What a call gives back for what it was given: strings for a string, else Uint8Arrays. */
export type TextOf<G> = G extends string ? string : Uint8Array;

/** A dialect's name: these, or another a dialect answers to (postgres, pg, mariadb, ...). */
export type Dialect =
  | "standard" | "sqlite" | "postgresql" | "mysql" | "tsql" | "oracle" | "generic"
  | (string & {});

export interface SplitOptions {
  /** Whose rules: "standard" (the default), or a client's. An unknown name throws RangeError. */
  dialect?: Dialect;
  /** psql's variables as the script starts (psql's -v), in the postgresql dialect. */
  variables?: Record<string, string> | Map<string, string>;
  /** Each statement's text as psql sends it (variables put in) instead of the script's. */
  sent?: boolean;
  /** Give the client's own commands that run, as Command objects, in order. */
  commands?: boolean;
}

export class Statement<T extends Script = string> {
  /** Its text, blanks around it trimmed (made from the script when read). */
  readonly text: T;
  /** Where its text starts: units (or bytes) from the start, and the line (from 1). */
  readonly offset: number;
  readonly line: number;
  /** Where its first token that is no blank or comment starts: where a server's error points. */
  readonly codeOffset: number;
  readonly codeLine: number;
  /** The data lines a PostgreSQL COPY ... FROM STDIN reads after it; null otherwise. */
  readonly data: T | null;
  /** False when the script ended inside a string, comment, quoted body or unit. */
  readonly complete: boolean;
  /** Where what was left open began; null for a complete statement. */
  readonly openOffset: number | null;
  readonly openLine: number | null;
  toJSON(): {
    text: T; offset: number; line: number; codeOffset: number; codeLine: number;
    data: T | null; complete: boolean; openOffset: number | null; openLine: number | null;
  };
}

/** A client's own command that ran (psql's \set, MySQL's DELIMITER, sqlite3's .mode, ...). */
export class Command<T extends Script = string> {
  readonly text: T;
  readonly offset: number;
  readonly line: number;
  toJSON(): { text: T; offset: number; line: number };
}

export type Piece<T extends Script> = Statement<T> | Command<T>;

/** A failure of the engine: a setting it refuses, such as a variable name psql refuses. */
export class ParserError extends Error {}

/** Settles with the engine's name once it is loaded; settled at once where SIMD is there. */
export const ready: Promise<"simd" | "portable">;
/** The engine in use, or null while it loads. */
export function engineKind(): "simd" | "portable" | null;
/** The dialects' names. */
export function dialects(): string[];

/** The statements of a script, in order. */
export function split<G extends string | Bytes>(
  script: G, options?: SplitOptions): Piece<TextOf<G>>[];

export type TokenKind =
  | "string" | "word" | "commentDelimiter" | "separator" | "specialChar"
  | "statementDelimiter" | "comment" | "clientCommand" | "copyData";

/** Every token of a script, in order; their texts, joined, are the script. */
export function tokens<G extends string | Bytes>(
  script: G, options?: { dialect?: Dialect }): { kind: TokenKind; text: TextOf<G> }[];

/** The dialect whose client's mark comes first in the script's first part. */
export function guessDialect<G extends string | Bytes>(
  script: G): { dialect: string; line: number; marker: TextOf<G> };

/** A script read piece by piece: each call gives the statements that became certain. */
export class StatementSplitter<T extends Script = string> {
  constructor(options?: SplitOptions);
  push(piece: T extends string ? string : Bytes): Piece<T>[];
  end(): Piece<T>[];
  close(): void;
}

/** What iterSplit reads of a Web ReadableStream (so that no DOM types are needed here). */
export interface ReadableStreamLike<T> {
  getReader(): { read(): Promise<{ done: boolean; value?: T }>; releaseLock(): void };
}

/** The statements of a script arriving in pieces: a ReadableStream or an (async) iterable. */
export function iterSplit<G extends string | Bytes>(
  source: ReadableStreamLike<G> | Iterable<G> | AsyncIterable<G>,
  options?: SplitOptions): AsyncGenerator<Piece<TextOf<G>>, void, undefined>;
