#!/usr/bin/env python3
"""make web's server (tools/serve.py) as a hostile browser meets it: each request of a table, sent
as raw bytes, gets its status (and, where it serves a file, that file's bytes); no folder is
listed, nothing outside the site is served, a request cut short leaves the server serving, and
nothing it says on its terminal is a traceback. Run as root, the server runs as the user nobody,
so that a file it may not read is one."""
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "serve.py")

INDEX = b"<!doctype html><title>index</title>\n"
NOT_FOUND = b"<!doctype html><title>not here</title>\n"
SUB_INDEX = b"<!doctype html><title>sub</title>\n"
PAGE = b"a page\n"
SECRET = b"outside the site\n"
BIG = bytes(range(256)) * (32 * 1024)  # 8 MiB: more than the socket buffers hold

# (what, the request's first line, its status, the body it answers with: a file's bytes, or None
# where only the status is judged). A body is that of a GET; HEAD's is empty.
CASES = [
    ("the index", b"GET / HTTP/1.1", 200, INDEX),
    ("a file", b"GET /index.html HTTP/1.1", 200, INDEX),
    ("a query string", b"GET /index.html?frames=3&refresh=0 HTTP/1.1", 200, INDEX),
    ("a query string on the index", b"GET /?x HTTP/1.1", 200, INDEX),
    ("a percent-encoded name", b"GET /a%20page.txt HTTP/1.1", 200, PAGE),
    ("a link that stays in the site", b"GET /inside-link.html HTTP/1.1", 200, INDEX),
    ("a folder's index", b"GET /with-index/ HTTP/1.1", 200, SUB_INDEX),
    ("a missing file: the site's own page", b"GET /missing.html HTTP/1.1", 404, NOT_FOUND),
    ("an encoded NUL", b"GET /index.html%00 HTTP/1.1", 400, None),
    ("an encoded NUL alone", b"GET /%00 HTTP/1.1", 400, None),
    ("a percent sign with no hex after it", b"GET /index.html%zz HTTP/1.1", 400, None),
    ("a percent sign cut short", b"GET /index.html%4 HTTP/1.1", 400, None),
    ("bytes that are not UTF-8", b"GET /%C3%28.html HTTP/1.1", 400, None),
    ("a folder without an index", b"GET /plain/ HTTP/1.1", 404, NOT_FOUND),
    ("a folder without an index, no slash", b"GET /plain HTTP/1.1", 404, NOT_FOUND),
    ("a file as a folder", b"GET /index.html/ HTTP/1.1", 404, NOT_FOUND),
    ("a link to a file outside the site", b"GET /outside-link.txt HTTP/1.1", 404, NOT_FOUND),
    ("a file through a link to a folder outside", b"GET /outside-folder/secret.txt HTTP/1.1", 404,
     NOT_FOUND),
    ("a link to nothing", b"GET /dangling.html HTTP/1.1", 404, NOT_FOUND),
    ("up out of the site", b"GET /../secret.txt HTTP/1.1", 400, None),
    ("up out of the site, encoded", b"GET /%2e%2e/secret.txt HTTP/1.1", 400, None),
    ("up out of a folder, encoded slash", b"GET /plain/..%2f..%2fsecret.txt HTTP/1.1", 404,
     NOT_FOUND),
    ("an encoded slash", b"GET /with-index%2Findex.html HTTP/1.1", 404, NOT_FOUND),
    ("a dot folder", b"GET /./index.html HTTP/1.1", 400, None),
    ("a backslash", b"GET /..\\secret.txt HTTP/1.1", 404, NOT_FOUND),
    ("a name longer than a file name can be", b"GET /" + b"n" * 5000 + b" HTTP/1.1", 404,
     NOT_FOUND),
    ("a path longer than a path can be", b"GET " + b"/n" * 4000 + b" HTTP/1.1", 404, NOT_FOUND),
    ("a request line longer than is read", b"GET /" + b"n" * 70000 + b" HTTP/1.1", 414, None),
    ("a named pipe", b"GET /pipe HTTP/1.1", 404, NOT_FOUND),
    ("a file the server may not read", b"GET /unreadable.html HTTP/1.1", 404, NOT_FOUND),
    ("a doubled slash", b"GET //index.html HTTP/1.1", 200, INDEX),
    ("a system path after a doubled slash", b"GET //etc/passwd HTTP/1.1", 404, NOT_FOUND),
    ("no leading slash", b"GET index.html HTTP/1.1", 400, None),
    ("a whole address, as a proxy is asked", b"GET http://127.0.0.1/index.html HTTP/1.1", 400,
     None),
    ("an asterisk", b"GET * HTTP/1.1", 400, None),
    ("POST", b"POST /index.html HTTP/1.1", 405, None),
    ("DELETE", b"DELETE /index.html HTTP/1.1", 405, None),
    ("a method nobody knows", b"BREW /index.html HTTP/1.1", 405, None),
]


def status_and_body(response):
    head, _, body = response.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    match = re.match(rb"HTTP/1\.[01] (\d{3}) ", lines[0] + b" ")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        headers[name.strip().lower().decode()] = value.strip().decode()
    return (int(match.group(1)) if match else None), headers, body


