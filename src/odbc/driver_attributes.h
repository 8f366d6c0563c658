// The attributes that the driver forms show as fields: which form a driver gets, and how
// a field finds, changes or drops its keyword=value entry. The forms are another view of
// the same attribute list as the keyword=value text box: entries they do not know stay
// where they are, and a value is stored as the text box would store it.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "odbc/data_source_ini.h"

namespace db {

enum class DriverForm {
    Text,       // keyword=value lines only
    Sqlite,     // database file and timeout
    PostgreSql, // server, port, database, user, password, SSL mode
};

// The form for the driver named as in odbcinst.ini.
DriverForm FormForDriver(const std::string& driver);

// One field of a form: its keyword and the other spellings a driver accepts for it. A
// new entry is written with the keyword; an existing one keeps its spelling.
struct AttributeField {
    std::string keyword;
    std::vector<std::string> aliases;
};

namespace fields {
extern const AttributeField kSqliteDatabase;
extern const AttributeField kSqliteTimeout;
extern const AttributeField kPgServer;
extern const AttributeField kPgPort;
extern const AttributeField kPgDatabase;
extern const AttributeField kPgUser;
extern const AttributeField kPgPassword;
extern const AttributeField kPgSslMode;
} // namespace fields

// True when keyword is the field's keyword or one of its aliases (letter case ignored).
bool IsFieldKeyword(const AttributeField& field, const std::string& keyword);

// The value of the field's last entry (the one odbc.ini keeps); nullopt when the list
// has none.
std::optional<std::string> FieldValue(const DataSourceAttributes& attributes,
                                      const AttributeField& field);

// Gives every entry of the field the value (as the text box would store it); appends an
// entry under the field's keyword when there is none and the value is not empty, so an
// untouched empty field adds nothing.
void StoreFieldValue(DataSourceAttributes& attributes, const AttributeField& field,
                     const std::string& value);

// Drops every entry of the field.
void RemoveField(DataSourceAttributes& attributes, const AttributeField& field);

// A value as one keyword=value line holds it: line breaks become blanks, blanks at both
// ends go.
std::string EnterableValue(const std::string& value);

} // namespace db
