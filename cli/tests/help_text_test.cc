/*
 * Pins the text the program prints about itself: the banner in its short and long form, the whole
 * help output, and the layout of single rows. The expected text is spelled out instead of being
 * built from the flag table, so a change to a flag's help has to be repeated here. The banner has
 * its own test; the help test reuses banner_text(true) and pins only what follows it.
 */
#include "cli/help_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/command_line.h"

namespace marrowkit::cli {
namespace {

// The platform comes from build_platform(), so the expected line follows the build, but a wrong
// platform name would not show up here. The rest of the line is literal.
std::string first_banner_line() {
  return std::string("Marrowkit v0.4.0 (release, 2023-06-25) for ") + std::string(build_platform()) + "\n";
}

TEST(HelpText, BannersCarryTheShortOrTheLongNotice) {
  const std::string head = first_banner_line() +
                           "Minecraft resource and data pack optimizer (CLI)\n"
                           "\n"
                           "Copyright (C) 2026 The Marrowkit authors\n";
  EXPECT_EQ(banner_text(false), head + "Licensed under the GNU GPL, version 3 or later. Run with -v for details\n");
  EXPECT_EQ(banner_text(true),
            head +
                "This program is free software: you can redistribute it and/or modify it under the terms "
                "of the GNU General Public License as published by the Free Software Foundation, either "
                "version 3 of the License, or (at your option) any later version. It comes with "
                "ABSOLUTELY NO WARRANTY.\n");
}

TEST(HelpText, MatchesTheGoldenText) {
  // Help text starts at column 24: the -h, --help part ends at column 14 and ten spaces fill the
  // gap. A flag without a short name leaves those four columns blank, which keeps the long names
  // aligned.
  const std::string rows =
      "    -h, --help          Prints information about the command line arguments\n"
      "                        accepted by this application and exits\n"
      "    -v, --version       Prints version and copyright information of the\n"
      "                        application, then exits\n"
      "        --emoji         Always enable emojis in status messages. This is\n"
      "                        equivalent to setting the MARROWKIT_EMOJI or EMOJI\n"
      "                        environment variables to \"show\"\n"
      "        --no-emoji      Always disable emojis status messages. This is\n"
      "                        equivalent to defining the NO_EMOJI environment\n"
      "                        variable, or setting MARROWKIT_EMOJI or EMOJI to\n"
      "                        something else than \"show\"\n"
      "        --color         Always enable color in messages. This is equivalent to\n"
      "                        setting the MARROWKIT_COLOR or COLOR environment\n"
      "                        variables to \"show\"\n"
      "        --no-color      Always disable color in messages. This is equivalent\n"
      "                        to defining the NO_COLOR environment variable, or\n"
      "                        setting MARROWKIT_COLOR or COLOR to something else\n"
      "                        than \"show\"\n";
  EXPECT_EQ(help_text(), banner_text(true) +
                             "\n"
                             "Usage:\n"
                             "    marrowkit [OPTION]... [options file path]\n"
                             "\n"
                             "Options:\n" +
                             rows + "\n");
}

TEST(HelpText, WrapsRowsWithinTheHelpColumn) {
  // Line counts per row, in table order.
  const std::size_t expected_lines[kFlagCount] = {2, 2, 3, 4, 3, 4};
  // A flag added to the table without a count above gets 0 there, while the computed count is at
  // least 1, so the test fails until the count is given.
  for (std::size_t id = 0; id < kFlagCount; ++id) {
    const std::string row = help_row(kFlagTable[id].short_name, kFlagTable[id].long_name, kFlagTable[id].help);
    // A row has no line feed at its end, hence the added 1: one break in --help makes two lines.
    EXPECT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), '\n')) + 1, expected_lines[id]) << row;
  }
  // A word that does not fit starts the next line; a flag part reaching
  // the help column puts the whole text on the following lines.
  EXPECT_EQ(help_row('\0', "x", std::string(60, 'a')), "        --x             " + std::string(60, 'a'));
  // This flag part ends at column 29, past the help column at 24.
  EXPECT_EQ(help_row('\0', "very-long-flag-name", "Text"),
            "        --very-long-flag-name \n                        Text");
}

}  // namespace
}  // namespace marrowkit::cli
