// Connects the official MCP client SDK to `brevlo mcp` over stdio and checks the
// handshake, the tool listing, get_map calls whose structured content the SDK
// validates against the tool's output schema, progress on a large tree,
// cancellation through an AbortSignal and through a timeout, and a clean
// shutdown. The tools that answer questions about a tree (find_symbol,
// read_symbol, find_uses, file_outline, related_files) are driven by this
// client and by the 2.x client at revision 2026-07-28, on a small repository
// of every language.
// Usage: node client_e2e.mjs /path/to/brevlo
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport, getDefaultEnvironment } from "@modelcontextprotocol/sdk/client/stdio.js";
import { Client as Client2 } from "@modelcontextprotocol/client";
import { StdioClientTransport as StdioClientTransport2 } from "@modelcontextprotocol/client/stdio";

const brevlo = process.argv[2];
// The servers and maps of this test never write to the user's cache folder.
// The tool's text is held to `map --json`: its servers write JSON, and the
// outline is asked for by the argument.
const env = { ...getDefaultEnvironment(), BREVLO_CACHE_DIR: "off", BREVLO_FORMAT: "json" };
assert.ok(brevlo, "usage: client_e2e.mjs BREVLO_BINARY");

// One file per language, each declaring a container `Store` with a member
// `put` and a function `fill` using it; one comment and one string name
// `put` too, never as a use.
const languageFiles = {
  "store.ts": "export class Store {\n  put(n: number) {}\n}\n// put here\nexport function fill(s: Store) {\n  s.put(1);\n}\n",
  "store_tsx.tsx": "class Store {\n  put() { return <b>put</b>; }\n}\nfunction fill(s) {\n  s.put();\n}\n",
  "store.py": "class Store:\n    def put(self):\n        pass\n\n# put here\ndef fill(s):\n    s.put()\n",
  "store.rs": "struct Store;\nimpl Store {\n    fn put(&self) {}\n}\n// put here\nfn fill(s: Store) {\n    s.put();\n}\n",
  "store.go": "package store\n\ntype Store struct{}\n\nfunc (s *Store) put() {}\n\n// put here\nfunc fill(s *Store) {\n\ts.put()\n}\n",
  "Store.java": "class Store {\n  void put() {}\n  // put here\n  void fill(Store s) {\n    s.put();\n  }\n}\n",
  "store.c": "struct Store {\n  int n;\n};\nvoid put(struct Store *s) {}\n/* put here */\nvoid fill(struct Store *s) {\n  put(s);\n}\n",
  "store.cc": "class Store {\n  void put();\n};\nvoid Store::put() {}\n// put here\nvoid fill(Store& s) {\n  s.put();\n}\n",
  "Store.cs": "class Store {\n  void put() {}\n  // put here\n  void fill(Store s) {\n    s.put();\n  }\n}\n",
  "store.rb": "class Store\n  def put\n  end\nend\n# put here\ndef fill(s)\n  s.put\nend\n",
  "store.php": "<?php\nclass Store {\n  function put() {}\n}\n// put here\nfunction fill($s) {\n  $s->put();\n}\n",
};
const navigationTools = ["find_symbol", "read_symbol", "find_uses", "file_outline", "related_files"];

