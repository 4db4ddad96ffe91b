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
static_assert(VerbRecord::FieldCount <= 64, "a bit per field of a row");

// As much of a 不定法 as names its row: more is no name anyone reads, and
// the plan keeps one for each of up to MaxProblemsKept problems.
constexpr std::size_t NameUnits = 30;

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

// A row's 不定法 as a name on one line: without the blanks around it,
// a line break or tab as a blank, another control character as U+FFFD,
// and past NameUnits its first characters and "…".
std::u16string nameText(std::u16string_view cell)
{
    std::u16string_view text = trimmed(cell);
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    std::u16string name;
    std::size_t end = text.size();
    const bool cut = end > NameUnits;
    if (cut) {
        end = NameUnits;
        // A surrogate pair is not split.
        if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
            --end;
    }
    name.reserve(end + 1);
    for (std::size_t i = 0; i < end; ++i) {
        const char16_t c = text[i];
        name.push_back(c == u'\t' || c == u'\r' || c == u'\n' ? u' ' : isControl(c) ? u'\xFFFD' : c);
    }
    if (cut)
        name.push_back(u'\u2026');
    return name;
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
    // The rows that do not fit whole, their cells that cannot be kept empty.
    std::vector<VerbRecord> leftOut;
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
        // The row's name is made at its first problem: a clean row costs nothing more.
        bool named = false;
        std::u16string name;
        std::uint64_t emptied = 0; // a bit per field left empty
        const auto fault = [&](ImportProblem p) {
            if (!named) {
                named = true;
                if (!row.cells.empty())
                    name = nameText(row.cells[0]);
            }
            p.infinitive = name;
            if (p.field >= 0)
                emptied |= std::uint64_t{1} << p.field;
            plan.report(std::move(p));
        };
        if (row.columns != VerbRecord::FieldCount) {
            ImportProblem p = problemAt(ImportProblem::Kind::WrongColumnCount, row.number, -1);
            p.columns = row.columns;
            fault(std::move(p));
            if (row.columns > VerbRecord::FieldCount)
                plan.cellsPastTheFields_ = true;
        }
        // The cells a field takes; a short row's missing fields stay empty.
        const int cells = static_cast<int>(std::min<std::size_t>(row.cells.size(), VerbRecord::FieldCount));
        for (int i = 0; i < cells; ++i) {
            const std::u16string_view text = verbdata::withoutFilling(row.cells[static_cast<std::size_t>(i)]);
            const bool undecodable = row.undecodable[static_cast<std::size_t>(i)];
            if (undecodable)
                fault(problemAt(ImportProblem::Kind::Undecodable, row.number, i));
            if (std::u16string controls = controlsIn(text); !controls.empty()) {
                ImportProblem p = problemAt(ImportProblem::Kind::Control, row.number, i);
                p.characters = std::move(controls);
                fault(std::move(p));
            }
            meter.measure(text, measure);
            if (measure.units > Width || measure.bytes > Width) {
                ImportProblem p = problemAt(ImportProblem::Kind::TooLong, row.number, i);
                p.units = measure.units;
                p.bytes = measure.bytes;
                fault(std::move(p));
            }
            // The U+FFFD of bytes that did not decode are said above.
            if (undecodable)
                std::erase(measure.codeless, u'\xFFFD');
            if (!measure.codeless.empty()) {
                ImportProblem p = problemAt(ImportProblem::Kind::NoCode, row.number, i);
                p.characters = measure.codeless;
                fault(std::move(p));
            }
        }
        if (named) {
            plan.rowsLeftOut_.push_back({row.number, std::move(name)});
            VerbRecord& record = leftOut.emplace_back();
            for (int i = 0; i < VerbRecord::FieldCount; ++i) {
                const bool kept = i < cells && !(emptied & (std::uint64_t{1} << i));
                record.setField(i, kept ? verbdata::withoutFilling(row.cells[static_cast<std::size_t>(i)])
                                        : std::u16string_view());
            }
            continue;
        }
        VerbRecord& record = plan.records_.emplace_back();
        for (int i = 0; i < VerbRecord::FieldCount; ++i)
            record.setField(i, verbdata::withoutFilling(row.cells[static_cast<std::size_t>(i)]));
        plan.recordRows_.push_back(row.number);
    }
    plan.error_ = reader.error();
    if (plan.error_) {
        plan.records_.clear();
        plan.recordRows_.clear();
        return plan;
    }
    // Every row in the order of the file, for the choice of emptying
    // cells: the rows that fit and the others merged by row number.
    if (!leftOut.empty()) {
        plan.everyRow_.reserve(plan.records_.size() + leftOut.size());
        std::size_t fit = 0;
        for (std::size_t i = 0; i < leftOut.size(); ++i) {
            while (fit < plan.records_.size() && plan.recordRows_[fit] < plan.rowsLeftOut_[i].row)
                plan.everyRow_.push_back(plan.records_[fit++]);
            plan.everyRow_.push_back(leftOut[i]);
        }
        plan.everyRow_.insert(plan.everyRow_.end(), plan.records_.begin() + static_cast<std::ptrdiff_t>(fit),
                              plan.records_.end());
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

bool ImportPlan::offers(ImportChoice choice) const
{
    switch (outcome()) {
    case Outcome::Ready:
        return choice == ImportChoice::AllRows;
    case Outcome::SomeRowsDoNotFit:
        if (choice == ImportChoice::RowsThatFit)
            return !records_.empty();
        if (choice == ImportChoice::EmptyingCells)
            return currentCount_ + dataRows_ <= verbdata::MaxRecords;
        return false;
    default:
        return false;
    }
}

std::span<const VerbRecord> ImportPlan::recordsToAppend(ImportChoice choice) const
{
    if (outcome() == Outcome::Ready)
        return records_;
    if (!offers(choice))
        return {};
    return choice == ImportChoice::EmptyingCells ? std::span<const VerbRecord>(everyRow_)
                                                 : std::span<const VerbRecord>(records_);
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

std::string ImportPlan::emptyingText() const
{
    if (outcome() != Outcome::SomeRowsDoNotFit)
        return {};
    if (!offers(ImportChoice::EmptyingCells))
        return "すべての行を読み込むと活用表が " + grouped(verbdata::MaxRecords) + " 件を超えるため、入らない項目を"
            "空にして読み込むことはできません";
    std::string text = "「入らない項目を空にして読み込む」では、一覧の項目を空にして " + grouped(dataRows_)
        + " 行すべてを読み込みます (ほかの項目はそのまま、切り詰めません)";
    if (cellsPastTheFields_)
        text += "。" + std::to_string(VerbRecord::FieldCount) + " 列目より後の列は、入る項目がないため読み込みません";
    return text;
}

std::string rowName(std::int64_t row, std::u16string_view infinitive)
{
    return grouped(row) + " 行目 (" + (infinitive.empty() ? std::string("不定法が空") : toUtf8(infinitive)) + ")";
}

std::string problemText(const ImportProblem& problem)
{
    std::string text = rowName(problem.row, problem.infinitive);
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
    case ImportProblem::Kind::WrongColumnCount: {
        constexpr std::size_t count = VerbRecord::FieldCount;
        text += "列の数が違います (" + grouped(static_cast<std::int64_t>(problem.columns)) + " 列／"
            + std::to_string(count) + " 列)。";
        // Which fields have no cell, or which cells no field.
        if (problem.columns < count) {
            const int from = static_cast<int>(problem.columns);
            text += "「" + toUtf8(fieldName(from)) + "」";
            if (from + 1 < static_cast<int>(count))
                text += "から「" + toUtf8(fieldName(static_cast<int>(count) - 1)) + "」まで";
            text += "の列がありません";
        } else {
            text += std::to_string(count + 1) + " 列目";
            if (problem.columns > count + 1)
                text += "から " + grouped(static_cast<std::int64_t>(problem.columns)) + " 列目まで";
            text += "は入る項目がありません";
        }
        break;
    }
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

namespace {

// The texts of the first `limit` of `count` entries, and "ほか N 件".
template <typename Text>
std::vector<std::string> firstTexts(std::size_t kept, std::size_t count, std::size_t limit, Text text)
{
    const std::size_t shown = std::min(limit, kept);
    std::vector<std::string> texts;
    texts.reserve(shown + 1);
    for (std::size_t i = 0; i < shown; ++i)
        texts.push_back(text(i));
    if (shown < count)
        texts.push_back("ほか " + grouped(static_cast<std::int64_t>(count - shown)) + " 件");
    return texts;
}

// The heading of what a choice left, with how many.
std::string leftHeading(const ImportPlan& plan, ImportChoice choice)
{
    if (choice == ImportChoice::RowsThatFit)
        return "入らない項目があるため読み込まなかった行 ("
            + grouped(static_cast<std::int64_t>(plan.rowsLeftOut().size())) + " 行)";
    return std::string(plan.cellsPastTheFields() ? "空にした項目と読み込まなかった列" : "入らないため空にした項目")
        + " (" + grouped(static_cast<std::int64_t>(plan.problemCount())) + " 件)";
}

bool leavesSomething(const ImportPlan& plan, ImportChoice choice)
{
    return choice != ImportChoice::AllRows && plan.outcome() == ImportPlan::Outcome::SomeRowsDoNotFit;
}

} // namespace

std::vector<std::string> leftTexts(const ImportPlan& plan, ImportChoice choice, std::size_t limit)
{
    if (!leavesSomething(plan, choice))
        return {};
    if (choice == ImportChoice::RowsThatFit) {
        const auto& rows = plan.rowsLeftOut();
        return firstTexts(rows.size(), rows.size(), limit,
                          [&](std::size_t i) { return rowName(rows[i].row, rows[i].infinitive); });
    }
    const auto& problems = plan.problems();
    return firstTexts(problems.size(), plan.problemCount(), limit,
                      [&](std::size_t i) { return problemText(problems[i]); });
}

std::string doneText(const ImportPlan& plan, ImportChoice choice, std::size_t limit)
{
    std::string text = grouped(static_cast<std::int64_t>(plan.recordsToAppend(choice).size())) + " 件の活用表を読み込みました。";
    if (!leavesSomething(plan, choice))
        return text;
    text += "\n\n" + leftHeading(plan, choice) + ":";
    for (const std::string& line : leftTexts(plan, choice, limit))
        text += "\n" + line;
    return text;
}

std::string leftListText(const ImportPlan& plan, ImportChoice choice, std::string_view csvName)
{
    std::string text = "CSV から読み込む: " + std::string(csvName) + "\n" + readingText(plan) + "\n"
        + grouped(static_cast<std::int64_t>(plan.recordsToAppend(choice).size())) + " 件の活用表を読み込みました。\n";
    if (!leavesSomething(plan, choice))
        return text;
    text += "\n" + leftHeading(plan, choice) + "\n";
    if (choice == ImportChoice::RowsThatFit) {
        for (const ImportRowName& row : plan.rowsLeftOut())
            text += rowName(row.row, row.infinitive) + "\n";
        text += "\nその理由 (" + grouped(static_cast<std::int64_t>(plan.problemCount())) + " 件)\n";
    }
    for (const std::string& line : problemTexts(plan, plan.problems().size()))
        text += line + "\n";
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
