// A client of protocol revision 2026-07-28, written line by line without an
// SDK (none on the registries speaks it yet): discovery, calls without
// `initialize`, the revision's errors, cancellation, the default budget on a
// large tree, and older clients' handshakes in sessions of their own.
// Usage: node stateless_client_e2e.mjs /path/to/brevlo
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import Ajv2020 from "ajv/dist/2020.js";

const brevlo = process.argv[2];
assert.ok(brevlo, "usage: stateless_client_e2e.mjs BREVLO_BINARY");

const REVISION = "2026-07-28";
const SPOKEN = [REVISION, "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"];
const META = {
  "io.modelcontextprotocol/protocolVersion": REVISION,
  "io.modelcontextprotocol/clientCapabilities": {},
  "io.modelcontextprotocol/clientInfo": { name: "brevlo-stateless-test", version: "1.0.0" },
};
// A result of this revision must come within this long; a cancelled request
// is known to be unanswered once a later request's answer has come.
const ANSWER_WAIT_MS = 120000;

// One `brevlo mcp` process, its output kept line by line.
class Session {
  constructor() {
    // JSON text, held to `map --json`.
    this.process = spawn(brevlo, ["mcp"], { stdio: ["pipe", "pipe", "pipe"],
                                            env: { ...process.env, BREVLO_FORMAT: "json" } });
    this.received = [];
    this.waiting = null;
    this.stderr = "";
    this.process.stderr.on("data", (chunk) => (this.stderr += chunk));
    createInterface({ input: this.process.stdout }).on("line", (line) => {
      this.received.push(line);
      this.wake?.();
    });
    this.read = 0;
    this.exited = new Promise((resolve) => this.process.once("exit", (code) => resolve(code)));
  }

  send(message) {
    this.process.stdin.write((typeof message === "string" ? message : JSON.stringify(message)) + "\n");
  }

  // The next line the server writes, as text.
  async nextLine() {
    const deadline = Date.now() + ANSWER_WAIT_MS;
    while (this.read === this.received.length) {
      const left = deadline - Date.now();
      assert.ok(left > 0, "no line from the server in time");
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        this.wake = () => {
          clearTimeout(timer);
          resolve();
        };
      });
      this.wake = null;
    }
    return this.received[this.read++];
  }

  // The next message that is not a progress notification.
  async nextMessage() {
    while (true) {
      const message = JSON.parse(await this.nextLine());
      if (message.method !== "notifications/progress") return message;
    }
  }

  async request(id, method, params) {
    this.send({ jsonrpc: "2.0", id, method, params });
    const answer = await this.nextMessage();
    assert.deepEqual(answer.id, id, `answer to ${method} ${JSON.stringify(id)}`);
    return answer;
  }

  async close() {
    this.process.stdin.end();
    assert.equal(await this.exited, 0, `server status; stderr: ${this.stderr}`);
    assert.equal(this.read, this.received.length, `lines left unread: ${this.received.slice(this.read)}`);
  }
}

function write(dir, files) {
  for (const [path, text] of Object.entries(files)) {
    const full = join(dir, path);
    mkdirSync(join(full, ".."), { recursive: true });
    writeFileSync(full, text);
  }
}

// The map `map --json` prints; the tool's, unless `plain`, as the tool reads
// (by references, every language) where the plain method keeps map's ways.
function mapJson(tree, budget, plain = false) {
  const args = ["map", "--json", "-p", tree];
  if (budget !== undefined) args.push("-b", String(budget));
  const env = plain ? process.env : { ...process.env, BREVLO_RANKING: "references", BREVLO_LANGUAGES: "all" };
  return execFileSync(brevlo, args, { maxBuffer: 1 << 30, env }).toString().slice(0, -1);
}

function assertServerInfo(result) {
  const info = result._meta?.["io.modelcontextprotocol/serverInfo"];
  assert.equal(info?.name, "brevlo");
  assert.equal(typeof info.version, "string");
  assert.ok(info.version.length > 0);
}

