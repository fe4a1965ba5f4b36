export function formatAuthors(authors) {
  if (authors.length <= 2) return authors.join(" and ");
  return `${authors[0]} et al.`;
}

export const formatYear = (year) => (year === undefined ? "n.d." : String(year));
