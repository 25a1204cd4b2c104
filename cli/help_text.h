// The texts the program prints on standard output: the banner (with the
// short licence notice before a run, the long one for help and version)
// and the help text with one wrapped row per flag.
#ifndef MARROWKIT_CLI_HELP_TEXT_H_
#define MARROWKIT_CLI_HELP_TEXT_H_

#include <string>
#include <string_view>

namespace marrowkit::cli {

// The platform this program was built for, such as "x86_64 Linux (GNU)".
std::string_view build_platform();

// The five banner lines, each ending in a line break.
std::string banner_text(bool long_notice);

// Writes banner_text(long_notice) to standard output.
void print_banner(bool long_notice);

// One help row: the flag part padded to 24 columns, then `help` wrapped
// greedily at 54 characters, further lines indented by 24 blanks. No final
// line break.
std::string help_row(char short_name, std::string_view long_name, std::string_view help);

// The whole help text: long banner, usage, and the rows of every flag.
std::string help_text();

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_HELP_TEXT_H_
