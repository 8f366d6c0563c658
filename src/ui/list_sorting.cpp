#include "ui/list_sorting.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "config/ostrel_doc.h"
#include "ui/server_list_model.h"

namespace {

// Sign of a - b, without the overflow of the subtraction.
int Compare(long long a, long long b) {
    return (a > b) - (a < b);
}

// Bytes compared after folding the ASCII letters A to Z to lower case.
int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return Compare(static_cast<long long>(a.size()), static_cast<long long>(b.size()));
}

// The columns whose first click gives Z to A.
bool SortsDownFirst(int c) {
    return c == column::kComment || c == column::kStatus;
}

} // namespace

int CListSorting::CompareServers(const RfidServer& first, const RfidServer& second, int key) {
    int result = 0;
    switch (std::abs(key)) {
    case 1: // image: enabled before disabled
        result = Compare(first.imageIndex, second.imageIndex);
        break;
    case 2:
        result = CompareNoCase(first.host, second.host);
        break;
    case 3:
        result = Compare(first.port, second.port);
        break;
    case 4: // servers with a password first
        result = Compare(first.password.empty() ? 1 : 0, second.password.empty() ? 1 : 0);
        break;
    case 5:
        result = Compare(first.eventClass, second.eventClass);
        break;
    case 6:
        result = Compare(first.interval, second.interval);
        break;
    case 7: // Z to A
        result = CompareNoCase(second.comment, first.comment);
        break;
    case 8: // Z to A
        result = CompareNoCase(second.statusText, first.statusText);
        break;
    default:
        break;
    }
    return key < 0 ? -result : result;
}

CListSorting::CListSorting(QTreeView& list, CServerListModel& rows, COstrelDoc& document)
    : list(list), rows(rows), document(document) {}

void CListSorting::Forget() {
    if (sortColumn != -1) {
        sortColumn = -1;
        ShowSortIndicator();
    }
}

void CListSorting::OnColumnClick(int c) {
    if (c == sortColumn) {
        sortDescending = sortDescending ? 0 : 1;
    } else {
        sortColumn = c;
        sortDescending = 0;
    }
    const int key = sortDescending ? -(c + 1) : c + 1;
    const std::vector<RfidServer*>& current = rows.Rows();
    std::vector<int> order(current.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareServers(*current[static_cast<std::size_t>(a)],
                              *current[static_cast<std::size_t>(b)], key) < 0;
    });
    rows.Reorder(order);
    ShowSortIndicator();
    // The first selected row stays in sight.
    int firstSelected = -1;
    for (const QModelIndex& index : list.selectionModel()->selectedRows()) {
        if (firstSelected < 0 || index.row() < firstSelected) {
            firstSelected = index.row();
        }
    }
    if (firstSelected >= 0) {
        list.scrollTo(rows.index(firstSelected, 0));
    }
    WriteOrderToDocument();
}

void CListSorting::ShowSortIndicator() {
    if (sortColumn < 0) {
        list.header()->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    const bool rowsDescending = (sortDescending != 0) != SortsDownFirst(sortColumn);
    // The arrow points up over rows that run ascending (A to Z, small to large) and down
    // over rows that run descending, as on most desktops. Qt's header draws the order it
    // is given the other way round: Qt::AscendingOrder as an arrow pointing down.
    list.header()->setSortIndicator(sortColumn,
                                    rowsDescending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CListSorting::WriteOrderToDocument() {
    // The document owns the records; hand each one to the position of its row. Records
    // without a row keep their relative order behind those with one.
    COstrelDoc::ServerList& servers = document.servers;
    std::unordered_map<const RfidServer*, std::size_t> position;
    position.reserve(servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        position.emplace(servers[i].get(), i);
    }
    COstrelDoc::ServerList ordered;
    ordered.reserve(servers.size());
    for (RfidServer* server : rows.Rows()) {
        auto it = position.find(server);
        if (it != position.end() && servers[it->second]) {
            ordered.push_back(std::move(servers[it->second]));
        }
    }
    for (auto& server : servers) {
        if (server) {
            ordered.push_back(std::move(server));
        }
    }
    servers = std::move(ordered);
}
