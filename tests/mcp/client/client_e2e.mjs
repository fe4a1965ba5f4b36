// Connects the official MCP client SDK to `brevlo mcp` over stdio and checks the
// handshake, the tool listing, get_map calls, progress on a large tree and a
// clean shutdown.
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

  for (const budget of [8000, "8k"]) {
    const result = await client.callTool({ name: "get_map", arguments: { path: tree, budget } });
    assert.equal(result.isError, false, `budget ${budget}`);
    assert.equal(result.content.length, 1);
    assert.equal(result.content[0].type, "text");
    assert.equal(result.content[0].text, expectedMap, `budget ${budget}`);
  }

  const missing = join(tree, "does-not-exist");
  const failed = await client.callTool({ name: "get_map", arguments: { path: missing } });
  assert.equal(failed.isError, true);
  assert.equal(failed.content[0].text, `failed to resolve root path: ${missing}`);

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
  await progressClient.connect(new StdioClientTransport({ command: brevlo, args: ["mcp"], env, stderr: "pipe" }));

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
  const bigMap = execFileSync(brevlo, ["map", "--json", "-p", big], { maxBuffer: 1 << 30, ...byReferences })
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
  assert.equal(mapped.content[0].text, bigMap, "the map after progress is the map");
  assert.ok(progress.length >= 1, `no progress in a call of ${took} ms`);
  for (const [i, update] of progress.entries()) {
    assert.equal(update.total, bigFiles);
    assert.ok(Number.isInteger(update.progress) && update.progress >= 1 && update.progress <= bigFiles);
    if (i > 0) assert.ok(update.progress > progress[i - 1].progress, "progress strictly increases");
    assert.equal(update.message, `Indexed ${update.progress}/${bigFiles} files`);
  }
  assert.deepEqual(clientErrors, []);
  await progressClient.close();
  console.log(`MCP client session passed (${progress.length} progress notifications in ${took} ms, ` +
              `timeout ${timeout} ms)`);
} finally {
  rmSync(tree, { recursive: true, force: true });
  rmSync(big, { recursive: true, force: true });
}
