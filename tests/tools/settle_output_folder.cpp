// What a start of the window does first, alone: settles the generations of the
// output folder that were ended midway and prints the files that came back,
// one a line. For the random-kill script, which checks the folder after it.
#include <iostream>

#include "platform/xlsx_spreadsheet.hpp"

int main() {
    tovimo::XlsxSpreadsheet spreadsheet;
    for (const std::string& file : spreadsheet.settle_ended_generations()) std::cout << file << '\n';
    return 0;
}