class Server:
    """The server on a site of its own, as the user nobody when the test is root."""

    def __init__(self, site, script):
        command = [sys.executable, script, site]
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            as_nobody = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                         "--clear-groups", "--"]
            # This interpreter may lie in a folder of root's own: then the system's.
            if subprocess.run(as_nobody + [sys.executable, "-c", ""]).returncode != 0:
                command[0] = "/usr/bin/python3"
            command = as_nobody + command
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        said = self.process.stdout.readline().decode()
        found = re.search(r" at http://127\.0\.0\.1:(\d+)/ \(Ctrl-C stops\)", said)
        if not found:
            self.process.kill()
            raise AssertionError(f"no address printed: {said!r} "
                                 f"{self.process.stderr.read().decode()!r}")
        self.port = int(found.group(1))

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=60)

    def ask(self, first_line):
        with self.connect() as s:
            s.sendall(first_line + b"\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            response = b""
            while chunk := s.recv(65536):
                response += chunk
        return status_and_body(response)

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def stop(self):
        """Ctrl-C; what it said on stderr."""
        self.process.send_signal(signal.SIGINT)
        _, errors = self.process.communicate(timeout=60)
        return self.process.returncode, errors.decode(errors="replace")


class Serving(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Outside the checkout, which may be a folder only its owner enters, and readable by all.
        cls.root = tempfile.mkdtemp(prefix="cubes-serve-")
        # Removed even when what follows fails.
        cls.addClassCleanup(shutil.rmtree, cls.root, ignore_errors=True)
        os.chmod(cls.root, 0o755)
        site = os.path.join(cls.root, "site")
        outside = os.path.join(cls.root, "outside")
        os.makedirs(os.path.join(site, "plain"))
        os.makedirs(os.path.join(site, "with-index"))
        os.makedirs(outside)
        files = {"site/index.html": INDEX, "site/404.html": NOT_FOUND,
                 "site/with-index/index.html": SUB_INDEX, "site/a page.txt": PAGE,
                 "site/plain/page.txt": PAGE, "site/big.bin": BIG, "site/unreadable.html": PAGE,
                 "secret.txt": SECRET, "outside/secret.txt": SECRET}
        for name, data in files.items():
            with open(os.path.join(cls.root, name), "wb") as f:
                f.write(data)
        os.chmod(os.path.join(site, "unreadable.html"), 0)
        os.symlink("index.html", os.path.join(site, "inside-link.html"))
        os.symlink("../secret.txt", os.path.join(site, "outside-link.txt"))
        os.symlink(outside, os.path.join(site, "outside-folder"))
        os.symlink("nothing.html", os.path.join(site, "dangling.html"))
        os.mkfifo(os.path.join(site, "pipe"))
        script = os.path.join(cls.root, "serve.py")
        shutil.copyfile(SERVER, script)
        os.chmod(script, 0o644)
        cls.server = Server(site, script)
        cls.addClassCleanup(cls.server.end)

    def test_1_each_request_gets_its_status(self):
        for what, first_line, status, body in CASES:
            with self.subTest(what):
                got, headers, got_body = self.server.ask(first_line)
                self.assertEqual(got, status)
                if body is not None:
                    self.assertEqual(got_body, body)
                if status >= 400:
                    self.assertNotIn(b"Directory listing", got_body)
                    self.assertNotIn(SECRET, got_body)
                    self.assertNotIn(PAGE, got_body)

    def test_2_head_gives_the_headers_of_get_and_no_body(self):
        for target, length in ((b"/index.html", len(INDEX)), (b"/missing.html", len(NOT_FOUND))):
            with self.subTest(target):
                _, get_headers, _ = self.server.ask(b"GET " + target + b" HTTP/1.1")
                _, headers, body = self.server.ask(b"HEAD " + target + b" HTTP/1.1")
                self.assertEqual(body, b"")
                self.assertEqual(headers["content-length"], str(length))
                self.assertEqual(headers["content-type"], get_headers["content-type"])

    def test_3_a_folder_with_an_index_is_reached_with_its_slash(self):
        for target, location in ((b"/with-index", "/with-index/"),
                                 (b"/with-index?a=1", "/with-index/?a=1")):
            with self.subTest(target):
                status, headers, _ = self.server.ask(b"GET " + target + b" HTTP/1.1")
                self.assertEqual(status, 301)
                self.assertEqual(headers["location"], location)

    def test_4_requests_cut_short_leave_it_serving(self):
        cut = [b"GET /index.html HT", b"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n",
               b"GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"G"]
        for request in cut:
            with self.subTest(request[:30]):
                s = self.server.connect()
                s.sendall(request)
                if b"big" in request:
                    s.recv(1000)  # the answer has begun: the rest is left unread
                s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\1\0\0\0\0\0\0\0")
                s.close()  # a reset, as a browser's closed tab gives
                status, _, body = self.server.ask(b"GET /index.html HTTP/1.1")
                self.assertEqual((status, body), (200, INDEX))

    def test_5_it_ends_on_ctrl_c_having_said_no_traceback(self):
        code, errors = self.server.stop()
        self.assertEqual(code, 0, errors)
        self.assertNotIn("Traceback", errors)
        # What it says is the request log, a line a request.
        for line in errors.splitlines():
            self.assertRegex(line, r'^127\.0\.0\.1 - - \[[^]]+\] ')


if __name__ == "__main__":
    unittest.main()
