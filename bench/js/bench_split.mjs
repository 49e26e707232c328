// sqlscriptsplit's split beside dbgate-query-splitter's splitQuery on the scripts in a folder,
// run by bench_js.py from a folder where both packages are installed:
//   node bench_split.mjs FOLDER RUNS          times: one JSON line per script and splitter
//   node bench_split.mjs --child SPLITTER FILE DIALECT
//                                             in a process of its own: the first call's time
//                                             (loading the package included) and the peak
//                                             memory split adds, then its statements to
//                                             FILE.SPLITTER.json
//   node bench_split.mjs --scripts FILE        each splitter's statements of the scripts in
//                                             FILE ([{dialect, text}]), to FILE.SPLITTER.json
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";

// dbgate's options for each of our dialects.
const THEIRS = { standard: "defaultSplitterOptions", postgresql: "postgreSplitterOptions",
  mysql: "mysqlSplitterOptions", sqlite: "sqliteSplitterOptions", tsql: "mssqlSplitterOptions",
  oracle: "oracleSplitterOptions" };

// sent: psql's statements as psql sends them, its variables put in (the clients' scripts).
async function load(name, dialect, sent = false) {
  if (name === "sqlscriptsplit") {
    const { split } = await import("sqlscriptsplit");
    return {
      texts: (s) => split(s, { dialect, sent }).map((x) => x.text),
      places: (s) => split(s, { dialect }),
    };
  }
  const dbgate = (await import("dbgate-query-splitter")).default;
  const options = dbgate[THEIRS[dialect]];
  return { texts: (s) => dbgate.splitQuery(s, options) };
}

function best(run, script, runs) {
  if (!(runs >= 1)) throw new RangeError(`runs: ${runs}, not a count`);
  for (let i = 0; i < 2; ++i) run(script); // warm
  let fastest = Infinity;
  for (let i = 0; i < runs; ++i) {
    const start = performance.now();
    run(script);
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

const args = process.argv.slice(2);
if (args[0] === "--scripts") {
  const scripts = JSON.parse(readFileSync(args[1], "utf8"));
  for (const name of ["sqlscriptsplit", "dbgate-query-splitter"]) {
    const found = [];
    for (const { dialect, text } of scripts) {
      found.push((await load(name, dialect, dialect === "postgresql")).texts(text));
    }
    writeFileSync(`${args[1]}.${name}.json`, JSON.stringify(found));
  }
} else if (args[0] === "--child") {
  const [, name, file, dialect] = args;
  const script = readFileSync(file, "utf8");
  const start = performance.now();
  const splitter = await load(name, dialect);
  const before = process.memoryUsage().rss;
  const found = splitter.texts(script);
  const first = performance.now() - start;
  const peak = process.resourceUsage().maxRSS * 1024 - before;
  writeFileSync(`${file}.${name}.json`, JSON.stringify(found));
  console.log(JSON.stringify({ first, peak: Math.max(peak, 0), count: found.length }));
} else {
  const [folder, runs] = args;
  for (const file of readdirSync(folder).filter((f) => f.endsWith(".sql")).sort()) {
    const [shape, dialect] = file.slice(0, -4).split(".");
    const script = readFileSync(join(folder, file), "utf8");
    for (const name of ["sqlscriptsplit", "dbgate-query-splitter"]) {
      const splitter = await load(name, dialect);
      const row = { shape, name, texts: best(splitter.texts, script, Number(runs)) };
      if (splitter.places) row.places = best(splitter.places, script, Number(runs));
      console.log(JSON.stringify(row));
    }
  }
}
