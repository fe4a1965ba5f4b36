// Connects the official MCP client SDK to `brevlo mcp` over stdio and checks the
// handshake, the tool listing, get_map calls whose structured content the SDK
// validates against the tool's output schema, progress on a large tree,
// cancellation through an AbortSignal and through a timeout, and a clean
// shutdown.
// Usage: node client_e2e.mjs /path/to/brevlo
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport, getDefaultEnvironment } from "@modelcontextprotocol/sdk/client/stdio.js";

const brevlo = process.argv[2];
// The servers and maps of this test never write to the user's cache folder.
const env = { ...getDefaultEnvironment(), BREVLO_CACHE_DIR: "off" };
assert.ok(brevlo, "usage: client_e2e.mjs BREVLO_BINARY");

const tree = mkdtempSync(join(tmpdir(), "brevlo-client-"));
const big = mkdtempSync(join(tmpdir(), "brevlo-client-big-"));
try {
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
  // The big tree after the cancels maps as it did before them.
  const again = await progressClient.callTool({ name: "get_map", arguments: { path: big } });
  assert.ok(again.content[0].text === bigMap, "the map after the cancels is the map");
  assert.deepEqual(clientErrors, []);
  await progressClient.close();
  console.log(`MCP client session passed (${progress.length} progress notifications in ${took} ms, ` +
              `timeout ${timeout} ms)`);
} finally {
  rmSync(tree, { recursive: true, force: true });
  rmSync(big, { recursive: true, force: true });
}