// Every navigation tool on every language's file: the client checks each
// structured result against the tool's output schema as it reads it.
async function checkNavigation(client, root, label) {
  const { tools } = await client.listTools();
  for (const name of navigationTools) {
    const tool = tools.find((t) => t.name === name);
    assert.ok(tool, `${label}: ${name} is listed`);
    assert.equal(tool.outputSchema?.type, "object", `${label}: ${name} declares its output`);
    assert.equal(typeof tool.title, "string");
    assert.deepEqual(tool.annotations,
                     { title: tool.title, readOnlyHint: true, idempotentHint: true, openWorldHint: false });
    assert.equal(tool.inputSchema.properties.budget.default, 6000);
  }
  const call = async (name, args) => {
    const result = await client.callTool({ name, arguments: { root, ...args } });
    assert.equal(result.isError, false, `${label}: ${name} ${JSON.stringify(args)}: ${result.content[0].text}`);
    assert.deepEqual(result.structuredContent, JSON.parse(result.content[0].text));
    return result.structuredContent;
  };
  for (const [path, text] of Object.entries(languageFiles)) {
    const lines = text.split("\n");
    const symbols = await call("find_symbol", { query: "put", path });
    assert.ok(symbols.matches.length >= 1, `${label}: put in ${path}`);
    const put = symbols.matches[0];
    assert.deepEqual([put.path, put.name, put.match], [path, "put", "exact"], `${label}: ${path}`);
    const read = await call("read_symbol", { path, name: "put" });
    assert.equal(read.text, lines.slice(put.line - 1, put.last_line).join("\n") + "\n", `${label}: ${path}`);
    const outline = await call("file_outline", { path });
    assert.ok(outline.total >= 2, `${label}: outline of ${path}`);
    const uses = await call("find_uses", { name: "put", path });
    const useLines = uses.uses.filter((use) => use.path === path).map((use) => use.line);
    // The comment's line is never a use.
    const commentLine = lines.findIndex((line) => line.includes("put here")) + 1;
    assert.ok(!useLines.includes(commentLine), `${label}: ${path} uses ${useLines}`);
    assert.ok(useLines.length >= 1, `${label}: ${path} uses`);
    await call("related_files", { path });
  }
  const refusals = [
    ["find_symbol", { query: "  " }, /^query is empty/],
    ["file_outline", { path: "/" }, /^path is outside the mapped directory/],
    ["read_symbol", { path: "notes.txt", name: "put" }, /^not a source file of the tree/],
    ["related_files", { path: "missing.py" }, /^path not found: missing.py$/],
  ];
  for (const [name, args, message] of refusals) {
    const result = await client.callTool({ name, arguments: { root, ...args } });
    assert.equal(result.isError, true, `${label}: ${name}`);
    assert.match(result.content[0].text, message);
  }
}

