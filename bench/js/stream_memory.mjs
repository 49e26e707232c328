// A script of SIZE MiB (at least: whole pieces of 100 statements), made piece by piece as it
// is read, through splitStream: the peak resident set, the time, the statements (100 a
// piece), and when the first came. Run from a folder where the package is installed:
//   node stream_memory.mjs SIZE
import { Readable, Writable, pipeline } from "node:stream";
import { performance } from "node:perf_hooks";
import { splitStream } from "sqlscriptsplit";

const size = Number(process.argv[2] ?? 1024) * 1024 * 1024;
if (!(size > 0) || !Number.isFinite(size)) { // (NaN would make a stream without end)
  console.error("usage: node stream_memory.mjs SIZE_MIB");
  process.exit(2);
}
const unit = Buffer.from(Array.from({ length: 100 }, (_, i) =>
  `-- row ${i}\nINSERT INTO t VALUES (${i}, 'it''s; x', $$y;$$);\n`).join(""));
let made = 0;
const source = new Readable({
  read() {
    if (made >= size) return this.push(null);
    made += unit.length;
    this.push(unit);
  },
});
const start = performance.now();
let count = 0, first = null;
const sink = new Writable({
  objectMode: true,
  write(statement, _, done) {
    if (first === null) first = performance.now() - start;
    count += 1;
    done();
  },
});
pipeline(source, splitStream({ dialect: "postgresql" }), sink, (error) => {
  if (error) throw error;
  const seconds = (performance.now() - start) / 1000;
  console.log(JSON.stringify({ mib: made / 1048576, pieces: made / unit.length, statements: count,
    firstMs: first,
    seconds, peakMiB: process.resourceUsage().maxRSS / 1024 }));
});
