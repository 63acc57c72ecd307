#pragma once
// Other names of the same places, from the alternative-names file of the
// current language ('<LanguagePath>\<language>\AltNames.trn': a header line
// holding "WENDAR_ALT_NAMES", then "name<TAB>alternative" lines up to the first
// empty one). The search looks a typed town up once more under each of them.

#include <vector>

#include "base/text/cp_string.h"

namespace device {

/// Makes sure the table belongs to the current language; a missing or bad file leaves it empty for that language.
void loadAlternativeNames();
/// Drops the table, so that the next load reads the file again even for the same language: a program started
/// anew in the same process (another device, a changed file) finds its own names.
void forgetAlternativeNames();
/// Appends the alternatives of every entry whose name equals the given one, compared without case and
/// diacritics, a name being equal to each longer name that it begins and each shorter name that begins it.
void findAlternativeNames(const base::CPString& name, std::vector<base::CPString>& alternatives);

}  // namespace device
