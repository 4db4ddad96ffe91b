#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace ui {

// 使い方: the user's guide in a tool window of the frame's. The guide is
// read from the program's own resources, the same file the package
// installs under /usr/share/doc/tavorin: a document of this very version,
// there from the build folder as when installed, and still there where
// the documentation is left out of an installation (dpkg's path-exclude).
class frmGuide : public QWidget {
public:
    explicit frmGuide(QWidget& frame);

    // The guide's document among the resources.
    static QUrl guideUrl();

    QTextBrowser* txtGuide = nullptr;
};

} // namespace ui
