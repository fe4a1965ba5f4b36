export type BookId = string;

export interface Book {
  id: BookId;
  title: string;
  authors: string[];
  year?: number;
}

export class BookClient {
  constructor(private readonly baseUrl: string) {}

  async fetchBook(id: BookId): Promise<Book> {
    const response = await fetch(`${this.baseUrl}/books/${encodeURIComponent(id)}`);
    return (await response.json()) as Book;
  }

  async search(query: string, limit = 20): Promise<Book[]> {
    const response = await fetch(`${this.baseUrl}/search?q=${encodeURIComponent(query)}&limit=${limit}`);
    return (await response.json()) as Book[];
  }
}

export const byTitle = (a: Book, b: Book): number => a.title.localeCompare(b.title);
