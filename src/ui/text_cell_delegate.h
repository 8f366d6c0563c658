// Paints the text cells of the device list with some room on both sides, so that a
// right-aligned number and the left-aligned text of the next column stay apart. A cell
// whose column cuts its text off shows the whole text as its tooltip.
#pragma once

#include <QStyledItemDelegate>

class CTextCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Room on each side of the text, beyond the style's own margin.
    static constexpr int kPadding = 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
