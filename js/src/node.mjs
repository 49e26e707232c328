// Node's entry: everything of index.mjs, and a Transform stream.
import { Transform } from "node:stream";
import { StatementSplitter } from "./index.mjs";

export * from "./index.mjs";

/**
 * A Transform stream: a script's pieces in (Buffers, Uint8Arrays or strings, all of one
 * kind), its statements out, as objects, the same `split` gives for the whole script. Options
 * as `split`'s. Memory holds the statement under way and a piece.
 */
export function splitStream(options = {}) {
  const splitter = new StatementSplitter(options);
  return new Transform({
    readableObjectMode: true,
    decodeStrings: false,
    transform(piece, encoding, done) {
      try {
        for (const s of splitter.push(piece)) this.push(s);
        done();
      } catch (error) {
        done(error);
      }
    },
    flush(done) {
      try {
        for (const s of splitter.end()) this.push(s);
        done();
      } catch (error) {
        done(error);
      }
    },
    destroy(error, done) {
      splitter.close();
      done(error);
    },
  });
}
