#include "data/street_type_words.h"

namespace data {

namespace {

// Stored as the search-text folding of code page 1250 gives them; these are
// plain lower-case letters, which the folding keeps as they are.
constexpr const char* kWords[kStreetTypeSlots] = {"pl", "ul", "al", "plac", "ulica", "aleja", "aleje", "rondo"};

int gStreetTypeWordCount = 0;

}  // namespace

void initStreetTypeWords(int mode) {
    switch (mode) {
    case kStreetWordsAll:
        gStreetTypeWordCount = kStreetTypeSlots;
        break;
    case kStreetWordsShort:
        gStreetTypeWordCount = 3;
        break;
    case kStreetWordsNone:
        gStreetTypeWordCount = 0;
        break;
    default:
        break;
    }
}

int getStreetTypeWordCount() { return gStreetTypeWordCount; }

const char* getStreetTypeWord(int index) {
    return index >= 0 && index < gStreetTypeWordCount ? kWords[index] : nullptr;
}

}  // namespace data
