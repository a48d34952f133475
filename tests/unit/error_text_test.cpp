/*
 * Checks the texts shown to the user against tables of inputs and expected strings. An exception
 * goes through userMessage, whose result errorBoxText then ends with a full stop where one is due;
 * programTitle works on the program's path alone.
 */
#include "cycle/ErrorText.h"
#include "surface/Error.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace ortalvin {
namespace {

TEST(ErrorBoxText, appendsAFullStopAfterCharactersThatSortAfterIt) {
    // In ASCII the comma and the closing bracket sort before the full stop and the slash just
    // after it, so only the slash gains one. An empty message has no last character and stays
    // empty.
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

TEST(UserMessage, isWhatSaysExceptWhenMemoryRanOut) {
    const std::bad_alloc outOfMemory;
    const std::bad_array_new_length badLength;
    const Error figureError("Cannot open file afb7.bmp");
    const std::runtime_error writeError("cannot write out.png: Permission denied");
    struct Case {
        // A reference keeps the exception's own type; a copy would be sliced to std::exception and
        // lose its message.
        const std::exception& error;
        const char* message;
        const char* boxText;
    };
    const Case cases[] = {
        {outOfMemory, "Out of memory", "Out of memory."},
        {badLength, "Out of memory", "Out of memory."},
        {figureError, "Cannot open file afb7.bmp", "Cannot open file afb7.bmp."},
        {writeError, "cannot write out.png: Permission denied",
         "cannot write out.png: Permission denied."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(userMessage(c.error), c.message) << c.error.what();
        EXPECT_EQ(errorBoxText(userMessage(c.error)), c.boxText) << c.error.what();
    }
}

TEST(ProgramTitle, isTheFileNameUpToItsFirstFullStopInTitleCase) {
    // The first letter keeps its case and the rest become small: ortalvin stays as it is, MyPlot
    // gives Myplot.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/ortalvin", "ortalvin"},    {"Ortalvin", "Ortalvin"},
        {"./build/ORTALVIN.EXE", "Ortalvin"}, {"C:\\Programs\\Ortalvin.exe", "Ortalvin"},
        {"/opt/MyPlot.v2.bin", "Myplot"},     {"/tmp/.hidden", ""},
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(programTitle(path), title) << path;
    }
}

} // namespace
} // namespace ortalvin
