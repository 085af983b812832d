#!/usr/bin/env python3
"""make web: serves a folder on this machine only, on a free port, until Ctrl-C."""
import functools
import http.server
import sys

folder = sys.argv[1]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
handler.func.extensions_map = {**handler.func.extensions_map, ".wasm": "application/wasm"}
with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
    port = server.server_address[1]
    print(f"Serving {folder}/ at http://127.0.0.1:{port}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        print()