const scratch = mkdtempSync(join(tmpdir(), "brevlo-stateless-"));
try {
  // Trees whose maps the output schema must admit: symbols of every
  // language, signatures with quotes, backslashes, tabs and non-ASCII text, a
  // tree without a recognised file, and a root that is a file.
  const trees = {
    languages: {
      "src/app.ts": "export class App {\n  run(): void {}\n}\nexport interface Shape { size: number }\n" +
                    "export type Id = string;\nexport const limit = 5;\n",
      "tool.py": "class Tool:\n    def use(self):\n        pass\n",
      "lib.rs": "pub struct Lib;\npub enum Mode { A }\nfn helper() {}\n",
    },
    escapes: {
      "quotes.ts": 'export function quote(s = "\\"\\\\", t = \'\\t\') { return s + t; }\n' +
                   "export function café(naïve: string) {}\n",
      "tabs.py": "def\tspaced(a,\tb):\n    pass\n",
    },
    empty: { "README.md": "# nothing to map\n" },
  };
  const dirs = {};
  for (const [name, files] of Object.entries(trees)) {
    dirs[name] = join(scratch, name);
    write(dirs[name], files);
  }
  dirs.file = join(dirs.languages, "tool.py");

  // Large trees, to have maps worth cancelling: long function bodies make the
  // parsing take a while. Each cancelled case gets a tree of its own, so that
  // what the server learnt from an earlier cancelled run never shortens it.
  const makeBig = (name) => {
    const root = join(scratch, name);
    for (let i = 0; i < 800; ++i) {
      let text = `export function compute${i}(input: number[], limit: number): number {\n  let total = 0;\n`;
      for (let k = 0; k < 60; ++k) {
        text += `  for (const value of input) { total += value * ${k}; if (total > limit) { total -= ${k + 7}; } }\n`;
      }
      write(root, { [`d${i % 53}/f${i}.ts`]: text + "  return total;\n}\n" });
    }
    return root;
  };
  const big = makeBig("big");

  const session = new Session();
  const cancelled = new Set();

  // Discovery first, as a client that speaks both eras probes.
  const discovered = await session.request("discover-1", "server/discover", { _meta: META });
  assert.equal(discovered.jsonrpc, "2.0");
  assert.equal(discovered.result.resultType, "complete");
  assert.deepEqual(discovered.result.supportedVersions, SPOKEN);
  assert.deepEqual(discovered.result.capabilities, { tools: {} });
  assert.ok(Number.isInteger(discovered.result.ttlMs) && discovered.result.ttlMs >= 0);
  assert.equal(discovered.result.cacheScope, "public");
  assertServerInfo(discovered.result);

  // The tool list, twice byte for byte the same, without any handshake.
  session.send({ jsonrpc: "2.0", id: 2, method: "tools/list", params: { _meta: META } });
  const listLine = await session.nextLine();
  session.send({ jsonrpc: "2.0", id: 2, method: "tools/list", params: { _meta: META } });
  assert.equal(await session.nextLine(), listLine, "tools are listed in a fixed order");
  const listed = JSON.parse(listLine).result;
  assert.equal(listed.resultType, "complete");
  assert.ok(Number.isInteger(listed.ttlMs) && listed.ttlMs >= 0);
  assert.equal(listed.cacheScope, "public");
  assertServerInfo(listed);
  assert.deepEqual(listed.tools.map((tool) => tool.name),
                   ["get_map", "find_symbol", "read_symbol", "find_uses", "file_outline", "related_files"]);
  // Every tool's output schema is one a strict validator takes.
  for (const other of listed.tools) new Ajv2020({ strict: true, allowUnionTypes: true }).compile(other.outputSchema);
  const tool = listed.tools[0];
  assert.equal(typeof tool.title, "string");
  assert.deepEqual(tool.annotations, { title: tool.title, readOnlyHint: true, idempotentHint: true, openWorldHint: false });
  assert.equal(tool.inputSchema.type, "object");
  assert.equal(tool.outputSchema.type, "object");
  const validate = new Ajv2020({ strict: true, allowUnionTypes: true }).compile(tool.outputSchema);

  // Every map comes as text and as structured content, the same JSON, which
  // the output schema admits.
  let id = 100;
  for (const [name, dir] of Object.entries(dirs)) {
    for (const budget of [undefined, 1, 8000]) {
      const args = budget === undefined ? { path: dir } : { path: dir, budget };
      const answer = await session.request(++id, "tools/call", { name: "get_map", arguments: args, _meta: META });
      const label = `${name} at budget ${budget}`;
      const result = answer.result;
      assert.equal(result.resultType, "complete", label);
      assert.equal(result.isError, false, label);
      assertServerInfo(result);
      assert.equal(result.content.length, 1, label);
      assert.equal(result.content[0].type, "text", label);
      if (budget !== undefined) assert.equal(result.content[0].text, mapJson(dir, budget), label);
      assert.deepEqual(result.structuredContent, JSON.parse(result.content[0].text), label);
      assert.ok(validate(result.structuredContent), `${label}: ${JSON.stringify(validate.errors)}`);
    }
  }
  {
    // A tool error stays a result flagged as an error, without structured content.
    const missing = join(scratch, "does-not-exist");
    const answer = await session.request("missing", "tools/call",
                                         { name: "get_map", arguments: { path: missing }, _meta: META });
    assert.deepEqual(answer.result.content, [{ type: "text", text: `failed to resolve root path: ${missing}` }]);
    assert.equal(answer.result.isError, true);
    assert.equal(answer.result.resultType, "complete");
    assert.equal(answer.result.structuredContent, undefined);
  }

  // The revision's errors: each request is judged by its own `_meta`.
  const withVersion = (version) => ({ ...META, "io.modelcontextprotocol/protocolVersion": version });
  const { "io.modelcontextprotocol/clientCapabilities": _, ...withoutCapabilities } = META;
  const errors = [
    ["tools/list", { _meta: withVersion("1900-01-01") },
     { code: -32022, message: "Unsupported protocol version", data: { requested: "1900-01-01", supported: SPOKEN } }],
    ["server/discover", { _meta: withVersion("2026-99-99") },
     { code: -32022, message: "Unsupported protocol version", data: { requested: "2026-99-99", supported: SPOKEN } }],
    ["tools/list", { _meta: withVersion(20260728) },
     { code: -32602, message: "invalid params: `_meta` member `io.modelcontextprotocol/protocolVersion` must be a string" }],
    ["tools/call", { name: "get_map", _meta: withoutCapabilities },
     { code: -32602, message: "invalid params: `_meta` lacks `io.modelcontextprotocol/clientCapabilities`" }],
    ["tools/list", { _meta: { ...META, "io.modelcontextprotocol/clientCapabilities": [] } },
     { code: -32602, message: "invalid params: `_meta` member `io.modelcontextprotocol/clientCapabilities` must be an object" }],
    ["server/discover", undefined,
     { code: -32602, message: "invalid params: `_meta` lacks `io.modelcontextprotocol/protocolVersion`" }],
    ["server/discover", { _meta: { "io.modelcontextprotocol/clientCapabilities": {} } },
     { code: -32602, message: "invalid params: `_meta` lacks `io.modelcontextprotocol/protocolVersion`" }],
    ["ping", { _meta: META }, { code: -32601, message: "unknown method: ping" }],
    ["initialize", { protocolVersion: REVISION, capabilities: {}, _meta: META },
     { code: -32601, message: "unknown method: initialize" }],
    ["resources/list", { _meta: META }, { code: -32601, message: "unknown method: resources/list" }],
    ["tools/call", { name: "nope", _meta: META }, { code: -32602, message: "unknown tool: nope" }],
  ];
  for (const [method, params, error] of errors) {
    const answer = await session.request(++id, method, params);
    assert.deepEqual(answer, { error, id, jsonrpc: "2.0" }, `${method} ${JSON.stringify(params)}`);
  }

  // The plain method answers as it always has, whatever `_meta` says.
  {
    const answer = await session.request("plain", "get_map", { path: dirs.languages, budget: 8000, _meta: META });
    assert.deepEqual(answer, { id: "plain", jsonrpc: "2.0", result: { map: mapJson(dirs.languages, 8000, true) } });
  }

  // Cancellation. Each case ends with a request whose answer must be the
  // next line: a cancelled request is never answered, and the request after
  // it starts at once.
  const smallMap = mapJson(dirs.languages, 8000);
  const call = (callId, path, extra = {}) =>
    session.send({ jsonrpc: "2.0", id: callId, method: "tools/call",
                   params: { name: "get_map", arguments: { path, budget: 8000 }, _meta: { ...META, ...extra } } });
  const cancel = (requestId) => {
    cancelled.add(JSON.stringify(requestId));
    session.send({ jsonrpc: "2.0", method: "notifications/cancelled", params: { requestId, reason: "test" } });
  };
  const expectSmallMap = async (callId) => {
    const answer = await session.nextMessage();
    assert.deepEqual(answer.id, callId);
    assert.equal(answer.result.content[0].text, smallMap);
  };

  // An unknown id, and a malformed cancel, are passed over.
  cancel("never-sent");
  session.send({ jsonrpc: "2.0", method: "notifications/cancelled", params: { reason: "no id" } });
  session.send({ jsonrpc: "2.0", method: "notifications/cancelled" });
  call("after-unknown", dirs.languages);
  await expectSmallMap("after-unknown");

  // Reads lines up to the first progress notification for `token` that
  // `wanted` accepts; an answer before it means the map finished too soon.
  const progressOf = async (token, wanted) => {
    while (true) {
      const message = JSON.parse(await session.nextLine());
      assert.equal(message.method, "notifications/progress", `a line before progress for ${token}: ${JSON.stringify(message)}`);
      if (message.params.progressToken === token && wanted(message.params)) return;
    }
  };

  // Cancelled at once (before or during the walk), and once its indexing has
  // begun (progress with a total: files known, parsing under way).
  call("big-at-once", makeBig("big-at-once"));
  cancel("big-at-once");
  call("small-at-once", dirs.languages);
  await expectSmallMap("small-at-once");

  call("big-indexing", makeBig("big-indexing"), { progressToken: "indexing" });
  await progressOf("indexing", (params) => params.total !== undefined);
  cancel("big-indexing");
  call("small-indexing", dirs.languages);
  await expectSmallMap("small-indexing");

  // A queued request cancelled before it starts: the one before it and the
  // one after it are answered.
  call("small-first", dirs.languages);
  call("queued", big);
  cancel("queued");
  call("small-last", dirs.languages);
  await expectSmallMap("small-first");
  await expectSmallMap("small-last");

  // A burst of cancels for the running request and for ids never sent.
  call("burst", makeBig("big-burst"), { progressToken: "burst" });
  await progressOf("burst", () => true);
  for (let i = 0; i < 50; ++i) cancel(i % 2 ? "burst" : `other-${i}`);
  call("small-burst", dirs.languages);
  await expectSmallMap("small-burst");

  // A cancel after the answer changes nothing.
  call("finished", dirs.languages);
  await expectSmallMap("finished");
  session.send({ jsonrpc: "2.0", method: "notifications/cancelled", params: { requestId: "finished" } });
  call("after-finished", dirs.languages);
  await expectSmallMap("after-finished");

  // The big tree mapped whole after all those cancels is a fresh map.
  const bigAnswer = await session.request("big-whole", "tools/call",
                                          { name: "get_map", arguments: { path: big, budget: 8000 }, _meta: META });
  assert.equal(bigAnswer.result.content[0].text, mapJson(big, 8000));

  // The default budget keeps a whole result under 75,000 bytes (25,000
  // tokens at 3 bytes a token) on a tree of long signatures made of the
  // characters that escaping doubles.
  const dense = join(scratch, "dense");
  for (let i = 0; i < 200; ++i) {
    let text = "";
    for (let k = 0; k < 10; ++k) {
      text += `export function q${i}_${k}(a = "${'\\"'.repeat(60)}", b = '${"\\\\".repeat(60)}') {}\n`;
    }
    write(dense, { [`q${i}.ts`]: text });
  }
  for (const path of [dense, big]) {
    session.send({ jsonrpc: "2.0", id: `default-${path}`, method: "tools/call",
                   params: { name: "get_map", arguments: { path }, _meta: META } });
    const line = await session.nextLine();
    const answer = JSON.parse(line);
    assert.equal(answer.result.isError, false);
    const bytes = Buffer.byteLength(line);
    assert.ok(bytes < 75000, `a default result of ${bytes} bytes on ${path}`);
    // The limit is met by a map that still fills most of what it may.
    assert.ok(bytes > 75000 / 4, `a default result of ${bytes} bytes on ${path}`);
    assert.ok(validate(answer.result.structuredContent));
  }
  // An explicit budget is kept up to what it asks.
  const wide = await session.request("wide", "tools/call",
                                     { name: "get_map", arguments: { path: dense, budget: 64000 }, _meta: META });
  assert.equal(wide.result.content[0].text, mapJson(dense, 64000));
  assert.ok(Buffer.byteLength(wide.result.content[0].text) > 75000);

  await session.close();
  for (const line of session.received) {
    const message = JSON.parse(line);
    if ("id" in message) {
      assert.ok(!cancelled.has(JSON.stringify(message.id)), `an answer to the cancelled request ${JSON.stringify(message.id)}`);
    }
  }
  // Progress for a cancelled request stops once it is cancelled: none comes
  // after the answer to the request behind it.
  const answeredAfter = session.received.findIndex((line) => JSON.parse(line).id === "small-indexing");
  assert.ok(answeredAfter >= 0);
  for (const line of session.received.slice(answeredAfter)) {
    const message = JSON.parse(line);
    assert.ok(message.method !== "notifications/progress" || message.params.progressToken !== "indexing",
              `progress after the cancel: ${line}`);
  }

  // Older clients, each in a session of its own, shake hands as they always
  // did and see what their revision has: annotations from 2025-03-26, a
  // title, output schema and structured content from 2025-06-18.
  for (const version of SPOKEN.slice(1)) {
    const old = new Session();
    const init = await old.request(1, "initialize",
                                   { protocolVersion: version, capabilities: {}, clientInfo: { name: "old", version: "1" } });
    assert.deepEqual(init.result, {
      capabilities: { tools: {} },
      protocolVersion: version,
      serverInfo: { name: "brevlo", version: init.result.serverInfo.version },
    });
    old.send({ jsonrpc: "2.0", method: "notifications/initialized" });
    const structured = version >= "2025-06-18";
    const annotated = version >= "2025-03-26";
    const listedOld = (await old.request(2, "tools/list")).result;
    assert.deepEqual(Object.keys(listedOld), ["tools"], version);
    const [oldTool] = listedOld.tools;
    assert.equal("outputSchema" in oldTool, structured, version);
    assert.equal("title" in oldTool, structured, version);
    assert.equal("annotations" in oldTool, annotated, version);
    const called = (await old.request(3, "tools/call", { name: "get_map", arguments: { path: dirs.languages, budget: 8000 } })).result;
    const keys = structured ? ["content", "isError", "structuredContent"] : ["content", "isError"];
    assert.deepEqual(Object.keys(called), keys, version);
    assert.equal(called.content[0].text, smallMap, version);
    assert.deepEqual(await old.request(4, "ping"), { id: 4, jsonrpc: "2.0", result: {} }, version);
    await old.close();
  }
  console.log("stateless client session passed");
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
