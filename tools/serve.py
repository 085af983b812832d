#!/usr/bin/env python3
"""make web: serves a folder on this machine only, on a free port, until Ctrl-C."""
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".svg": "image/svg+xml"}

    # Every file is checked again at each load (its Last-Modified against the browser's copy),
    # so that a reload after a rebuild runs what was built, never a cached older program.
    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    # An address with nothing there gets the site's own page saying so, as static hosts give it.
    def send_error(self, code, message=None, explain=None):
        page = os.path.join(folder, "404.html")
        if code != 404 or not os.path.isfile(page):
            return super().send_error(code, message, explain)
        with open(page, "rb") as f:
            body = f.read()
        self.send_response(404)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)


folder = sys.argv[1]
handler = functools.partial(Handler, directory=folder)
with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
    port = server.server_address[1]
    print(f"Serving {folder}/ at http://127.0.0.1:{port}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        print()
