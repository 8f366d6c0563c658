#include "dialog_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace testenv {

namespace {

std::string Describe(const QWidget& control, const QString& text, const char* what, int needs,
                     int has) {
    return std::string(control.metaObject()->className()) + " \"" + text.toStdString() +
           "\" needs " + what + " " + std::to_string(needs) + " px, has " + std::to_string(has);
}

// A one-line label needs the width of its text; a wrapping label needs the lines of its
// text at its width, and no line may be wider (a word longer than a line runs past the
// edge).
void CheckLabel(const QLabel& label, std::vector<std::string>& clipped) {
    if (label.text().isEmpty() || !label.pixmap().isNull()) {
        return;
    }
    const QRect room = label.contentsRect();
    if (!label.wordWrap()) {
        const int needs = label.sizeHint().width();
        if (needs > label.width()) {
            clipped.push_back(Describe(label, label.text(), "width", needs, label.width()));
        }
        return;
    }
    const QRect needs = label.fontMetrics().boundingRect(
        QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap | Qt::TextShowMnemonic, label.text());
    if (needs.width() > room.width()) {
        clipped.push_back(Describe(label, label.text(), "width", needs.width(), room.width()));
    }
    if (needs.height() > room.height()) {
        clipped.push_back(Describe(label, label.text(), "height", needs.height(), room.height()));
    }
}

// Where a one-line label's text ends, in its parent's coordinates.
int TextRight(const QLabel& label) {
    const QRect room = label.contentsRect().translated(label.pos());
    if (label.alignment() & Qt::AlignRight) {
        return room.right() + 1;
    }
    QString text = label.text();
    if (label.buddy()) {
        text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove('&');
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    const int width = label.fontMetrics().horizontalAdvance(text);
    if (label.alignment() & Qt::AlignHCenter) {
        return room.left() + (room.width() + width) / 2;
    }
    return room.left() + width;
}

// A one-line label's text needs some room before the next control on its line: text that
// runs up to a box reads as part of it. The room is three dialog units (three quarters of
// an average character), the spacing that dialog templates keep between a label and its
// control, or the style's own spacing of layouts where that is less.
void CheckGapToTheRight(const QLabel& label, std::vector<std::string>& clipped) {
    if (label.wordWrap() || label.text().isEmpty() || !label.parentWidget()) {
        return;
    }
    const int textRight = TextRight(label);
    const int layoutSpacing = label.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    const int threeUnits = label.fontMetrics().averageCharWidth() * 3 / 4;
    const int gap =
        std::max(2, layoutSpacing > 0 ? std::min(layoutSpacing, threeUnits) : threeUnits);
    const QRect line = label.geometry();
    for (const QWidget* other :
         label.parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == &label || !other->isVisibleTo(label.window())) {
            continue;
        }
        const QRect place = other->geometry();
        const bool sameLine = place.top() < line.bottom() && place.bottom() > line.top();
        if (!sameLine || place.left() <= line.left() || place.left() >= textRight + gap) {
            continue;
        }
        clipped.push_back(std::string("QLabel \"") + label.text().toStdString() + "\" ends " +
                          std::to_string(place.left() - textRight) + " px before " +
                          other->metaObject()->className() + " \"" +
                          other->objectName().toStdString() + "\", needs " + std::to_string(gap));
    }
}

// A button's text with the indicator, the margins and the spacing that the style puts
// around it, without the minimum width some styles give every push button.
int ButtonTextWidth(const QAbstractButton& button) {
    QString text = button.text();
    text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove('&');
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    const QSize textSize(button.fontMetrics().horizontalAdvance(text),
                         button.fontMetrics().height());
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    QStyle::ContentsType type = QStyle::CT_PushButton;
    if (qobject_cast<const QCheckBox*>(&button)) {
        type = QStyle::CT_CheckBox;
    } else if (qobject_cast<const QRadioButton*>(&button)) {
        type = QStyle::CT_RadioButton;
    }
    if (type == QStyle::CT_PushButton) {
        // The frame and margins alone: CT_PushButton would add the minimum width.
        const int margin = button.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
        const int frame =
            button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
        return textSize.width() + margin + 2 * frame;
    }
    return button.style()->sizeFromContents(type, &option, textSize, &button).width();
}

} // namespace

std::vector<std::string> ClippedTexts(const QWidget& window) {
    std::vector<std::string> clipped;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            CheckLabel(*label, clipped);
            CheckGapToTheRight(*label, clipped);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            if (!qobject_cast<const QCheckBox*>(button) &&
                !qobject_cast<const QRadioButton*>(button) &&
                !qobject_cast<const QPushButton*>(button)) {
                continue;
            }
            const int needs = ButtonTextWidth(*button);
            if (!button->text().isEmpty() && needs > button->width()) {
                clipped.push_back(
                    Describe(*button, button->text(), "width", needs, button->width()));
            }
        }
    }
    return clipped;
}

} // namespace testenv
