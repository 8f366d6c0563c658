/*
 * Adds, configures or removes an ODBC data source from an installer-style attribute list.
 * ConfigDataSource splits the list, takes out the name, and removes the data source at once or
 * fills a form with defaults or stored values. The entries given by the caller are applied on top,
 * the installed handler may edit the form or cancel, and only then is anything written to the data
 * source. The handler is one process-wide object without a lock.
 */
#include "datasource/data_source_config.h"

#include <odbcinst.h>

#include <QStandardPaths>
#include <QString>

#include <utility>

#include "platform/private_files.h"

namespace db {

namespace {

DataSourceFormHandler& Handler() {
    static DataSourceFormHandler handler;
    return handler;
}

bool IsSystemRequest(int request) {
    return request == ODBC_ADD_SYS_DSN || request == ODBC_CONFIG_SYS_DSN ||
           request == ODBC_REMOVE_SYS_DSN;
}

// Removes every DSN entry, in any letter case, so that the name is not stored as an ordinary
// attribute. With several entries the last one wins; with none the result is empty.
std::string TakeDataSourceName(DataSourceAttributes& attributes) {
    std::string name;
    for (auto it = attributes.begin(); it != attributes.end();) {
        if (QString::fromStdString(it->first).compare("DSN", Qt::CaseInsensitive) == 0) {
            name = it->second;
            it = attributes.erase(it);
        } else {
            ++it;
        }
    }
    return name;
}

bool ContainsCaseInsensitive(const std::string& text, const char* part) {
    return QString::fromStdString(text).contains(part, Qt::CaseInsensitive);
}

} // namespace

DataSourceFormHandler SetDataSourceFormHandler(DataSourceFormHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

std::string MakeAttributeList(const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& entry : entries) {
        list.append(entry);
        list.push_back('\0');
    }
    // The extra NUL ends the list: the single entry "DSN=a" becomes "DSN=a", NUL, NUL.
    list.push_back('\0');
    return list;
}

DataSourceAttributes ParseAttributeList(const std::string& list) {
    DataSourceAttributes attributes;
    std::size_t start = 0;
    // An empty entry ends the list, even if more text follows. A missing final NUL is tolerated:
    // the last entry then runs to the end of the string.
    while (start < list.size() && list[start] != '\0') {
        std::size_t end = list.find('\0', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string entry = list.substr(start, end - start);
        // Only the first '=' separates, so "PWD=a=b" gives the value "a=b". An entry without '='
        // gets an empty value.
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            attributes.emplace_back(entry, "");
        } else {
            attributes.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        }
        start = end + 1;
    }
    return attributes;
}

std::string DefaultDatabaseFile(const std::string& name) {
    QString file;
    for (const QChar c : QString::fromStdString(name)) {
        // A dot is kept except in first place, which rules out hidden files and "..": the name
        // ".a/b" becomes "_a_b".
        const bool plain = c.isLetterOrNumber() || c == ' ' || c == '-' || c == '_' ||
                           (c == '.' && !file.isEmpty());
        file.append(plain ? c : QChar('_'));
    }
    if (file.trimmed().isEmpty()) {
        file = "Veltrana";
    }
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Veltrana";
    // The folder is created as soon as the default is computed, which is before the settings form
    // is shown.
    platform::MakePrivateFolder(folder.toStdString());
    return (folder + "/" + file + ".db").toStdString();
}

// The driver is recognized by a part of its name in any letter case, so "SQLite3" matches. An
// unknown driver starts with no attributes.
DataSourceAttributes DefaultAttributes(const std::string& driver, const std::string& name) {
    if (ContainsCaseInsensitive(driver, "SQLite")) {
        return {{"Database", DefaultDatabaseFile(name)}};
    }
    if (ContainsCaseInsensitive(driver, "PostgreSQL")) {
        return {{"Servername", "localhost"}, {"Port", "5432"}, {"Database", ""}, {"Username", ""}};
    }
    return {};
}

int ConfigDataSource(int request, const std::string& driver, const std::string& attributes) {
    DataSourceAttributes given = ParseAttributeList(attributes);
    DataSourceForm form;
    form.request = request;
    form.name = TakeDataSourceName(given);
    form.driver = driver;
    form.systemWide = IsSystemRequest(request) ? 1 : 0;
    // Without a name there is nothing to add, configure or remove, so the request fails before the
    // handler is asked.
    if (form.name.empty()) {
        return 0;
    }
    switch (request) {
    case ODBC_REMOVE_DSN:
    case ODBC_REMOVE_SYS_DSN:
        return RemoveDataSource(form.name, form.systemWide);
    case ODBC_ADD_DSN:
    case ODBC_ADD_SYS_DSN:
        form.attributes = DefaultAttributes(driver, form.name);
        break;
    case ODBC_CONFIG_DSN:
    case ODBC_CONFIG_SYS_DSN:
        form.attributes = ReadDataSourceAttributes(form.name, form.systemWide);
        break;
    default:
        return 0;
    }
    // Applied after the defaults or stored values, so that the caller's entries take precedence.
    for (const auto& [keyword, value] : given) {
        SetAttribute(form.attributes, keyword, value);
    }
    // The handler edits form in place, so the old name has to be kept before the call to detect a
    // renaming.
    const std::string oldName = form.name;
    if (Handler() && !Handler()(form)) {
        return 0;
    }
    const bool renamed = form.name != oldName;
    if (renamed && (request == ODBC_CONFIG_DSN || request == ODBC_CONFIG_SYS_DSN)) {
        // Write the new name first, so a refused name leaves the old data source in place.
        if (!WriteDataSource(form.name, form.driver, form.attributes, form.systemWide)) {
            return 0;
        }
        RemoveDataSource(oldName, form.systemWide);
        return 1;
    }
    return WriteDataSource(form.name, form.driver, form.attributes, form.systemWide);
}

} // namespace db
