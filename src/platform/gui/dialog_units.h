// Dialog units as the dialog templates give positions and sizes: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <utility>

class QDialog;
class QLabel;
class QPushButton;

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    QRect Rect(int x, int y, int width, int height) const;
    // Places widget at the template position (dialog units) inside its parent.
    void Place(QWidget* widget, int x, int y, int width, int height) const;
    // Fixes the client size of dialog to width × height dialog units.
    void SetDialogSize(QWidget* dialog, int width, int height) const;

    // A static text (top-left aligned, wrapping) at the template position.
    QLabel* AddStatic(QWidget* parent, const QString& text, int x, int y, int width,
                      int height) const;
    // A push button named by its control id; isDefault makes it the default button.
    QPushButton* AddButton(QWidget* parent, const QString& text, int id, int x, int y, int width,
                           int height, bool isDefault = false) const;
    // "OK" (id 1, default, accepts) at x, okY and "Abbrechen" (id 2, rejects) at x, cancelY,
    // both 50 × 14; returns "OK".
    QPushButton* AddOkCancel(QDialog* dialog, int x, int okY, int cancelY) const;

    // Widens the layout of dialog, whose controls were placed in these units, until every
    // text fits: most fonts of Linux desktops run wider than their average letter in
    // German words, where the Windows dialog font ran narrower. Positions and widths of
    // all controls and the dialog's width grow by one factor, so the layout keeps its
    // proportions; a dialog whose texts fit stays as it is. Call it last.
    static void FitTexts(QWidget* dialog);

    // A control of type Control, made with the arguments and the parent, named by its id.
    template <typename Control, typename... Args>
    Control* AddControl(QWidget* parent, int id, int x, int y, int width, int height,
                        Args&&... args) const {
        auto* control = new Control(std::forward<Args>(args)..., parent);
        control->setObjectName(QString::number(id));
        Place(control, x, y, width, height);
        return control;
    }

private:
    int baseX = 6;
    int baseY = 13;
};
