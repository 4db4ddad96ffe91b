#include "ImportPlan.h"

#include "CellMeter.h"
#include "FieldNames.h"
#include "Utf8.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/RecordArithmetic.h"

namespace exchange {

namespace {

using verbdata::VerbRecord;
constexpr std::size_t Width = VerbRecord::FieldWidth;

std::u16string_view trimmed(std::u16string_view text)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    return verbdata::withoutFilling(text);
}

bool isHeading(const CsvRow& row)
{
    if (row.cells.size() != VerbRecord::FieldCount)
        return false;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        if (trimmed(row.cells[static_cast<std::size_t>(i)]) != fieldName(i))
            return false;
    return true;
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
        ++plan.dataRows_;
        if (row.cells.size() != VerbRecord::FieldCount) {
            ImportProblem p = problemAt(ImportProblem::Kind::WrongColumnCount, row.number, -1);
            p.columns = row.cells.size();
            plan.problems_.push_back(std::move(p));
            continue;
        }
        bool fits = true;
        for (int i = 0; i < VerbRecord::FieldCount; ++i) {
            const std::u16string_view text = verbdata::withoutFilling(row.cells[static_cast<std::size_t>(i)]);
            meter.measure(text, measure);
            if (measure.units > Width || measure.bytes > Width) {
                ImportProblem p = problemAt(ImportProblem::Kind::TooLong, row.number, i);
                p.units = measure.units;
                p.bytes = measure.bytes;
                plan.problems_.push_back(std::move(p));
                fits = false;
            }
            if (!measure.codeless.empty()) {
                ImportProblem p = problemAt(ImportProblem::Kind::NoCode, row.number, i);
                p.characters = measure.codeless;
                plan.problems_.push_back(std::move(p));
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

ImportPlan::Outcome ImportPlan::outcome() const
{
    if (error_)
        return Outcome::Unreadable;
    if (dataRows_ == 0)
        return Outcome::NothingToImport;
    if (currentCount_ + static_cast<std::int64_t>(records_.size()) > verbdata::MaxRecords)
        return Outcome::TooManyRecords;
    return problems_.empty() ? Outcome::Ready : Outcome::SomeRowsDoNotFit;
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
        text += "列の数が違います (" + std::to_string(problem.columns) + " 列／"
            + std::to_string(VerbRecord::FieldCount) + " 列)";
        break;
    }
    return text;
}

std::string errorText(const CsvError& error)
{
    std::string where = grouped(error.row) + " 行目";
    if (error.line != error.row)
        where += " (ファイルの " + grouped(error.line) + " 行目) ";
    return where + "で始まる引用符 (\") が閉じていません";
}

} // namespace exchange
