#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// Cuts RTF source into its tokens: group braces, control words with their
// parameter, control symbols, \'hh bytes and plain characters. It knows no
// word's meaning; the reader decides what each one does.
namespace richtext::detail {

struct Token {
    enum Kind { End, OpenGroup, CloseGroup, Char, Byte, Word, Symbol } kind = End;
    char16_t ch = 0;       // the character, or the byte of a \'hh escape
    std::string_view word; // held by the tokenizer until its next token
    bool hasParam = false;
    int param = 0;
};

class Tokenizer {
public:
    explicit Tokenizer(const QString& text) : text_(text), size_(text.size()) {}

    Token next() {
        while (pos_ < size_) {
            const char16_t c = at(pos_++);
            switch (c) {
            case u'{':
                return make(Token::OpenGroup);
            case u'}':
                return make(Token::CloseGroup);
            case u'\r':
            case u'\n':
                continue; // line breaks of the RTF source are not text
            case u'\\':
                if (std::optional<Token> token = readControl())
                    return *token;
                continue;
            default: {
                Token t = make(Token::Char);
                t.ch = c;
                return t;
            }
            }
        }
        return make(Token::End);
    }

    // Passes over characters unread: the data of a \bin word.
    void skip(qsizetype count) { pos_ = count >= size_ - pos_ ? size_ : pos_ + count; }

private:
    char16_t at(qsizetype i) const { return text_.at(i).unicode(); }
    static bool isLetter(char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    }
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    static bool isSyntax(char16_t c) { return c == u'\\' || c == u'{' || c == u'}'; }
    static int hexValue(char16_t c) {
        if (isDigit(c))
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }
    static Token make(Token::Kind kind) {
        Token t;
        t.kind = kind;
        return t;
    }

    // After a backslash; nothing when the escape is truncated or broken. A
    // \' escape with other than two hex digits is dropped with its two
    // characters, short of a brace or backslash, which stay syntax.
    std::optional<Token> readControl();

    const QString& text_;
    const qsizetype size_;
    qsizetype pos_ = 0;
    std::string word_;
};

} // namespace richtext::detail
