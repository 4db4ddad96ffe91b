#pragma once

#include <span>

#include <QByteArray>

#include "verbdata/VerbRecord.h"

class QPageLayout;
class QPagedPaintDevice;

namespace ui {

// The table on paper: one record as a conjugation table (its five first
// fields, then the eight tenses with their Japanese titles and the persons),
// or the whole list (number, infinitive, participles and the two free
// fields) over as many pages as it takes, each numbered. Drawn in the
// program's Mincho (IPA Mincho for Japanese, through the font substitutes),
// which a PDF embeds; A4 unless the printer was set otherwise.
class Printing {
public:
    // A4 with margins of 15 mm all round: the PDF export's page, and the
    // print dialog's until the user sets another.
    static QPageLayout pageLayout();

    static void paintRecord(QPagedPaintDevice& device, const verbdata::VerbRecord& record, int number);
    static void paintList(QPagedPaintDevice& device, std::span<const verbdata::VerbRecord> records);

    // The same as the bytes of a PDF file on A4, or on the page the print
    // dialog set up when `layout` is given.
    static QByteArray recordPdf(const verbdata::VerbRecord& record, int number, const QPageLayout* layout = nullptr);
    static QByteArray listPdf(std::span<const verbdata::VerbRecord> records, const QPageLayout* layout = nullptr);
};

} // namespace ui
