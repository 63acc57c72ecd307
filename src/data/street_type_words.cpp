#include "data/street_type_words.h"

#include "base/text/code_page.h"
#include "data/search_text.h"

#include <string>
#include <vector>

namespace data {

namespace {

constexpr const char* kWords[8] = {"pl", "ul", "al", "plac", "ulica", "aleja", "aleje", "rondo"};

void setFirst(int count) {
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        std::string word = normalizeSearchText(kWords[i], base::kCodePageCentralEurope);
        while (!word.empty() && word.back() == ' ') word.pop_back();
        words.push_back(std::move(word));
    }
    setStreetTypeWords(std::move(words));
}

}  // namespace

void initStreetTypeWords(int mode) {
    switch (mode) {
    case kStreetWordsAll:
        setFirst(8);
        break;
    case kStreetWordsShort:
        setFirst(3);
        break;
    case kStreetWordsNone:
        setFirst(0);
        break;
    default:
        break;
    }
}

int getStreetTypeWordCount() { return static_cast<int>(getStreetTypeWords().size()); }

const char* getStreetTypeWord(int index) {
    const std::vector<std::string>& words = getStreetTypeWords();
    return index >= 0 && index < static_cast<int>(words.size()) ? words[static_cast<std::size_t>(index)].c_str()
                                                                : nullptr;
}

}  // namespace data
