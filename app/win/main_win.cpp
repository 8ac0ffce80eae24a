// Tovimo for Windows: arithmetic worksheets for primary-school pupils.
#include "app/win/main_window.hpp"
#include "platform/mix_store_file.hpp"
#include "platform/pdf_document.hpp"
#include "platform/random_source.hpp"
#include "platform/settings_file.hpp"
#include "platform/system_clock.hpp"
#include "platform/win/com_printer.hpp"
#include "platform/xlsx_spreadsheet.hpp"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    tovimo::XlsxSpreadsheet spreadsheet;
    tovimo::ComPrinter printer;
    tovimo::SystemRandomSource random;
    tovimo::PdfDocument pdf;
    tovimo::MixStoreFile mixes(tovimo::mixes_file());
    tovimo::SettingsFile settings(tovimo::settings_file());
    const tovimo::SystemClock clock;
    return tovimo::win32::run_program(
        instance, show, {spreadsheet, printer, random, &pdf, &mixes, &settings, &clock});
}
