#pragma once

// Filling the table of street-type words (abbreviations and words for
// square, street, avenue and roundabout) that the search-word filter drops.
// The index writer fills it before it builds its word lists.

namespace data {

/// Modes of `initStreetTypeWords`.
inline constexpr int kStreetWordsAll = 0;
inline constexpr int kStreetWordsNone = 1;
inline constexpr int kStreetWordsShort = 2;

/// Mode 0 sets all eight words, mode 2 only "pl", "ul" and "al", mode 1
/// empties the table; any other mode changes nothing. The words are stored
/// in the search form of code page 1250.
void initStreetTypeWords(int mode);

/// The number of words in the table and word i of them (null outside).
int getStreetTypeWordCount();
const char* getStreetTypeWord(int index);

}  // namespace data
