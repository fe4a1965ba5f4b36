// Agent hosts that call get_map without a path: the server maps the client's
// first root when the client offers roots, asked with roots/list under the
// handshake revisions (again after notifications/roots/list_changed) and
// brought by the call itself under 2026-07-28; without roots, its working
// directory, as a host configured with the project as `cwd` sets it. Driven
// by the 1.x SDK and by the 2.x client, in its legacy mode and pinned to
// 2026-07-28.
// Usage: node roots_client_e2e.mjs /path/to/brevlo
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { Client as ClientV1 } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport as StdioV1, getDefaultEnvironment } from "@modelcontextprotocol/sdk/client/stdio.js";
import { ListRootsRequestSchema } from "@modelcontextprotocol/sdk/types.js";
import { Client as ClientV2 } from "@modelcontextprotocol/client";
import { StdioClientTransport as StdioV2 } from "@modelcontextprotocol/client/stdio";

const brevlo = process.argv[2];
assert.ok(brevlo, "usage: roots_client_e2e.mjs BREVLO_BINARY");
// The servers of this test never write to the user's cache folder.
const env = { ...getDefaultEnvironment(), BREVLO_CACHE_DIR: "off" };

const scratch = realpathSync(mkdtempSync(join(tmpdir(), "brevlo-roots-")));
try {
  // Two projects, and the directory the servers start in: a host started in
  // the user's home would have the server map all of it.
  const project = join(scratch, "project");
  const other = join(scratch, "other");
  const started = join(scratch, "home");
  for (const dir of [project, other, started]) mkdirSync(dir);
  writeFileSync(join(project, "app.py"), "def project_function():\n    pass\n");
  writeFileSync(join(other, "lib.rs"), "pub fn other_function() {}\n");
  writeFileSync(join(started, "home.ts"), "export function homeFunction() {}\n");

  const rootsOf = (dir) => ({ roots: [{ uri: pathToFileURL(dir).href, name: "project" }, { uri: "file:///" }] });
  // The directory a get_map call without `path` mapped.
  const mappedRoot = (result) => {
    assert.equal(result.isError, false, JSON.stringify(result.content));
    return result.structuredContent.root;
  };
  const call = { name: "get_map", arguments: { budget: 500 } };

  // The 1.x SDK: roots asked for once, again after they change.
  {
    let current = project;
    let asked = 0;
    const client = new ClientV1({ name: "roots-v1", version: "1.0.0" }, { capabilities: { roots: { listChanged: true } } });
    client.setRequestHandler(ListRootsRequestSchema, async () => {
      asked += 1;
      return rootsOf(current);
    });
    await client.connect(new StdioV1({ command: brevlo, args: ["mcp"], env, cwd: started, stderr: "pipe" }));
    assert.equal(mappedRoot(await client.callTool(call)), project);
    assert.equal(mappedRoot(await client.callTool(call)), project);
    assert.equal(asked, 1, "the roots are kept until they change");
    // A path given is mapped as given.
    assert.equal(mappedRoot(await client.callTool({ name: "get_map", arguments: { path: other } })), other);
    current = other;
    await client.sendRootsListChanged();
    assert.equal(mappedRoot(await client.callTool(call)), other);
    assert.equal(asked, 2);
    await client.close();
  }

  // The 2.x client, legacy and pinned to 2026-07-28, with a roots handler.
  for (const versionNegotiation of [undefined, { mode: { pin: "2026-07-28" } }]) {
    const label = versionNegotiation ? "2.x pinned to 2026-07-28" : "2.x legacy";
    let asked = 0;
    const client = new ClientV2(
      { name: "roots-v2", version: "1.0.0" },
      { capabilities: { roots: { listChanged: true } }, ...(versionNegotiation && { versionNegotiation }) },
    );
    client.setRequestHandler("roots/list", async () => {
      asked += 1;
      return rootsOf(project);
    });
    await client.connect(new StdioV2({ command: brevlo, args: ["mcp"], env, cwd: started, stderr: "pipe" }));
    assert.equal(mappedRoot(await client.callTool(call)), project, label);
    assert.equal(mappedRoot(await client.callTool({ name: "get_map", arguments: { path: other } })), other, label);
    assert.ok(asked >= 1, `${label}: the roots were asked for`);
    await client.close();
  }

  // Without roots, the working directory: a host's configuration with the
  // project as `cwd`, and one started elsewhere.
  for (const [cwd, Client, Stdio] of [[project, ClientV2, StdioV2], [started, ClientV1, StdioV1]]) {
    const client = new Client({ name: "no-roots", version: "1.0.0" });
    await client.connect(new Stdio({ command: brevlo, args: ["mcp"], env, cwd, stderr: "pipe" }));
    assert.equal(mappedRoot(await client.callTool(call)), cwd);
    await client.close();
  }

  // The README's one-line check: a plain call in the project directory.
  const check = spawnSync(brevlo, ["mcp"], {
    cwd: project,
    env,
    input: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "tools/call", params: { name: "get_map", arguments: { budget: 300 } } }) + "\n",
  });
  assert.equal(check.status, 0);
  // Not started on a terminal, the server says nothing on standard error.
  assert.equal(check.stderr.toString(), "");
  const answer = JSON.parse(check.stdout.toString());
  assert.equal(answer.result.structuredContent.root, project);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
console.log("roots: every client mapped its project without a path");
