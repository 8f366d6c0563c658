/*
 * Maps a driver's name to a form, and a form's fields to entries of the keyword=value list.
 * Reading, storing and removing a field all match entries through IsFieldKeyword, so they agree on
 * keyword and aliases. The list belongs to the caller and is changed in place.
 */
#include "odbc/driver_attributes.h"

#include <QString>

#include <algorithm>

namespace db {

namespace fields {
const AttributeField kSqliteDatabase{"Database", {}};
const AttributeField kSqliteTimeout{"Timeout", {}};
// The first name is the one written for a new entry; those in the inner braces only help to find
// an existing one.
const AttributeField kPgServer{"Servername", {"Server"}};
const AttributeField kPgPort{"Port", {}};
const AttributeField kPgDatabase{"Database", {}};
const AttributeField kPgUser{"Username", {"UID"}};
const AttributeField kPgPassword{"Password", {"PWD"}};
const AttributeField kPgSslMode{"SSLmode", {}};
} // namespace fields

namespace {

bool SameKeyword(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

bool Contains(const std::string& text, const char* part) {
    return QString::fromStdString(text).contains(part, Qt::CaseInsensitive);
}

} // namespace

DriverForm FormForDriver(const std::string& driver) {
    // SQLite is tested first and wins if a name holds both words. Parts of a name suffice:
    // "PostgreSQL Unicode" and a library path with "psqlodbcw.so" both give PostgreSql, and an
    // empty name gives Text. The connection string functions rely on this answer too, so a change
    // here also changes which connections get wait limits.
    if (Contains(driver, "SQLite")) {
        return DriverForm::Sqlite;
    }
    if (Contains(driver, "PostgreSQL") || Contains(driver, "psqlodbc")) {
        return DriverForm::PostgreSql;
    }
    return DriverForm::Text;
}

bool IsFieldKeyword(const AttributeField& field, const std::string& keyword) {
    return SameKeyword(field.keyword, keyword) ||
           std::any_of(field.aliases.begin(), field.aliases.end(),
                       [&](const std::string& alias) { return SameKeyword(alias, keyword); });
}

std::optional<std::string> FieldValue(const DataSourceAttributes& attributes,
                                      const AttributeField& field) {
    // Written in order, the last entry of a keyword is the one that odbc.ini keeps.
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        if (IsFieldKeyword(field, it->first)) {
            return it->second;
        }
    }
    return std::nullopt;
}

void StoreFieldValue(DataSourceAttributes& attributes, const AttributeField& field,
                     const std::string& value) {
    const std::string stored = EnterableValue(value);
    bool found = false;
    // Goes through all entries instead of stopping at the first, so duplicates and aliases cannot
    // keep an old value. An empty value empties existing entries but does not remove them;
    // RemoveField does that.
    for (auto& [keyword, entryValue] : attributes) {
        if (IsFieldKeyword(field, keyword)) {
            entryValue = stored;
            found = true;
        }
    }
    if (!found && !stored.empty()) {
        attributes.emplace_back(field.keyword, stored);
    }
}

void RemoveField(DataSourceAttributes& attributes, const AttributeField& field) {
    std::erase_if(attributes,
                  [&](const auto& entry) { return IsFieldKeyword(field, entry.first); });
}

std::string EnterableValue(const std::string& value) {
    QString text = QString::fromStdString(value);
    // Runs before the trimming, so that line breaks at the ends go as well: "a\r\nb\n" becomes
    // "a", two blanks, "b".
    text.replace('\r', ' ').replace('\n', ' ');
    return text.trimmed().toStdString();
}

} // namespace db
