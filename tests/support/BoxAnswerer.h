#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace guitest {

// While alive, answers each modal message box as it is shown, clicking its
// real button with the next answer from the queue. A box with no answer left
// is unexpected: it is answered Ok (or No), so nothing waits for a user, and
// recorded. The tests check what was seen with ModalAnswerer; the benchmarks
// use this alone.
class BoxAnswerer : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QStringList buttonTexts;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        bool unexpected = false;
        // From the box's showing to the click that answered it.
        double openMs = 0;
    };

    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers = {});
    ~BoxAnswerer() override;

    void enqueue(QMessageBox::StandardButton answer) { m_answers.append(answer); }

    int count() const { return static_cast<int>(m_seen.size()); }
    QStringList texts() const;
    const QList<Seen>& seen() const { return m_seen; }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

    // One line for each unexpected box, and one for answers never used.
    QStringList problems() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(QPointer<QMessageBox> box, qint64 shownNs);

    QList<QMessageBox::StandardButton> m_answers;
    QList<Seen> m_seen;
    QElapsedTimer m_clock;
};

} // namespace guitest
