// Connects the official MCP client SDK to `brevlo mcp` over stdio and checks the
// handshake, the tool listing, get_map calls and a clean shutdown.
// Usage: node client_e2e.mjs /path/to/brevlo
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const brevlo = process.argv[2];
assert.ok(brevlo, "usage: client_e2e.mjs BREVLO_BINARY");

const tree = mkdtempSync(join(tmpdir(), "brevlo-client-"));
try {
  mkdirSync(join(tree, "src"));
  writeFileSync(join(tree, "src", "app.ts"),
    "export class App {\n  run(): void {}\n}\nexport function main(argv: string[]) {}\n");
  writeFileSync(join(tree, "tool.py"), "class Tool:\n    def use(self):\n        pass\n");
  writeFileSync(join(tree, "lib.rs"), "pub struct Lib;\nfn helper() {}\n");

  const expected = execFileSync(brevlo, ["map", "--json", "-p", tree, "-b", "8000"]).toString();
  assert.ok(expected.endsWith("\n"));
  const expectedMap = expected.slice(0, -1);

  const transport = new StdioClientTransport({ command: brevlo, args: ["mcp"], stderr: "pipe" });
  const client = new Client({ name: "brevlo-client-test", version: "1.0.0" });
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

  const exited = new Promise((resolve) => server.once("exit", (code) => resolve(code)));
  await client.close();
  assert.equal(await exited, 0, "server exits with status 0 when the client closes");
  console.log("MCP client session passed");
} finally {
  rmSync(tree, { recursive: true, force: true });
}
