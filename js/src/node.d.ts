// Node's entry: everything of the browser's, and a Transform stream.
import type { Transform } from "node:stream";
import type { SplitOptions } from "./index.js";

export * from "./index.js";

/** A Transform stream: pieces in (Buffers, Uint8Arrays or strings), statements out. */
export function splitStream(options?: SplitOptions): Transform;
