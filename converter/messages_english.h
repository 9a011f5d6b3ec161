// The English table of kodaris's texts, by the keys of messages.h, and the
// choice between the tables.
#pragma once

#include <span>
#include <string_view>

#include "converter/messages.h"
#include "platform/host.h"

namespace kodaris::msg {

// clang-format off
inline constexpr Table ENGLISH = Tables::of({
    {PRESS_ANY_KEY, "Press any key to continue:"},
    {PARAMETER_ERROR, "*** Wrong parameters. Kodaris /? lists the options. ***\n"},
    {NO_FILE_NAME_ERROR, "*** Wrong parameters: no file named! Kodaris /? lists the options. ***\n"},
    {TOO_MANY_NAMES, "*** Wrong parameters: name one or two files; put the wildcards * and ? in quotes. ***\n"},
    {ASCII_SOURCE_REFUSED, "*** Converting from ASCII is not possible! ***\n"},
    {UNKNOWN_OPTION, "*** Unknown option %s. Kodaris --help lists the options. ***\n"},
    {BUILT_IN_STANDARDS, BUILT_IN_STANDARDS_TEXT},
    {LISTED_USER_STANDARD, "%s  user-defined: %s"},
    {IN_PLACE_OF_UTF8, " (in place of UTF-8)"},
    {USAGE, USAGE_TEXT},
    {FILE_NOT_FOUND, "*** File %s not found! ***\n\n"},
    {OVERWRITE_FILE, "File %s "},
    {OVERWRITE_QUESTION, "already exists. Overwrite it (D = yes, N = no)? "},
    {ANSWER_YES, "Yes"},
    {ANSWER_NO, "No"},
    {PROGRAM_STOPPED, "*** Program stopped. ***\n"},
    {CANNOT_OPEN_FILE, "*** Cannot open file %s! ***\n"},
    {ALREADY_CONVERTED, "*** File %s has already been converted in this run! ***\n"},
    {CHANGED_MEANWHILE, "\n*** File %s was changed during the conversion and has not been replaced! ***\n"},
    {CONVERTING_NAMES, "%s => "},
    {CONVERSION_REPORT, "Converting from %s to %s\n"},
    {SAME_STANDARD, "* Why convert from and into the same standard? *"},
    {DETECTING, "Detecting the standard..."},
    {NOT_DETECTED, "*** Cannot detect the standard the file is written in! ***"},
    {SPECIFY_STANDARD, "*** Name the right standard! ***\n"},
    {CHANGE_COUNT, "\nChanges: %d\n\n"},
    {CHANGE_LINE, "\nChanges: %d\n"},
    {REPLACEMENT_LINE, "Characters replaced: %d\n"},
    {READ_ERROR, "\n*** Error reading the file!!! ***\n"},
    {WRITE_ERROR, "\n*** Error writing the file! (disk full?) ***\n"},
    {INTERRUPTED, "\n*** Conversion stopped. ***\n"},
    {SOURCE_STANDARD_NOT_OPENED, "\n*** Cannot open the file that holds the source standard! ***\n"},
    {DESTINATION_STANDARD_NOT_OPENED, "\n*** Cannot open the file that holds the destination standard! ***\n"},
    {USER_STANDARD_NOT_READ, "*** Cannot read the user-defined standard! ***\n"},
    {NAME_TOO_LONG, "*** File name in the list too long: %s... ***\n"},
    {FILES_NOT_FOUND, "*** The files named were not found! ***\n"},
    {LIST_NOT_OPENED, "*** Cannot open the file that holds the list! ***\n"},
    {ALL_CONVERTED, "All the files named were converted.\n"},
    {NOT_ALL_CONVERTED, "*** NOT all the files named were converted! ***"},
    {NOT_CONVERTED_COUNT, "Files not converted: %d\n\n"},
    {INPUT_NOT_READABLE, "*** File %s may not be read! ***\n\n"},
    {IS_DIRECTORY, "*** %s is a directory, not a file! ***\n"},
    {FOLDER_MISSING, "*** The directory file %s would stand in does not exist! ***\n"},
    {FOLDER_NOT_WRITABLE, "*** The directory of file %s may not be written to! ***\n"},
    {FILE_READ_ONLY, "*** File %s is read-only! ***\n"},
    {FILE_NOT_PERMITTED, "*** File %s may not be changed! ***\n"},
    {SOURCE_STANDARD_NOT_FOUND, "\n*** File %s, which would hold the source standard, not found (looked for as: %s)! ***\n"},
    {DESTINATION_STANDARD_NOT_FOUND,
        "\n*** File %s, which would hold the destination standard, not found (looked for as: %s)! ***\n"},
    {JOBS_VALUE, "*** Wrong parameters: --jobs wants a number from 0 to 64 (0: one job per processor). ***\n"},
    {JOBS_NEED_ANSWERS, "*** With --jobs no question can be answered: give /DA! or --batch. ***\n"},
});

// The help of the DOS program, line by line.
inline constexpr std::string_view ENGLISH_HELP_LINES[] = {
    "Example: Kodaris ca /GLUP /NEMOJ input.txt output.txt",
    "First comes the matrix (above 'ca'), which names the standards of the",
    "conversion. The first letter names the standard converted FROM, the second",
    "the standard converted INTO. With one letter only, Kodaris tries to detect",
    "the source standard. A letter that names none of the standards below names",
    "the file x.std (for the letter 'x'). Built-in standards:",
    "a - ASCII (no Croatian letters)        w - Win 3.1 EE (CP1250)",
    "c - CROSCII (CROASCII)                 d - D-standard (Swedish letters)",
    "l - Latin II (CP852)                   i - ISO 8859-2",
    "u - UTF-8 (Unicode)",
    "",
    " /GLUP      switches off the context rules of CROSCII",
    " /PRICEK    converts no letter before the first '$on$'",
    " /OSTAVI    keeps '$on$' and '$off$' in the output file",
    " /RAZMAK    leaves a blank in place of '$on$' and '$off$'",
    " /NEMOJ     '$on$' and '$off$' switch nothing",
    " /BBS       converts from CROSCII and CP852 together",
    " /DA!       overwrites the output file without asking",
    " /ESC       ESC does not stop the conversion",
    " !LISTA.LST names the file that lists the files to convert",
};
// clang-format on

inline const Table& textsIn(host::Language language) {
    // A value other than ENGLISH gets CROATIAN, so a language added to the enum would silently
    // read the Croatian texts until this choice is widened. The result is a reference, not a copy:
    // ENGLISH is an inline constant at namespace scope, one object for the whole program, so
    // callers may keep the reference as long as they like. Both operands must stay plain Table
    // objects. With two different types the conditional would build a temporary, and the returned
    // reference would dangle.
    return language == host::Language::ENGLISH ? ENGLISH : CROATIAN;
}

// The help stands apart from the tables because it is a list of lines and not one text under a
// key. Each entry holds one line without its line end, which the caller has to add, and an empty
// entry is a blank line, as between the standards and the switches. The span carries its own
// length (20 entries for ENGLISH_HELP_LINES), so the languages need not have the same number of
// lines, and a caller should loop over the span, not count to a fixed number. It owns nothing and
// copies no text; it only points at the constant array.
inline std::span<const std::string_view> helpLinesIn(host::Language language) {
    // An if and two returns let each array turn into a span by itself, with its length taken from
    // its type. In one conditional expression, two arrays of unequal length would decay to plain
    // pointers, the length would be lost, and no span could be made from the result.
    if (language == host::Language::ENGLISH) return ENGLISH_HELP_LINES;
    // The same fallback as in textsIn: whatever is not ENGLISH ends here. The two functions must
    // choose alike, or a run would show its help in one language and its messages in another; a
    // new language needs its branch in both.
    return HELP_LINES;
}

}  // namespace kodaris::msg
