/*
 * Filters the application's events for modal message boxes being shown and answers them from a
 * queue. Showing a box only posts a call to answer(), which later notes the box's contents, takes
 * the next answer and clicks the matching button. An answer is used up even when its button is
 * missing from the box, and that box then counts as unexpected in problems().
 */
#include "BoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

namespace guitest {

BoxAnswerer::BoxAnswerer(QList<QMessageBox::StandardButton> answers)
    : m_answers(std::move(answers))
{
    m_clock.start();
    qApp->installEventFilter(this);
}

BoxAnswerer::~BoxAnswerer() { qApp->removeEventFilter(this); }

QStringList BoxAnswerer::texts() const
{
    QStringList result;
    for (const Seen& seen : m_seen)
        result.append(seen.text);
    return result;
}

QStringList BoxAnswerer::problems() const
{
    QStringList result;
    for (const Seen& seen : m_seen) {
        if (seen.unexpected)
            result.append(QStringLiteral("unexpected message box: ") + seen.text);
    }
    if (!m_answers.isEmpty())
        result.append(QStringLiteral("%1 answer(s) left unused").arg(m_answers.size()));
    return result;
}

bool BoxAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // The box may be closed or deleted before the queued call runs, hence the QPointer and the
        // check at the top of answer().
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && box->isModal()) {
            // Answer from the box's own event loop, once it is running.
            QMetaObject::invokeMethod(
                this,
                [this, guarded = QPointer<QMessageBox>(box), shownNs = m_clock.nsecsElapsed()] {
                    answer(guarded, shownNs);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void BoxAnswerer::answer(QPointer<QMessageBox> box, qint64 shownNs)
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
    // Recorded before the click, since handlers run by click() may show and answer another box.
    // That can grow m_seen, so the entry is reached again by index, not by reference.
    m_seen.append(seen);
    const qsizetype at = m_seen.size() - 1;
    if (button)
        button->click();
    // Taken after click() returns, so its handlers count too: 2,500,000 ns gives 2.5.
    m_seen[at].openMs = static_cast<double>(m_clock.nsecsElapsed() - shownNs) / 1e6;
}

} // namespace guitest
