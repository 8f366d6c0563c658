// Paints column 0 of the device list: the row image alone, 16 by 16 units drawn for the
// screen's device pixel ratio, in a column only a little wider than the image.
#pragma once

#include <QStyledItemDelegate>

class CRowImageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
