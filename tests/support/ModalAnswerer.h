#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace guitest {

// While alive, answers each message box as it is shown, clicking its real button
// with the next answer from the queue. A box with no answer left is unexpected:
// it is answered Ok (or No) so the test cannot hang, recorded, and reported as a
// test failure by verify() or at destruction.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QStringList buttonTexts;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        bool unexpected = false;
    };

    explicit ModalAnswerer(QList<QMessageBox::StandardButton> answers = {});
    ~ModalAnswerer() override;

    void enqueue(QMessageBox::StandardButton answer) { m_answers.append(answer); }

    int count() const { return static_cast<int>(m_seen.size()); }
    QStringList texts() const;
    const QList<Seen>& seen() const { return m_seen; }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

    // Adds a test failure for each unexpected box and for answers never used.
    void verify();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(QPointer<QMessageBox> box);

    QList<QMessageBox::StandardButton> m_answers;
    QList<Seen> m_seen;
    bool m_verified = false;
};

} // namespace guitest
