#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace guitest {

ModalAnswerer::ModalAnswerer(QList<QMessageBox::StandardButton> answers)
    : m_answers(std::move(answers))
{
    qApp->installEventFilter(this);
}

ModalAnswerer::~ModalAnswerer()
{
    qApp->removeEventFilter(this);
    verify();
}

QStringList ModalAnswerer::texts() const
{
    QStringList result;
    for (const Seen& seen : m_seen)
        result.append(seen.text);
    return result;
}

void ModalAnswerer::verify()
{
    if (m_verified)
        return;
    m_verified = true;
    for (const Seen& seen : m_seen) {
        if (seen.unexpected)
            ADD_FAILURE() << "unexpected message box: " << seen.text.toStdString();
    }
    if (!m_answers.isEmpty())
        ADD_FAILURE() << m_answers.size() << " answer(s) left unused";
}

bool ModalAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && box->isModal()) {
            // Answer from the box's own event loop, once it is running.
            QMetaObject::invokeMethod(this, [this, guarded = QPointer<QMessageBox>(box)] { answer(guarded); },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ModalAnswerer::answer(QPointer<QMessageBox> box)
{
    if (!box || !box->isVisible())
        return;
    Seen seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.buttons = box->standardButtons();
    const auto buttons = box->buttons();
    for (QAbstractButton* button : buttons)
        seen.buttonTexts.append(button->text());

    if (!m_answers.isEmpty()) {
        seen.answer = m_answers.takeFirst();
    } else {
        seen.unexpected = true;
        seen.answer = (seen.buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    }
    QAbstractButton* button = box->button(seen.answer);
    if (!button) {
        // The queued answer does not fit this box; take it down all the same.
        seen.unexpected = true;
        button = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
    }
    m_seen.append(seen);
    if (button)
        button->click();
}

} // namespace guitest
