#include "ErrorText.h"

#include <gtest/gtest.h>

namespace ortalvin {
namespace {

TEST(ErrorBoxText, appendsAFullStopAfterCharactersThatSortAfterIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"Bitmap image is not valid", "Bitmap image is not valid."},
        {"Cannot open file afb7.bmp", "Cannot open file afb7.bmp."},
        {"Ends in a digit 7", "Ends in a digit 7."},
        {"Already ends.", "Already ends."},
        {"Ends in a comma,", "Ends in a comma,"},
        {"Ends in a slash/", "Ends in a slash/."},
        {"Ends in a bracket)", "Ends in a bracket)"},
        {"", ""},
    };
    for (const auto& [message, text] : cases) {
        EXPECT_EQ(errorBoxText(message), text) << message;
    }
}

TEST(ProgramTitle, isTheFileNameUpToItsFirstFullStopInTitleCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/ortalvin", "ortalvin"},
        {"Ortalvin", "Ortalvin"},
        {"./build/ORTALVIN.EXE", "Ortalvin"},
        {"C:\\Programs\\Ortalvin.exe", "Ortalvin"},
        {"/opt/MyPlot.v2.bin", "Myplot"},
        {"/tmp/.hidden", ""},
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(programTitle(path), title) << path;
    }
}

} // namespace
} // namespace ortalvin
