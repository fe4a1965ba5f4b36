"""The catalogue: books by id, loaded from a JSON file."""

import json
from dataclasses import dataclass, field


@dataclass
class Book:
    id: str
    title: str
    authors: list[str] = field(default_factory=list)
    year: int | None = None


class Catalog:
    def __init__(self, books: dict[str, Book]):
        self.books = books

    def get(self, book_id: str) -> Book | None:
        return self.books.get(book_id)

    def add(self, book: Book) -> None:
        self.books[book.id] = book


def load_catalog(path: str) -> Catalog:
    with open(path, encoding="utf-8") as source:
        records = json.load(source)
    return Catalog({record["id"]: Book(**record) for record in records})
