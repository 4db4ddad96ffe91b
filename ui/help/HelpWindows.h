#pragma once

#include <QString>

class QMainWindow;
class QWidget;

namespace ui {

// ヘルプ's windows, each made by its own unit so the frame needs only this:
// tool windows of the frame's, owned by it, hidden until shown.

// 使い方: the user's guide, compiled into the program.
QWidget* makeGuide(QWidget& frame);

// キー一覧: every key of the frame's menus and windows, gathered again each
// time it is shown.
QWidget* makeKeyList(QMainWindow& frame);
// Reads the keys again into the window makeKeyList made, chosen again
// while it is open.
void refreshKeyList(QWidget& keyList);

// バージョン情報's text: the version, the licence and the libraries, those
// as they run.
QString aboutText();

} // namespace ui
