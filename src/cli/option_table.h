#pragma once
// The option table: every command-line option and profile key, what it takes
// and what it sets. The command line and profile files both walk it.

#include "settings/app_settings.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace quorvel {

enum class OptionKind {
    Integer,
    Real,
    Keyword,
    Text,
    Flag,
    // Run options: they set job fields or parse state, never settings.
    Input,
    Output,
    Conversion,
    Profile,
    Debug,
    Quiet,
    Pause,
    // Opens the window; a file name after it (not an option) goes into its input field.
    Window,
};

enum class ValueRule { None, A, B };

// Where a row is recognised.
enum class OptionScope { Both, CommandLine, Profile };

// Rows are written with designated initializers and name what differs from the
// defaults here; name and kind have none and are always named.
struct OptionRow {
    const char* name;  // upper case, with its dashes
    OptionKind kind;
    ValueRule rule = ValueRule::None;  // None: the option takes no value
    OptionScope scope = OptionScope::Both;
    const char* group = nullptr;  // the setting it sets
    const char* key = nullptr;
    int keywordTable = -1;
    int flagValue = 1;            // what a flag option stores
    const char* alsoGroup = nullptr;  // the side setting
    const char* alsoKey = nullptr;
    int alsoValue = 1;
    bool profileStripsQuotes = false;  // a profile value may stand between double quotes
    // The options of our own DDS and mipmap settings refuse what they cannot
    // take (an unknown word, a number with more after it, a flag set to "maybe")
    // where the older ones read it as 0 or ignore it.
    bool strict = false;
    // A number no setting holds is refused with the option's own error line
    // where the run's checks have one ("Invalid width value").
    const char* badValue = nullptr;
};

std::span<const OptionRow> OptionTable();
// Row for an upper-cased option name in a scope, or nullptr.
const OptionRow* FindOption(const QString& upperName, OptionScope where);

// Value conversions of the command line and profiles. An integer ("$" hex,
// "%" binary) is read up to its first other character, no digits giving 0;
// with `whole` nothing else may stand in the value. Empty when the number does
// not fit the 32 bits of a setting: it is refused, never wrapped.
std::optional<int32_t> ParseOptionInteger(const QString& value, bool whole = false);
float ParseOptionReal(const QString& value);  // "+Infinity", "-Infinity", "NaN"

// Stores a value (already refused or accepted by its rule) into the row's
// setting and its side setting. Run options are not handled here. Returns
// why the value is refused (the error line without "Error: "), nothing
// stored then; empty when it was stored. A flag's value is what follows its
// "=", empty without one.
QString ApplyOptionValue(const OptionRow& row, const QString& value, AppSettings& s);

}  // namespace quorvel
