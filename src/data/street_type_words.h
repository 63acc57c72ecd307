#pragma once

// The street-type words: up to eight short 8-bit words (abbreviations and
// words for square, street, avenue and roundabout) that the search-word
// filter drops. The index writer fills the table before it builds its word
// lists; the readers only look at it. With an empty table no word is dropped
// for being a street-type word.

#include <cstdint>

namespace data {

inline constexpr int kStreetTypeSlots = 8;

/// Modes of `initStreetTypeWords`.
inline constexpr int kStreetWordsAll = 0;
inline constexpr int kStreetWordsNone = 1;
inline constexpr int kStreetWordsShort = 2;

/// Mode 0 fills all eight slots, mode 2 only "pl", "ul" and "al", mode 1
/// empties the table; any other mode changes nothing.
void initStreetTypeWords(int mode);

/// The number of words in use and word i (0 to the count - 1), in the
/// folded search form.
int getStreetTypeWordCount();
const char* getStreetTypeWord(int index);

}  // namespace data
