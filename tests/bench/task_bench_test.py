"""bench/task-bench: which commits it takes, which file it focuses on, the trees it writes and the table it prints.

Usage: task_bench_test.py [BREVLO_BINARY]; without the binary the end-to-end case is skipped.
"""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench")
loader = importlib.machinery.SourceFileLoader("task_bench", os.path.join(BENCH, "task-bench"))
spec = importlib.util.spec_from_loader("task_bench", loader)
task_bench = importlib.util.module_from_spec(spec)
loader.exec_module(task_bench)
BREVLO = sys.argv.pop(1) if len(sys.argv) > 1 else None


def lines(count, word="x"):
    return "".join(f"{word}_{i} = {i}\n" for i in range(count))


class Repository:
    """A scratch git repository whose commits the test writes file by file."""

    def __init__(self, root):
        self.root = root
        self.commits = 0
        os.makedirs(root, exist_ok=True)
        self.git("init", "-q", "-b", "main")

    def git(self, *argv):
        # One minute a commit, so that the history's order is that of the test.
        date = f"2000-01-01T00:{self.commits:02d}:00Z"
        env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.invalid", GIT_COMMITTER_NAME="t",
                   GIT_COMMITTER_EMAIL="t@example.invalid", GIT_AUTHOR_DATE=date, GIT_COMMITTER_DATE=date)
        return subprocess.run(["git", "-C", self.root] + list(argv), env=env, capture_output=True, check=True,
                               text=True).stdout.strip()

    def commit(self, subject, write=(), remove=(), rename=()):
        for old, new in rename:
            self.git("mv", old, new)
        for path, text in write:
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
            self.git("add", path)
        for path in remove:
            self.git("rm", "-q", path)
        self.git("commit", "-q", "-m", subject)
        self.commits += 1
        return self.git("rev-parse", "HEAD")


class TasksTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.repo = Repository(self.scratch.name)
        r = self.repo
        r.commit("root", write=[("a.py", lines(20)), ("b.py", lines(5)), ("d.py", lines(30, "d")),
                                ("docs/notes.md", "x\n"), ("lib/c.rs", "fn c() {}\n"), ("t.py", lines(3))])
        self.expected = []
        r.commit("one source file", write=[("a.py", lines(21))])
        commit = r.commit("two files, the most changed lines in b.py",
                          write=[("a.py", lines(22)), ("b.py", lines(15)), ("docs/notes.md", "y\n")])
        self.expected.append((commit, "two files, the most changed lines in b.py", "b.py", ["a.py"]))
        r.commit("a new file beside one changed file", write=[("new.py", lines(50)), ("a.py", lines(23))])
        commit = r.commit("a rename: the old path is the other file",
                          rename=[("d.py", "e.py")], write=[("e.py", lines(31, "d")), ("a.py", lines(40))])
        self.expected.append((commit, "a rename: the old path is the other file", "a.py", ["d.py"]))
        r.commit("nine source files", write=[(f"many/m{i}.py", lines(2)) for i in range(9)])
        r.git("checkout", "-q", "-b", "side", "HEAD~1")
        commit = r.commit("on a side branch", write=[("b.py", lines(16)), ("t.py", lines(4))])
        # Merges are left out, not the commits they bring.
        self.expected.append((commit, "on a side branch", "b.py", ["t.py"]))
        r.git("checkout", "-q", "main")
        r.git("merge", "-q", "--no-ff", "-m", "a merge", "side")
        r.commits += 1
        commit = r.commit("equal changes: the first path is the main file",
                          write=[("t.py", lines(5)), ("b.py", lines(17)), ("lib/c.rs", "fn c() {}\nfn d() {}\n")])
        self.expected.append((commit, "equal changes: the first path is the main file", "b.py",
                              ["lib/c.rs", "t.py"]))
        self.expected.reverse()

    def tearDown(self):
        self.scratch.cleanup()

    def found(self, wanted, extensions=("py", "rs")):
        return [(c, s, m, o) for c, _, s, m, o in task_bench.tasks(self.repo.root, set(extensions), wanted)]

    def test_newest_qualifying_commits(self):
        self.assertEqual(self.found(10), self.expected)

    def test_count_and_extensions(self):
        self.assertEqual(self.found(1), self.expected[:1])
        # Without Rust, the newest commit changes two Python files only.
        self.assertEqual(self.found(1, ("py",))[0][3], ["t.py"])

    def test_commit_lacking_a_blob_is_passed_over(self):
        newest = self.expected[0][0]
        blob = self.repo.git("rev-parse", f"{newest}:t.py")
        os.remove(os.path.join(self.repo.root, ".git", "objects", blob[:2], blob[2:]))
        self.assertNotIn(newest, [t[0] for t in self.found(10)])


