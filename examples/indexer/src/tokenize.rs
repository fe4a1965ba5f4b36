pub struct Token {
    pub text: String,
    pub offset: usize,
}

pub trait Normalize {
    fn normalize(&self) -> String;
}

impl Normalize for str {
    fn normalize(&self) -> String {
        self.to_lowercase()
    }
}

pub fn tokenize(text: &str) -> Vec<Token> {
    text.split_whitespace()
        .map(|word| Token { text: word.normalize(), offset: word.as_ptr() as usize - text.as_ptr() as usize })
        .collect()
}
