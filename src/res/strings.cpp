#include "res/strings.h"

#include <map>

namespace res {

namespace {

const std::map<unsigned, std::string>& Table() {
    static const std::map<unsigned, std::string> table = {
        {57344, "Veltrana"},
    };
    return table;
}

} // namespace

const std::string& LoadStr(unsigned id) {
    static const std::string empty;
    auto it = Table().find(id);
    return it == Table().end() ? empty : it->second;
}

bool HasStr(unsigned id) { return Table().count(id) != 0; }

} // namespace res