class TreeWriterTest(unittest.TestCase):
    def test_trees_in_turn(self):
        with tempfile.TemporaryDirectory() as scratch:
            repo = Repository(os.path.join(scratch, "repo"))
            first = repo.commit("first", write=[("a.py", "one\n"), ("dir/b.py", "two\n"), ("c.txt", "three\n")])
            second = repo.commit("second", write=[("a.py", "changed\n"), ("dir/new.py", "new\n")],
                                 remove=["c.txt"])
            out = os.path.join(scratch, "tree")
            os.mkdir(out)
            writer = task_bench.TreeWriter(repo.root, out)
            for commit in (second, first, second):
                writer.write(commit)
                on_disk = {}
                for directory, _, names in os.walk(out):
                    for name in names:
                        with open(os.path.join(directory, name)) as f:
                            on_disk[os.path.relpath(os.path.join(directory, name), out)] = f.read()
                listed = repo.git("ls-tree", "-r", "--name-only", commit).split("\n")
                self.assertEqual(on_disk, {p: repo.git("show", f"{commit}:{p}") + "\n" for p in listed})
            self.assertEqual(writer.missing, set())

            blob = repo.git("rev-parse", f"{first}:c.txt")
            os.remove(os.path.join(repo.root, ".git", "objects", blob[:2], blob[2:]))
            writer.write(first)
            self.assertFalse(os.path.exists(os.path.join(out, "c.txt")))
            self.assertEqual(writer.missing, {("c.txt", blob)})
            self.assertTrue(os.path.exists(os.path.join(out, "dir", "b.py")))


class NamesTest(unittest.TestCase):
    def test_outline_paths(self):
        # The root's line is no file; escaped paths come back as they were.
        text = ("/srv/proj\nsrc/a.py\n  1 function def f():\n\\x20lead.py\n  2 class class C\n"
                "tab\\there\\\\x\\u2028.rs\n  3 other x\n")
        self.assertEqual(task_bench.file_paths(text, "outline"), {"src/a.py", " lead.py", "tab\there\\x\u2028.rs"})
        self.assertEqual(task_bench.file_paths('{"root":"/r","files":[{"path":"a.py","symbols":[]}]}'), {"a.py"})

    def test_repository_names(self):
        for path, name in [("/m/owner+proj/repo", "proj"), ("/src/proj", "proj"), ("/src/proj/", "proj"),
                           ("/src/proj.git", "proj"), ("/src/proj/.git", "proj")]:
            with self.subTest(path):
                self.assertEqual(task_bench.repository_name(path), name)


