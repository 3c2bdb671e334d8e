#include "book/chm/chm_word_splitter.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/unistr.h>

namespace lumetta {
namespace {

bool isWordStatus(int32_t status) {
    return status >= UBRK_WORD_NONE_LIMIT;
}

// Kana and ideographs: the scripts written without blanks.
bool isUnspacedStatus(int32_t status) {
    return status >= UBRK_WORD_KANA && status < UBRK_WORD_IDEO_LIMIT;
}

} // namespace

struct ChmWordSplitter::Rules {
    std::unique_ptr<icu::BreakIterator> words;
};

ChmWordSplitter::ChmWordSplitter() : rules_(std::make_unique<Rules>()) {
    UErrorCode status = U_ZERO_ERROR;
    rules_->words.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        rules_->words.reset();
    }
}

ChmWordSplitter::~ChmWordSplitter() = default;

bool ChmWordSplitter::valid() const {
    return rules_->words != nullptr;
}

uint32_t ChmWordSplitter::split(std::string_view utf8, const WordSink& sink) {
    if (!valid() || utf8.empty()) {
        return 0;
    }
    // Invalid bytes become U+FFFD, which is no word character.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    icu::BreakIterator& words = *rules_->words;
    words.setText(text);

    uint32_t position = 0;
    std::string word;
    std::string character;
    for (int32_t start = words.first(), end = words.next(); end != icu::BreakIterator::DONE;
         start = end, end = words.next()) {
        const int32_t status = words.getRuleStatus();
        if (!isWordStatus(status)) {
            continue;
        }
        icu::UnicodeString lower(text, start, end - start);
        lower.toLower(icu::Locale::getRoot());
        word.clear();
        lower.toUTF8String(word);
        sink(word, position++);
        if (!isUnspacedStatus(status) || lower.countChar32() < 2) {
            continue;
        }
        for (int32_t at = 0; at < lower.length(); at = lower.moveIndex32(at, 1)) {
            const int32_t next = lower.moveIndex32(at, 1);
            character.clear();
            icu::UnicodeString(lower, at, next - at).toUTF8String(character);
            sink(character, position++);
        }
    }
    return position;
}

} // namespace lumetta
