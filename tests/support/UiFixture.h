#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QList>
#include <QMessageBox>
#include <QString>

#include <gtest/gtest.h>

#include "ModalAnswerer.h"
#include "TempDir.h"
#include "editing/ModRecord.h"
#include "ui/frame/mdiMain.h"
#include "verbdata/SystemCalls.h"

class QAction;

namespace toolkit {
class CommandButton;
class Grid;
class HScrollBar;
class TextField;
} // namespace toolkit

namespace uitest {

// A record given by its first fields; the rest stay blank.
struct Fields {
    std::vector<std::u16string> values;
};

constexpr int RecordBytes = 1060;

// Three stored verbs with their participles.
extern const std::vector<Fields> ThreeVerbs;

// The real main window in a fresh folder of its own, which is the working
// folder while the test runs, so the data file lives there.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes esp_verb.dat with these records (through the real file layer).
    void writeRecords(const std::vector<Fields>& records);
    // Writes esp_verb.dat with exactly these bytes.
    void writeBytes(const std::string& bytes);
    std::string fileBytes() const;
    bool fileExists() const;

    // Creates the main window and runs its start-up, answering the message
    // boxes it shows with `answers`; returns what was shown.
    QStringList start(QList<QMessageBox::StandardButton> answers = {},
                      verbdata::SystemCalls& calls = verbdata::SystemCalls::real());
    // The same, giving each box as it was seen (title, buttons, text).
    QList<guitest::ModalAnswerer::Seen> startSeeing(QList<QMessageBox::StandardButton> answers,
                                                    verbdata::SystemCalls& calls = verbdata::SystemCalls::real());
    // Runs an action that may show message boxes and answers them.
    QStringList answering(QList<QMessageBox::StandardButton> answers, const std::function<void()>& action);

    // A control of the frame or its windows by its objectName; a test
    // failure when there is none.
    template <typename T>
    T* find(const QString& name) const
    {
        T* widget = frame->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // The controls the tests reach most, named as on the forms.
    toolkit::TextField* verbo(int i) const;              // the card's 53 fields
    toolkit::CommandButton* cmdSelectForm(int i) const;  // the frame's four buttons
    toolkit::CommandButton* cmdSelectCard(int i) const;  // the card's six
    toolkit::Grid* grid() const;                         // grdTable
    toolkit::HScrollBar* scrollBar() const;              // hsbRecordNumber
    QString label() const;                               // lblRecordNumber's caption
    QAction* action(const char* name) const;             // a menu item: "mnuFX", "mnuEP"...

    support::TempDir folder;
    const std::string dir = folder.path();
    std::unique_ptr<editing::ModRecord> modRecord;
    std::unique_ptr<ui::mdiMain> frame;

private:
    std::string oldDir;
};

// The 20 units a field holds for a value.
std::u16string padded(std::u16string_view value);

// A record's UTF-16 text as the widgets hold it.
QString q(std::u16string_view text);

} // namespace uitest
