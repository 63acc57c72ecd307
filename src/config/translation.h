#pragma once

namespace kernel {

/// Loads a language file (UTF-16 with a byte-order mark; one "KEY=text" a line) into the process-wide translation
/// table, replacing what was there. Gives 1 when it was loaded or is the path of the previous call, 0 when it cannot
/// be opened; the path is remembered in both cases.
int loadTranslationFile(const char16_t* path);

/// The text to show for a message key (three capitals and "_", such as "APP_SAVING_SETTINGS"). Other texts come
/// back unchanged; a key without translation gives its text behind the prefix in lower case. The pointer stays
/// valid until the table is cleared or reloaded.
const char16_t* translate(const char16_t* text);

/// Empties the table and forgets that a file was loaded.
void clearTranslations();

bool isTranslationLoaded();

}  // namespace kernel
