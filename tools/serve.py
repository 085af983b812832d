#!/usr/bin/env python3
"""make web: serves a folder on this machine only, on a free port, until Ctrl-C.

It serves the site's regular files, and a folder's index.html, to GET and HEAD, and nothing else:
no folder is listed, nothing a link leads to outside the folder is served, and a request it cannot
make sense of gets 400 (a path it cannot read as one), 404 (nothing to serve there) or 405 (a
method other than GET and HEAD). What it says on its terminal is a line a request."""
import email.utils
import functools
import http.server
import os
import stat
import sys
import urllib.parse


class BadRequest(Exception):
    """A request target that is no path of a site."""


def site_path(target):
    """The names of a request target's path, decoded; a final "" when it ends with a slash."""
    path = target.split("?", 1)[0]
    if not path.startswith("/"):
        raise BadRequest("the path does not start with /")
    names = []
    for raw in path[1:].split("/"):
        # Percent-encoding as a URL has it: a "%" and two hex digits, the bytes UTF-8.
        pieces = raw.split("%")
        for piece in pieces[1:]:
            if len(piece) < 2 or not all(c in "0123456789abcdefABCDEF" for c in piece[:2]):
                raise BadRequest("a % without two hex digits")
        try:
            name = urllib.parse.unquote(raw, errors="strict")
        except UnicodeDecodeError:
            raise BadRequest("bytes that are not UTF-8") from None
        # Browsers take "." and ".." out of a path before asking: a request with them is odd.
        if name in (".", "..") or "\0" in name:
            raise BadRequest("a . or .. or NUL in the path")
        names.append(name)
    return names


def open_in_site(root, path):
    """The regular file at path, open, and where it is, links followed: within root, or OSError."""
    real = os.path.realpath(path, strict=True)
    if os.path.commonpath([root, real]) != root:
        raise FileNotFoundError(path)
    # Not blocking: a named pipe in the site must not hold the request up.
    f = os.fdopen(os.open(real, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC), "rb")
    if not stat.S_ISREG(os.fstat(f.fileno()).st_mode):
        f.close()
        raise FileNotFoundError(path)
    return f, real


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".svg": "image/svg+xml"}
    # A connection that says nothing more for this long is closed, its thread ended.
    timeout = 60

    # Every file is checked again at each load (its Last-Modified against the browser's copy),
    # so that a reload after a rebuild runs what was built, never a cached older program.
    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    # An address with nothing there gets the site's own page saying so, as static hosts give it.
    def send_error(self, code, message=None, explain=None):
        try:
            if code != 404:
                raise FileNotFoundError()
            root = os.path.realpath(self.directory)
            f, _ = open_in_site(root, os.path.join(root, "404.html"))
        except (OSError, ValueError):
            return super().send_error(code, message, explain)
        with f:
            body = f.read()
        self.send_response(404)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    # A client that goes away mid-request or mid-answer ends that request, and nothing more.
    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, TimeoutError):
            self.close_connection = True

    # Every other method: not allowed, whatever it is.
    def handle_unsupported(self):
        self.send_response(405)
        self.send_header("Allow", "GET, HEAD")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_unsupported
        raise AttributeError(name)

    # The file a request asks for (open, and a regular file of the site), or an answer sent.
    def send_head(self):
        try:
            names = site_path(self.path)
        except BadRequest as cause:
            self.send_error(400, str(cause))
            return None
        root = os.path.realpath(self.directory)
        try:
            # An encoded slash is part of a name, and no file name holds one.
            if any("/" in name for name in names):
                raise FileNotFoundError(self.path)
            path = os.path.join(root, *names)
            if os.path.isdir(path):
                if names[-1] != "" and os.path.isfile(os.path.join(path, "index.html")):
                    return self.redirect_to_folder()
                path = os.path.join(path, "index.html")
            elif names[-1] == "":
                raise NotADirectoryError(path)
            f, real = open_in_site(root, path)
        except (OSError, ValueError):
            self.send_error(404, "File not found")
            return None
        status = os.fstat(f.fileno())
        if self.unchanged_since(status):
            f.close()
            self.send_response(304)
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(real))
        self.send_header("Content-Length", str(status.st_size))
        self.send_header("Last-Modified", self.date_time_string(status.st_mtime))
        self.end_headers()
        return f

    # A folder's own address, its slash added, so that the links of its index lead within it.
    def redirect_to_folder(self):
        path, _, query = self.path.partition("?")
        self.send_response(301)
        self.send_header("Location", path + "/" + ("?" + query if query else ""))
        self.send_header("Content-Length", "0")
        self.end_headers()
        return None

    def unchanged_since(self, status):
        since = self.headers.get("If-Modified-Since")
        if not since or self.headers.get("If-None-Match"):
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        if when.tzinfo is None:
            return False
        return int(status.st_mtime) <= when.timestamp()


class Server(http.server.ThreadingHTTPServer):
    # What a request could not have foreseen says one line, never a traceback.
    def handle_error(self, request, client_address):
        cause = sys.exc_info()[1]
        if isinstance(cause, (ConnectionError, TimeoutError)):
            return
        print(f"serve.py: a request from {client_address[0]} failed: {cause!r}", file=sys.stderr,
              flush=True)


def main():
    folder = sys.argv[1]
    handler = functools.partial(Handler, directory=folder)
    with Server(("127.0.0.1", 0), handler) as server:
        port = server.server_address[1]
        print(f"Serving {folder}/ at http://127.0.0.1:{port}/ (Ctrl-C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            print()


if __name__ == "__main__":
    main()
