#include "link/read_area.h"

#include <vector>

namespace rfidlink {

namespace {

// The areas of the reads that have ended, for the next ones.
std::vector<std::unique_ptr<std::uint8_t[]>>& SpareAreas() {
    static std::vector<std::unique_ptr<std::uint8_t[]>> spare;
    return spare;
}

} // namespace

CReadArea::CReadArea() {
    std::vector<std::unique_ptr<std::uint8_t[]>>& spare = SpareAreas();
    if (spare.empty()) {
        bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBound);
    } else {
        bytes = std::move(spare.back());
        spare.pop_back();
    }
}

CReadArea::~CReadArea() {
    SpareAreas().push_back(std::move(bytes));
}

} // namespace rfidlink
