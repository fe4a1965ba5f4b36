"""What the benchmark scripts share: brevlo's build and the corpora's folder as
arguments, the extensions the languages read (from the languages' own rows),
a map run, and a client of the MCP server on its standard input and output.
"""
import json
import os
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# 2^62 tokens: a budget that keeps every declaration.
HUGE = "4611686018427387904"
# What `brevlo map` reads without BREVLO_LANGUAGES.
FIRST_LANGUAGES = ("typescript", "javascript", "python", "rust")


def add_build_argument(ap):
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build", "release"),
                    help="the build folder whose brevlo (and bench programs) to run (default: build/release)")


def add_corpora_argument(ap):
    ap.add_argument("--corpora", default=os.environ.get("BREVLO_CORPORA"),
                    help="the directory given to bench/prepare-corpora (default: $BREVLO_CORPORA)")


def corpora_folder(ap, args):
    """The corpora's folder the arguments name; an argument error without one."""
    if not args.corpora:
        ap.error("name the corpora with --corpora DIR or BREVLO_CORPORA")
    return args.corpora


def brevlo_binary(build):
    return os.path.abspath(os.path.join(build, "brevlo"))


def language_extensions(build):
    """{language name: [extensions]} as the languages' rows give them (bench/language_rows)."""
    out = subprocess.run([os.path.join(build, "bench", "language_rows")], capture_output=True,
                         check=True).stdout.decode()
    rows = {}
    for line in out.splitlines():
        name, *extensions = line.split()
        rows[name] = extensions
    return rows


def extensions(build, languages=FIRST_LANGUAGES):
    """The extensions `languages` (names, or "all") read."""
    rows = language_extensions(build)
    names = rows if languages == "all" else languages
    return {extension for name in names for extension in rows[name]}


def recognised(path, known):
    """Whether the file at `path` has one of the extensions `known`."""
    name = os.path.basename(path)
    dot = name.rfind(".")
    return dot > 0 and name[dot + 1:] in known


def file_list(corpus, known):
    """The paths of the files under `corpus` with one of the extensions `known`, as `rg --files --hidden` lists
    them (under the ignore files, as brevlo walks)."""
    out = subprocess.run(["rg", "--files", "--hidden", "-j1"], cwd=corpus, capture_output=True, check=True).stdout
    files = [os.path.join(corpus, p) for p in out.decode("utf-8", "surrogateescape").splitlines()]
    return [f for f in files if recognised(f, known)]


def clean_environment(**settings):
    """This process's environment without any BREVLO_* setting, then `settings`."""
    env = {key: value for key, value in os.environ.items() if not key.startswith("BREVLO_")}
    env.update({key: str(value) for key, value in settings.items()})
    return env


def cpu_seconds(pid):
    """User and system CPU time of process `pid` so far."""
    with open(f"/proc/{pid}/stat") as fh:
        fields = fh.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_map(brevlo, root, budget, env=None, json_output=True):
    """The bytes `brevlo map` prints for `root` at `budget` tokens."""
    argv = [brevlo, "map"] + (["--json"] if json_output else []) + ["-p", root, "-b", str(budget)]
    return subprocess.run(argv, env=env, capture_output=True, check=True).stdout


class McpClient:
    """One `brevlo mcp` process, spoken to a JSON-RPC line at a time."""

    def __init__(self, brevlo, cwd=None, env=None, initialize=True, protocol="2025-06-18"):
        self.process = subprocess.Popen([brevlo, "mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=cwd,
                                        env=env)
        self.next_id = 0
        if initialize:
            self.call("initialize", {"protocolVersion": protocol, "capabilities": {},
                                     "clientInfo": {"name": "bench", "version": "1"}})
            self.send({"jsonrpc": "2.0", "method": "notifications/initialized"})

    @property
    def pid(self):
        return self.process.pid

    def send(self, message):
        self.process.stdin.write(json.dumps(message).encode() + b"\n")
        self.process.stdin.flush()

    def request(self, method, params):
        """Sends a request without waiting; its id."""
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        return self.next_id

    def cancel(self, request_id):
        self.send({"jsonrpc": "2.0", "method": "notifications/cancelled", "params": {"requestId": request_id}})

    def answer(self):
        """The next message the server writes."""
        return json.loads(self.process.stdout.readline())

    def call(self, method, params):
        """Sends a request and returns the answer to it, passing over notifications."""
        request_id = self.request(method, params)
        while True:
            message = self.answer()
            if message.get("id") == request_id:
                return message

    def tool(self, name, arguments):
        """(seconds, result) of one tools/call."""
        start = time.perf_counter()
        response = self.call("tools/call", {"name": name, "arguments": arguments})
        return time.perf_counter() - start, response["result"]

    def close(self):
        """Ends the session; the server's exit status."""
        self.process.stdin.close()
        return self.process.wait()
