"""What the identity tests of bootrom-classify share: failures told as they happen, the
tool run with a bound on the size of any file it writes (a tool that read its own output
back would fill the disk), and each test_ function run in a folder of its own.

    from identity_cases import check, content, run_bounded, run_cases
    status, err = run_bounded([TOOL, "--report", "-o", path], 20, stdin)
    sys.exit(run_cases(globals()))
"""
import resource
import shutil
import subprocess
import tempfile

MAX_FILE_BYTES = 16 << 20

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("  FAILED: " + what)
    return condition


def bounded_files():
    """For preexec_fn: no file of the run grows past MAX_FILE_BYTES."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (MAX_FILE_BYTES, MAX_FILE_BYTES))


def run_bounded(command, timeout, stdin=subprocess.DEVNULL, cwd=None):
    """The command's exit status and standard error; one that hangs is killed and fails."""
    try:
        done = subprocess.run(command, cwd=cwd, stdin=stdin, capture_output=True,
                              timeout=timeout, preexec_fn=bounded_files)
    except subprocess.TimeoutExpired:
        check(False, "%s hung" % command[1:])
        return None, b""
    return done.returncode, done.stderr


def content(path):
    with open(path, "rb") as f:
        return f.read()


def run_cases(names):
    """Runs each test_ function of the module, each in a new folder; the failures' count."""
    for name, test in [(n, t) for n, t in names.items() if n.startswith("test_")]:
        print(name)
        folder = tempfile.mkdtemp(prefix="bootrom-identity-%s-" % name[5:])
        try:
            test(folder)
        except Exception as e:  # a broken case fails, the others still run
            check(False, "%s: %r" % (name, e))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    print("%d failed" % len(failures))
    return len(failures)
