"""A tiny HTTP front for the catalogue."""

from http.server import BaseHTTPRequestHandler, HTTPServer

from catalog import load_catalog


class CatalogHandler(BaseHTTPRequestHandler):
    catalog = load_catalog("books.json")

    def do_GET(self):
        book = self.catalog.get(self.path.rsplit("/", 1)[-1])
        self.send_response(200 if book else 404)
        self.end_headers()


def serve(port: int = 8080) -> None:
    HTTPServer(("", port), CatalogHandler).serve_forever()
