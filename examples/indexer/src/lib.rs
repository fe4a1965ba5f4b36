//! A search index over book titles.

mod tokenize;

use std::collections::HashMap;

pub use tokenize::{tokenize, Token};

pub struct Index {
    postings: HashMap<String, Vec<u32>>,
}

pub enum Query {
    Word(String),
    All(Vec<Query>),
}

impl Index {
    pub fn new() -> Self {
        Index { postings: HashMap::new() }
    }

    pub fn add(&mut self, id: u32, title: &str) {
        for token in tokenize(title) {
            self.postings.entry(token.text).or_default().push(id);
        }
    }

    pub fn search(&self, query: &Query) -> Vec<u32> {
        match query {
            Query::Word(word) => self.postings.get(word).cloned().unwrap_or_default(),
            Query::All(parts) => parts.iter().map(|part| self.search(part)).reduce(intersect).unwrap_or_default(),
        }
    }
}

fn intersect(a: Vec<u32>, b: Vec<u32>) -> Vec<u32> {
    a.into_iter().filter(|id| b.contains(id)).collect()
}
