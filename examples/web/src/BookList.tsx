import { Book, byTitle } from "./api";
import { formatAuthors } from "./format";

interface BookListProps {
  books: Book[];
  onSelect: (book: Book) => void;
}

export function BookList({ books, onSelect }: BookListProps) {
  return (
    <ul>
      {[...books].sort(byTitle).map((book) => (
        <li key={book.id} onClick={() => onSelect(book)}>
          {book.title} by {formatAuthors(book.authors)}
        </li>
      ))}
    </ul>
  );
}
