/*
 * Builds the banner and the help text as strings; print_banner is the one function here that
 * writes to standard output. The platform name is chosen by preprocessor tests and joined from
 * adjacent string literals. help_text starts with the long banner, then passes each kFlagTable
 * entry to help_row, which fills the flag column and wraps the description beside it.
 */
#include "cli/help_text.h"

#include <cstdio>

#include "cli/command_line.h"
#include "src/util/build_config.h"

namespace marrowkit::cli {
namespace {

#if defined(__x86_64__)
#define MARROWKIT_ARCH "x86_64"
#elif defined(__aarch64__)
#define MARROWKIT_ARCH "aarch64"
#elif defined(__i386__)
#define MARROWKIT_ARCH "x86"
#else
#define MARROWKIT_ARCH "unknown architecture"
#endif

#if defined(__linux__)
// The leading blank belongs to the piece, so an empty system or libc part leaves no stray blank in
// the joined name.
#define MARROWKIT_OS " Linux"
#else
#define MARROWKIT_OS ""
#endif

#if defined(__GLIBC__)
#define MARROWKIT_LIBC " (GNU)"
#else
#define MARROWKIT_LIBC ""
#endif

constexpr std::size_t kFlagColumnWidth = 24;
constexpr std::size_t kHelpWidth = 54;

// Width in characters (code points) of UTF-8 text.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting all other bytes counts code
  // points.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::string_view build_platform() {
  return MARROWKIT_ARCH MARROWKIT_OS MARROWKIT_LIBC;
}

std::string banner_text(bool long_notice) {
  std::string text = "Marrowkit v" MARROWKIT_BUILD_VERSION " (release, 2023-06-25) for ";
  text += build_platform();
  text +=
      "\n"
      "Minecraft resource and data pack optimizer (CLI)\n"
      "\n"
      "Copyright (C) 2026 The Marrowkit authors\n";
  text += long_notice ? "This program is free software: you can redistribute it and/or modify it under the "
                        "terms of the GNU General Public License as published by the Free Software "
                        "Foundation, either version 3 of the License, or (at your option) any later "
                        "version. It comes with ABSOLUTELY NO WARRANTY.\n"
                      : "Licensed under the GNU GPL, version 3 or later. Run with -v for details\n";
  return text;
}

void print_banner(bool long_notice) {
  std::fputs(banner_text(long_notice).c_str(), stdout);
}

std::string help_row(char short_name, std::string_view long_name, std::string_view help) {
  std::string row = "    ";
  if (short_name != '\0') {
    row += '-';
    row += short_name;
    row += ", ";
  } else {
    // Takes the place of "-h, ", so long names line up in every row.
    row += "    ";
  }
  row += "--";
  row += long_name;
  row += ' ';

  const std::string indent(kFlagColumnWidth, ' ');
  // The flag part of --version is 18 characters long and gets six blanks. One that already fills
  // the column stays alone on its line, and the description starts below it.
  if (row.size() < kFlagColumnWidth) {
    row.resize(kFlagColumnWidth, ' ');
  } else {
    row += '\n';
    row += indent;
  }

  std::size_t line_width = 0;
  std::size_t pos = 0;
  while (true) {
    pos = help.find_first_not_of(' ', pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = help.find(' ', pos);
    if (end == std::string_view::npos) end = help.size();
    const std::string_view word = help.substr(pos, end - pos);
    const std::size_t width = char_count(word);
    // Zero means that no word has been placed yet. The first word goes in without a width check,
    // so one wider than the limit is kept whole.
    if (line_width == 0) {
      line_width = width;
    } else if (line_width + 1 + width <= kHelpWidth) {
      row += ' ';
      line_width += 1 + width;
    } else {
      // The joining blank counts too: after 50 characters a word of three still fits in 54, and
      // one of four comes here.
      row += '\n';
      row += indent;
      line_width = width;
    }
    row += word;
    pos = end;
  }
  return row;
}

std::string help_text() {
  std::string text = banner_text(true);
  text +=
      "\n"
      "Usage:\n"
      "    marrowkit [OPTION]... [options file path]\n"
      "\n"
      "Options:\n";
  for (std::size_t id = 0; id < kFlagCount; ++id) {
    // Rows end without a line break, so one goes between them.
    if (id > 0) text += '\n';
    text += help_row(kFlagTable[id].short_name, kFlagTable[id].long_name, kFlagTable[id].help);
  }
  text += "\n\n";
  return text;
}

}  // namespace marrowkit::cli
