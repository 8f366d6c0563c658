#include "ui/column_fitting.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

#include "ui/server_list_model.h"
#include "ui/text_cell_delegate.h"

namespace {

constexpr int kImageColumnWidth = 20;
// Texts whose estimate comes this close to the widest estimate are measured exactly.
constexpr int kEstimateSlack = 8;
// At most this many of them: texts of equal estimate (numbers of as many digits) are
// common, and their exact widths hardly differ.
constexpr std::size_t kMaxExactMeasures = 64;

// Widths of cell texts for the column fitting. Shaping every text of a large list is
// slow, so a text is first estimated from the advances of its characters; only the texts
// that may be the widest are shaped and measured exactly.
class TextWidths {
public:
    explicit TextWidths(const QFontMetrics& metrics) : metrics(metrics) {
        for (int c = 0; c < 256; ++c) {
            advance[c] = metrics.horizontalAdvance(QChar(c));
        }
    }

    // Estimate of text's width, or its exact width when a character is beyond Latin-1.
    int Estimate(const QString& text) const {
        int width = 0;
        for (QChar c : text) {
            if (c.unicode() > 255) {
                return Exact(text);
            }
            width += advance[c.unicode()];
        }
        return width;
    }

    int Exact(const QString& text) const { return metrics.horizontalAdvance(text); }

private:
    const QFontMetrics& metrics;
    int advance[256];
};

} // namespace

CColumnFitting::CColumnFitting(QTreeView& list, CServerListModel& rows) : list(list), rows(rows) {}

int CColumnFitting::ContentWidth(int c) const {
    // The style's text margins and the delegate's padding on both sides, and some air.
    const int margin =
        2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1 +
             CTextCellDelegate::kPadding) +
        2;
    const QFontMetrics metrics(list.font());
    const TextWidths widths(metrics);
    const std::vector<RfidServer*>& servers = rows.Rows();
    std::vector<int> estimates(servers.size());
    int widestEstimate = 0;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        estimates[i] = widths.Estimate(CellDisplayText(*servers[i], c));
        widestEstimate = std::max(widestEstimate, estimates[i]);
    }
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (estimates[i] > 0 && estimates[i] >= widestEstimate - kEstimateSlack) {
            candidates.push_back(i);
        }
    }
    const std::size_t measured = std::min(candidates.size(), kMaxExactMeasures);
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<long>(measured),
                      candidates.end(),
                      [&](std::size_t a, std::size_t b) { return estimates[a] > estimates[b]; });
    int widest = 0;
    for (std::size_t k = 0; k < measured; ++k) {
        const RfidServer& server = *servers[candidates[k]];
        widest = std::max(widest, widths.Exact(CellDisplayText(server, c)));
    }
    return std::max(list.header()->sectionSizeHint(c), widest > 0 ? widest + margin : 0);
}

void CColumnFitting::FitColumnWidths() {
    const int columnCount = rows.columnCount();
    if (columnCount == 0) {
        return;
    }
    list.header()->resizeSection(0, kImageColumnWidth);
    for (int c = 1; c < columnCount - 1; ++c) {
        list.header()->resizeSection(c, ContentWidth(c));
    }
    FitLastColumn();
}

void CColumnFitting::FitLastColumn() {
    const int last = rows.columnCount() - 1;
    if (last < 1) {
        return;
    }
    int others = 0;
    for (int c = 0; c < last; ++c) {
        others += list.header()->sectionSize(c);
    }
    list.header()->resizeSection(last,
                                 std::max(ContentWidth(last), list.viewport()->width() - others));
}
