#include "frmPalette.h"

#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

#include "toolkit/Accessible.h"
#include "toolkit/Fonts.h"
#include "ui/card/AccentKeys.h"
#include "ui/frame/FramePlace.h"
#include "ToolWindows.h"

namespace ui {

frmPalette::frmPalette(QWidget& frame)
    : QWidget(&frame, Qt::Tool | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmPalette"));
    setWindowTitle(QStringLiteral("文字パレット"));
    toolkit::setAccessibleRole(this, QAccessible::Window);
    // Shown beside the field being typed in, not in front of the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    const QString letters = QString::fromUtf16(Letters);
    const qsizetype perRow = letters.size() / 2;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const QString letter = letters.mid(i, 1);
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("cmdLetter_%1").arg(i));
        button->setText(letter);
        button->setAccessibleName(letter);
        button->setFont(toolkit::formFont(toolkit::MsMincho, 12));
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(28, 28);
        connect(button, &QToolButton::clicked, this, [this, letter] { put(letter); });
        grid->addWidget(button, static_cast<int>(i / perRow), static_cast<int>(i % perRow));
    }
    adjustSize();
}

void frmPalette::put(const QString& letter)
{
    QLineEdit* field = AccentKeys::lastField();
    // A card put away shows none of its fields: what went in would be
    // stored unseen.
    if (!field || !field->isVisible())
        return;
    AccentKeys::insert(*field, letter);
    // Where a window manager still made the palette active, the caret's
    // window gets the keyboard back.
    if (!field->window()->isActiveWindow())
        field->window()->activateWindow();
    if (!field->hasFocus())
        field->setFocus(Qt::OtherFocusReason);
}

bool frmPalette::event(QEvent* event)
{
    // A platform or window manager that activates it all the same (shown,
    // clicked) gets the typing window activated again, which gives the
    // field back its focus and caret.
    // That is the window of the field in use (the card's frame, or the
    // find window), so the caret stays where the user types.
    if (event->type() == QEvent::WindowActivate && parentWidget()) {
        QLineEdit* field = AccentKeys::lastField();
        QWidget* typing = field && field->isVisible() ? field->window() : parentWidget();
        typing->activateWindow();
    }
    // Each time it opens: beside the card, off the menu and the button bar.
    if (event->type() == QEvent::Show && !event->spontaneous())
        FramePlace::besideCard(*this);
    return QWidget::event(event);
}

QWidget* makePalette(QWidget& frame) { return new frmPalette(frame); }

} // namespace ui
