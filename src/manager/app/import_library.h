#pragma once

// Point-of-interest libraries: a web folder whose index "wendar.xml" names
// the library's GPX file, its media archive, a description and a picture for
// the button that offers it.

#include <cstddef>
#include <vector>

#include "base/text/cp_string.h"

namespace manager {

/// The index of the library at an address: the address itself when it names
/// "wendar.xml", else the address with "wendar.xml" (or "/wendar.xml") added.
base::CPString libraryIndexAddress(const base::CPString& address);

/// A library that one of the favourite addresses serves.
struct SPLibraryEntry {
    base::CPString about;
    /// The button's picture, downloaded into a temporary file that the
    /// caller deletes once it has loaded it.
    base::CPString picture;
    /// The index of its address among the favourites.
    std::size_t favourite = 0;
};

/// The libraries of the first three favourites whose index is a library
/// index with a JPEG picture that could be fetched, in their order.
std::vector<SPLibraryEntry> readPOILibraryIndex(const std::vector<base::CPString>& favourites);

/// True when the address, or the library index below it, answers with text.
bool isValidImportAddress(const base::CPString& address);

}  // namespace manager