@unittest.skipUnless(BREVLO, "needs the brevlo binary")
class EndToEndTest(unittest.TestCase):
    def test_server_and_map_runs_give_one_table(self):
        with tempfile.TemporaryDirectory() as scratch:
            repo = Repository(os.path.join(scratch, "proj"))
            repo.commit("root", write=[("core.py", "def parse(text):\n    return text\n"),
                                       ("cli.py", "from core import parse\ndef main():\n    parse('x')\n"),
                                       ("notes.py", "# nothing declared here\nprint(1)\n"),
                                       # Read by the server's tool unless it is told the languages of `map`.
                                       ("tool.go", "package main\nfunc Tool() {}\n")])
            repo.commit("change", write=[("core.py", "def parse(text):\n    return text.strip()\n\n\n"),
                                         ("cli.py", "from core import parse\ndef main():\n    parse(' x')\n"),
                                         ("notes.py", "# still nothing\nprint(2)\n")])
            build = os.path.join(scratch, "build")
            os.mkdir(build)
            os.symlink(os.path.abspath(BREVLO), os.path.join(build, "brevlo"))
            # The bench programs are not in this build folder: the extensions are named.
            extensions = ["--extensions", "ts,js,tsx,jsx,py,rs"]
            tables = []
            # Every form of the map shows these files: one table.
            for via, form in (("server", []), ("map", []), ("server", ["--format", "outline"]),
                              ("map", ["--format", "outline"])):
                run = subprocess.run([sys.executable, os.path.join(BENCH, "task-bench"), "--build", build, *extensions,
                                      "--no-focus", "--via", via, "--budgets", "1024,4096", repo.root] + form,
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                tables.append(run.stdout)
            self.assertEqual(tables[1:], [tables[0]] * 3)
            # core.py changed most; cli.py declares main() and is shown, notes.py declares nothing.
            self.assertEqual(tables[0].splitlines()[2:4], [
                "| proj | 1 | 2 | 50% | declarations | none | 50% (50%) | 50% (50%) |",
                "| proj | 1 | 2 | 50% | references | none | 50% (50%) | 50% (50%) |",
            ])
            missing = subprocess.run([sys.executable, os.path.join(BENCH, "task-bench"), "--build", build],
                                     capture_output=True, text=True, env=dict(os.environ, BREVLO_TASK_REPOS=""))
            self.assertEqual(missing.returncode, 2)
            self.assertIn("name the repositories", missing.stderr)

    def test_focus_reaches_the_map(self):
        # A module used by the main file alone, among larger modules that everything uses: only a map told of
        # the main file has room for it at 1,024 tokens.
        with tempfile.TemporaryDirectory() as scratch:
            repo = Repository(os.path.join(scratch, "proj"))
            files = [("app/main.py", "from lib.lonely import lonely_helper\ndef run_app():\n    lonely_helper()\n"),
                     ("lib/lonely.py", "def lonely_helper():\n    return 1\n")]
            for i in range(12):
                body = "".join(f"def shared_{i}_{j}(first_argument, second_argument, third_argument):\n"
                               f"    return first_argument\n" for j in range(15))
                files.append((f"lib/shared_{i}.py", body))
                uses = "".join(f"from lib.shared_{i} import shared_{i}_{j}\nshared_{i}_{j}(1, 2, 3)\n"
                               for j in range(15))
                files.extend((f"users/user_{i}_{k}.py", uses) for k in range(4))
            repo.commit("root", write=files)
            repo.commit("change", write=[("app/main.py", files[0][1] + "    lonely_helper()\n" * 3),
                                         ("lib/lonely.py", "def lonely_helper():\n    return 2\n")])
            build = os.path.join(scratch, "build")
            os.mkdir(build)
            os.symlink(os.path.abspath(BREVLO), os.path.join(build, "brevlo"))
            # The bench programs are not in this build folder: the extensions are named.
            extensions = ["--extensions", "ts,js,tsx,jsx,py,rs"]
            tables = []
            for via in ("server", "map"):
                run = subprocess.run([sys.executable, os.path.join(BENCH, "task-bench"), "--build", build, *extensions,
                                      "--focus", "--mentions", "--via", via, "--budgets", "1024", repo.root],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                tables.append(run.stdout)
            self.assertEqual(tables[0], tables[1])
            self.assertEqual(tables[0].splitlines()[2:6], [
                "| proj | 1 | 1 | 100% | declarations | none | 0% (0%) |",
                "| proj | 1 | 1 | 100% | references | none | 0% (0%) |",
                "| proj | 1 | 1 | 100% | references | main file | 100% (100%) |",
                "| proj | 1 | 1 | 100% | references | main file, subject | 100% (100%) |",
            ])


if __name__ == "__main__":
    unittest.main()
