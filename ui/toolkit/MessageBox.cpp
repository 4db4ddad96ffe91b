#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace toolkit {

namespace {

void setUp(QMessageBox& box, const QString& prompt)
{
    box.setObjectName(QStringLiteral("MsgBox"));
    box.setWindowTitle(QStringLiteral("Tavorin"));
    // Prompts carry verbs and file names as the user wrote them, never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowModality(Qt::ApplicationModal);
}

} // namespace

int MsgBox(const QString& prompt, MsgBoxButtons buttons)
{
    QMessageBox box(QApplication::activeWindow());
    setUp(box, prompt);
    if (buttons == YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons == YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.exec();
    // A box taken down without a click (the program ending) counts as the safe answer.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
    case QMessageBox::Ok: return vbOK;
    case QMessageBox::Cancel: return vbCancel;
    default: return buttons == YesNoCancel ? vbCancel : buttons == YesNo ? vbNo : vbOK;
    }
}

bool MsgBoxOffering(const QString& prompt, const QString& action, const QString& actionName)
{
    QMessageBox box(QApplication::activeWindow());
    setUp(box, prompt);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Ok);
    QAbstractButton* offered = box.button(QMessageBox::Save);
    offered->setText(action);
    offered->setObjectName(actionName);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == offered;
}

} // namespace toolkit
