#pragma once

#include <cstdint>
#include <string>

#include "CardView.h"
#include "ListView.h"
#include "RecordIndicator.h"
#include "RecordArithmetic.h"
#include "VerbFile.h"
#include "VerbRecord.h"

namespace editing {

// The state all windows share and the operations that carry a record
// between the data file, the card and the list.
class ModRecord {
public:
    explicit ModRecord(verbdata::SystemCalls& calls = verbdata::SystemCalls::real());

    void attachCard(CardView* card) { card_ = card; }
    void attachList(ListView* list) { list_ = list; }
    void attachIndicator(RecordIndicator* indicator) { indicator_ = indicator; }

    verbdata::VerbRecord WorkRecord;
    verbdata::VerbRecord SavedRecord;
    std::int16_t RecordLength = 0;
    std::int16_t RecordCount = 0;
    verbdata::VerbFile DataFile;
    std::int16_t CurrentRecord = 0;

    void ShowRecord();
    void GatherCard();
    void LoadRecord();
    void StoreRecord();
    // False, with nothing changed, when the file already has the most
    // records it may hold; the windows tell the user.
    bool AddRecord();
    void ClearCard();
    void RevertRecord();

    // The count of the open file by the rounding rule.
    std::int64_t fileRecordCount();
    // Whether record n is beyond what the open file holds whole.
    bool isBeyondStored(std::int64_t n);

private:
    CardView* card_ = nullptr;
    ListView* list_ = nullptr;
    RecordIndicator* indicator_ = nullptr;
};

// "12"
std::u16string plainForm(int number);
// " 12"
std::u16string listForm(int number);

} // namespace editing
