#pragma once
// The two database operations that reach files: the binary database file and the text import.

namespace swatchbank {

class ColorDatabase;

// saveToFile: writes `database` as a binary database file at `path`; the database is not
// changed, and this is allowed while it is locked.
void saveColorDatabaseFile(const ColorDatabase& database, const char* path);

// loadFromFile: replaces the content of `database` by the file at `path`, a binary database
// file or a text import chosen by the extension. Its checks, the lock among them, are made
// here in the file format's order (ColorDatabase::unlockForReplacement, then empty()).
void loadColorDatabaseFile(ColorDatabase& database, const char* path);

}  // namespace swatchbank
