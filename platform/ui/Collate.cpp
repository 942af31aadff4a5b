#include "platform/ui/Collate.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace Platform::Ui {

namespace {

// Made once; ICU collators may be used from several threads for comparing.
const icu::Collator* naturalCollator()
{
    static std::once_flag once;
    static std::unique_ptr<icu::Collator> collator;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        // "C" and "POSIX" become en_US_POSIX, whose code-point tailoring
        // would make case primary: they sort by the root rules instead.
        const icu::Locale& locale = icu::Locale::getDefault();
        const bool posix = std::string_view(locale.getName()).starts_with("en_US_POSIX");
        collator.reset(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : locale, status));
        if (U_FAILURE(status) || !collator) {
            status = U_ZERO_ERROR;
            collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status)) {
                collator.reset();
                return;
            }
        }
        // Primary strength drops case, width and kana type; shifted variable
        // characters up to the symbols drop spaces, punctuation and symbols.
        collator->setStrength(icu::Collator::PRIMARY);
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, status);
        collator->setMaxVariable(UCOL_REORDER_CODE_SYMBOL, status);
        if (U_FAILURE(status)) collator.reset();
    });
    return collator.get();
}

}  // namespace

int compareNatural(std::u16string_view a, std::u16string_view b)
{
    const icu::Collator* collator = naturalCollator();
    if (!collator) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compare(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), status);
    if (U_FAILURE(status)) return 0;
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::string naturalSortKey(std::string_view utf8)
{
    const icu::Collator* collator = naturalCollator();
    if (!collator) return {};
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    std::string key(64, '\0');
    int32_t n = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (n > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(n));
        n = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), n);
    }
    // The key ends in a zero byte, which the order does not need.
    key.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return key;
}

}  // namespace Platform::Ui
