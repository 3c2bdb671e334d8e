// The words of a page's text, as the book's full-text index stores them.
//
// Words are found on Unicode word boundaries (ICU's word break rules, with
// its dictionaries for the scripts written without blanks) and
// lower-cased by Unicode rules ("ÉCOLE" gives "école", "Ключ" gives
// "ключ"). Letters, digits and the joiners inside a word stay together:
// "don't", "foo_bar" and "3.14" are one word each; blanks, punctuation and
// symbols separate words and are no words themselves.
//
// Chinese and Japanese are written without blanks. Help viewers look a
// typed word up whole (or as the start of stored words), so a run of
// ideographs or kana is stored both as the dictionary words ICU finds in
// it ("日本語", "検索") and as its single characters ("日", "本", "語"): a
// typed dictionary word and a typed single character are both found, and
// a partial-word search finds the words that start with the typed text.
// Korean, Thai and the other scripts are split by ICU's rules and
// dictionaries and stored as words only.
//
// Positions count the words of one text from 0 up, in the order they are
// reported; the characters of a dictionary word follow it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lumetta {

class ChmWordSplitter {
public:
    // Called once per word with the word in UTF-8 and its position.
    using WordSink = std::function<void(const std::string& word, uint32_t position)>;

    ChmWordSplitter();
    ~ChmWordSplitter();
    ChmWordSplitter(const ChmWordSplitter&) = delete;
    ChmWordSplitter& operator=(const ChmWordSplitter&) = delete;

    // False when ICU could not make its word rules (missing data).
    bool valid() const;

    // Reports the words of `utf8` in order; bytes that are not valid UTF-8
    // separate words. Returns the number of positions used.
    uint32_t split(std::string_view utf8, const WordSink& sink);

private:
    struct Rules;
    std::unique_ptr<Rules> rules_;
};

} // namespace lumetta
