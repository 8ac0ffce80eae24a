// Tovimo: arithmetic worksheets for primary-school pupils.
#include "app/startup.hpp"
#include "platform/mix_store_file.hpp"
#include "platform/office_printer.hpp"
#include "platform/process_tuning.hpp"
#include "platform/random_source.hpp"
#include "platform/xlsx_spreadsheet.hpp"

int main(int argc, char** argv) {
    tovimo::tune_allocator();
    tovimo::XlsxSpreadsheet spreadsheet;
    tovimo::OfficePrinter printer;
    tovimo::SystemRandomSource random;
    tovimo::MixStoreFile mixes(tovimo::mixes_file());
    return tovimo::run_program(argc, argv, {spreadsheet, printer, random, &mixes});
}
