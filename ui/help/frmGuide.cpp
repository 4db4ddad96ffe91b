#include "frmGuide.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "toolkit/Fonts.h"
#include "HelpWindows.h"

namespace ui {

namespace {

// The guide's lines break between Japanese letters, where a browser
// following CSS's segment-break rule sets no space (Japanese has none);
// Qt's HTML sets one, so those breaks are taken out as the guide is read.
class GuideBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource)
            return resource;
        static const QRegularExpression joined(
            QStringLiteral("(?<=[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}])\\n(?=[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}])"));
        QString html = resource.typeId() == QMetaType::QString ? resource.toString()
                                                                : QString::fromUtf8(resource.toByteArray());
        return html.remove(joined);
    }
};

} // namespace

QUrl frmGuide::guideUrl() { return QUrl(QStringLiteral("qrc:/guide/guide.html")); }

frmGuide::frmGuide(QWidget& frame)
    : QWidget(&frame, Qt::Tool)
{
    setObjectName(QStringLiteral("frmGuide"));
    setWindowTitle(QStringLiteral("使い方"));

    txtGuide = new GuideBrowser(this);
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
