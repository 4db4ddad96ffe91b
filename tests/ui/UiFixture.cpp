/*
 * Gives each UI test a scratch directory of its own and runs the real main window inside it. SetUp
 * moves the process there, the write helpers put esp_verb.dat in place, and a start method builds
 * the record model, then the frame over it, and loads it. Message boxes raised meanwhile are met
 * by an answerer holding the expected replies. TearDown undoes all this in reverse.
 */
#include "UiFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "ModalAnswerer.h"
#include "verbdata/VerbFile.h"
#include "toolkit/Application.h"

namespace uitest {

const std::vector<Fields> ThreeVerbs = {
    {{u"amar", u"amado", u"amando"}},
    {{u"comer", u"comido", u"comiendo"}},
    {{u"vivir", u"vivido", u"viviendo"}},
};

std::u16string padded(std::u16string_view value) { return verbdata::fixedWidth(value); }

void UiFixture::SetUp()
{
    toolkit::resetEndedForTests();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir = cwd;
    // mkdtemp replaces the X's in place, so this must be a writable array; it then holds the real
    // name.
    char pattern[] = "/tmp/tavorin-ui-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

void UiFixture::TearDown()
{
    // The frame was built on a reference to *modRecord, so it has to go first.
    frame.reset();
    modRecord.reset();
    toolkit::resetEndedForTests();
    // Empty when getcwd failed: TearDown runs even after a fatal failure in SetUp.
    if (!oldDir.empty()) {
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
    }
    // With an error code, remove_all reports a failed cleanup here instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void UiFixture::writeRecords(const std::vector<Fields>& records)
{
    verbdata::VerbFile file;
    file.open(dir + "/esp_verb.dat", 1060);
    // Records count from 1. Fields past the given values are written empty: amar, amado, amando
    // fill 0 to 2.
    std::int64_t n = 1;
    for (const Fields& fields : records) {
        verbdata::VerbRecord record;
        for (int i = 0; i < verbdata::VerbRecord::FieldCount; ++i)
            record.setField(i, i < static_cast<int>(fields.values.size()) ? fields.values[i] : u"");
        file.write(n++, record);
    }
    file.close();
}

void UiFixture::writeBytes(const std::string& bytes)
{
    std::ofstream out(dir + "/esp_verb.dat", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string UiFixture::fileBytes() const
{
    std::ifstream in(dir + "/esp_verb.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool UiFixture::fileExists() const { return std::filesystem::exists(dir + "/esp_verb.dat"); }

QStringList UiFixture::start(QList<QMessageBox::StandardButton> answers, verbdata::SystemCalls& calls)
{
    modRecord = std::make_unique<editing::ModRecord>(calls);
    frame = std::make_unique<ui::mdiMain>(*modRecord);
    frame->show();
    return answering(answers, [this] { frame->Load(); });
}

// Does what start() does, but returns what was seen of each box, not just the texts.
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
    // Must exist before the action runs, since a modal box holds up the call that opened it.
    guitest::ModalAnswerer answerer(answers);
    action();
    answerer.verify();
    return answerer.texts();
}

} // namespace uitest
