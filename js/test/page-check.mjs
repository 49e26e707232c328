// What the browser page runs, and Node too: the two must give the same answer.
const SCRIPT = "-- head\nselect 'żółć;', '𝄞';\nCOPY t FROM stdin;\n1\t2\n\\.\n" +
  "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql;\nselect 'open";

export async function check(lib) {
  const pieces = [];
  for (let at = 0, n = 1; at < SCRIPT.length; at += n, n = (n * 7) % 11 + 1) {
    pieces.push(SCRIPT.slice(at, at + n));
  }
  const stream = new ReadableStream({
    start(controller) {
      for (const p of pieces) controller.enqueue(p);
      controller.close();
    },
  });
  const streamed = [];
  for await (const s of lib.iterSplit(stream, { dialect: "postgresql" })) streamed.push(s);
  return JSON.stringify({
    engine: lib.engineKind(),
    split: lib.split(SCRIPT, { dialect: "postgresql" }),
    streamed,
    tokens: lib.tokens("select 'a;b'; -- c", { dialect: "mysql" }),
    guess: lib.guessDialect(SCRIPT),
  });
}
