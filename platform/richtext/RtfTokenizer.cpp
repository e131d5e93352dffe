/*
 * Decodes what follows a backslash into one token: a \'hh byte, a one-character control symbol, or
 * a control word with its optional signed number and the single space that may end it.
 */
#include "platform/richtext/RtfTokenizer.h"

#include <algorithm>
#include <climits>

namespace richtext::detail {

std::optional<Token> Tokenizer::readControl() {
    if (pos_ >= size_)
        return std::nullopt;
    const char16_t c = at(pos_);
    if (!isLetter(c)) {
        ++pos_;
        if (c == u'\'') {
            int value = 0;
            bool valid = true;
            for (int digits = 0; digits < 2; ++digits) {
                // A brace or backslash here is left unread, so the next call sees it as syntax;
                // for example \'4{ yields nothing here and then an open group.
                if (pos_ >= size_ || isSyntax(at(pos_)))
                    return std::nullopt;
                const int h = hexValue(at(pos_++));
                valid = valid && h >= 0;
                value = value * 16 + h;
            }
            if (!valid)
                return std::nullopt;
            Token t = make(Token::Byte);
            t.ch = static_cast<char16_t>(value);
            return t;
        }
        Token t = make(Token::Symbol);
        t.ch = c;
        return t;
    }
    word_.clear();
    while (pos_ < size_ && isLetter(at(pos_))) {
        // Real control words are at most 32 letters; longer ones stay unknown.
        if (word_.size() <= 32)
            word_.push_back(static_cast<char>(at(pos_)));
        ++pos_;
    }
    Token t = make(Token::Word);
    t.word = word_;
    bool negative = false;
    if (pos_ + 1 < size_ && at(pos_) == u'-' && isDigit(at(pos_ + 1))) {
        negative = true;
        ++pos_;
    }
    if (pos_ < size_ && isDigit(at(pos_))) {
        long long value = 0;
        while (pos_ < size_ && isDigit(at(pos_))) {
            // Capped at INT_MAX while reading, so \fs99999999999 gives INT_MAX instead of
            // overflowing; a minus sign counts only when a digit follows it, and -5 gives -5.
            value = std::min<long long>(value * 10 + (at(pos_) - u'0'), INT_MAX);
            ++pos_;
        }
        t.hasParam = true;
        t.param = static_cast<int>(negative ? -value : value);
    }
    if (pos_ < size_ && at(pos_) == u' ')
        ++pos_;
    return t;
}

} // namespace richtext::detail
