// Tovimo: arithmetic worksheets for primary-school pupils.
#include "app/startup.hpp"
#include "platform/cups_printer.hpp"
#include "platform/mix_store_file.hpp"
#include "platform/pdf_document.hpp"
#include "platform/process_tuning.hpp"
#include "platform/random_source.hpp"
#include "platform/settings_file.hpp"
#include "platform/system_clock.hpp"
#include "platform/xlsx_spreadsheet.hpp"

int main(int argc, char** argv) {
    tovimo::tune_allocator();
    tovimo::XlsxSpreadsheet spreadsheet;
    tovimo::CupsPrinter printer;
    tovimo::SystemRandomSource random;
    tovimo::PdfDocument pdf;
    tovimo::MixStoreFile mixes(tovimo::mixes_file());
    tovimo::SettingsFile settings(tovimo::settings_file());
    const tovimo::SystemClock clock;
    return tovimo::run_program(argc, argv,
                               {spreadsheet, printer, random, &pdf, &mixes, &settings, &clock});
}
