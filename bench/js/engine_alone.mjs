// The engine's own split, with no JavaScript objects made: the package's embedded module
// instantiated here and its sss_split called on each file's bytes, the first call (run by
// V8's baseline code) and the best of ten. Run from a folder where the package is installed:
//   node engine_alone.mjs DIALECT FILE [DIALECT FILE ...]
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dialects, instantiateEngine } from "sqlscriptsplit";

const folder = createRequire(import.meta.url).resolve("sqlscriptsplit").replace(/[^/]*$/, "");
const { wasm } = await import(`${folder}engine-simd.mjs`);
const e = instantiateEngine(wasm);
const args = process.argv.slice(2);
for (let i = 0; i + 1 < args.length; i += 2) {
  const dialect = dialects().indexOf(args[i]);
  if (dialect < 0) {
    console.error(`engine_alone.mjs: no dialect ${args[i]} (${dialects().join(", ")})`);
    process.exit(2);
  }
  const bytes = readFileSync(args[i + 1]);
  let best = Infinity, count = 0, first = null;
  for (let k = 0; k < 11; ++k) {
    const at = e.sss_input(bytes.length);
    e.bytes().set(bytes, at);
    const start = performance.now();
    count = e.sss_split(bytes.length, 0, dialect, 0);
    if (count < 0) {
      console.error(`engine_alone.mjs: ${args[i + 1]}: the engine failed`);
      process.exit(1);
    }
    const took = performance.now() - start;
    if (first === null) first = took;
    else best = Math.min(best, took);
  }
  console.log(`${args[i + 1]} (${args[i]}): ${count} statements, first ${first.toFixed(1)} ms, ` +
    `best ${best.toFixed(1)} ms`);
}
