/*
 * Keeps one process-wide setup handler, created empty on first use, and forwards setup requests to
 * it; installing another hands the previous one back for restoring.
 */
#include "datasource/data_source_setup_prompt.h"

#include <utility>

namespace db {

namespace {

DataSourceSetupHandler& Handler() {
    static DataSourceSetupHandler handler;
    return handler;
}

} // namespace

int RunDataSourceSetupPrompt(std::string& dataSourceName, int otherDriver) {
    return Handler() ? Handler()(dataSourceName, otherDriver) : 0;
}

DataSourceSetupHandler SetDataSourceSetupHandler(DataSourceSetupHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

} // namespace db
