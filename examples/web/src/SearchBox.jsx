import { useState } from "react";

export default function SearchBox({ onSearch }) {
  const [query, setQuery] = useState("");
  const submit = (event) => {
    event.preventDefault();
    onSearch(query.trim());
  };
  return (
    <form onSubmit={submit}>
      <input value={query} onChange={(event) => setQuery(event.target.value)} />
    </form>
  );
}
