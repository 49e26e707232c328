// Makes the npm package from the sources and the two engines the build made, then packs it:
//   node package.mjs JS_SOURCE_DIR BUILD_DIR SIMD_WASM PORTABLE_WASM VERSION
// The package is BUILD_DIR/package; the tarball, BUILD_DIR/sqlscriptsplit-VERSION.tgz.
// Each engine is embedded as base64 in a module of its own, so that a page or a program gets
// it with the JavaScript, ready to instantiate at once; the CommonJS files are made from the
// ECMAScript modules by a handful of rewrites, which refuse any form they do not know.
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [source, build, simd, portable, version] = process.argv.slice(2);
if (version === undefined) {
  console.error("usage: package.mjs JS_SOURCE_DIR BUILD_DIR SIMD_WASM PORTABLE_WASM VERSION");
  process.exit(2);
}
const out = join(build, "package");
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });

function toCommonJs(text, file) {
  const names = [];
  const lines = text.split("\n").map((line) => {
    let m;
    if ((m = line.match(/^import \{([^}]*)\} from "([^"]+)";$/))) {
      const what = m[1].split(",").map((s) => s.trim().replace(/ as /, ": ")).join(", ");
      return `const { ${what} } = require("${m[2].replace(/\.mjs$/, ".cjs")}");`;
    }
    if ((m = line.match(/^export \* from "([^"]+)";$/))) {
      return `Object.assign(exports, require("${m[1].replace(/\.mjs$/, ".cjs")}"));`;
    }
    if ((m = line.match(/^export ((?:async )?function\*? |class |const )(\w+)/))) {
      names.push(m[2]);
      return line.replace(/^export /, "");
    }
    if (/^(import|export)\b/.test(line)) throw new Error(`${file}: no CommonJS form for: ${line}`);
    return line.replace(/\bimport\("([^"]+)\.mjs"\)/g,
      (_, path) => `Promise.resolve().then(() => require("${path}.cjs"))`);
  });
  return `"use strict";\n${lines.join("\n")}\n${names.map((n) => `exports.${n} = ${n};`).join("\n")}\n`;
}

for (const [name, wasm] of [["engine-simd", simd], ["engine-portable", portable]]) {
  const base64 = readFileSync(wasm).toString("base64");
  const body = `// The engine (${name.slice(7)}), built from the C++ library: WebAssembly in base64.\n`;
  writeFileSync(join(out, `${name}.mjs`), `${body}export const wasm = "${base64}";\n`);
  writeFileSync(join(out, `${name}.cjs`), `${body}exports.wasm = "${base64}";\n`);
}
for (const name of ["index", "node"]) {
  const text = readFileSync(join(source, "src", `${name}.mjs`), "utf8");
  writeFileSync(join(out, `${name}.mjs`), text);
  writeFileSync(join(out, `${name}.cjs`), toCommonJs(text, `${name}.mjs`));
}
for (const name of ["index.d.ts", "node.d.ts"]) copyFileSync(join(source, "src", name), join(out, name));
copyFileSync(join(source, "README.md"), join(out, "README.md"));
copyFileSync(join(source, "..", "LICENSE"), join(out, "LICENSE"));

const manifest = JSON.parse(readFileSync(join(source, "package.json"), "utf8"));
manifest.version = version;
writeFileSync(join(out, "package.json"), `${JSON.stringify(manifest, null, 2)}\n`);

const packed = execFileSync("npm", ["pack", "--pack-destination", build, "--silent"],
  { cwd: out, encoding: "utf8", env: { ...process.env, npm_config_update_notifier: "false" } });
console.log(join(build, packed.trim()));
