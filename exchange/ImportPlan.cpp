#include "ImportPlan.h"

#include <algorithm>

#include "CellMeter.h"
#include "Utf8.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/RecordArithmetic.h"
#include "vocabulary/Names.h"

namespace exchange {

namespace {

using verbdata::VerbRecord;
using verbdata::trimmed;
using vocabulary::fieldName;
constexpr std::size_t Width = VerbRecord::FieldWidth;

bool isHeading(const CsvRow& row)
{
    if (row.columns != VerbRecord::FieldCount)
        return false;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        if (trimmed(row.cells[static_cast<std::size_t>(i)]) != fieldName(i))
            return false;
    return true;
}

// The C0 codes and DEL are no text a field holds, with three exceptions: a
// tab, and the line breaks a quoted cell carries (records may hold them,
// and the writer quotes them so they come back).
bool isControl(char16_t c) { return (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0x7F; }

// Each control character of the text once, in the order met.
std::u16string controlsIn(std::u16string_view text)
{
    std::u16string found;
    for (char16_t c : text)
        if (isControl(c) && found.find(c) == std::u16string::npos)
            found.push_back(c);
    return found;
}

std::string codePoint(char16_t c)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "U+";
    for (int shift = 12; shift >= 0; shift -= 4)
        text.push_back(digits[(c >> shift) & 0xF]);
    return text;
}

ImportProblem problemAt(ImportProblem::Kind kind, std::int64_t row, int field)
{
    ImportProblem p;
    p.kind = kind;
    p.row = row;
    p.field = field;
    return p;
}

// 32767 → "32,767": counts are read more easily so.
std::string grouped(std::int64_t n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return n < 0 ? "-" + out : out;
}

} // namespace

ImportPlan ImportPlan::make(std::string_view csvBytes, std::int64_t currentCount)
{
    ImportPlan plan;
    plan.currentCount_ = currentCount;
    CsvReader reader(csvBytes);
    plan.encoding_ = reader.encoding();
    plan.separator_ = reader.separator();

    // Room for every record the bytes can hold (a record is at least its 52
    // separators), so that the records are never moved as they come; pages
    // reserved and not written cost nothing.
    const std::size_t mostRecords = std::min<std::size_t>(
        verbdata::MaxRecords, csvBytes.size() / (VerbRecord::FieldCount - 1) + 1);
    plan.records_.reserve(mostRecords);
    plan.recordRows_.reserve(mostRecords);

    // What the codec said of each character is kept for the next import.
    static thread_local CellMeter meter(verbdata::FieldCodec::local());
    CellMeter::Measure measure;
    CsvRow row;
    bool first = true;
    while (reader.next(row)) {
        if (first) {
            first = false;
            if (isHeading(row)) {
                plan.hasHeading_ = true;
                continue;
            }
        }
        if (plan.dataRows_ == verbdata::MaxRecords) {
            plan.rowsPastTheLimit_ = true;
            break;
        }
        ++plan.dataRows_;
        if (row.columns != VerbRecord::FieldCount) {
            ImportProblem p = problemAt(ImportProblem::Kind::WrongColumnCount, row.number, -1);
            p.columns = row.columns;
            plan.report(std::move(p));
            continue;
        }
        bool fits = true;
        for (int i = 0; i < VerbRecord::FieldCount; ++i) {
            const std::u16string_view text = verbdata::withoutFilling(row.cells[static_cast<std::size_t>(i)]);
            const bool undecodable = row.undecodable[static_cast<std::size_t>(i)];
            if (undecodable) {
                plan.report(problemAt(ImportProblem::Kind::Undecodable, row.number, i));
                fits = false;
            }
            if (std::u16string controls = controlsIn(text); !controls.empty()) {
                ImportProblem p = problemAt(ImportProblem::Kind::Control, row.number, i);
                p.characters = std::move(controls);
                plan.report(std::move(p));
                fits = false;
            }
            meter.measure(text, measure);
            if (measure.units > Width || measure.bytes > Width) {
                ImportProblem p = problemAt(ImportProblem::Kind::TooLong, row.number, i);
                p.units = measure.units;
                p.bytes = measure.bytes;
                plan.report(std::move(p));
                fits = false;
            }
            // The U+FFFD of bytes that did not decode are said above.
            if (undecodable)
                std::erase(measure.codeless, u'\xFFFD');
            if (!measure.codeless.empty()) {
                ImportProblem p = problemAt(ImportProblem::Kind::NoCode, row.number, i);
                p.characters = measure.codeless;
                plan.report(std::move(p));
                fits = false;
            }
        }
        if (!fits)
            continue;
        VerbRecord& record = plan.records_.emplace_back();
        for (int i = 0; i < VerbRecord::FieldCount; ++i)
            record.setField(i, verbdata::withoutFilling(row.cells[static_cast<std::size_t>(i)]));
        plan.recordRows_.push_back(row.number);
    }
    plan.error_ = reader.error();
    if (plan.error_) {
        plan.records_.clear();
        plan.recordRows_.clear();
    }
    return plan;
}

void ImportPlan::report(ImportProblem problem)
{
    if (problems_.size() < MaxProblemsKept)
        problems_.push_back(std::move(problem));
    ++problemCount_;
}

ImportPlan::Outcome ImportPlan::outcome() const
{
    if (error_)
        return Outcome::Unreadable;
    if (dataRows_ == 0)
        return Outcome::NothingToImport;
    if (rowsPastTheLimit_ || currentCount_ + static_cast<std::int64_t>(records_.size()) > verbdata::MaxRecords)
        return Outcome::TooManyRecords;
    return problemCount_ == 0 ? Outcome::Ready : Outcome::SomeRowsDoNotFit;
}

std::span<const VerbRecord> ImportPlan::recordsToAppend(bool onlyRowsThatFit) const
{
    switch (outcome()) {
    case Outcome::Ready:
        return records_;
    case Outcome::SomeRowsDoNotFit:
        if (onlyRowsThatFit)
            return records_;
        break;
    default:
        break;
    }
    return {};
}

std::string ImportPlan::summaryText() const
{
    switch (outcome()) {
    case Outcome::Unreadable:
        return errorText(*error_);
    case Outcome::NothingToImport:
        return "読み込める行がありません";
    case Outcome::TooManyRecords:
        if (rowsPastTheLimit_)
            return "ファイルの行が " + grouped(verbdata::MaxRecords) + " 行を超えています。活用表は "
                + grouped(verbdata::MaxRecords) + " 件までです";
        return "読み込むと活用表が " + grouped(verbdata::MaxRecords) + " 件を超えます (今 " + grouped(currentCount_)
            + " 件、読み込む行 " + grouped(static_cast<std::int64_t>(records_.size())) + " 件)";
    case Outcome::SomeRowsDoNotFit:
        if (records_.empty())
            return grouped(dataRows_) + " 行すべてに、そのままでは入らない項目があります";
        return grouped(dataRows_) + " 行のうち " + grouped(rowsThatDoNotFit())
            + " 行に、そのままでは入らない項目があります。入る " + grouped(static_cast<std::int64_t>(records_.size()))
            + " 行だけを読み込むことができます";
    case Outcome::Ready:
        break;
    }
    return grouped(static_cast<std::int64_t>(records_.size())) + " 件の活用表を最後に追加します";
}

std::string problemText(const ImportProblem& problem)
{
    std::string text = grouped(problem.row) + " 行目";
    if (problem.field >= 0)
        text += " 「" + toUtf8(fieldName(problem.field)) + "」";
    text += ": ";
    switch (problem.kind) {
    case ImportProblem::Kind::TooLong:
        if (problem.units > Width)
            text += "長すぎます (" + std::to_string(problem.units) + " 文字／" + std::to_string(Width) + " 文字)";
        else
            text += "長すぎます (" + std::to_string(problem.bytes) + " バイト／" + std::to_string(Width) + " バイト)";
        break;
    case ImportProblem::Kind::NoCode: {
        text += "ファイルに書けない文字があります (";
        std::u16string_view rest = problem.characters;
        while (!rest.empty()) {
            const std::size_t units = rest.size() > 1 && rest[0] >= 0xD800 && rest[0] <= 0xDBFF ? 2 : 1;
            text += "「" + toUtf8(rest.substr(0, units)) + "」";
            rest.remove_prefix(units);
        }
        text += ")";
        break;
    }
    case ImportProblem::Kind::WrongColumnCount:
        text += "列の数が違います (" + grouped(static_cast<std::int64_t>(problem.columns)) + " 列／"
            + std::to_string(VerbRecord::FieldCount) + " 列)";
        break;
    case ImportProblem::Kind::Undecodable:
        text += "文字として読めないバイトがあります";
        break;
    case ImportProblem::Kind::Control: {
        text += "制御文字があります (";
        for (std::size_t i = 0; i < problem.characters.size(); ++i)
            text += (i ? "、" : "") + codePoint(problem.characters[i]);
        text += ")";
        break;
    }
    }
    return text;
}

std::string readingText(const ImportPlan& plan)
{
    std::string text = "文字コード: ";
    switch (plan.encoding()) {
    case CsvEncoding::Utf8: text += "UTF-8"; break;
    case CsvEncoding::Utf8WithBom: text += "UTF-8 (BOM 付き)"; break;
    case CsvEncoding::Utf16: text += "UTF-16"; break;
    case CsvEncoding::Cp932: text += "CP932 (Shift_JIS)"; break;
    }
    return text + "、区切り文字: " + (plan.separator() == '\t' ? "タブ" : "コンマ");
}

std::vector<std::string> problemTexts(const ImportPlan& plan, std::size_t limit)
{
    const std::vector<ImportProblem>& problems = plan.problems();
    const std::size_t shown = std::min(limit, problems.size());
    const std::size_t all = plan.problemCount();
    std::vector<std::string> texts;
    texts.reserve(shown + 1);
    for (std::size_t i = 0; i < shown; ++i)
        texts.push_back(problemText(problems[i]));
    if (shown < all)
        texts.push_back("ほかに " + grouped(static_cast<std::int64_t>(all - shown)) + " 件 (全 "
                        + grouped(static_cast<std::int64_t>(all)) + " 件のうち最初の "
                        + grouped(static_cast<std::int64_t>(shown)) + " 件を表示しています)");
    return texts;
}

std::string errorText(const CsvError& error)
{
    std::string where = grouped(error.row) + " 行目";
    if (error.line != error.row)
        where += " (ファイルの " + grouped(error.line) + " 行目) ";
    return where + "で始まる引用符 (\") が閉じていません";
}

} // namespace exchange
