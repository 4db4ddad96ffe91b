#include "UiFixture.h"

#include <filesystem>

#include <QAction>

#include <unistd.h>

#include "FileBytes.h"
#include "toolkit/Application.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Grid.h"
#include "toolkit/HScrollBar.h"
#include "toolkit/Label.h"
#include "toolkit/TextField.h"
#include "verbdata/VerbFile.h"

namespace uitest {

const std::vector<Fields> ThreeVerbs = {
    {{u"amar", u"amado", u"amando"}},
    {{u"comer", u"comido", u"comiendo"}},
    {{u"vivir", u"vivido", u"viviendo"}},
};

std::u16string padded(std::u16string_view value) { return verbdata::fixedWidth(value); }

QString q(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

void UiFixture::SetUp()
{
    toolkit::resetEndedForTests();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir = cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

void UiFixture::TearDown()
{
    frame.reset();
    modRecord.reset();
    toolkit::resetEndedForTests();
    // Out of the folder before it goes with the fixture.
    if (!oldDir.empty()) {
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
    }
}

void UiFixture::writeRecords(const std::vector<Fields>& records)
{
    verbdata::VerbFile file;
    file.open(dir + "/esp_verb.dat", 1060);
    std::int64_t n = 1;
    for (const Fields& fields : records) {
        verbdata::VerbRecord record;
        for (int i = 0; i < verbdata::VerbRecord::FieldCount; ++i)
            record.setField(i, i < static_cast<int>(fields.values.size()) ? fields.values[i] : u"");
        file.write(n++, record);
    }
    file.close();
}

void UiFixture::writeBytes(const std::string& bytes) { support::writeBytes(dir + "/esp_verb.dat", bytes); }

std::string UiFixture::fileBytes() const { return support::readBytes(dir + "/esp_verb.dat"); }

bool UiFixture::fileExists() const { return std::filesystem::exists(dir + "/esp_verb.dat"); }

toolkit::TextField* UiFixture::verbo(int i) const
{
    return find<toolkit::TextField>(QStringLiteral("verbo_%1").arg(i));
}

toolkit::CommandButton* UiFixture::cmdSelectForm(int i) const
{
    return find<toolkit::CommandButton>(QStringLiteral("cmdSelectForm_%1").arg(i));
}

toolkit::CommandButton* UiFixture::cmdSelectCard(int i) const
{
    return find<toolkit::CommandButton>(QStringLiteral("cmdSelectCard_%1").arg(i));
}

toolkit::Grid* UiFixture::grid() const { return find<toolkit::Grid>(QStringLiteral("grdTable")); }

toolkit::HScrollBar* UiFixture::scrollBar() const { return find<toolkit::HScrollBar>(QStringLiteral("hsbRecordNumber")); }

QString UiFixture::label() const { return find<toolkit::Label>(QStringLiteral("lblRecordNumber"))->Caption(); }

QAction* UiFixture::action(const char* name) const { return find<QAction>(QString::fromLatin1(name)); }

QStringList UiFixture::start(QList<QMessageBox::StandardButton> answers, verbdata::SystemCalls& calls)
{
    modRecord = std::make_unique<editing::ModRecord>(calls);
    frame = std::make_unique<ui::mdiMain>(*modRecord);
    frame->show();
    return answering(answers, [this] { frame->Load(); });
}

QList<guitest::ModalAnswerer::Seen> UiFixture::startSeeing(QList<QMessageBox::StandardButton> answers,
                                                           verbdata::SystemCalls& calls)
{
    modRecord = std::make_unique<editing::ModRecord>(calls);
    frame = std::make_unique<ui::mdiMain>(*modRecord);
    frame->show();
    guitest::ModalAnswerer answerer(answers);
    frame->Load();
    answerer.verify();
    return answerer.seen();
}

QStringList UiFixture::answering(QList<QMessageBox::StandardButton> answers, const std::function<void()>& action)
{
    guitest::ModalAnswerer answerer(answers);
    action();
    answerer.verify();
    return answerer.texts();
}

} // namespace uitest