const tree = mkdtempSync(join(tmpdir(), "brevlo-client-"));
const big = mkdtempSync(join(tmpdir(), "brevlo-client-big-"));
const languages = mkdtempSync(join(tmpdir(), "brevlo-client-languages-"));
try {
  for (const [path, text] of Object.entries(languageFiles)) writeFileSync(join(languages, path), text);
  writeFileSync(join(languages, "notes.txt"), "put\n");
  mkdirSync(join(tree, "src"));
  writeFileSync(join(tree, "src", "app.ts"),
    "export class App {\n  run(): void {}\n}\nexport function main(argv: string[]) {}\n");
  writeFileSync(join(tree, "tool.py"), "class Tool:\n    def use(self):\n        pass\n");
  writeFileSync(join(tree, "lib.rs"), "pub struct Lib;\nfn helper() {}\n");
  // More trees for the output schema: escapes in signatures, nothing to map.
  mkdirSync(join(tree, "escapes"));
  writeFileSync(join(tree, "escapes", "q.ts"),
    'export function quote(s = "\\"\\\\", t = \'\\t\') {}\nexport interface Naïve { é: number }\n');
  mkdirSync(join(tree, "docs"));
  writeFileSync(join(tree, "docs", "README.md"), "# nothing to map\n");

  // The tool ranks by references unless the server's BREVLO_RANKING says
  // otherwise; `map` ranks by declarations unless told.
  const byReferences = { env: { ...env, BREVLO_RANKING: "references" } };
  const expected = execFileSync(brevlo, ["map", "--json", "-p", tree, "-b", "8000"], byReferences).toString();
  assert.ok(expected.endsWith("\n"));
  const expectedMap = expected.slice(0, -1);

  const transport = new StdioClientTransport({ command: brevlo, args: ["mcp"], env, stderr: "pipe" });
  const client = new Client({ name: "brevlo-client-test", version: "1.0.0" });
  // The SDK reports here, among others, progress for a token it never sent.
  const clientErrors = [];
  client.onerror = (error) => clientErrors.push(error);
  await client.connect(transport);
  const server = transport._process;

  assert.equal(client.getServerVersion()?.name, "brevlo");
  assert.deepEqual(client.getServerCapabilities()?.tools, {});

  const { tools } = await client.listTools();
  const getMap = tools.find((tool) => tool.name === "get_map");
  assert.ok(getMap, "get_map is listed");
  assert.equal(getMap.inputSchema.type, "object");
  assert.ok(getMap.inputSchema.properties.path, "schema has path");
  assert.ok(getMap.inputSchema.properties.budget, "schema has budget");
  assert.equal(getMap.outputSchema?.type, "object", "get_map declares its output");
  assert.equal(typeof getMap.title, "string");
  assert.deepEqual(getMap.annotations,
                   { title: getMap.title, readOnlyHint: true, idempotentHint: true, openWorldHint: false });

  for (const budget of [8000, "8k"]) {
    const result = await client.callTool({ name: "get_map", arguments: { path: tree, budget } });
    assert.equal(result.isError, false, `budget ${budget}`);
    assert.equal(result.content.length, 1);
    assert.equal(result.content[0].type, "text");
    assert.equal(result.content[0].text, expectedMap, `budget ${budget}`);
    assert.deepEqual(result.structuredContent, JSON.parse(expectedMap), `budget ${budget}`);
  }
  // The outline is what `map --format outline` prints; the structured
  // content is the JSON of the same entries (the whole tree fits either way).
  const expectedOutline = execFileSync(brevlo, ["map", "--json", "--format", "outline", "-p", tree, "-b", "8000"],
                                       byReferences).toString().slice(0, -1);
  const outlined = await client.callTool({ name: "get_map", arguments: { path: tree, budget: 8000, format: "outline" } });
  assert.equal(outlined.isError, false);
  assert.equal(outlined.content[0].text, expectedOutline);
  assert.ok(expectedOutline.startsWith(tree + "\n"), expectedOutline);
  assert.deepEqual(outlined.structuredContent, JSON.parse(expectedMap));
  // The SDK checks every structured result against the output schema and
  // throws on a mismatch, so each of these calls is a validation.
  for (const path of [tree, join(tree, "escapes"), join(tree, "docs"), join(tree, "tool.py")]) {
    for (const budget of [undefined, 1, 8000]) {
      const result = await client.callTool({ name: "get_map", arguments: budget ? { path, budget } : { path } });
      assert.equal(result.isError, false, `${path} at ${budget}`);
      assert.deepEqual(result.structuredContent, JSON.parse(result.content[0].text), `${path} at ${budget}`);
    }
  }

  const missing = join(tree, "does-not-exist");
  const failed = await client.callTool({ name: "get_map", arguments: { path: missing } });
  assert.equal(failed.isError, true);
  assert.equal(failed.content[0].text, `failed to resolve root path: ${missing}`);
  assert.equal(failed.structuredContent, undefined);

  await checkNavigation(client, languages, "1.x client");
  assert.deepEqual(await client.ping(), {});
  assert.deepEqual(clientErrors, []);

  const exited = new Promise((resolve) => server.once("exit", (code) => resolve(code)));
  await client.close();
  assert.equal(await exited, 0, "server exits with status 0 when the client closes");

  // Progress in a session of its own: after a large map a sanitizer build's
  // exit checks can outlast the 2 s the SDK grants a closing server, so this
  // one's exit status is not asserted.
  const progressClient = new Client({ name: "brevlo-client-test", version: "1.0.0" });
  progressClient.onerror = (error) => clientErrors.push(error);
  // Without the server's cache every call on the large tree parses it whole,
  // so a call cancelled early still had seconds of work before it.
  await progressClient.connect(new StdioClientTransport({ command: brevlo, args: ["mcp"], stderr: "pipe",
                                                          env: { ...env, BREVLO_CACHE_MB: "0" } }));

  // A tree large enough to take a few seconds, of long function bodies with
  // few declarations: parsing takes the time, so little is left to do after
  // the last file. The call asks for progress and gives the server half the
  // time a whole map took on its own, so it only ends well if progress keeps
  // resetting the timeout.
  const bigFiles = 800;
  for (let i = 0; i < bigFiles; ++i) {
    const dir = join(big, `d${i % 53}`);
    mkdirSync(dir, { recursive: true });
    let text = `export function compute${i}(input: number[], limit: number): number {\n  let total = 0;\n`;
    for (let k = 0; k < 60; ++k) {
      text += `  for (const value of input) { total += value * ${k}; if (total > limit) { total -= ${k + 7}; } }\n`;
    }
    writeFileSync(join(dir, `f${i}.ts`), text + "  return total;\n}\n");
  }
  const mapStarted = Date.now();
  // A call without a budget gets the default its input schema shows.
  const toolBudget = String(getMap.inputSchema.properties.budget.default);
  const bigMap = execFileSync(brevlo, ["map", "--json", "-p", big, "-b", toolBudget], { maxBuffer: 1 << 30, ...byReferences })
    .toString()
    .slice(0, -1);
  const timeout = Math.max(1000, Math.round((Date.now() - mapStarted) / 2));
  const progress = [];
  const started = Date.now();
  const mapped = await progressClient.callTool({ name: "get_map", arguments: { path: big } }, undefined, {
    onprogress: (update) => progress.push(update),
    resetTimeoutOnProgress: true,
    timeout,
  });
  const took = Date.now() - started;
  assert.equal(mapped.isError, false);
  assert.ok(mapped.content[0].text === bigMap, "the map after progress is the map");
  assert.ok(progress.length >= 1, `no progress in a call of ${took} ms`);
  for (const [i, update] of progress.entries()) {
    if (i > 0) assert.ok(update.progress > progress[i - 1].progress, "progress strictly increases");
    const walked = update.message.match(/^Walked (\d+) files$/);
    if (walked) {
      // While the tree is walked the files seen are counted, of no known total.
      assert.equal(update.progress, Number(walked[1]));
      assert.equal(update.total, undefined);
      continue;
    }
    // Then the indexing counts on from the files walked, all of them here.
    const indexed = update.progress - bigFiles;
    assert.ok(Number.isInteger(indexed) && indexed >= 1 && indexed <= bigFiles, `progress ${update.progress}`);
    assert.equal(update.total, 2 * bigFiles);
    assert.equal(update.message, `Indexed ${indexed}/${bigFiles} files`);
  }
  assert.deepEqual(clientErrors, []);

  // Cancelled calls, through an AbortSignal and through a timeout: the SDK
  // sends notifications/cancelled, the server stops the map and never answers
  // it (an answer would reach onerror as one for an unknown id), and the next
  // call is answered at once: given half of what a whole map took, it only
  // ends well if the cancelled map stopped.
  const cancels = [
    ["AbortSignal", () => {
      const controller = new AbortController();
      setTimeout(() => controller.abort("enough"), 300);
      return { signal: controller.signal };
    }],
    ["timeout", () => ({ timeout: 300 })],
  ];
  for (const [how, options] of cancels) {
    await assert.rejects(progressClient.callTool({ name: "get_map", arguments: { path: big } }, undefined, options()),
                         (error) => how === "timeout" ? error.code === -32001 : true, how);
    const next = await progressClient.callTool({ name: "get_map", arguments: { path: tree, budget: 8000 } },
                                               undefined, { timeout });
    assert.equal(next.content[0].text, expectedMap, `the call after a cancel through ${how}`);
  }
  // A navigation tool on the cold tree reports progress, and a cancel stops it.
  const navigationProgress = [];
  const found = await progressClient.callTool({ name: "find_symbol", arguments: { root: big, query: "compute7" } },
                                              undefined, { onprogress: (update) => navigationProgress.push(update),
                                                           resetTimeoutOnProgress: true, timeout });
  assert.equal(found.isError, false);
  assert.equal(found.structuredContent.matches[0].name, "compute7");
  assert.ok(navigationProgress.length >= 1, "find_symbol on a cold tree reports progress");
  await assert.rejects(progressClient.callTool({ name: "find_uses", arguments: { root: big, name: "total" } },
                                               undefined, { timeout: 300 }),
                       (error) => error.code === -32001, "find_uses cancelled by a timeout");
  // The big tree after the cancels maps as it did before them.
  const again = await progressClient.callTool({ name: "get_map", arguments: { path: big } });
  assert.ok(again.content[0].text === bigMap, "the map after the cancels is the map");
  assert.deepEqual(clientErrors, []);
  await progressClient.close();

  // The 2.x client, pinned to revision 2026-07-28.
  const client2 = new Client2({ name: "brevlo-client-test", version: "2.0.0" },
                              { versionNegotiation: { mode: { pin: "2026-07-28" } } });
  await client2.connect(new StdioClientTransport2({ command: brevlo, args: ["mcp"], env, stderr: "pipe" }));
  await checkNavigation(client2, languages, "2.x client");
  await client2.close();
  console.log(`MCP client session passed (${progress.length} progress notifications in ${took} ms, ` +
              `timeout ${timeout} ms)`);
} finally {
  rmSync(tree, { recursive: true, force: true });
  rmSync(big, { recursive: true, force: true });
  rmSync(languages, { recursive: true, force: true });
}
