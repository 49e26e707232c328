// The declarations as a TypeScript user meets them: scripts/test-js.sh type-checks this file
// (strict) against the installed package, and fails on any error.
import { Command, ParserError, Statement, StatementSplitter, iterSplit, ready, split, splitStream,
  tokens, guessDialect } from "sqlscriptsplit";

async function use(stream: ReadableStream<Uint8Array>): Promise<void> {
  const engine: "simd" | "portable" = await ready;
  const statements = split("select 1; select 2", { dialect: "pg", variables: { a: "1" } });
  for (const s of statements) {
    if (s instanceof Statement) {
      const n: number = s.codeLine + s.offset + (s.openLine ?? 0);
      const t: string = s.text;
      const d: string | null = s.data;
      console.log(n, t, d, s.complete, engine);
    } else if (s instanceof Command) {
      console.log(s.text.length);
    }
  }
  const bytes: Uint8Array = split(new Uint8Array([59]))[0].text;
  const fromBuffer: Uint8Array = split(new ArrayBuffer(4))[0].text;
  const kinds: string[] = tokens("a b").map((t) => t.kind);
  const guess: { dialect: string; line: number; marker: string } = guessDialect("x");
  for await (const s of iterSplit(stream, { dialect: "mysql" })) console.log(s.text.byteLength);
  for await (const s of iterSplit(["a;", "b"])) console.log(s.text.length);
  const splitter = new StatementSplitter<string>();
  splitter.push("select 1;").concat(splitter.end());
  splitStream({ commands: true }).end();
  console.log(bytes, fromBuffer, kinds, guess, new ParserError("x").message);
}
void use;
