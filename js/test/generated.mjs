// The client differential's generated scripts (GENERATED: [{dialect, text}]): each split whole
// and streamed in pieces of random sizes, which must agree; the whole's texts (psql's as it
// sends them) are written to OUT for scripts/test-js.sh to hold to what the clients run.
//   node generated.mjs GENERATED OUT
import { readFileSync, writeFileSync } from "node:fs";
import { Statement, iterSplit, split } from "sqlscriptsplit";

const [given, out] = process.argv.slice(2);
const scripts = JSON.parse(readFileSync(given, "utf8"));
let seed = 7;
const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const found = [];
for (const [i, { dialect, text }] of scripts.entries()) {
  const options = { dialect, sent: dialect === "postgresql", commands: true };
  const whole = split(text, options);
  const pieces = [];
  for (let at = 0; at < text.length;) {
    const n = 1 + Math.floor(random() * 200);
    pieces.push(text.slice(at, at + n));
    at += n;
  }
  const streamed = [];
  for await (const s of iterSplit(pieces, options)) streamed.push(s);
  if (JSON.stringify(streamed) !== JSON.stringify(whole)) {
    console.error(`generated.mjs: script ${i} (${dialect}) split otherwise in pieces`);
    process.exit(1);
  }
  found.push(whole.filter((s) => s instanceof Statement).map((s) => s.text));
}
writeFileSync(out, JSON.stringify(found));
