#include "frmGuide.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "toolkit/Fonts.h"
#include "HelpWindows.h"

namespace ui {

QUrl frmGuide::guideUrl() { return QUrl(QStringLiteral("qrc:/guide/guide.html")); }

frmGuide::frmGuide(QWidget& frame)
    : QWidget(&frame, Qt::Tool)
{
    setObjectName(QStringLiteral("frmGuide"));
    setWindowTitle(QStringLiteral("使い方"));

    txtGuide = new QTextBrowser(this);
    txtGuide->setObjectName(QStringLiteral("txtGuide"));
    txtGuide->setAccessibleName(QStringLiteral("使い方"));
    txtGuide->setFont(toolkit::formFont(toolkit::MsPGothic, 10.5));
    // The table of contents leads within the guide; a web address opens
    // in the desktop's browser.
    txtGuide->setOpenExternalLinks(true);
    txtGuide->setSource(guideUrl());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(txtGuide);
    setFocusProxy(txtGuide);

    // Esc puts the window away and gives the keyboard back to the frame,
    // as the other tool windows do.
    auto* away = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(away, &QShortcut::activated, this, [this] {
        hide();
        parentWidget()->activateWindow();
    });

    // Room for the guide's lines, within the screen the frame is on.
    QSize size(640, 600);
    if (const QScreen* screen = frame.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

QWidget* makeGuide(QWidget& frame) { return new frmGuide(frame); }

} // namespace ui
